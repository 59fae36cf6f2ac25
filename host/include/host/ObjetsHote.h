// The objects the host hands to components, each reached by slot numbers only.
#pragma once

#include "host/FabriqueHote.h"
#include "host/InterfaceBinaire.h"

#include <string>
#include <string_view>
#include <vector>

namespace hote
{

void* pObjetVM();           // IXVM, word 0 of every call context
void* pObjetHote();         // IXHote, component slot 18
void* pServiceHote();       // IXServiceHote, host value 9
void* pFabriqueNumerique(); // IXFabriqueNumerique, pQueryProxy(102)
// Numeric objects: made holding a count of millionths (null when memory runs out), released,
// read (false for an address that is no live numeric object).
void* pCreeNumeriqueHote(int64_t nMillioniemes);
void LibereNumeriqueHote(void* pNumerique);
bool bLitNumerique(const void* pNumerique, int64_t& nMillioniemes);
void* pJeuCaracteres(); // IXJeuCaracteres, Execution 4877
// The host's own tables.
const stTablesCaracteres* pTablesCaracteres();
constexpr int32_t JEU_CARACTERES_HOTE = 0; // the host's charset number (Western)
// The application's character set: what Execution 4876/4877 hand over and the interface
// answers. Null tables: the host's own set and number again.
void ChangeJeuCaracteres(int32_t nJeu, const stTablesCaracteres* pTables);
int32_t nJeuCaracteresCourant();
const stTablesCaracteres* pTablesCaracteresCourantes();
// The two string allocators (GeneralParam 2008 may be given twice).
void* pAllocateurHote(int nIndex);
// Address of the per-thread switch (GeneralParam 2006), off until a test turns it on; the
// thread-local slot (GeneralParam 2005) where each thread finds its own allocator.
const int32_t* pInterrupteurAllocateurs();
void FixeInterrupteurAllocateurs(int32_t nValeur);
uint32_t nIndexTlsAllocateurs();
// The calling thread's allocator, put in its thread-local slot.
void* pCacheFilHote();
// Gives back every block cached by the host's allocators and the calling thread's, each through
// the allocator named in it (before a component whose blocks may be cached goes away).
void VideCachesHote();

// A settings object (IXFichierParametres) over a UTF-16 settings file below the device root: it
// answers the file's device path (slot 7), a pass phrase (slot 13) and reads of the file as it
// is at each call (slots 9 to 12, 14 to 17); calls of the host's own slots 6, 8 and 18 are
// recorded in the trace.
void* pCreeParametresHote(std::u16string_view sChemin, std::u16string_view sPhrase);
void DetruitParametresHote(void* pParametres);

// Host values answered to Execution(3053, k).
uintptr_t nValeurHote(uintptr_t k);
const char16_t* pszNomProduitHote();

// Message callback (CommandeComposante 2) and the texts it knows.
int32_t nRappelMessages(int32_t nId, char16_t* pszBuffer, int32_t nCapacite);
constexpr int32_t ID_MESSAGE_HOTE = 9001;
const char16_t* pszMessageHote(int32_t nId);

// Strings the host makes and drops itself: a text of host allocator 1 of a kind (flag bits 2 for
// type 19, 4 for type 16; null when memory runs out); one reference dropped, the last through
// slot 7 of the block's allocator; an append to the string of a holder, copying a
// shared block first and growing an unshared one through slot 6 of its own allocator (status 0 or
// 100).
void* pChaineHote(std::u16string_view sTexte, uint32_t nGenre = 2);
constexpr uint32_t nGenreChaineHote(int32_t nType)
{
    return nType == TYPE_CHAINEVM ? 2 : 4;
}
void LibereChaineHote(void* pTexte);
int32_t nAjouteChaineHote(void* pDetenteur, std::u16string_view sAjout);

// The text of a reference-counted string whose holder is at pDetenteur (may be unaligned);
// false when the block looks wrong.
bool bLitChaineVM(const void* pDetenteur, std::u16string& sTexte);
// A byte string (kind 8) of host allocator 1, null when memory runs out; one more reference to
// a block; the bytes of a string whose holder is at pDetenteur (a text gives its UTF-16 bytes).
void* pOctetsHote(const uint8_t* pOctets, size_t nTaille);
void PrendChaineHote(void* pTexte);
bool bLitOctetsVM(const void* pDetenteur, std::vector<uint8_t>& tabOctets);

// A string array of the host with its own five slots and memory (null when memory runs out),
// holding host strings of the texts; its texts read back (false when one looks wrong); the
// times its growing slots ran; destroyed through its slot 0.
struct stTableauChaineVM* pTableauChainesHote(int32_t nPas,
                                              const std::vector<std::u16string>& Textes);
bool bLitTableauChaines(const stTableauChaineVM* pTableau, std::vector<std::u16string>& Textes);
int nAgrandissementsTableauxHote();
void DetruitTableauChainesHote(stTableauChaineVM* pTableau);

} // namespace hote
