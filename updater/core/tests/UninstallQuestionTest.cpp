/*
 * Tests the question asked before a removal, and the prompter that puts such questions on a
 * terminal. The first test runs the whole RunUpdate with a scripted prompter and with windows that
 * report a failure if the update dialog opens. The second feeds CConsolePrompter from temporary
 * files in place of the terminal and checks both the answer and the text shown.
 */
#include "platform/loop/ScriptedPrompter.h"
#include "platform/testsupport/TempRoot.h"
#include "updater/core/AgentTray.h"
#include "updater/core/ConsolePrompter.h"
#include "updater/core/UpdaterApp.h"
#include "updater/core/UpdaterWindows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using platform::PromptAnswer;
using platform::PromptButtons;

TEST(UninstallQuestion, TheRemovalIsConfirmedFirstSilentOrNot)
{
    struct Case
    {
        bool silent;
        PromptAnswer answer;
    };
    // Silent mode does not skip the question, so both answers are tried there. With Yes the run
    // goes on but ends without a dialog, as nothing is installed.
    const Case cases[] = {
        {true, PromptAnswer::No},
        {true, PromptAnswer::Yes},
        {false, PromptAnswer::No},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.silent ? "silent" : "with windows");
        platform::test::TempRoot root;
        // The app is never given this object directly, so it has to exist before RunUpdate asks.
        platform::ScriptedPrompter prompter;
        prompter.Script({c.answer});
        CUpdaterApp app;
        // 0 turns the run into a removal.
        app.m_cmdInfo.m_bNoUninstall = 0;
        app.m_cmdInfo.m_bSilent = c.silent ? 1 : 0;
        // windows that would fail the test if the removal got as far as them
        struct NoWindows : CUpdaterWindows
        {
            int DoModal(CUpdateDlg&) override
            {
                ADD_FAILURE() << "no dialog: nothing is installed";
                return 2;
            }
            int DoModal(CExpertDlg&) override { return 2; }
            int DoModal(CReportDlg&) override { return 2; }
            int DoModal(CUpdaterSettingsDlg&) override { return 2; }
            std::unique_ptr<CAgentTray> NewTrayIcon() override { return nullptr; }
        } windows;
        app.m_pWindows = &windows;
        int result = 7;
        EXPECT_EQ(app.RunUpdate(result), 0);
        EXPECT_EQ(result, 0);
        const auto questions = prompter.Questions();
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].request.text, app.LoadLangString(1022));
        EXPECT_EQ(questions[0].request.caption, "Korvex Dalvano AutoUpdate");
        EXPECT_EQ(questions[0].request.buttons, PromptButtons::YesNo);
        EXPECT_EQ(questions[0].request.icon, platform::PromptIcon::Question);
        // Together with the single recorded question this shows that nothing was asked beyond the
        // scripted answer.
        EXPECT_EQ(prompter.Unscripted(), 0u);
    }
}

TEST(ConsolePrompter, AsksOnTheTerminalAndReadsTheAnswerAsALine)
{
    struct Case
    {
        const char* what;
        PromptButtons buttons;
        const char* input;
        PromptAnswer answer;
    };
    // Answers are German words or their first letter, with case and blanks around them ignored.
    // After three wrong lines the prompter gives up with None, so the j on the fourth line is
    // never used. End of input also gives None, except for a plain Ok prompt, which has nothing to
    // choose.
    const Case cases[] = {
        {"yes", PromptButtons::YesNo, "j\n", PromptAnswer::Yes},
        {"yes, word and case", PromptButtons::YesNo, "  JA \n", PromptAnswer::Yes},
        {"no", PromptButtons::YesNo, "nein\n", PromptAnswer::No},
        {"asked again after a wrong line", PromptButtons::YesNo, "vielleicht\nn\n",
         PromptAnswer::No},
        {"three wrong lines", PromptButtons::YesNo, "x\ny\nz\nj\n", PromptAnswer::None},
        {"no input at all", PromptButtons::YesNo, "", PromptAnswer::None},
        {"the last line without its end", PromptButtons::YesNo, "j", PromptAnswer::Yes},
        {"cancel", PromptButtons::OkCancel, "a\n", PromptAnswer::Cancel},
        {"retry", PromptButtons::RetryCancel, "w\n", PromptAnswer::Retry},
        {"no choice", PromptButtons::Ok, "", PromptAnswer::Ok},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::FILE* in = std::tmpfile();
        std::FILE* out = std::tmpfile();
        ASSERT_TRUE(in && out);
        std::fputs(c.input, in);
        // Puts the file back to its start so that the prompter reads what was just written; C also
        // requires a repositioning between writing and reading one stream.
        std::rewind(in);
        CConsolePrompter prompter(in, out);
        platform::PromptRequest request;
        // The request is in Windows-1252, where \xF6 is the o umlaut, and the terminal gets it as
        // UTF-8, \xC3\xB6. The literal is split because the c that follows would be read as
        // another hex digit of the escape.
        request.text = "Sind Sie sicher, dass Sie den Dalvano entfernen m\xF6"
                       "chten?";
        request.caption = "Korvex Dalvano AutoUpdate";
        request.buttons = c.buttons;
        EXPECT_EQ(prompter.Ask(request), c.answer);
        std::rewind(out);
        // Zero-filled and read one byte short, so the text is terminated however much was printed.
        char shown[512] = {};
        std::fread(shown, 1, sizeof shown - 1, out);
        // rfind with position 0 tests for a prefix. What follows the question, such as the choices
        // or a repeated prompt, is not compared.
        EXPECT_EQ(std::string(shown).rfind("Korvex Dalvano AutoUpdate: Sind Sie sicher, dass Sie "
                                           "den Dalvano entfernen m\xC3\xB6"
                                           "chten?",
                                           0),
                  0u)
            << shown;
        std::fclose(in);
        std::fclose(out);
    }
}
