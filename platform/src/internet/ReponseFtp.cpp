// Readers of what an FTP server sends: every read is bounded by the bytes received.
#include "ReponseFtp.h"

#include <algorithm>

namespace
{
// Only the ASCII digits '0' to '9' count; locale-specific digits are rejected.
bool bChiffre(char c)
{
    return c >= '0' && c <= '9';
}

// The code of a line starting with three digits (first one 1 to 5), else -1.
int nCodeLigne(std::string_view sLigne)
{
    // For example, "550 No" gives 550, while "600", "55x" and a two-byte line all give -1.
    if (sLigne.size() < 3 || sLigne[0] < '1' || sLigne[0] > '5' || !bChiffre(sLigne[1]) ||
        !bChiffre(sLigne[2]))
        return -1;
    return (sLigne[0] - '0') * 100 + (sLigne[1] - '0') * 10 + (sLigne[2] - '0');
}

// Drops one trailing '\r', so lines ended by CR LF and by a bare LF read the same.
std::string_view sSansFinLigne(std::string_view sLigne)
{
    if (!sLigne.empty() && sLigne.back() == '\r')
        sLigne.remove_suffix(1);
    return sLigne;
}

// Reads the leading run of digits into nValeur and advances s past it. It fails on an empty run or
// a value above nMax. On failure s is left unchanged, but nValeur may hold a partial value.
bool bLitNombre(std::string_view& s, uint64_t nMax, uint64_t& nValeur)
{
    size_t i = 0;
    nValeur = 0;
    while (i < s.size() && bChiffre(s[i]))
    {
        const uint64_t nChiffre = static_cast<uint64_t>(s[i] - '0');
        // Overflow test done before multiplying. With nMax 255 and nValeur 25, a digit 5 passes
        // ((255-5)/10 = 25) to give 255, while a digit 6 fails ((255-6)/10 = 24 < 25), so 256 is
        // refused.
        if (nValeur > (nMax - nChiffre) / 10)
            return false;
        nValeur = nValeur * 10 + nChiffre;
        ++i;
    }
    if (i == 0)
        return false;
    s.remove_prefix(i);
    return true;
}
} // namespace

// Example: "230-Hi\r\n more\r\n230 Done\r\n" gives code 230, text "Hi\n more\nDone" and returns
// 25, the bytes up to and including the closing line's '\n'. reponse is written only on a positive
// return.
long nAnalyseReponseFtp(const char* pOctets, size_t nTaille, stReponseFtp& reponse)
{
    const std::string_view sTout(pOctets, nTaille);
    size_t nDebut = 0;
    int nCode = -1;
    std::string sTexte;
    for (;;)
    {
        const size_t nFin = sTout.find('\n', nDebut);
        if (nFin == std::string_view::npos)
            return nTaille - nDebut >= TAILLE_MAX_REPONSE_FTP || nTaille >= TAILLE_MAX_REPONSE_FTP
                       ? -1
                       : 0;
        // The reply starts at offset 0, so nFin + 1 is the reply's length so far.
        if (nFin + 1 > TAILLE_MAX_REPONSE_FTP)
            return -1;
        const std::string_view sLigne = sSansFinLigne(sTout.substr(nDebut, nFin - nDebut));
        nDebut = nFin + 1;
        const int nCodeLu = nCodeLigne(sLigne);
        if (nCode < 0)
        {
            // The first line sets the code; "ddd-" opens a multi-line reply.
            if (nCodeLu < 0 || (sLigne.size() > 3 && sLigne[3] != ' ' && sLigne[3] != '-'))
                return -1;
            nCode = nCodeLu;
            // The text starts after "ddd " or "ddd-"; a bare "ddd" line has empty text.
            sTexte.assign(sLigne.substr(sLigne.size() > 3 ? 4 : 3));
            if (sLigne.size() <= 3 || sLigne[3] == ' ')
                break;
            continue;
        }
        // Continuation lines are text, until one starts with the same code and a blank.
        if (nCodeLu == nCode && (sLigne.size() == 3 || sLigne[3] == ' '))
        {
            sTexte += '\n';
            sTexte.append(sLigne.substr(sLigne.size() > 3 ? 4 : 3));
            break;
        }
        // Intermediate lines are kept whole, including any leading digits, since only the exact
        // closing form ends the reply.
        sTexte += '\n';
        sTexte.append(sLigne);
    }
    reponse.nCode = nCode;
    reponse.sTexte = std::move(sTexte);
    return static_cast<long>(nDebut);
}

// Example: "Entering Passive Mode (192,168,1,2,19,137)" gives 19 << 8 | 137 = 5001.
bool bAnalysePassif(std::string_view sTexte, uint16_t& nPort)
{
    // The six numbers follow the first digit after the code's text, within brackets or not.
    for (size_t nDepart = 0; nDepart < sTexte.size(); ++nDepart)
    {
        // A try starts only at the beginning of a digit run, so "12,3" is not retried from "2".
        if (!bChiffre(sTexte[nDepart]) || (nDepart > 0 && bChiffre(sTexte[nDepart - 1])))
            continue;
        std::string_view s = sTexte.substr(nDepart);
        uint64_t anNombres[6] = {};
        bool bOk = true;
        for (int i = 0; i < 6 && bOk; ++i)
        {
            // Each of the first five numbers must be followed by a comma, which is then skipped.
            // Numbers above 255 fail bLitNombre, and the next start is tried.
            bOk = bLitNombre(s, 255, anNombres[i]) && (i == 5 || (!s.empty() && s[0] == ','));
            if (bOk && i < 5)
                s.remove_prefix(1);
        }
        if (bOk && (s.empty() || !bChiffre(s[0])))
        {
            nPort = static_cast<uint16_t>(anNombres[4] << 8 | anNombres[5]);
            // A zero port fails at once, without trying later digit runs.
            return nPort != 0;
        }
    }
    return false;
}

// Example: "\"/a \"\"b\"\" c\" created" gives /a "b" c. Text before the first quote is ignored.
bool bAnalyseDossier(std::string_view sTexte, std::string& sDossier)
{
    const size_t nDebut = sTexte.find('"');
    if (nDebut == std::string_view::npos)
        return false;
    std::string sLu;
    for (size_t i = nDebut + 1; i < sTexte.size(); ++i)
    {
        if (sTexte[i] != '"')
        {
            // A line end or NUL inside the quotes means the name cannot be trusted as one path, so
            // the reply is refused.
            if (sTexte[i] == '\n' || sTexte[i] == '\0')
                return false;
            sLu += sTexte[i];
            continue;
        }
        if (i + 1 < sTexte.size() && sTexte[i + 1] == '"')
        {
            sLu += '"';
            ++i;
            continue;
        }
        sDossier = std::move(sLu);
        // An empty quoted name, as in "", counts as no folder.
        return !sDossier.empty();
    }
    return false;
}

// Example: "type=file;Size=1024; notes.txt" gives a file of 1024 bytes named notes.txt. Only the
// first blank splits, so the name keeps any later blanks.
bool bAnalyseLigneListe(std::string_view sLigne, stEntreeListe& entree)
{
    sLigne = sSansFinLigne(sLigne);
    const size_t nBlanc = sLigne.find(' ');
    if (nBlanc == std::string_view::npos || nBlanc + 1 >= sLigne.size())
        return false;
    // entree is reset only once the line has a name, so an early refusal leaves it as it was.
    entree = stEntreeListe{};
    entree.sNom.assign(sLigne.substr(nBlanc + 1));
    // A name holding '/' or a line-break byte could reach outside the listed folder or break a
    // path, so the line is dropped.
    if (entree.sNom.find_first_of(std::string_view("/\0\r\n", 4)) != std::string::npos)
        return false;
    std::string_view sFaits = sLigne.substr(0, nBlanc);
    bool bType = false;
    while (!sFaits.empty())
    {
        const size_t nFin = sFaits.find(';');
        const std::string_view sFait = sFaits.substr(0, nFin);
        // A trailing ';' leaves sFaits empty and ends the loop; facts without '=' are skipped.
        sFaits = nFin == std::string_view::npos ? std::string_view() : sFaits.substr(nFin + 1);
        const size_t nEgal = sFait.find('=');
        if (nEgal == std::string_view::npos)
            continue;
        std::string sNomFait(sFait.substr(0, nEgal));
        // ASCII-only lowercasing of both name and value, so "Type=DIR" matches.
        for (char& c : sNomFait)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        std::string sValeur(sFait.substr(nEgal + 1));
        for (char& c : sValeur)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        std::string_view sVal(sValeur);
        if (sNomFait == "type")
        {
            if (sVal == "file")
                entree.bDossier = false;
            else if (sVal == "dir")
                entree.bDossier = true;
            else
                return false; // the folder itself, its parent, links and the like
            bType = true;
        }
        else if (sNomFait == "size")
        {
            uint64_t n = 0;
            // A size that is not all digits or overflows 64 bits is ignored, and nTaille stays 0.
            if (bLitNombre(sVal, UINT64_MAX, n) && sVal.empty())
                entree.nTaille = n;
        }
        else if (sNomFait == "modify" && sVal.size() >= 14)
        {
            uint16_t anDate[6] = {};
            const int anLongueurs[6] = {4, 2, 2, 2, 2, 2};
            bool bOk = true;
            size_t nPos = 0;
            for (int i = 0; i < 6 && bOk; ++i)
            {
                for (int j = 0; j < anLongueurs[i]; ++j, ++nPos)
                {
                    bOk = bOk && bChiffre(sVal[nPos]);
                    if (bOk)
                        anDate[i] = static_cast<uint16_t>(anDate[i] * 10 + (sVal[nPos] - '0'));
                }
            }
            if (bOk)
                std::copy(anDate, anDate + 6, entree.anDate);
        }
    }
    // A line with no type fact is refused, whatever else it carries.
    return bType;
}

bool bAnalysePassifEtendu(std::string_view sTexte, uint16_t& nPort)
{
    // Example: "Entering Extended Passive Mode (|||6446|)" gives 6446. The network protocol and
    // address fields must be empty.
    const size_t nDebut = sTexte.find("(|||");
    if (nDebut == std::string_view::npos)
        return false;
    std::string_view s = sTexte.substr(nDebut + 4);
    uint64_t n = 0;
    if (!bLitNombre(s, 65535, n) || s.substr(0, 2) != "|)" || n == 0)
        return false;
    nPort = static_cast<uint16_t>(n);
    return true;
}

bool CLecteurListeFtp::bAjoute(const char* pOctets, size_t nTaille)
{
    // Written as a subtraction, so m_nTotal never exceeds the limit and the sum cannot overflow. A
    // refused piece is neither counted nor parsed.
    if (nTaille > TAILLE_MAX_LISTE_FTP - m_nTotal)
        return false;
    m_nTotal += nTaille;
    std::string_view sMorceau(pOctets, nTaille);
    for (size_t nFin; (nFin = sMorceau.find('\n')) != std::string_view::npos;)
    {
        // A line wholly inside this piece is parsed in place without copying. Example: pieces "a
        // b\nc" then "d\n" parse "a b", keep "c", then parse "cd".
        if (m_sLigne.empty())
        {
            Ligne(sMorceau.substr(0, nFin));
        }
        else
        {
            m_sLigne.append(sMorceau.substr(0, nFin));
            Ligne(m_sLigne);
            m_sLigne.clear();
        }
        sMorceau.remove_prefix(nFin + 1);
    }
    // Whatever follows the last '\n' waits for the next piece or for Termine.
    m_sLigne.append(sMorceau);
    return true;
}

void CLecteurListeFtp::Termine()
{
    if (!m_sLigne.empty())
        Ligne(m_sLigne);
    // Cleared so a second call does not hand the same line on twice.
    m_sLigne.clear();
}

void CLecteurListeFtp::Ligne(std::string_view sLigne)
{
    stEntreeListe entree;
    // Lines that do not parse are dropped silently; the callback sees only complete entries.
    if (bAnalyseLigneListe(sLigne, entree))
        m_pfnEntree(entree);
}
