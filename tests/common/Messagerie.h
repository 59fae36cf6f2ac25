// A device with messaging stores, for tests: a device root of the test's own holding the default
// store (Inbox, Outbox, Sent Items, Deleted Items, Drafts, Contacts, Calendar, Tasks), a second
// store, and mail queued for the next send and receive; and holders that release what the
// messaging library hands out.
#pragma once

#include <platform/DeviceRoot.h>
#include <platform/Mapi.h>
#include <platform/Testing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// An interface held until the holder goes.
template <typename T> class CMapi
{
public:
    CMapi() = default;
    explicit CMapi(T* p) : m_p(p) {}
    ~CMapi() { Libere(); }
    CMapi(const CMapi&) = delete;
    CMapi& operator=(const CMapi&) = delete;

    T* operator->() const { return m_p; }
    T* get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // The address to receive an interface (the old one released first).
    T** operator&()
    {
        Libere();
        return &m_p;
    }
    // As an IUnknown out argument.
    IUnknown** pp()
    {
        Libere();
        return reinterpret_cast<IUnknown**>(&m_p);
    }
    void Libere()
    {
        if (m_p != nullptr)
            m_p->Release();
        m_p = nullptr;
    }

private:
    T* m_p = nullptr;
};

// A block of MAPIAllocateBuffer freed with the holder.
template <typename T> class CBlocMapi
{
public:
    CBlocMapi() = default;
    ~CBlocMapi() { MAPIFreeBuffer(m_p); }
    CBlocMapi(const CBlocMapi&) = delete;
    CBlocMapi& operator=(const CBlocMapi&) = delete;
    T* operator->() const { return m_p; }
    T* get() const { return m_p; }
    T& operator[](size_t i) const { return m_p[i]; }
    T** operator&()
    {
        MAPIFreeBuffer(m_p);
        m_p = nullptr;
        return &m_p;
    }

private:
    T* m_p = nullptr;
};

// A row set freed with FreeProws.
class CLignesMapi
{
public:
    CLignesMapi() = default;
    ~CLignesMapi() { FreeProws(m_p); }
    CLignesMapi(const CLignesMapi&) = delete;
    CLignesMapi& operator=(const CLignesMapi&) = delete;
    SRowSet* operator->() const { return m_p; }
    SRowSet* get() const { return m_p; }
    SRowSet** operator&()
    {
        FreeProws(m_p);
        m_p = nullptr;
        return &m_p;
    }

private:
    SRowSet* m_p = nullptr;
};

// The device of one test: its own root, two stores, the library initialised.
class CDeviceMessagerie
{
public:
    static constexpr const char16_t* MAGASIN_DEFAUT = u"Boîte locale";
    static constexpr const char16_t* MAGASIN_SECOND = u"Carte mémoire";

    CDeviceMessagerie()
    {
        const char* pszRacine = std::getenv("QZ_DEVICE_ROOT");
        m_sRacineAvant = pszRacine != nullptr ? pszRacine : "";
        const auto* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::filesystem::path racine =
            std::filesystem::path(PlatformRacineDevice()) / "messagerie" /
            (std::string(pInfo->test_suite_name()) + "." + pInfo->name());
        std::filesystem::remove_all(racine);
        std::filesystem::create_directories(racine);
        setenv("QZ_DEVICE_ROOT", racine.c_str(), 1);
        PlatformMapiEfface();
        EXPECT_TRUE(PlatformMapiCreeMagasin(MAGASIN_DEFAUT));
        EXPECT_TRUE(PlatformMapiCreeMagasin(MAGASIN_SECOND));
        EXPECT_EQ(MAPIInitialize(nullptr), S_OK);
    }
    ~CDeviceMessagerie()
    {
        MAPIUninitialize();
        PlatformMapiMilieuEcriture(nullptr);
        if (m_sRacineAvant.empty())
            unsetenv("QZ_DEVICE_ROOT");
        else
            setenv("QZ_DEVICE_ROOT", m_sRacineAvant.c_str(), 1);
    }
    CDeviceMessagerie(const CDeviceMessagerie&) = delete;
    CDeviceMessagerie& operator=(const CDeviceMessagerie&) = delete;

    // Mail for the next FlushQueues, to the default store's Inbox.
    static void CourrierEntrant(const char16_t* pszExpediteur, const char16_t* pszAdresse,
                                const char16_t* pszA, const char16_t* pszSujet,
                                const char16_t* pszCorps)
    {
        stCourrierEntrant Courrier{pszExpediteur, pszAdresse, pszA,    pszSujet,
                                   pszCorps,      nullptr,    nullptr, 0};
        EXPECT_TRUE(PlatformMapiCourrierEntrant(&Courrier));
    }

private:
    std::string m_sRacineAvant;
};
