// A replication server behind the embedded library's twelve procedures, as the host stand-in
// runs them: it keeps what it is sent, answers what a test sets and fails as a test asks.
#pragma once

#include <host/QKEHote.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace essai
{
// A test calls Declare once to register the twelve procedures. Each call is then logged in
// tabAppels and answered from the fields set beforehand. Failures are left in nCode and sMessage
// for nGetCodeErreur and sGetMessageErreur to return.
struct stServeurEssai
{
    // Answers.
    std::u16string sUtilisateur = u"jean"; // bInit refuses any other user (code 7)
    int64_t nAbonne = 42;
    // Must hold at least one answer whenever VerifieRPA runs, since front() is read unchecked. For
    // example, {0, 2} answers 0, recording error 12, and then answers 2 on every later call.
    std::deque<int32_t> tabEtats = {1}; // successive VerifieRPA answers; the last one stays
    bool bGetRPL = true;
    // What it was sent.
    int nInstances = 0;
    std::vector<std::u16string> tabAppels;  // "procedure(arguments separated by |)"
    std::vector<std::u16string> tabFiltres; // placeholder=value
    int32_t nCode = 0;
    std::u16string sMessage;

    void Declare()
    {
        using hote::stValeurHote;
        // Each wrapper captures the procedure's name by value so the log line names it. It always
        // returns true, so a refusal reaches the caller only through the answer and the recorded
        // error.
        const auto Declare = [this](const char16_t* pszNom, auto fn) {
            const std::u16string sNom = pszNom;
            hote::DeclareProcedureQZL(sNom, [this, sNom, fn](const std::vector<stValeurHote>& tab,
                                                             std::optional<stValeurHote>& Retour,
                                                             std::u16string&) {
                // Text arguments are kept as they are, and integers are written as "#" followed by
                // their digits. For example, "a", 5 and "b" are logged as "name(a|#5|b)".
                std::u16string s = sNom + u"(";
                for (size_t i = 0; i < tab.size(); ++i)
                {
                    s += i == 0 ? u"" : u"|";
                    s += tab[i].nGenre == stValeurHote::TEXTE
                             ? tab[i].sTexte
                             : std::u16string(u"#") + Nombre(tab[i].nEntier);
                }
                tabAppels.push_back(s + u")");
                Retour = fn(tab);
                return true;
            });
        };
        Declare(u"nNew", [this](auto&) { return Entier(++nInstances); });
        Declare(u"bInit", [this](auto& tab) {
            // Exactly four arguments are required, and the third must equal sUtilisateur.
            const bool b = tab.size() == 4 && tab[2].sTexte == sUtilisateur;
            if (!b)
                Erreur(7, u"unknown user");
            return Entier(b);
        });
        Declare(u"nAbonne", [this](auto&) { return Entier(nAbonne); });
        Declare(u"GetRPL", [this](auto&) { return Entier(bGetRPL); });
        Declare(u"GenererRPA", [](auto&) { return Entier(1); });
        Declare(u"VerifieRPA", [this](auto&) {
            const int32_t n = tabEtats.front();
            if (tabEtats.size() > 1)
                tabEtats.pop_front();
            if (n == 0)
                Erreur(12, u"no exchange file");
            return Entier(n);
        });
        // The answer is the third argument with "serveur.RPA" appended, so a folder argument
        // ending in a separator yields a file in that folder.
        Declare(u"sGetRPA", [](auto& tab) { return Texte(tab[2].sTexte + u"serveur.RPA"); });
        Declare(u"UploadRPA", [](auto&) { return Entier(1); });
        Declare(u"VideParametreFiltre", [this](auto&) {
            tabFiltres.clear();
            return std::optional<stValeurHote>();
        });
        Declare(u"AjouteParametreFiltre", [this](auto& tab) {
            // The placeholder is the second argument and the value is the third.
            tabFiltres.push_back(tab[1].sTexte + u"=" + tab[2].sTexte);
            return std::optional<stValeurHote>();
        });
        Declare(u"nGetCodeErreur", [this](auto&) { return Entier(nCode); });
        Declare(u"sGetMessageErreur", [this](auto&) { return Texte(sMessage); });
    }

    // Nothing clears these fields, so a later successful call leaves the last code and message
    // readable.
    void Erreur(int32_t n, const std::u16string& s)
    {
        nCode = n;
        sMessage = s;
    }
    // Only nEntier is set; the kind stays at stValeurHote's default, which Declare logs as a
    // number.
    static hote::stValeurHote Entier(int64_t n)
    {
        hote::stValeurHote V;
        V.nEntier = n;
        return V;
    }
    static hote::stValeurHote Texte(const std::u16string& s)
    {
        hote::stValeurHote V;
        V.nGenre = hote::stValeurHote::TEXTE;
        V.sTexte = s;
        return V;
    }
    // to_string yields only ASCII digits and '-', so widening each char to char16_t is exact.
    static std::u16string Nombre(int64_t n)
    {
        const std::string s = std::to_string(n);
        return std::u16string(s.begin(), s.end());
    }
};
} // namespace essai
