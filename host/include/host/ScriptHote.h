// Runs an application written as a text script: one language-function call, property access,
// call of a service object's slot or host command per line, printing each result and error.
#pragma once

#include "host/HoteComposante.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hote
{

class CScriptHote
{
public:
    explicit CScriptHote(CHoteComposante& Composante)
        : m_tabComposantes{&Composante}, m_pCourante(&Composante)
    {
    }
    // Several components: a name goes to the first that knows it, and messages and errors come
    // from the one called last. At least one.
    explicit CScriptHote(std::vector<CHoteComposante*> tabComposantes)
        : m_tabComposantes(std::move(tabComposantes)), m_pCourante(m_tabComposantes.front())
    {
    }
    // The procedures the script declared are withdrawn with it.
    ~CScriptHote();
    CScriptHote(const CScriptHote&) = delete;
    CScriptHote& operator=(const CScriptHote&) = delete;

    // The output of every line (UTF-8), in order. Besides calls and properties a script has:
    // "procedure NAME" ... "end" (a procedure components can run: its lines, and "return VALUE"
    // for its result), "database "schema", "file"" (opens the host's database from a schema
    // file in an SQLite file, both device paths) and "folder "path"" (the application's folder).
    // Automation objects, as the language drives them: "automation NAME = "ProgID"" (created
    // through the first component with an automation service), then "NAME.Member(arguments)"
    // (a method with values), "NAME.Member = value", "NAME.Member" (a property written, read)
    // and "event NAME Event Procedure" (the procedure runs when the object raises the event).
    std::string sExecute(std::string_view sScript);
    // The output of one line (nLigne counts from 1); empty for blank lines and comments.
    std::string sExecuteLigne(std::string_view sLigne, int nLigne);
    // The errors of the script itself, in the order met, each "line N: what": a line that does
    // not parse, a name no component knows, a call or property access the host could not make,
    // a slot line without its object or record, a procedure's bad return. A call that answered
    // with the component's error is a result, not one of them.
    const std::vector<std::string>& Erreurs() const { return m_tabErreurs; }

private:
    // "proxy N": the current component's pQueryProxy(N) becomes the object of slot lines.
    std::string sProxy(std::string_view sReste, const std::string& sErreurSyntaxe);
    // "slot N(arguments)": slot N of that object, with texts, integers, out texts and the
    // component's error object as arguments; the 32-bit result is printed, after what the slot
    // does when the host knows it (pszActionSlot).
    std::string sSlot(std::string_view sReste, const std::string& sErreurSyntaxe);
    // "mail" or "mail "subject", "body", "to", "cc", "bcc", "attachments"" (lists separated by
    // ';'): a new e-mail record of the host, which slot lines pass as "mail" (printed after the
    // call) and whose identifier they pass as "mailid".
    std::string sCourriel(std::string_view sArguments);
    std::string sAppel(const std::string& sNom, std::string_view sArguments);
    std::string sLecture(const std::string& sNom);
    std::string sEcriture(const std::string& sNom, std::string_view sValeur);
    std::string sLigneErreur() const;
    // The output of the line running (m_nLigne).
    std::string sInterpreteCommande(std::string_view sLigne);
    std::string sErreurSyntaxe() const;
    // "line N: <texte>" for the line running, kept among the errors.
    std::string sErreurScript(const std::string& sTexte);
    std::string sNomInconnu(const std::string& sNom);
    std::string sCreeAutomation(std::string_view sReste, const std::string& sErreurSyntaxe);
    std::string sMembreAutomation(void* pObjet, const std::string& sObjet, std::string_view sReste,
                                  const std::string& sErreurSyntaxe);
    std::string sEvenementAutomation(std::string_view sReste, const std::string& sErreurSyntaxe);
    std::string sBase(std::string_view sArguments);
    bool bExecuteProcedure(const std::vector<std::string>& tabLignes, int nDebut,
                           std::optional<stValeurHote>& Retour, std::u16string& sErreur);

    // The first component with the function (bFonction) or property of that name; it becomes
    // the current one.
    CHoteComposante* pChoisit(const std::string& sNom, bool bFonction);

    std::vector<CHoteComposante*> m_tabComposantes;
    CHoteComposante* m_pCourante;
    std::vector<std::u16string> m_tabProcedures;
    int m_nLigne = 0; // the line running
    std::vector<std::string> m_tabErreurs;
    std::string m_sSortieProcedures; // what procedures printed while a line ran
    // The object of slot lines and the component that made it. The script takes and drops its
    // references itself through the object's own slots, as the host does.
    void* m_pProxy = nullptr;
    int32_t m_nProxy = 0;
    CHoteComposante* m_pComposanteProxy = nullptr;
    // The identifier of the last messaging record a slot line printed (argument "id").
    std::u16string m_sDernierIdentifiant;
    void* m_pCourriel = nullptr;
    // Automation objects by name, and the service that made them; released with the script.
    std::vector<std::pair<std::string, void*>> m_tabObjets;
    void* m_pServiceAutomation = nullptr;
};

// A result as the script prints it: true/false, integers, quoted texts.
std::string sFormateResultat(const stResultatHote& Resultat);

} // namespace hote
