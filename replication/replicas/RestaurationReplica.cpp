/*
 * Keeps the restored-side state as one marker file per replica and side. sCheminRestauration
 * builds its path, bRestauree tests only whether it exists, MarqueRestauree creates it and
 * OublieRestauration removes it. EchecRestauree reports the refusal, and bAcquittementConnu checks
 * an acknowledgement against the generations of the current synchronisation file.
 */
#include "RestaurationReplica.h"

#include "CComposanteReplication.h"
#include "CFichierSynchro.h"
#include "CGenerationSynchro.h"
#include "ErreursRPL.h"
#include "MessagesRPL.h"

#include <runtime/errors/CXError.h>
#include <runtime/files/Fichiers.h>

#include <platform/File.h>

#include <string>

CXChaineW sCheminRestauration(const CXChaineW& sRepertoire, const char16_t* pszNomFichier,
                              bool bMaitre)
{
    CXChaineW s(sRepertoire);
    s.Ajoute(pszNomFichier);
    s.Ajoute(bMaitre ? u"_M.rst" : u"_A.rst");
    return s;
}

bool bRestauree(const CXChaineW& sChemin)
{
    return bFichierExiste(sChemin.pszGet());
}

void MarqueRestauree(const CXChaineW& sChemin, const char16_t* pszEchange)
{
    // CREATE_ALWAYS replaces an earlier marker's text with this exchange's. Only existence is
    // tested, so the ignored WriteFile result changes only what a reader of the file sees.
    HANDLE h = CreateFileW(sChemin.pszGet(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    // For whoever opens it: the exchange that showed a side restored.
    std::string sTexte;
    // Each non-ASCII unit becomes '?', so the file is plain ASCII; a null name writes only CR LF.
    for (const char16_t* p = pszEchange; p != nullptr && *p != 0; ++p)
        sTexte += *p < 0x80 ? static_cast<char>(*p) : '?';
    sTexte += "\r\n";
    DWORD nEcrits = 0;
    WriteFile(h, sTexte.data(), static_cast<DWORD>(sTexte.size()), &nEcrits, nullptr);
    CloseHandle(h);
}

void OublieRestauration(const CXChaineW& sChemin)
{
    if (bFichierExiste(sChemin.pszGet()))
        bSupprimeFichier(sChemin.pszGet(), nullptr);
}

void EchecRestauree(CComposanteReplication& C, const char16_t* pszTag, const char16_t* pszReplica)
{
    CXError* pErreur = C.pGetErreur();
    pErreur->SetErreurTexte(ERREUR_RPL_ECHANGE_ANCIEN, u"");
    pErreur->InsereMessage(MESSAGE_RPL_RESTAUREE, pszReplica);
    C.Etiquette(pszTag);
}

bool bAcquittementConnu(CFichierSynchro& Courant, int32_t nSequence, uint32_t nTemps)
{
    if (nSequence == 0)
        return true;
    for (int32_t g = 0; g < Courant.nGetNbGenerations(); ++g)
    {
        const CGenerationSynchro* pGeneration = Courant.pGetGeneration(g);
        // The difference is unsigned. With nTemps 1000, a generation time of 1000 or 1001 matches,
        // while 999 wraps to 0xFFFFFFFF and does not.
        if (pGeneration != nullptr && pGeneration->nGetSequence() == nSequence &&
            pGeneration->nGetTemps() - nTemps <= 1)
            return true;
    }
    return false;
}
