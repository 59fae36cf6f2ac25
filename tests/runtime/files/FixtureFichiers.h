// What file functions leave in an error object, for the tests of the files area.
#pragma once

#include <common/DossierEssai.h>
#include <runtime/errors/CXError.h>

#include <gtest/gtest.h>

#include <string>

// The text of an item kind, empty when absent.
inline std::u16string TexteEIT(const CXError& Erreur, int32_t nType)
{
    uintptr_t nMot = 0;
    if (!Erreur.bGetEIT(nType, &nMot) || nMot == 0)
        return {};
    return reinterpret_cast<const char16_t*>(nMot);
}

// What a failure leaves in an error object: level 3, the system code, the first message id and
// the file items; unless told otherwise, the message names the source.
inline void VerifieEchec(const CXError& Erreur, int32_t nSysteme, uint32_t nIdMessage,
                         const std::u16string& sSource, const std::u16string& sDestination = {},
                         bool bMessageNomme = true)
{
    EXPECT_EQ(Erreur.nGetNiveau(), NIVEAU_ERREUR_GRAVE);
    EXPECT_EQ(Erreur.nGetErreurSysteme(), nSysteme);
    if (nSysteme != 0)
    {
        EXPECT_NE(std::u16string(Erreur.pszGetTexteSysteme()), u"") << "the system's text";
    }
    if (nIdMessage == 0)
    {
        EXPECT_EQ(Erreur.nGetNbIdMessages(), 0);
    }
    else
    {
        EXPECT_EQ(Erreur.nGetIdMessage(0), nIdMessage);
    }
    EXPECT_EQ(TexteEIT(Erreur, EIT_SRCFILE), sSource);
    EXPECT_EQ(TexteEIT(Erreur, EIT_DSTFILE), sDestination);
    if (bMessageNomme && !sSource.empty() && nIdMessage != 0)
    {
        EXPECT_NE(std::u16string(Erreur.pszGetMessage()).find(sSource), std::u16string::npos)
            << "the message names the file";
    }
}
