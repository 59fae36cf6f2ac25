// Keeps the host character set the module was told about; charset, code page and language tables.
#include "runtime/text/JeuCaracteres.h"

#include "runtime/frame/ModuleComposante.h"
#include "runtime/text/TablesCaracteres.h"

#include <platform/Module.h>

// Stores the values in the module-wide state. An interface set with FixeInterfaceJeuCaracteres
// takes precedence over both values when they are read.
void FixeJeuCaracteresHote(int32_t nJeu, const stTablesCaracteres* pTables)
{
    gstModule.nJeuCaracteres = nJeu;
    gstModule.pTablesCaracteres = pTables;
}

void FixeInterfaceJeuCaracteres(IXJeuCaracteres* pJeu)
{
    // Passing null brings back the charset and tables stored by FixeJeuCaracteresHote.
    gstModule.pJeuCaracteres = pJeu;
}

const stTablesCaracteres* pGetTablesHote()
{
    // The interface, when present, supplies the tables. Otherwise the stored pointer is used.
    const stTablesCaracteres* pTables = gstModule.pJeuCaracteres != nullptr
                                            ? gstModule.pJeuCaracteres->pGetTables()
                                            : gstModule.pTablesCaracteres;
    // A host that hands over no tables, or a set missing one, leaves the library's own in force.
    if (pTables == nullptr || pTables->pMajuscules == nullptr || pTables->pMinuscules == nullptr ||
        pTables->pSansAccents == nullptr || pTables->pClasses == nullptr ||
        pTables->pPoids == nullptr)
        return &gstTablesBibliotheque;
    return pTables;
}

int32_t nGetCharsetHoteBrut()
{
    // Same precedence as pGetTablesHote: the interface's value first, then the stored one.
    return gstModule.pJeuCaracteres != nullptr ? gstModule.pJeuCaracteres->nGetJeu()
                                               : gstModule.nJeuCaracteres;
}

int32_t nGetCharsetHote()
{
    const int32_t nJeu = nGetCharsetHoteBrut();
    // A raw value of 127 is reported as 0, which nCodePageDeCharset maps to 1252.
    return nJeu == 127 ? 0 : nJeu;
}

uint32_t nCodePageHote()
{
    const uint32_t nPage = nCodePageDeCharset(nGetCharsetHote());
    // A charset missing from the table gives 0 and falls back to 1252. For example, charset 77
    // becomes code page 1252.
    return nPage != 0 ? nPage : 1252;
}

uint32_t nCodePageDeCharset(int32_t nCharset)
{
    // The table maps charset values to code pages. Any value not listed returns 0.
    switch (nCharset)
    {
    case 0:
    case 255:
        return 1252;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 65001:
        return 65001;
    default:
        return 0;
    }
}

uint32_t nLangIdDeCharset(int32_t nCharset)
{
    // Charsets 0, 255 and 65001 are not listed, so they return 0 like any other unknown value.
    switch (nCharset)
    {
    case 128:
        return 17;
    case 129:
    case 130:
        return 18;
    case 134:
        return 2052;
    case 136:
        return 1028;
    case 161:
        return 8;
    case 162:
        return 31;
    case 163:
        return 42;
    case 177:
        return 13;
    case 178:
        return 1;
    case 186:
        return 37;
    case 204:
        return 1049;
    case 222:
        return 30;
    case 238:
        return 21;
    default:
        return 0;
    }
}

int32_t nCharsetDeLangId(uint32_t nLangId)
{
    // The low 10 bits hold the primary language and the next 6 bits hold the sublanguage. For
    // example, 2052 (0x0804) gives primary 4 and sublanguage 2, hence 134, while 1028 (0x0404)
    // gives sublanguage 1, hence 136.
    const uint32_t nPrimaire = nLangId & 0x3FF;
    const uint32_t nSousLangue = (nLangId >> 10) & 0x3F;
    switch (nPrimaire)
    {
    case 1:
        return 178;
    case 2:
    case 25:
    case 34:
    case 35:
        return 204;
    case 4:
        return nSousLangue == 1 ? 136 : 134;
    case 5:
    case 14:
    case 21:
    case 24:
    case 27:
    case 28:
    case 36:
    case 47:
        return 238;
    case 8:
        return 161;
    case 13:
        return 177;
    case 17:
        return 128;
    case 18:
        return 129;
    case 26:
        return nSousLangue == 3 ? 204 : 238;
    case 30:
        return 222;
    case 31:
        return 162;
    case 37:
    case 38:
    case 39:
        return 186;
    case 42:
        return 163;
    case 43:
    case 55:
        return 65001;
    case 67:
        return nSousLangue == 2 ? 204 : 238;
    default:
        return 0;
    }
}

uint8_t nCharsetOctetDeLangId(uint32_t nLangId)
{
    // Only the low 16 bits of the language id are used. The byte cast keeps the low 8 bits of the
    // charset, so 65001 comes out as 233.
    return static_cast<uint8_t>(nCharsetDeLangId(nLangId & 0xFFFF));
}

int32_t FixeLocaleThread(int32_t nCharset)
{
    // A charset with no language, such as 0, leaves the thread locale untouched and returns 0.
    const uint32_t nLangId = nLangIdDeCharset(nCharset);
    if (nLangId == 0)
        return 0;
    // The locale function is looked up by name at run time. The library is released after the
    // single call, and 0 is returned if the library or the function cannot be found.
    HMODULE hNoyau = LoadLibraryW(u"KERNEL32.DLL");
    if (hNoyau == nullptr)
        return 0;
    using PFN_SETTHREADLOCALE = BOOL (*)(LCID);
    const auto pfn = reinterpret_cast<PFN_SETTHREADLOCALE>(
        reinterpret_cast<void*>(GetProcAddress(hNoyau, "SetThreadLocale")));
    const int32_t nResultat = pfn != nullptr ? pfn(nLangId) : 0;
    FreeLibrary(hNoyau);
    return nResultat;
}
