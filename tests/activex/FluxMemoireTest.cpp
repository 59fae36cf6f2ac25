// The memory stream against its edge cases, and the class-name lookup.
#include "CFluxMemoire.h"
#include "com/FixturesCom.h"
#include "device/EssaiCE.h"

#include <platform/Memory.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Packs a signed 64-bit count into the LARGE_INTEGER that Seek takes as its offset.
LARGE_INTEGER D(int64_t n)
{
    return LARGE_INTEGER{n};
}
// Packs an unsigned 64-bit count into the ULARGE_INTEGER that SetSize and CopyTo take.
ULARGE_INTEGER T(uint64_t n)
{
    return ULARGE_INTEGER{n};
}

// A stream over a new block of n bytes 0, 1, 2, ...
IStream* pFlux(size_t n, BOOL bLibere = TRUE)
{
    // With n equal to 0 the handle stays null, so the stream starts with no block at all; the
    // first test relies on this to see a write grow a stream from nothing.
    HLOCAL hBloc = nullptr;
    if (n != 0)
    {
        hBloc = LocalAlloc(LMEM_MOVEABLE, n);
        for (size_t i = 0; i < n; ++i)
            static_cast<uint8_t*>(hBloc)[i] = static_cast<uint8_t>(i);
    }
    IStream* p = nullptr;
    // EXPECT rather than ASSERT: gtest's ASSERT macros return void and cannot be used in a helper
    // that returns a value. On failure the caller gets whatever pointer was left in p.
    EXPECT_EQ(pCreeFluxMemoire(hBloc, bLibere, &p), S_OK);
    return p;
}

uint64_t nPosition(IStream* p)
{
    ULARGE_INTEGER n{};
    // A zero move from the current position changes nothing and reports where the stream stands.
    EXPECT_EQ(p->Seek(D(0), STREAM_SEEK_CUR, &n), S_OK);
    return n.QuadPart;
}

// The size; the position goes back where it was (below 2^31).
uint64_t nTaille(IStream* p)
{
    const uint64_t nAvant = nPosition(p);
    ULARGE_INTEGER n{};
    p->Seek(D(0), STREAM_SEEK_END, &n);
    p->Seek(D(static_cast<int64_t>(nAvant)), STREAM_SEEK_SET, nullptr);
    return n.QuadPart;
}

TEST(FluxMemoireTest, ReadWriteAndSeekFollowTheEdgeCases)
{
    uint8_t tab[32] = {};
    // 99 is not a count any call below should give, so a Read or Write that leaves the count
    // untouched shows up.
    ULONG n = 99;

    // A null block: 10 bytes written grow it; read back from the start gives those 10.
    IStream* p = pFlux(0);
    EXPECT_EQ(nTaille(p), 0u);
    const uint8_t tabDix[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(p->Write(tabDix, 10, &n), S_OK);
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(nPosition(p), 10u);
    EXPECT_EQ(p->Seek(D(0), STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(p->Read(tab, 20, &n), S_OK);
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(std::memcmp(tab, tabDix, 10), 0);
    // Reading at the end still answers S_OK, with a count of 0 rather than an error.
    EXPECT_EQ(p->Read(tab, 20, &n), S_OK);
    EXPECT_EQ(n, 0u);
    // 0 shows that pFlux handed over exactly one reference.
    EXPECT_EQ(p->Release(), 0u);

    const struct
    {
        const char* pszCas;
        int64_t nAvant; // position first
        int64_t nDecalage;
        DWORD nOrigine;
        HRESULT hr;
        uint64_t nApres;
    } tabSeek[] = {
        {"-4 from the end", 0, -4, STREAM_SEEK_END, S_OK, 6},
        {"-11 from the end", 3, -11, STREAM_SEEK_END, STG_E_INVALIDPOINTER, 3},
        {"+5 from 8", 8, 5, STREAM_SEEK_CUR, S_OK, 13},
        {"origin 3", 2, 0, 3, STG_E_INVALIDFUNCTION, 2},
        {"past 32 bits", 2, 0x7FFFFFFF, STREAM_SEEK_END, S_OK, 0x80000009},
        {"the high half ignored", 2, 0x100000004, STREAM_SEEK_SET, S_OK, 4},
    };
    for (const auto& Cas : tabSeek)
    {
        SCOPED_TRACE(Cas.pszCas);
        p = pFlux(10);
        // The starting position is set without checking, so each row tests only the second Seek.
        p->Seek(D(Cas.nAvant), STREAM_SEEK_SET, nullptr);
        // Rows follow the stream size of 10: -4 from the end gives 6; +5 from 8 gives 13, past the
        // end and accepted; 0x7FFFFFFF from the end gives 0x80000009; a failed seek keeps the
        // starting position.
        EXPECT_EQ(p->Seek(D(Cas.nDecalage), Cas.nOrigine, nullptr), Cas.hr);
        EXPECT_EQ(nPosition(p), Cas.nApres);
        p->Release();
    }

    // A write beyond the end grows the stream; the gap reads as zeros.
    p = pFlux(10);
    // Position 13 lies 3 bytes past the end of the 10-byte block.
    p->Seek(D(13), STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(p->Write(tabDix, 2, nullptr), S_OK);
    EXPECT_EQ(nTaille(p), 15u);
    p->Seek(D(8), STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(p->Read(tab, 32, &n), S_OK);
    // From 8: the original bytes 8 and 9, the gap 10 to 12 as zeros, then the two bytes written at
    // 13, so 7 bytes in all.
    EXPECT_EQ(std::vector<uint8_t>(tab, tab + n), (std::vector<uint8_t>{8, 9, 0, 0, 0, 1, 2}));
    // A write whose end passes 2^32 - 1 is refused, nothing changed.
    p->Seek(D(0x7FFFFFFF), STREAM_SEEK_SET, nullptr);
    // 0x7FFFFFFF + 0x7FFFFFFF = 0xFFFFFFFE, a position still inside 32 bits.
    p->Seek(D(0x7FFFFFFF), STREAM_SEEK_CUR, nullptr);
    EXPECT_EQ(nPosition(p), 0xFFFFFFFEu);
    // Two bytes from 0xFFFFFFFE would end at 0x100000000, one past 2^32 - 1.
    EXPECT_EQ(p->Write(tabDix, 2, &n), STG_E_MEDIUMFULL);
    EXPECT_EQ(nPosition(p), 0xFFFFFFFEu);
    // The size is still the 15 from the write beyond the end, so the refused write changed
    // nothing.
    EXPECT_EQ(p->Seek(D(0), STREAM_SEEK_END, nullptr), S_OK);
    EXPECT_EQ(nPosition(p), 15u);
    p->Release();

    // SetSize leaves the position; 0 leaves an empty block.
    p = pFlux(10);
    p->Seek(D(8), STREAM_SEEK_SET, nullptr);
    // The new size of 4 lies below the position of 8; the position stays, and the next read finds
    // nothing.
    EXPECT_EQ(p->SetSize(T(4)), S_OK);
    EXPECT_EQ(nPosition(p), 8u);
    EXPECT_EQ(p->Read(tab, 4, &n), S_OK);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(p->SetSize(T(0)), S_OK);
    EXPECT_EQ(nTaille(p), 0u);
    // Growing from 0 to 6 bytes fills the block with zeros.
    EXPECT_EQ(p->SetSize(T(6)), S_OK);
    p->Seek(D(0), STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(p->Read(tab, 10, &n), S_OK);
    EXPECT_EQ(std::vector<uint8_t>(tab, tab + n), std::vector<uint8_t>(6, 0));
    p->Release();
}

TEST(FluxMemoireTest, InterfacesReferencesAndTheBlock)
{
    IStream* p = pFlux(4);
    EXPECT_EQ(p->Stat(nullptr, 0), E_NOTIMPL);
    EXPECT_EQ(p->Clone(nullptr), E_NOTIMPL);
    EXPECT_EQ(p->CopyTo(nullptr, T(0), nullptr, nullptr), E_NOTIMPL);
    // The out pointer starts non-null, so the next check sees QueryInterface clear it on failure.
    void* pAutre = &p;
    EXPECT_EQ(p->QueryInterface(IID_IPersist, &pAutre), E_NOINTERFACE);
    EXPECT_EQ(pAutre, nullptr);
    // A successful query adds a reference, so two releases are needed: the first answers 1, the
    // second 0.
    EXPECT_EQ(p->QueryInterface(IID_IStream, &pAutre), S_OK);
    EXPECT_EQ(pAutre, p);
    EXPECT_EQ(p->Release(), 1u);
    EXPECT_EQ(p->Release(), 0u);

    // Without the release flag the block stays its owner's.
    HLOCAL hBloc = LocalAlloc(LMEM_MOVEABLE, 8);
    IStream* pSans = nullptr;
    ASSERT_EQ(pCreeFluxMemoire(hBloc, FALSE, &pSans), S_OK);
    EXPECT_EQ(nTaille(pSans), 8u);
    pSans->Release();
    // The block still has its 8 bytes after the stream's last release, so the stream did not free
    // it; the test frees it itself.
    EXPECT_EQ(LocalSize(hBloc), 8u);
    LocalFree(hBloc);
}

TEST(FluxMemoireTest, ClassNamesComeFromTheRegistry)
{
    CRacineEssai Racine("ole");
    ASSERT_TRUE(EnregistreServeurCom(CLSID_ControleEssai, gszModuleControle, gszProgIDControle,
                                     gszProgIDControleCourant));
    LPWSTR pszNom = nullptr;
    // The test control is registered without a name: its key has no value.
    EXPECT_EQ(nNomClasse(CLSID_ControleEssai, &pszNom), E_FAIL);
    EXPECT_EQ(pszNom, nullptr);

    // CHARS_IN_GUID holds the braced GUID text with its terminator.
    char16_t szClasse[CHARS_IN_GUID];
    StringFromGUID2(CLSID_ControleEssai, szClasse, CHARS_IN_GUID);
    HKEY hCle = nullptr;
    // The class's default value is written under HKEY_CLASSES_ROOT\CLSID\{guid}.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (std::u16string(u"CLSID\\") + szClasse).c_str(), 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &hCle, nullptr),
              ERROR_SUCCESS);
    const std::u16string sNom = u"Contr\u00f4le d'essai";
    RegSetValueExW(hCle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(sNom.c_str()),
                   static_cast<DWORD>(sizeof(char16_t) * (sNom.size() + 1)));
    RegCloseKey(hCle);
    EXPECT_EQ(nNomClasse(CLSID_ControleEssai, &pszNom), S_OK);
    ASSERT_NE(pszNom, nullptr);
    EXPECT_EQ(std::u16string(pszNom), sNom);
    CoTaskMemFree(pszNom);
    // The server class has had no value written yet, so the lookup fails.
    EXPECT_EQ(nNomClasse(CLSID_ServeurEssai, &pszNom), E_FAIL);

    // The first value answers whatever its name; one longer than 128 bytes is not read.
    StringFromGUID2(CLSID_ServeurEssai, szClasse, CHARS_IN_GUID);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (std::u16string(u"CLSID\\") + szClasse).c_str(), 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &hCle, nullptr),
              ERROR_SUCCESS);
    // A null value name writes the key's default value; any other name writes a named value.
    const auto Ecrit = [hCle](const char16_t* pszValeur, const std::u16string& sTexte) {
        RegSetValueExW(hCle, pszValeur, 0, REG_SZ, reinterpret_cast<const BYTE*>(sTexte.c_str()),
                       static_cast<DWORD>(sizeof(char16_t) * (sTexte.size() + 1)));
    };
    Ecrit(u"Libelle", u"Serveur");
    // The default value is written second, yet the lookup below answers with the named value, not
    // with it.
    Ecrit(nullptr, u"Autre");
    EXPECT_EQ(nNomClasse(CLSID_ServeurEssai, &pszNom), S_OK);
    ASSERT_NE(pszNom, nullptr);
    EXPECT_EQ(std::u16string(pszNom), u"Serveur");
    CoTaskMemFree(pszNom);
    // 64 characters take 128 bytes plus 2 for the terminator, 130 in all, which is past the
    // 128-byte limit.
    Ecrit(u"Libelle", std::u16string(64, u'x'));
    EXPECT_EQ(nNomClasse(CLSID_ServeurEssai, &pszNom), E_FAIL);
    EXPECT_EQ(pszNom, nullptr);
    RegCloseKey(hCle);
}
} // namespace
