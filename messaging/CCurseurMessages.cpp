// The e-mail cursor's search: one content criterion per flag, applied to its contents table.
#include "CCurseurDossier.h"

namespace
{
// Search flags are bits, so a caller may combine them; bits outside these five add no criterion.
constexpr int32_t RECHERCHE_SUJET = 1;
constexpr int32_t RECHERCHE_CORPS = 2;
constexpr int32_t RECHERCHE_EXPEDITEUR = 4;
constexpr int32_t RECHERCHE_DESTINATAIRES = 8;
constexpr int32_t RECHERCHE_1035 = 16;
constexpr ULONG FLOU_SOUS_CHAINE = FL_SUBSTRING | FL_LOOSE;
// Property 0x1035 searched as the wide text it is read as.
constexpr ULONG PR_1035_W = PROP_TAG(PT_UNICODE, 0x1035);
} // namespace

// Stores the flags and text that bCrochetRecherche later turns into a restriction; returns false
// only when a non-empty text left the stored search empty.
bool CCurseurMessages::bFixeRecherche(int32_t nDrapeaux, const char16_t* pszTexte)
{
    m_nDrapeauxRecherche = nDrapeaux;
    m_sRecherche.Affecte(pszTexte);
    return pszTexte == nullptr || pszTexte[0] == 0 || !m_sRecherche.bEstVide();
}

int32_t CCurseurMessages::bCrochetRecherche()
{
    const int32_t n = m_nDrapeauxRecherche;
    // No flags means no restriction is applied and the hook reports success.
    if (n == 0)
        return 1;
    SPropValue Valeur{};
    Valeur.ulPropTag = PR_SUBJECT_W;
    // One value serves every criterion, and each criterion keeps a pointer to it, so it must live
    // until bRestreint returns; a missing text searches for the empty string.
    Valeur.Value.lpszW = const_cast<LPWSTR>(m_sRecherche.bEstVide() ? u"" : m_sRecherche.pszGet());
    // Criteria in order, then the two of the recipients' sub-restriction.
    SRestriction tabCriteres[6] = {};
    // Six slots fit every flag at once: subject, body, two sender properties, the 0x1035 property
    // and the recipients' sub-restriction.
    SRestriction tabDestinataires[2] = {};
    ULONG nCriteres = 0;
    auto Contenu = [&Valeur](SRestriction& Critere, ULONG nTag) {
        Critere.rt = RES_CONTENT;
        Critere.res.resContent.ulFuzzyLevel = FLOU_SOUS_CHAINE;
        Critere.res.resContent.ulPropTag = nTag;
        Critere.res.resContent.lpProp = &Valeur;
    };
    if (n & RECHERCHE_SUJET)
        Contenu(tabCriteres[nCriteres++], PR_SUBJECT_W);
    if (n & RECHERCHE_CORPS)
        Contenu(tabCriteres[nCriteres++], PR_BODY_W);
    if (n & RECHERCHE_EXPEDITEUR)
    {
        Contenu(tabCriteres[nCriteres++], PR_SENDER_EMAIL_ADDRESS_W);
        Contenu(tabCriteres[nCriteres++], PR_SENDER_NAME_W);
    }
    if (n & RECHERCHE_1035)
        Contenu(tabCriteres[nCriteres++], PR_1035_W);
    SRestriction OuDestinataires{};
    // The recipients' two criteria are OR-ed inside a sub-restriction on the recipient table, so a
    // message matches when any one recipient's display name or address contains the text.
    if (n & RECHERCHE_DESTINATAIRES)
    {
        Contenu(tabDestinataires[0], PR_DISPLAY_NAME_W);
        Contenu(tabDestinataires[1], PR_EMAIL_ADDRESS_W);
        OuDestinataires.rt = RES_OR;
        OuDestinataires.res.resOr.cRes = 2;
        OuDestinataires.res.resOr.lpRes = tabDestinataires;
        SRestriction& Critere = tabCriteres[nCriteres++];
        Critere.rt = RES_SUBRESTRICTION;
        Critere.res.resSub.ulSubObject = PR_MESSAGE_RECIPIENTS;
        Critere.res.resSub.lpRes = &OuDestinataires;
    }
    // Flags holding only unknown bits, such as 32, leave no criterion and the search fails.
    if (nCriteres == 0)
        return 0;
    SRestriction Ou{};
    Ou.rt = RES_OR;
    Ou.res.resOr.cRes = nCriteres;
    Ou.res.resOr.lpRes = tabCriteres;
    // A single criterion is applied on its own; more are OR-ed. For example, flags 5 give subject,
    // sender address and sender name under one OR of three.
    return m_Lignes.bRestreint(nCriteres == 1 ? &tabCriteres[0] : &Ou) ? 1 : 0;
}
