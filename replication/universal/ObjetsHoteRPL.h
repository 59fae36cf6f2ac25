// Host objects a universal replica asks for by name or receives: the host's object factory
// (host value 7), the manager that attaches a database context to the database a settings
// object describes, and the progress object of a long operation. Slot numbers are a contract
// with the host (docs/binary-interface.md).
#pragma once

#include "ContexteTQ.h"

#include <cstdint>

class CXError;
class IXFichierParametres;

// Slots the replica never calls keep their place.
#define QZ_SLOT_HOTE(n)                                                                            \
    virtual void Reserve_##n() {}

// Named objects of the factory.
constexpr int32_t CODE_CONTEXTE_ETENDU = 72;
constexpr int32_t CODE_GESTIONNAIRE_TQ = 76;

class IXFabriqueHote
{
public:
    QZ_SLOT_HOTE(0)
    QZ_SLOT_HOTE(1)
    QZ_SLOT_HOTE(2)
    QZ_SLOT_HOTE(3)
    QZ_SLOT_HOTE(4)
    QZ_SLOT_HOTE(5)
    QZ_SLOT_HOTE(6)
    // 7: a named host object (code, 7, name); null with the error object filled.
    virtual void* pCreeObjet(int32_t nCode, int32_t nSept, const char16_t* pszNom,
                             CXError* pErreur) = 0;

protected:
    IXFabriqueHote() = default;
    ~IXFabriqueHote() = default;
};

class IXGestionnaireTQ
{
public:
    QZ_SLOT_HOTE(0)
    QZ_SLOT_HOTE(1)
    QZ_SLOT_HOTE(2)
    QZ_SLOT_HOTE(3)
    QZ_SLOT_HOTE(4)
    QZ_SLOT_HOTE(5)
    // 6: releases the manager.
    virtual void Libere() = 0;
    QZ_SLOT_HOTE(7)
    QZ_SLOT_HOTE(8)
    QZ_SLOT_HOTE(9)
    QZ_SLOT_HOTE(10)
    QZ_SLOT_HOTE(11)
    QZ_SLOT_HOTE(12)
    // 13: attaches the context to the database the settings describe; 0 on failure.
    virtual int32_t bAttache(IXFichierParametres* pReglages, CXError* pErreur,
                             IXContexteTQ* pContexte, int32_t nOptions) = 0;

protected:
    IXGestionnaireTQ() = default;
    ~IXGestionnaireTQ() = default;
};

class IXProgression
{
public:
    // 0: the number of steps to come; 1: the message of the step that starts. Answers unread.
    virtual int32_t nEtapes(int32_t nNombre) = 0;
    virtual int32_t nEtape(int32_t nMessage) = 0;

protected:
    IXProgression() = default;
    ~IXProgression() = default;
};

#undef QZ_SLOT_HOTE
