// One generation of a synchronisation file: the snapshot sent with one exchange, as one operation
// set per data-file description, in description order. A generation may be shared by a file and
// the file made from it: it is read from the one and written to the other.
#pragma once

#include <runtime/base/CXObjetCompte.h>
#include <runtime/containers/CXTableau.h>

#include <cstdint>

class CComposanteReplication;
class CDescriptionFichier;
class CFichierSynchro;
class CJeuOperations;
class CXTamponMemoire;

class CGenerationSynchro : public CXObjetCompte
{
public:
    explicit CGenerationSynchro(CComposanteReplication* pComposante);

    void Detruit(uint32_t nDrapeaux) override;
    // The stored record; the number of sets must be nJeux (one per description).
    virtual bool bLit(CXTamponMemoire& Tampon, int32_t nJeux);
    virtual bool bEcrit(CXTamponMemoire& Tampon);

    // n empty sets.
    bool bCreeJeux(int32_t n);
    // Each set bound to the file with the file's description of its index.
    void LiePourLecture(CFichierSynchro* pFichier);
    void LiePourEcriture(CFichierSynchro* pFichier);
    // Bindings to the file dropped (the file goes away).
    void Delie(const CFichierSynchro* pFichier);
    // The sets' data, files and descriptions let go.
    void LibereDonnees();

    int32_t nGetSequence() const { return m_nSequence; }
    uint32_t nGetTemps() const { return m_nTemps; }
    void SetSequence(int32_t nSequence, uint32_t nTemps)
    {
        m_nSequence = nSequence;
        m_nTemps = nTemps;
    }
    int32_t nGetNbJeux() const { return m_tabJeux.nGetNombre(); }
    CJeuOperations* pGetJeu(int32_t i) const { return m_tabJeux[i]; }
    CFichierSynchro* pGetLecture() const { return m_pLecture; }
    CFichierSynchro* pGetEcriture() const { return m_pEcriture; }

protected:
    ~CGenerationSynchro();

private:
    void VideJeux();

    CComposanteReplication* m_pComposante;
    int32_t m_nSequence = -1;
    uint32_t m_nTemps = 0;
    CXTableauType<CJeuOperations*> m_tabJeux{1, 30};
    CFichierSynchro* m_pLecture = nullptr;
    CFichierSynchro* m_pEcriture = nullptr;
};
