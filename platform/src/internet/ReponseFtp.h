// What an FTP server says on its control connection, read byte by byte from what was received
// so far: replies, the passive-mode address, the current folder and machine listings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

// A reply: its three-digit code and its text lines, joined by '\n' without their codes.
struct stReponseFtp
{
    int nCode = 0;
    std::string sTexte;
};

// A reply (with its continuation lines) is never longer than this.
constexpr size_t TAILLE_MAX_REPONSE_FTP = 65536;

// The bytes the first complete reply of the buffer takes: 0 when more must be received first,
// -1 when the buffer does not start with a reply (or one longer than the limit).
long nAnalyseReponseFtp(const char* pOctets, size_t nTaille, stReponseFtp& reponse);

// The port of a 227 reply's "h1,h2,h3,h4,p1,p2" (the address is not used: data connections go to
// the control connection's peer). False when the six numbers are not there or out of range.
bool bAnalysePassif(std::string_view sTexte, uint16_t& nPort);

// The folder quoted in a 257 reply, with doubled quotes made single; false without quotes.
bool bAnalyseDossier(std::string_view sTexte, std::string& sDossier);

// One line of a machine listing: "fact=value;...; name". Only files and folders are answered
// (not the folder itself or its parent).
struct stEntreeListe
{
    std::string sNom;
    bool bDossier = false;
    uint64_t nTaille = 0;
    // YYYYMMDDHHMMSS, zero when absent or malformed.
    uint16_t anDate[6] = {};
};
bool bAnalyseLigneListe(std::string_view sLigne, stEntreeListe& entree);

// A listing larger than this is refused.
constexpr size_t TAILLE_MAX_LISTE_FTP = 16u << 20;

// A machine listing as its data connection delivers it, in pieces cut anywhere: each line is read
// as soon as its end has come, and the entry it gives handed on; only the line under way is kept.
class CLecteurListeFtp
{
public:
    explicit CLecteurListeFtp(std::function<void(const stEntreeListe&)> pfnEntree)
        : m_pfnEntree(std::move(pfnEntree))
    {
    }
    // False once the listing passes TAILLE_MAX_LISTE_FTP in all.
    bool bAjoute(const char* pOctets, size_t nTaille);
    // At the end of the listing: its last line, when no line end closed it.
    void Termine();

private:
    void Ligne(std::string_view sLigne);

    std::function<void(const stEntreeListe&)> m_pfnEntree;
    std::string m_sLigne;
    size_t m_nTotal = 0;
};

// The port of a 229 reply's "(|||port|)"; false when it is not there.
bool bAnalysePassifEtendu(std::string_view sTexte, uint16_t& nPort);
