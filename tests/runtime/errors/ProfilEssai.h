// Ids of the test profile's error table and message block, and helpers the tests share.
#pragma once

#include <runtime/errors/CXError.h>

#include <cstdint>
#include <memory>

constexpr uint32_t ERREUR_FICHIER = 770001;    // level 3, message with a text and a number
constexpr uint32_t ERREUR_AUCUNE = 770002;     // level 1, message id 0
constexpr uint32_t ERREUR_DOUBLE = 770003;     // defined twice, first row level 2
constexpr uint32_t ERREUR_REFUS = 770004;      // level 2, secondary code
constexpr uint32_t ERREUR_SANS_TEXTE = 770005; // message id without a text
constexpr uint32_t ERREUR_TEXTE_VIDE = 770006; // message with an empty text
constexpr uint32_t ERREUR_INCONNUE = 770099;

constexpr uint32_t MESSAGE_FICHIER = 1001;
constexpr uint32_t MESSAGE_REFUS = 1002;
constexpr uint32_t MESSAGE_PREMIER = 1003;
constexpr uint32_t MESSAGE_SECOND = 1004;
constexpr uint32_t MESSAGE_VIDE = 1005;
constexpr uint32_t MESSAGE_FRANCAIS_SEUL = 1006;
constexpr uint32_t MESSAGE_30 = 1007; // 30 characters
constexpr uint32_t MESSAGE_INCONNU = 1999;
constexpr uint32_t MESSAGE_SURCHARGE = 28139; // a library id the component gives its own text

constexpr const char16_t* NOM_COMPOSANTE = u"QZESSAI.DLL";
constexpr const char16_t* VERSION_COMPOSANTE = u"14.00Zt";

// Error objects live on the heap and go through their slot 0.
struct stDetruitErreur
{
    void operator()(CXError* p) const
    {
        if (p != nullptr)
            p->Detruit(1);
    }
};
using PErreur = std::unique_ptr<CXError, stDetruitErreur>;

// Makes an object look as if another module had made it: the host reaches the module file name
// by its offset and changes it through the object's slot 4, as this does.
inline void SetFichierModule(CXError& Erreur, const char16_t* pszFichier)
{
    auto** ppChamp = reinterpret_cast<char16_t**>(reinterpret_cast<uint8_t*>(&Erreur) +
                                                  stDispositionCXError::nFichierModule);
    Erreur.__SetTexte(ppChamp, pszFichier);
}
