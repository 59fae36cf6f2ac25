/* ChargeModules <folder>: a program that links none of this system's libraries, as a host of its
 * own or a script's foreign-function call would be, loads each module the build makes from the
 * folder with dlopen, calls an export of each, and unloads it. Every module, the platform layer
 * included, then comes after the program's start: its thread data must fit what the C library
 * keeps for such modules. Answers 0 when every module loaded and answered. */
#include <dlfcn.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef int (*PFN_ESSAI)(void* hModule, const char* pszModule);

/* Function and data addresses have one size here; ISO C converts only the latter. */
_Static_assert(sizeof(void*) == sizeof(void (*)(void)), "function addresses of another size");

/* The module's export of that name into the function pointer at pFonction; 0, and said, when it
 * has none. */
static int bExport(void* hModule, const char* pszModule, const char* pszNom, void* pFonction)
{
    void* p = dlsym(hModule, pszNom);
    if (p == NULL)
        fprintf(stderr, "%s: no export %s\n", pszModule, pszNom);
    memcpy(pFonction, &p, sizeof p);
    return p != NULL;
}

/* The platform layer's calls that keep something per thread. */
typedef struct
{
    void (*SetLastError)(uint32_t nErreur);
    uint32_t (*GetLastError)(void);
    uint32_t (*TlsAlloc)(void);
    int32_t (*TlsFree)(uint32_t nIndex);
    void* (*TlsGetValue)(uint32_t nIndex);
    int32_t (*TlsSetValue)(uint32_t nIndex, void* pValeur);
    int32_t (*SetThreadLocale)(uint32_t nLocale);
    uint32_t (*GetThreadLocale)(void);
    int (*CompareStringW)(uint32_t nLocale, uint32_t nDrapeaux, const uint16_t* psz1, int n1,
                          const uint16_t* psz2, int n2);
} stPlateforme;

#define TLS_OUT_OF_INDEXES 0xFFFFFFFFu
#define NORM_IGNORECASE 1u
#define CSTR_EQUAL 2
#define LOCALE_ANGLAIS 0x0409u

/* 0 when the calling thread's data answer as the device's would. */
static int nEssaiFil(const stPlateforme* p)
{
    static const uint16_t szMajuscules[] = {'E', 'T', 'E', 0};
    static const uint16_t szMinuscules[] = {'e', 't', 'e', 0};
    int nValeur = 0;
    p->SetLastError(1234);
    if (p->GetLastError() != 1234)
        return 1;
    const uint32_t nIndex = p->TlsAlloc();
    if (nIndex == TLS_OUT_OF_INDEXES)
        return 1;
    const int bSlot = p->TlsGetValue(nIndex) == NULL && p->TlsSetValue(nIndex, &nValeur) &&
                      p->TlsGetValue(nIndex) == &nValeur;
    p->TlsFree(nIndex);
    if (!bSlot)
        return 1;
    if (!p->SetThreadLocale(LOCALE_ANGLAIS) || p->GetThreadLocale() != LOCALE_ANGLAIS)
        return 1;
    return p->CompareStringW(LOCALE_ANGLAIS, NORM_IGNORECASE, szMajuscules, -1, szMinuscules, -1) ==
                   CSTR_EQUAL
               ? 0
               : 1;
}

static void* EssaiAutreFil(void* p)
{
    return nEssaiFil(p) == 0 ? p : NULL;
}

/* On this thread, then on a thread of its own whose data go when it ends. */
static int nEssaiPlateforme(void* hModule, const char* pszModule)
{
    stPlateforme Plateforme;
    const struct
    {
        const char* pszNom;
        void* pFonction;
    } tabExports[] = {
        {"SetLastError", &Plateforme.SetLastError},
        {"GetLastError", &Plateforme.GetLastError},
        {"TlsAlloc", &Plateforme.TlsAlloc},
        {"TlsFree", &Plateforme.TlsFree},
        {"TlsGetValue", &Plateforme.TlsGetValue},
        {"TlsSetValue", &Plateforme.TlsSetValue},
        {"SetThreadLocale", &Plateforme.SetThreadLocale},
        {"GetThreadLocale", &Plateforme.GetThreadLocale},
        {"CompareStringW", &Plateforme.CompareStringW},
    };
    for (size_t n = 0; n < sizeof tabExports / sizeof tabExports[0]; ++n)
    {
        if (!bExport(hModule, pszModule, tabExports[n].pszNom, tabExports[n].pFonction))
            return 1;
    }
    if (nEssaiFil(&Plateforme) != 0)
    {
        fprintf(stderr, "%s: the first thread's data answer wrongly\n", pszModule);
        return 1;
    }
    pthread_t Fil;
    void* pResultat = NULL;
    if (pthread_create(&Fil, NULL, EssaiAutreFil, &Plateforme) != 0 ||
        pthread_join(Fil, &pResultat) != 0 || pResultat == NULL)
    {
        fprintf(stderr, "%s: another thread's data answer wrongly\n", pszModule);
        return 1;
    }
    return 0;
}

/* The host's numeric factory, pQueryProxy(102). */
static int nEssaiHote(void* hModule, const char* pszModule)
{
    void* (*pQueryProxy)(int32_t);
    if (!bExport(hModule, pszModule, "pQueryProxy", &pQueryProxy))
        return 1;
    if (pQueryProxy(102) == NULL)
    {
        fprintf(stderr, "%s: no numeric factory\n", pszModule);
        return 1;
    }
    return 0;
}

/* A factory, released by its slot 2. */
static int nEssaiImage(void* hModule, const char* pszModule)
{
    typedef uintptr_t (*PFN_SLOT)(void* pObjet);
    void* (*pclQueryIMGFactory)(void);
    if (!bExport(hModule, pszModule, "pclQueryIMGFactory", &pclQueryIMGFactory))
        return 1;
    void* pFabrique = pclQueryIMGFactory();
    if (pFabrique == NULL)
    {
        fprintf(stderr, "%s: no factory\n", pszModule);
        return 1;
    }
    const PFN_SLOT* tabSlots = *(const PFN_SLOT* const*)pFabrique;
    if (tabSlots[2](pFabrique) != 0)
    {
        fprintf(stderr, "%s: the factory outlives its only reference\n", pszModule);
        return 1;
    }
    return 0;
}

/* InfoComposante query 3 answers 1 in every component. */
static int nEssaiComposante(void* hModule, const char* pszModule)
{
    uintptr_t (*InfoComposante)(int32_t, int32_t);
    if (!bExport(hModule, pszModule, "InfoComposante", &InfoComposante))
        return 1;
    if (InfoComposante(3, 0) != 1)
    {
        fprintf(stderr, "%s: InfoComposante(3, 0) is not 1\n", pszModule);
        return 1;
    }
    return 0;
}

static const struct
{
    const char* pszNom;
    PFN_ESSAI pfnEssai;
} gtabModules[] = {
    {"libqzplatform.so", nEssaiPlateforme}, {"ZN140VM.so", nEssaiHote},
    {"ZN140IMG.so", nEssaiImage},           {"ZN140CE.so", nEssaiComposante},
    {"ZN140RPL.so", nEssaiComposante},      {"ZN140MESS.so", nEssaiComposante},
    {"ZN130OLE.so", nEssaiComposante},      {"QZEssai.so", nEssaiComposante},
    {"QZEssai13.so", nEssaiComposante},     {"QZEssaiAnsi.so", nEssaiComposante},
};

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: ChargeModules <folder of the modules>\n");
        return 2;
    }
    const size_t nModules = sizeof gtabModules / sizeof gtabModules[0];
    size_t nReussis = 0;
    for (size_t n = 0; n < nModules; ++n)
    {
        char szChemin[4096];
        if (snprintf(szChemin, sizeof szChemin, "%s/%s", argv[1], gtabModules[n].pszNom) >=
            (int)sizeof szChemin)
        {
            fprintf(stderr, "%s: path too long\n", gtabModules[n].pszNom);
            continue;
        }
        void* hModule = dlopen(szChemin, RTLD_NOW | RTLD_LOCAL);
        if (hModule == NULL)
        {
            fprintf(stderr, "%s\n", dlerror());
            continue;
        }
        const int nEssai = gtabModules[n].pfnEssai(hModule, gtabModules[n].pszNom);
        if (dlclose(hModule) != 0)
            fprintf(stderr, "%s: %s\n", gtabModules[n].pszNom, dlerror());
        else if (nEssai == 0)
            ++nReussis;
    }
    printf("%zu of %zu modules loaded, answered and unloaded\n", nReussis, nModules);
    return nReussis == nModules ? 0 : 1;
}
