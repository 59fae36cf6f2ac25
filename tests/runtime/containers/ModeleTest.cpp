// Random sequences of operations on the containers, checked step by step against standard
// containers, with the heap refusing at random steps: a refused operation must leave the
// container exactly as the model says it was.
#include <runtime/containers/CXDictionnaire.h>
#include <runtime/containers/CXListe.h>
#include <runtime/containers/CXTableHachage.h>
#include <runtime/containers/CXTableau.h>

#include <common/Pannes.h>

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <random>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int NOMBRE_SEQUENCES = 40;
constexpr int NOMBRE_OPERATIONS = 400;

// The heap refuses one allocation (or all from one on) at a random step of the sequence.
struct CHasardPannes
{
    explicit CHasardPannes(uint32_t nGraine) : Generateur(nGraine) {}
    // Picks a step from 1 to 200. One draw in four makes the refusal persistent rather than a
    // single refusal.
    void Arme()
    {
        const long nEtape = std::uniform_int_distribution<long>(1, 200)(Generateur);
        PlatformArmePanne(PANNE_MEMOIRE, nEtape,
                          Generateur() % 4 == 0 ? PANNE_PERSISTANTE : PANNE_UNE_FOIS);
    }
    // Disarming in the destructor gives the next seed and the next test a working heap.
    ~CHasardPannes() { PlatformDesarmePanne(PANNE_MEMOIRE); }
    // Gives a value in [0, n), so n must be positive.
    int nTire(int n) { return static_cast<int>(Generateur() % static_cast<uint32_t>(n)); }
    std::mt19937 Generateur;
};

std::vector<int32_t> Contenu(const CXTableauEntier& tab)
{
    return std::vector<int32_t>(tab.pDebut(), tab.pFin());
}
} // namespace

TEST(ModeleConteneurs, TableauFollowsAVector)
{
    // Seeds 1 to 40 make each sequence reproducible, and the trace reports the seed of a failing
    // one.
    for (uint32_t nGraine = 1; nGraine <= NOMBRE_SEQUENCES; ++nGraine)
    {
        SCOPED_TRACE(nGraine);
        CHasardPannes Hasard(nGraine);
        Hasard.Arme();
        CXTableauEntier tab(1 + Hasard.nTire(5), Hasard.nTire(8));
        std::vector<int32_t> v;
        // The loop stops at the first failure, so a broken sequence reports once.
        for (int nOp = 0; nOp < NOMBRE_OPERATIONS && !HasFailure(); ++nOp)
        {
            const int32_t x = Hasard.nTire(1000);
            const int32_t n = static_cast<int32_t>(v.size());
            // i and j are valid indexes when the array is not empty; when it is empty, both are 0.
            const int32_t i = n > 0 ? Hasard.nTire(n) : 0;
            const int32_t j = n > 0 ? Hasard.nTire(n) : 0;
            switch (Hasard.nTire(10))
            {
            case 0:
            case 1:
                // The model changes only when the operation reports success, so a refused
                // operation must leave the array exactly as it was for the comparison below to
                // pass.
                if (tab.nAjoute(x) != 0)
                    v.push_back(x);
                break;
            case 2:
                if (tab.nInsere(x, i) != 0)
                    v.insert(v.begin() + i, x);
                break;
            case 3:
                if (n > 0)
                {
                    // The model always erases here, so the removal must take effect even when the
                    // heap refuses the shrink.
                    tab.SupprimeEtAjuste(i);
                    v.erase(v.begin() + i);
                }
                break;
            case 4:
                if (n > 0)
                {
                    // The model takes the element out at i and reinserts it at j, so it ends at
                    // index j.
                    tab.Deplace(i, j);
                    const int32_t e = v[static_cast<size_t>(i)];
                    v.erase(v.begin() + i);
                    v.insert(v.begin() + j, e);
                }
                break;
            case 5:
                // Echange is called even on an empty array, with 0 and 0, and must then change
                // nothing.
                tab.Echange(i, j);
                if (n > 0)
                    std::swap(v[static_cast<size_t>(i)], v[static_cast<size_t>(j)]);
                break;
            case 6:
            {
                // The index runs from n to n + 3. At n the call appends; beyond n it fills the gap
                // with -1, which the model mirrors with its resize.
                const int32_t nIndex = n + Hasard.nTire(4);
                const int32_t nRemplissage = -1;
                if (tab.FixeElement(nIndex, &x, &nRemplissage))
                {
                    v.resize(std::max<size_t>(v.size(), static_cast<size_t>(nIndex) + 1), -1);
                    v[static_cast<size_t>(nIndex)] = x;
                }
                break;
            }
            case 7:
                // i is below n, so from 0 to n - 1 elements are taken off, and the array is never
                // emptied by this case.
                tab.RetireFin(i);
                v.resize(v.size() - static_cast<size_t>(i));
                break;
            case 8:
                // Reserving does not change the contents. Only the comparison and the check that
                // count is at most capacity apply.
                tab.ReserveEnPlus(Hasard.nTire(20));
                break;
            default:
                if (n > 1)
                {
                    // Gathers the second half to the front: the first part keeps its place.
                    const int32_t tabPlages[] = {n / 2, n - n / 2};
                    if (tab.Regroupe(0, tabPlages, 1))
                    {
                        std::vector<int32_t> w(v.begin() + n / 2, v.end());
                        w.insert(w.end(), v.begin() + (n - n / 2), v.end());
                        v = w;
                    }
                }
                break;
            }
            // The whole content and the count-to-capacity rule are checked after every operation.
            ASSERT_EQ(Contenu(tab), v) << "operation " << nOp;
            ASSERT_LE(tab.nGetNombre(), tab.nGetCapacite());
        }
    }
}

TEST(ModeleConteneurs, ListeFollowsAListWithItsCursor)
{
    for (uint32_t nGraine = 1; nGraine <= NOMBRE_SEQUENCES; ++nGraine)
    {
        SCOPED_TRACE(nGraine);
        CHasardPannes Hasard(nGraine);
        Hasard.Arme();
        CXListe Liste(sizeof(int32_t));
        std::vector<int32_t> v;
        // Mirrors the list's current index: -1 when the list is empty.
        int32_t nCurseur = -1;
        for (int nOp = 0; nOp < NOMBRE_OPERATIONS && !HasFailure(); ++nOp)
        {
            const int32_t x = Hasard.nTire(1000);
            const auto n = static_cast<int32_t>(v.size());
            switch (Hasard.nTire(6))
            {
            case 0:
            case 1:
            {
                const bool bAvant = Hasard.nTire(2) == 0;
                if (Liste.Insere(&x, bAvant))
                {
                    // Inserting before the current element puts the new one at nCurseur, and
                    // inserting after puts it at nCurseur + 1. On an empty list the position is 0,
                    // and the cursor moves to the new element.
                    const int32_t nPosition = n == 0 ? 0 : (bAvant ? nCurseur : nCurseur + 1);
                    v.insert(v.begin() + nPosition, x);
                    nCurseur = nPosition;
                }
                break;
            }
            case 2:
                if (n > 0)
                {
                    // pVa moves the cursor to that index and returns its element.
                    nCurseur = Hasard.nTire(n);
                    ASSERT_EQ(*static_cast<int32_t*>(Liste.pVa(nCurseur)),
                              v[static_cast<size_t>(nCurseur)]);
                }
                break;
            case 3:
                if (n > 0)
                {
                    Liste.Supprime();
                    v.erase(v.begin() + nCurseur);
                    // After a removal the cursor goes to the previous element. If the first
                    // element was removed it goes to the new first one, and to -1 when the list is
                    // empty.
                    nCurseur = nCurseur > 0 ? nCurseur - 1 : (v.empty() ? -1 : 0);
                }
                break;
            case 4:
                // A null from pSuivant leaves the cursor where it was, which must be the last
                // element or an empty list.
                if (Liste.pSuivant() != nullptr)
                {
                    ++nCurseur;
                }
                else
                {
                    ASSERT_TRUE(n == 0 || nCurseur == n - 1);
                }
                break;
            default:
                if (Liste.pPrecedent() != nullptr)
                {
                    --nCurseur;
                }
                else
                {
                    ASSERT_TRUE(n == 0 || nCurseur == 0);
                }
                break;
            }
            ASSERT_EQ(Liste.nGetNombre(), static_cast<int32_t>(v.size()));
            // The cursor is compared after every operation, refused ones included.
            ASSERT_EQ(Liste.nGetIndex(), nCurseur);
            if (nCurseur >= 0)
            {
                ASSERT_EQ(*static_cast<int32_t*>(Liste.pCourant()),
                          v[static_cast<size_t>(nCurseur)]);
            }
        }
        std::vector<int32_t> w;
        // A final walk along the pSuivant links checks the order of all nodes, not only the
        // cursor's element.
        for (stNoeudListe* p = Liste.pPremier(); p != nullptr; p = p->pSuivant)
            w.push_back(*static_cast<int32_t*>(CXListe::pElementDeNoeud(p)));
        EXPECT_EQ(w, v);
    }
}

namespace
{
// Keys collide often (hash of the key modulo 16) so that chains are long.
class CXTableEntiers : public CXTableHachage
{
public:
    using CXTableHachage::CXTableHachage;
    // With keys below 300, about 19 keys share each of the 16 hash values.
    uint32_t nHache(uintptr_t nCle) const override { return static_cast<uint32_t>(nCle % 16); }
    bool bCleEgale(uintptr_t a, uintptr_t b) const override { return a == b; }
};

// Only equality matters here: 0 when the keys are equal, 1 otherwise.
int32_t nCompareEntiers(uintptr_t a, uintptr_t b)
{
    return a == b ? 0 : 1;
}

uint32_t nHacheEntier(uintptr_t n)
{
    // The product is truncated to 32 bits, which spreads consecutive keys.
    return static_cast<uint32_t>(n * 2654435761u);
}
} // namespace

TEST(ModeleConteneurs, TableHachageFollowsAMultimap)
{
    for (uint32_t nGraine = 1; nGraine <= NOMBRE_SEQUENCES; ++nGraine)
    {
        SCOPED_TRACE(nGraine);
        CHasardPannes Hasard(nGraine);
        Hasard.Arme();
        // The initial size, from 0 to 49, may be 0 or not prime.
        const auto nInitial = static_cast<uint32_t>(Hasard.nTire(50));
        CXTableEntiers Table(nInitial);
        std::multimap<uintptr_t, uintptr_t> m;
        for (int nOp = 0; nOp < NOMBRE_OPERATIONS * 2 && !HasFailure(); ++nOp)
        {
            const auto nCle = static_cast<uintptr_t>(Hasard.nTire(300));
            switch (Hasard.nTire(4))
            {
            case 0:
            case 1:
                // bAffecte adds another pair even when the key is present, which is why the model
                // is a multimap.
                if (Table.bAffecte(nCle, nCle * 7))
                    m.emplace(nCle, nCle * 7);
                break;
            case 2:
            {
                const bool bPresent = m.count(nCle) > 0;
                // One removal takes out one pair of the key, matching the single erase through
                // find.
                ASSERT_EQ(Table.bSupprime(nCle), bPresent);
                if (bPresent)
                    m.erase(m.find(nCle));
                break;
            }
            default:
            {
                // The sentinel 12345 checks that a miss leaves the output untouched. Every pair of
                // a key holds nCle * 7, so it does not matter which pair a hit finds.
                uintptr_t nValeur = 12345;
                uintptr_t nTrouvee = 0;
                const bool bPresent = m.count(nCle) > 0;
                ASSERT_EQ(Table.bCherche(nCle, &nValeur, &nTrouvee), bPresent);
                ASSERT_EQ(nValeur, bPresent ? nCle * 7 : 12345u);
                break;
            }
            }
            ASSERT_EQ(Table.nGetNombre(), m.size());
            // Any count it moved to is prime; none only when the heap refused them at the start.
            ASSERT_TRUE(bEstPremier(Table.nGetAlveoles()) || Table.nGetAlveoles() == nInitial ||
                        (Table.nGetAlveoles() == 0 && m.empty()));
        }
        // Taking every pair out gives the model's pairs.
        std::multimap<uintptr_t, uintptr_t> Extraits;
        // ExtraitPremier advances nAlveole as a running position, and the loop ends when the count
        // reaches 0.
        uint32_t nAlveole = 0;
        while (Table.nGetNombre() > 0)
        {
            uintptr_t nValeur = 0;
            uintptr_t nCle = 0;
            Table.ExtraitPremier(nAlveole, &nValeur, &nCle);
            Extraits.emplace(nCle, nValeur);
        }
        EXPECT_EQ(Extraits, m);
    }
}

TEST(ModeleConteneurs, DictionnaireFollowsAnUnorderedMap)
{
    for (uint32_t nGraine = 1; nGraine <= NOMBRE_SEQUENCES; ++nGraine)
    {
        SCOPED_TRACE(nGraine);
        CHasardPannes Hasard(nGraine);
        Hasard.Arme();
        CXDictionnaire Dico(static_cast<uint32_t>(Hasard.nTire(30)));
        Dico.FixeComparaison(nCompareEntiers);
        Dico.FixeHachage(nHacheEntier);
        std::unordered_map<uintptr_t, uintptr_t> m;
        for (int nOp = 0; nOp < NOMBRE_OPERATIONS * 3 && !HasFailure(); ++nOp)
        {
            // Growing key range, so that the pool grows and shrinks along the primes.
            const auto nCle = static_cast<uintptr_t>(Hasard.nTire(20 + nOp / 2));
            // The first 800 operations give equal weight to adds and to lookups plus removals.
            // Afterwards five of eight draws remove, so the dictionary empties out and its buckets
            // shrink.
            switch (Hasard.nTire(nOp < NOMBRE_OPERATIONS * 2 ? 4 : 8))
            {
            case 0:
            case 1:
                // The model checks presence first, so bAjoute is never given a key that is already
                // there. The hit branch below writes through pValeur, which gives access to the
                // stored value.
                if (m.count(nCle) == 0 && Dico.bAjoute(nCle, nCle + 1))
                    m[nCle] = nCle + 1;
                break;
            case 2:
            {
                uintptr_t nValeur = 0;
                if (Dico.bCherche(nCle, &nValeur, nullptr))
                {
                    ASSERT_EQ(nValeur, m.at(nCle));
                    *Dico.pValeur(nCle) = nValeur + 10;
                    m[nCle] = nValeur + 10;
                }
                else
                {
                    ASSERT_EQ(m.count(nCle), 0u);
                }
                break;
            }
            default:
            {
                uintptr_t nValeur = 0;
                const bool bPresent = m.count(nCle) > 0;
                ASSERT_EQ(Dico.bSupprime(nCle, &nValeur, nullptr), bPresent);
                if (bPresent)
                {
                    ASSERT_EQ(nValeur, m[nCle]);
                    m.erase(nCle);
                }
                break;
            }
            }
            ASSERT_EQ(Dico.nGetNombre(), m.size());
        }
        // A walk sees every entry once; a walk that removes empties the dictionary.
        std::unordered_map<uintptr_t, uintptr_t> Vus;
        uint32_t nPosition = 0;
        uintptr_t nValeur = 0;
        uintptr_t nCle = 0;
        // Even seeds walk with removal, which must leave the count at 0. A key seen twice would
        // make emplace return false.
        while (Dico.bParcourt(nPosition, nGraine % 2 == 0, &nValeur, &nCle))
            EXPECT_TRUE(Vus.emplace(nCle, nValeur).second);
        EXPECT_EQ(Vus, m);
        EXPECT_EQ(Dico.nGetNombre(), nGraine % 2 == 0 ? 0u : m.size());
    }
}
