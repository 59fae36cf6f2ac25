// The settings file of a host settings object loaded into memory and presented through the
// host's settings interface: reads are answered from memory, the host's own operations (release,
// slots 8 and 18, the pass phrase) are passed on to the object it was made from.
#pragma once

#include "CFichierIni.h"
#include "IXFichierParametres.h"

// Serves a host settings object's keys from memory and hands out an IXFichierParametres view of
// them. Integer reads go to the base class's nLitEntier with no call to the host. Release, slots 8
// and 18 and the pass phrase are passed on to the host.
class CFichierIniHote : public CFichierIni
{
public:
    QZ_ALLOCATION_TAS

    // The path is the one the host object answers (slot 7); the object stays the host's.
    explicit CFichierIniHote(IXFichierParametres* pHote);

    // The interface is a member of this object, so it is only valid while this object lives.
    // Calling Libere on it releases the host, not this object.
    IXFichierParametres* pGetInterface() { return &m_Interface; }
    // Not owned by this object: it is only called through, never freed here.
    IXFichierParametres* pGetHote() const { return m_pHote; }

private:
    // Holds a reference back to the outer object. Every read resolves to the outer object's
    // contents, and every host operation goes through its m_pHote.
    class CInterface final : public IXFichierParametres
    {
    public:
        explicit CInterface(CFichierIniHote& Fichier) : m_Fichier(Fichier) {}
        int32_t nGetNumeroInterface() override { return 4; }
        int32_t nGetVersion() override { return 1; }
        int32_t nGetNumeroComposante() override { return 18; }
        // The reserved slots do nothing, but they must stay to keep the interface's slot order.
        void __Reserve3() override {}
        void __Reserve4() override {}
        void __Reserve5() override {}
        // Only the host is released here; this wrapper and its in-memory contents are left as they
        // are.
        void Libere() override { m_Fichier.m_pHote->Libere(); }
        const char16_t* pszGetChemin() override { return u""; }
        void Operation8() override { m_Fichier.m_pHote->Operation8(); }
        int32_t nLitTexte(const char16_t* pszCle, const char16_t* pszDefaut, char16_t* pszTampon,
                          int32_t nCapacite) override
        {
            // A key without a section is read under the empty section name, so nLitTexte(k) and
            // nLitTexteSection(u"", k) answer the same value.
            return nLitTexteSection(u"", pszCle, pszDefaut, pszTampon, nCapacite);
        }
        int32_t nLitTexteSection(const char16_t* pszSection, const char16_t* pszCle,
                                 const char16_t* pszDefaut, char16_t* pszTampon,
                                 int32_t nCapacite) override;
        int32_t nLitEntier(const char16_t* pszCle, int32_t nDefaut) override
        {
            return nLitEntierSection(u"", pszCle, nDefaut);
        }
        int32_t nLitEntierSection(const char16_t* pszSection, const char16_t* pszCle,
                                  int32_t nDefaut) override
        {
            // Answered from the in-memory copy held by the base class; the host is not consulted
            // for integers.
            return m_Fichier.nLitEntier(pszSection, pszCle, nDefaut);
        }
        const char16_t* pszGetPhrasePasse() override
        {
            // The pass phrase is the host's own; it is not read from the in-memory contents.
            return m_Fichier.m_pHote->pszGetPhrasePasse();
        }
        int32_t nLitTexteSi(const char16_t* pszCle1, const char16_t* pszCle2,
                            const char16_t* pszDefaut, char16_t* pszTampon,
                            int32_t nCapacite) override
        {
            // Both keys are looked up in the unsectioned part of the file.
            return nLitTexteSiSection(u"", pszCle1, u"", pszCle2, pszDefaut, pszTampon, nCapacite);
        }
        int32_t nLitTexteSiSection(const char16_t* pszSection1, const char16_t* pszCle1,
                                   const char16_t* pszSection2, const char16_t* pszCle2,
                                   const char16_t* pszDefaut, char16_t* pszTampon,
                                   int32_t nCapacite) override;
        int32_t nLitEntierSi(const char16_t* pszCle1, const char16_t* pszCle2,
                             int32_t nDefaut) override
        {
            return nLitEntierSiSection(u"", pszCle1, u"", pszCle2, nDefaut);
        }
        int32_t nLitEntierSiSection(const char16_t* pszSection1, const char16_t* pszCle1,
                                    const char16_t* pszSection2, const char16_t* pszCle2,
                                    int32_t nDefaut) override;
        void Operation18() override { m_Fichier.m_pHote->Operation18(); }

    private:
        CFichierIniHote& m_Fichier;
    };

    // Built from *this while the outer object is still under construction. That works only because
    // CInterface merely stores the reference and touches neither m_pHote nor the base class until
    // a call arrives.
    CInterface m_Interface{*this};
    IXFichierParametres* m_pHote;
};
