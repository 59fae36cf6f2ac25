// The e-mail data that crosses the messaging library in bulk: text properties read from their
// streams, attached files copied into and out of attachment streams, and the recipient list
// built from the host's record.
#pragma once

#include <platform/Mapi.h>

#include <cstdint>

class CCourrielVM;
class CXChaineVM;
class CXStream;

// The stream's text appended to the holder as it comes, 512 bytes a read, until a read fails or
// brings less; an odd byte waits for the next read (a last one alone is dropped).
void LitFluxTexte(IStream* pFlux, CXChaineVM& sTexte);
// An interface of the library released when the holder goes.
template <typename I> struct stTenu
{
    I* p = nullptr;
    explicit stTenu(I* pInterface) : p(pInterface) {}
    ~stTenu()
    {
        if (p != nullptr)
            p->Release();
    }
    stTenu(const stTenu&) = delete;
    stTenu& operator=(const stTenu&) = delete;
};

// The whole file into the stream, then committed: false on a failed or short read or write, or
// when the file did not have the size expected.
bool bCopieVersFlux(CXStream& Fichier, IStream* pFlux, int64_t nTaille);
// The whole stream into the file: false on a failed read (its result in hrLecture, else S_OK) or
// a failed or short write.
bool bCopieDepuisFlux(IStream* pFlux, CXStream& Fichier, HRESULT& hrLecture);

// The recipients of the record's To, Cc and Bcc lists (each count taken within its list) as one
// block of the library's allocator, their values in a second one (*ppValeurs, null for none);
// bToutes false when an address was empty (it is left out). Null when memory runs out.
ADRLIST* pListeDestinataires(const CCourrielVM& Courriel, SPropValue** ppValeurs, bool& bToutes);
