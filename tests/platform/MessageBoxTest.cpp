// Tests of message boxes (scripted answers, the log tests read) and of the special folders.
#include "ProcessusEssai.h"

#include "platform/Error.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
class MessageBoxTest : public ProcessusEssai
{
};

TEST_F(MessageBoxTest, WithoutScriptTheDefaultButtonAnswers)
{
    // Passing (nullptr, 0) clears any script, so each box returns its default button.
    // MB_DEFBUTTON2 on Yes/No gives IDNO. MB_DEFBUTTON3 on Yes/No/Cancel gives IDCANCEL.
    // MB_DEFBUTTON3 on OK/Cancel, which has only two buttons, falls back to the first button,
    // IDOK. A type of 0x0F is expected to give 0.
    PlatformReponsesMessageBox(nullptr, 0);
    const struct
    {
        UINT nType;
        int nReponse;
    } aCas[] = {
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON3, IDOK},
        {MB_RETRYCANCEL, IDRETRY},
        {0x0F, 0},
    };
    for (const auto& cas : aCas)
    {
        // Streaming nType into the failure message names the case that failed.
        EXPECT_EQ(MessageBoxW(nullptr, u"texte", u"titre", cas.nType), cas.nReponse) << cas.nType;
    }
}

TEST_F(MessageBoxTest, ScriptedAnswersComeFirstAndEveryBoxIsLogged)
{
    const int anReponses[] = {IDNO, IDCANCEL};
    // The two scripted answers are used in order, whatever buttons the box has: the MB_OK box gets
    // IDCANCEL. Once the script is used up, the third box falls back to its default, IDOK.
    PlatformReponsesMessageBox(anReponses, 2);
    // No display shows them: the standard error tells each, with the answer to a question.
    ::testing::internal::CaptureStderr();
    // In the log, the title goes in parentheses and each line of the text, split at \r\n, is
    // indented by two spaces. Tabs and backslashes are kept. Only the Yes/No question box adds an
    // "answered:" line, and a null title logs as empty parentheses.
    EXPECT_EQ(MessageBoxW(nullptr, u"Première ligne.\r\nSeconde\tligne \\ fin.",
                          u"\\Dossier\\QZExe", MB_YESNO | MB_ICONQUESTION),
              IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, u"", nullptr, MB_OK), IDCANCEL);
    EXPECT_EQ(MessageBoxW(nullptr, u"trois", u"t", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "message box (\\Dossier\\QZExe):\n  Première ligne.\n  Seconde\tligne \\ fin.\n"
              "  answered: No\n"
              "message box ():\n  \n"
              "message box (t):\n  trois\n");
    // Every box is recorded with its type, title, text and answer. The third box's type reads as
    // MB_ICONERROR alone because MB_OK adds no bits.
    const std::vector<stMessageBoxAffichee> boites = PlatformMessageBoxesAffichees();
    ASSERT_EQ(boites.size(), 3u);
    EXPECT_EQ(boites[0].nType, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(boites[0].sTitre, u"\\Dossier\\QZExe");
    EXPECT_EQ(boites[0].sTexte, u"Première ligne.\r\nSeconde\tligne \\ fin.");
    EXPECT_EQ(boites[0].nReponse, IDNO);
    EXPECT_EQ(boites[1].sTexte, u"");
    EXPECT_EQ(boites[1].nReponse, IDCANCEL);
    EXPECT_EQ(boites[2].nType, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(boites[2].nReponse, IDOK);
    // Texts of resources or downloads give the terminal no control sequence to obey.
    ::testing::internal::CaptureStderr();
    // ESC, the C1 introducer U+009B, DEL and BEL each print as '?', while the printable characters
    // around them are kept as they are.
    MessageBoxW(nullptr, u"a\u001B[2Jb\u009Bc\u007F", u"\u0007t", MB_OK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "message box (?t):\n  a?[2Jb?c?\n");
}

TEST_F(MessageBoxTest, TheWindowsFolderIsADevicePath)
{
    // With creation off, the Windows folder is the path "\Windows", which does not exist natively.
    // Asking again with creation on makes it exist as a directory. Folder id 5 is refused with
    // ERROR_INVALID_PARAMETER.
    char16_t acChemin[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, acChemin, CSIDL_WINDOWS, FALSE));
    EXPECT_EQ(std::u16string(acChemin), u"\\Windows");
    EXPECT_FALSE(std::filesystem::exists(PlatformCheminNatif(acChemin)));
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, acChemin, CSIDL_WINDOWS, TRUE));
    EXPECT_TRUE(std::filesystem::is_directory(PlatformCheminNatif(acChemin)));
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, acChemin, 5, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
} // namespace
