// Fuzz target of the host database's memo information blocks, which components pass from the
// exchange files they read: any bytes are refused or read into a six-field text.
#include <host/BaseHote.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    std::u16string sTexte;
    if (hote::bInfoMemoDepuisBloc(pDonnees, nTaille, sTexte))
    {
        size_t nTabulations = 0;
        for (char16_t c : sTexte)
            nTabulations += c == u'\t' ? 1 : 0;
        // Six fields, whatever the name and the comment held.
        if (nTabulations != 5)
            std::abort();
    }
    return 0;
}
