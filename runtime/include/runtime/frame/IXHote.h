// Interfaces the host hands to a component: the host object (component slot 18) and the host
// service read as host value 9.
#pragma once

#include <cstdint>

class CXError;

class IXHote
{
public:
    virtual void Reserve_0() = 0;
    virtual void Reserve_1() = 0;
    virtual void Reserve_2() = 0;
    virtual void Reserve_3() = 0;
    virtual void Reserve_4() = 0;
    virtual void Reserve_5() = 0;
    virtual void Reserve_6() = 0;
    virtual void Reserve_7() = 0;
    virtual void Reserve_8() = 0;
    // 9: asks the host for a named object on behalf of a component; 0 refuses.
    virtual int32_t nDemandeObjet(IXHote* pHote, int32_t nComposante, int32_t k, int32_t nUn,
                                  const char16_t* pszNom, CXError* pErreur) = 0;

protected:
    IXHote() = default;
    ~IXHote() = default;
};

class IXServiceHote
{
public:
    // 0: the service's level; 2 or more lets the component forward code 4963.
    virtual int32_t nGetNiveau() = 0;

protected:
    IXServiceHote() = default;
    ~IXServiceHote() = default;
};

// Host object factory (host value 7); its slots are used by the components that need them.
class IXFabriqueHote;
