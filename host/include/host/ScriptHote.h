// Runs an application written as a text script: one language-function call, property access or
// host command per line, printing each result and error.
#pragma once

#include "host/HoteComposante.h"

#include <string>
#include <string_view>

namespace hote
{

class CScriptHote
{
public:
    explicit CScriptHote(CHoteComposante& Composante) : m_Composante(Composante) {}

    // The output of every line (UTF-8), in order.
    std::string sExecute(std::string_view sScript);
    // The output of one line (nLigne counts from 1); empty for blank lines and comments.
    std::string sExecuteLigne(std::string_view sLigne, int nLigne);

private:
    std::string sAppel(const std::string& sNom, std::string_view sArguments);
    std::string sLecture(const std::string& sNom);
    std::string sEcriture(const std::string& sNom, std::string_view sValeur);
    std::string sLigneErreur() const;

    CHoteComposante& m_Composante;
};

// A result as the script prints it: true/false, integers, quoted texts.
std::string sFormateResultat(const stResultatHote& Resultat);

} // namespace hote
