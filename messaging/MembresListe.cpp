/*
 * Reads and builds the binary member forms described in the header. nNomPonctuel pulls the display
 * name out of a one-off entry. CMembresEcrits turns each name into a wrapper followed by either a
 * found contact's identifier or a one-off entry built from the name, and owns those heap blocks
 * until it is destroyed. CContactsLies turns names into an ordered list, a joined text and one
 * packed block of contact identifiers. Both writers search contacts through the session and report
 * failures through the session's error object.
 */
#include "MembresListe.h"

#include "CSessionMessagerie.h"
#include "ErreursMessagerie.h"

#include <runtime/base/Memoire.h>
#include <runtime/errors/CXError.h>

#include <cstring>

namespace
{
// Wrapper: 4 zero flag bytes, the provider identifier, then the kind of entry that follows.
constexpr uint8_t gtabFournisseur[16] = {0xC0, 0x91, 0xAD, 0xD3, 0x51, 0x9D, 0xCF, 0x11,
                                         0xA4, 0xA9, 0x00, 0xAA, 0x00, 0x47, 0xFA, 0xA4};
// The kind byte sits at offset 20 of the wrapper, after the 4 flag bytes and the 16-byte provider
// identifier.
constexpr uint8_t GENRE_CONTACT = 0xC3;
constexpr uint8_t GENRE_PONCTUEL = 0x00;
// One-off entry: 4 zero flag bytes, this identifier, a 16-bit version 0, 16-bit flags (wide texts,
// no rich text), then display name, address type and address, each a terminated UTF-16 text.
constexpr uint8_t gtabPonctuel[16] = {0x81, 0x2B, 0x1F, 0xA4, 0xBE, 0xA3, 0x10, 0x19,
                                      0x9D, 0x6E, 0x00, 0xDD, 0x01, 0x0F, 0x54, 0x02};
constexpr uint16_t DRAPEAUX_PONCTUEL = 0x9000;
// Fixed part of a one-off entry: 4 flag bytes, 16 identifier bytes, 2 version bytes and 2 flag
// bytes make 24.
constexpr size_t ENTETE_PONCTUEL = 24;

// Null counts as empty, which bAjoute rejects and bResout does not search.
size_t nLongueur(const char16_t* psz)
{
    size_t n = 0;
    while (psz != nullptr && psz[n] != 0)
        ++n;
    return n;
}

bool bErreurMemoire(CXError* pErreur)
{
    if (pErreur != nullptr)
        pErreur->SetErreur(ERREUR_MESS_MEMOIRE);
    return false;
}
} // namespace

int32_t nNomPonctuel(const uint8_t* p, size_t n, CXChaineW& sNom)
{
    // Bytes too short for the fixed part, or with other flag or identifier bytes, are not one-off
    // entries and give 0.
    if (p == nullptr || n < ENTETE_PONCTUEL || std::memcmp(p, "\0\0\0\0", 4) != 0 ||
        std::memcmp(p + 4, gtabPonctuel, sizeof(gtabPonctuel)) != 0)
        return 0;
    // The name may lie at any address: read unit by unit.
    const uint8_t* pNom = p + ENTETE_PONCTUEL;
    // An odd trailing byte is dropped: 29 bytes leave 5 after the header, so 2 units are scanned.
    const size_t nUnites = (n - ENTETE_PONCTUEL) / 2;
    size_t nNom = 0;
    // Units are little-endian pairs; the scan ends at a zero unit or at the last whole unit.
    while (nNom < nUnites && (pNom[2 * nNom] | pNom[2 * nNom + 1]) != 0)
        ++nNom;
    if (nNom == 0)
    {
        // An empty name is still a one-off entry (1), with sNom emptied.
        sNom.Vide();
        return 1;
    }
    char16_t* psz = sNom.Alloue(nNom);
    if (psz == nullptr)
        return -1;
    for (size_t i = 0; i < nNom; ++i)
        psz[i] = static_cast<char16_t>(pNom[2 * i] | pNom[2 * i + 1] << 8);
    psz[nNom] = 0;
    return 1;
}

// --- Members written -----------------------------------------------------------------------------

CMembresEcrits::~CMembresEcrits()
{
    for (const SBinary* p = m_tabValeurs.pDebut(); p != m_tabValeurs.pFin(); ++p)
        LibereMemoire(p->lpb);
}

bool CMembresEcrits::bAjoute(CSessionMessagerie& Session, const char16_t* pszNom)
{
    CXError* pErreur = Session.pGetErreur();
    const size_t nNom = nLongueur(pszNom);
    if (nNom == 0)
    {
        if (pErreur != nullptr)
            pErreur->SetErreur(ERREUR_MESS_MEMBRE_INVALIDE, u"");
        return false;
    }
    CXChaineVMOctets sContact;
    bool bTrouve = false;
    if (!Session.bContactParNom(pszNom, sContact, bTrouve))
        return false;
    // A one-off entry names the member twice: as display name and as address.
    const size_t nPonctuel = ENTETE_PONCTUEL + (nNom + 1) * 2 * 2 + sizeof(u"SMTP");
    const size_t nEntree = bTrouve ? sContact.nLongueur() : nPonctuel;
    auto* p = static_cast<uint8_t*>(pAlloue(TAILLE_ENVELOPPE + nEntree));
    if (p == nullptr)
        return bErreurMemoire(pErreur);
    // Zeroing supplies the wrapper's flag bytes and the entry's flag bytes and version 0, so only
    // the non-zero fields are written below.
    std::memset(p, 0, TAILLE_ENVELOPPE + nEntree);
    std::memcpy(p + 4, gtabFournisseur, sizeof(gtabFournisseur));
    p[20] = bTrouve ? GENRE_CONTACT : GENRE_PONCTUEL;
    uint8_t* pEntree = p + TAILLE_ENVELOPPE;
    if (bTrouve)
        std::memcpy(pEntree, sContact.pGet(), sContact.nLongueur());
    else
    {
        std::memcpy(pEntree + 4, gtabPonctuel, sizeof(gtabPonctuel));
        pEntree[22] = DRAPEAUX_PONCTUEL & 0xFF;
        pEntree[23] = DRAPEAUX_PONCTUEL >> 8;
        size_t i = ENTETE_PONCTUEL;
        // Writes n units and a terminating zero, low byte first, moving i on by 2 for each unit.
        auto Ecrit = [&](const char16_t* psz, size_t n) {
            for (size_t k = 0; k <= n; ++k, i += 2)
            {
                const char16_t c = k < n ? psz[k] : 0;
                pEntree[i] = static_cast<uint8_t>(c & 0xFF);
                pEntree[i + 1] = static_cast<uint8_t>(c >> 8);
            }
        };
        Ecrit(pszNom, nNom);
        Ecrit(u"SMTP", 4);
        Ecrit(pszNom, nNom);
    }
    const SBinary Valeur{static_cast<ULONG>(TAILLE_ENVELOPPE + nEntree), p};
    // The array keeps only the SBinary; a block it refused is freed here, since the destructor
    // would never see it.
    if (m_tabValeurs.nAjoute(Valeur) == 0)
    {
        LibereMemoire(p);
        return bErreurMemoire(pErreur);
    }
    return true;
}

// --- Linked contacts -----------------------------------------------------------------------------

CContactsLies::~CContactsLies()
{
    LibereMemoire(m_pIdentifiants);
}

bool CContactsLies::bResout(CSessionMessagerie& Session, const CXTableauChaineVM& tabNoms,
                            int32_t nNoms)
{
    // Names of resolved contacts go first, each group in record order; the identifiers wait as
    // heap blocks {size, bytes} until the value's size is known.
    CXTableauType<const char16_t*> tabAutres(8);
    CXTableauType<size_t> tabLongueursAutres(8);
    CXTableauPointeur tabIdentifiants(8);
    // Counts the 8-byte header; each found contact below adds its padded size.
    size_t nOctets = 8;
    bool bTrouve = false;
    bool bMemoire = true;
    bool bReussi = true;
    for (int32_t i = 0; i < nNoms && bReussi && bMemoire; ++i)
    {
        const char16_t* pszNom = tabNoms[i].pszGet();
        const size_t n = nLongueur(pszNom);
        CXChaineVMOctets sContact;
        bTrouve = false;
        // An empty name is not searched and joins the unresolved group; a search that fails stops
        // the loop with bReussi false.
        if (n > 0 && !Session.bContactParNom(pszNom, sContact, bTrouve))
            bReussi = false;
        else if (bTrouve)
        {
            const uint32_t nTaille = sContact.nLongueur();
            auto* p = static_cast<uint8_t*>(pAlloue(4 + size_t{nTaille}));
            if (p != nullptr)
            {
                // The 4-byte size is copied in native byte order and read back the same way when
                // packing.
                std::memcpy(p, &nTaille, 4);
                std::memcpy(p + 4, sContact.pGet(), nTaille);
            }
            if (p == nullptr || tabIdentifiants.nAjoute(p) == 0)
            {
                LibereMemoire(p);
                bMemoire = false;
            }
            // A 4-byte size plus the identifier rounded up to 4: a 6-byte identifier adds 4 + 8 =
            // 12.
            nOctets += 4 + (size_t{nTaille} + 3) / 4 * 4;
            bMemoire =
                bMemoire && m_tabOrdre.nAjoute(pszNom) != 0 && m_tabLongueurs.nAjoute(n) != 0;
        }
        else
            bMemoire = tabAutres.nAjoute(pszNom) != 0 && tabLongueursAutres.nAjoute(n) != 0;
    }
    for (int32_t i = 0; i < tabAutres.nGetNombre() && bMemoire; ++i)
        bMemoire = m_tabOrdre.nAjoute(tabAutres[i]) != 0 &&
                   m_tabLongueurs.nAjoute(tabLongueursAutres[i]) != 0;
    if (bReussi && bMemoire)
    {
        // The names are joined in that order: a found Ann and an unresolved Bob give "Ann; Bob".
        for (int32_t i = 0; i < m_tabOrdre.nGetNombre(); ++i)
        {
            if (i > 0)
                m_sJoints.Ajoute(u"; ");
            m_sJoints.AjouteN(m_tabOrdre[i], m_tabLongueurs[i]);
        }
        m_pIdentifiants = static_cast<uint8_t*>(pAlloue(nOctets));
        bMemoire = m_pIdentifiants != nullptr;
    }
    if (bReussi && bMemoire)
    {
        std::memset(m_pIdentifiants, 0, nOctets);
        // The second header word counts the bytes after the header, so it equals nOctets − 8.
        const uint32_t tabEntete[2] = {static_cast<uint32_t>(tabIdentifiants.nGetNombre()),
                                       static_cast<uint32_t>(nOctets - 8)};
        std::memcpy(m_pIdentifiants, tabEntete, 8);
        size_t nPosition = 8;
        for (int32_t i = 0; i < tabIdentifiants.nGetNombre(); ++i)
        {
            const auto* p = static_cast<const uint8_t*>(tabIdentifiants[i]);
            uint32_t nTaille;
            std::memcpy(&nTaille, p, 4);
            std::memcpy(m_pIdentifiants + nPosition, p, 4 + size_t{nTaille});
            nPosition += 4 + (size_t{nTaille} + 3) / 4 * 4;
        }
        m_nIdentifiants = nOctets;
    }
    // The staging blocks are freed on every path; only the packed copy stays, and the destructor
    // frees it.
    for (int32_t i = 0; i < tabIdentifiants.nGetNombre(); ++i)
        LibereMemoire(tabIdentifiants[i]);
    // A failed search has set its own error; only memory failure is reported here.
    if (!bMemoire)
        bErreurMemoire(Session.pGetErreur());
    return bReussi && bMemoire;
}
