#pragma once
#include "mail/DlgMailPassword.h"
#include "mail/MailCheck.h"
#include "platform/base/DateTime.h"
#include "platform/base/FakeClock.h"
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/loop/HeadlessLoop.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/loop/ScriptedPrompter.h"
#include "platform/loop/Window.h"
#include "platform/net/TlsLayer.h"
#include "platform/net/tests/SocketTestSupport.h"
#include "platform/registry/Registry.h"
#include "platform/testsupport/TempRoot.h"
#include "settings/Settings.h"
#include "tests/peers/http/TestCertificates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace mailtest
{
// The main dialog as far as the poll meets it: the result timer leads to
// the web-mail offer.
class MainDialog : public platform::Window
{
  public:
    MainDialog(platform::HeadlessLoop& loop) : m_loop(loop) {}
    // Set by MailFixture once the poll exists; OnTimer uses it without a null test, so it must be
    // set before the result timer can fire.
    CMailCheck* check = nullptr;

    void OnTimer(uint32_t id) override
    {
        if (id != IDT_MAIL_RESULT)
            return;
        // Killed before the offer, which makes the timer a one-shot: one armed timer leads to one
        // question.
        m_loop.KillTimer(this, id);
        check->OpenWebMail();
    }

  private:
    platform::HeadlessLoop& m_loop;
};

// A stand-in xdg-open first on PATH that notes its arguments, each ended by
// a zero byte.
class Opener
{
  public:
    explicit Opener(const std::string& folder) : m_log(folder + "/xdg-open.args")
    {
        const std::string bin = folder + "/bin";
        platform::MakeDirectories(bin);
        // The arguments go to a .part file that is then renamed, so a waiting reader finds no log
        // or a whole one, not half of it. The shell's printf repeats its format for each argument,
        // which puts a zero byte after every one.
        const std::string script = "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + m_log +
                                   ".part' && mv '" + m_log + ".part' '" + m_log + "'\n";
        platform::AtomicReplace(bin + "/xdg-open", script, 0755);
        const char* path = std::getenv("PATH");
        // Copied before setenv, which may invalidate the pointer that getenv returned.
        m_savedPath = path ? path : "";
        setenv("PATH", (bin + ":" + m_savedPath).c_str(), 1);
    }
    ~Opener() { setenv("PATH", m_savedPath.c_str(), 1); }

    // The arguments of the last start; empty when there was none.
    std::vector<std::string> Arguments(int waitMs = 5000)
    {
        std::string data;
        // Tries every 5 ms until the log can be read: the default 5000 gives up to 1000 tries, 300
        // gives 60. The wait is needed because the script runs in a process of its own.
        for (int i = 0; i < waitMs / 5 && !platform::ReadWholeFile(m_log, data); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Removed so that the next call reports a later start and not this one again.
        platform::RemoveFile(m_log);
        std::vector<std::string> args;
        size_t start = 0;
        // Cuts at each zero byte: "a", 0, "b", 0 gives "a" and "b". An empty argument is kept as
        // an empty string, and no data gives an empty list.
        for (size_t end; (end = data.find('\0', start)) != std::string::npos; start = end + 1)
            args.push_back(data.substr(start, end - start));
        return args;
    }

  private:
    std::string m_log;
    std::string m_savedPath;
};

// The password prompt as the test fills it in.
class PasswordPrompt : public CDlgMailPassword::Runner
{
  public:
    // The runner is one static slot, so two prompts must not be alive at the same time; the
    // destructor empties the slot.
    PasswordPrompt() { CDlgMailPassword::SetRunner(this); }
    ~PasswordPrompt() override { CDlgMailPassword::SetRunner(nullptr); }

    platform::PromptAnswer answer = platform::PromptAnswer::Ok;
    std::string user;
    std::string password;
    bool save = false;
    int shown = 0;
    std::string presetUser;

    // Stands in for the modal dialog. The preset name is noted before it is overwritten, and the
    // dialog's fields change on Ok alone, so any other answer leaves them as they came.
    platform::PromptAnswer Run(CDlgMailPassword& dialog) override
    {
        ++shown;
        presetUser = dialog.m_strUser;
        if (answer == platform::PromptAnswer::Ok)
        {
            dialog.m_strUser = user;
            dialog.m_strPassword = password;
            dialog.m_bSavePassword = save;
        }
        return answer;
    }
};

// A fresh root, a fake clock, the loop, the settings, the main dialog and the
// poll, with the mail server's host and ports pointed at the test's peers.
class MailFixture : public testing::Test
{
  protected:
    MailFixture()
        : m_clock(platform::MakeDate(2024, 5, 2, 10, 0, 0)), m_main(m_loop),
          m_check(&m_settings, &m_main, &m_loop)
    {
        // Window and poll point at each other; m_check is built after m_main, so this half of the
        // link has to wait for the constructor body.
        m_main.check = &m_check;
        platform::SetProgramStringFile(DALVANO_DATA_DIR "/Dalvano.strings");
        SetMachine("MailServerHost", "127.0.0.1");
        m_settings.SetPOP3("1");
        m_settings.SetSSLLogin(0);
        m_settings.SetPOP3Postfach("max");
        m_settings.SetPOPSpeichern("1");
        m_settings.SetDefaultBit("geheim");
    }

    // Returns void because ASSERT_EQ needs that; a failed write ends this helper, not the test
    // that called it.
    static void SetMachine(const char* name, const std::string& text)
    {
        ASSERT_EQ(platform::Registry::WriteText(platform::RegRoot::LocalMachine,
                                                CRegistry::kMachineKeyPath, name, text),
                  platform::RegResult::Success);
    }
    static void PointAt(uint16_t plainPort, uint16_t tlsPort)
    {
        SetMachine("MailServerPort", std::to_string(plainPort));
        SetMachine("MailServerTlsPort", std::to_string(tlsPort));
    }
    // The throwaway authority's files, shared by the test programs.
    static const std::string& Certificates()
    {
        // The folder is looked up once per process, but the roots file is set on each call,
        // because every fixture's destructor clears it again.
        static const std::string dir = []
        {
            const peers::TestCertificates* certs = peers::GetTestCertificates();
            return certs ? certs->folder : std::string();
        }();
        EXPECT_FALSE(dir.empty()) << "no test certificates";
        platform::TlsLayer::SetTrustedRootsFile(dir + "/ca.pem");
        return dir;
    }
    ~MailFixture() override { platform::TlsLayer::SetTrustedRootsFile({}); }

    // Starts a poll and runs the loop until it is over.
    bool Poll(int ms = 10000)
    {
        m_check.Start();
        return platform::test::PumpUntil(
            m_loop, [&] { return !m_check.IsPolling(); }, ms);
    }
    // The texts of the boxes shown so far.
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> texts;
        for (const auto& q : m_prompter.Questions())
            texts.push_back(q.request.text);
        return texts;
    }
    static std::string CountBox(int count)
    {
        // The two spaces on each side of the number belong to the expected text.
        return "Sie haben zur Zeit  " + std::to_string(count) + "  ungelesene E-Mail(s)!";
    }
    static constexpr const char* kNoMailBox = "Sie haben zur Zeit keine ungelesenen Mails!";
    // Split after each \xFC, since the b and the f that follow are hex digits.
    static constexpr const char* kLoginBox =
        "Ein Fehler beim Abfragen des Mailvork-Postfaches ist aufgetreten!\n"
        "Bitte \xFC"
        "berpr\xFC"
        "fen Sie Benutzername und Passwort.";

    // The order of these members matters: m_check holds pointers to the settings, the window and
    // the loop, so it comes last and is destroyed first.
    platform::test::TempRoot m_root;
    platform::FakeClock m_clock;
    platform::HeadlessLoop m_loop;
    platform::ScriptedPrompter m_prompter;
    CSettings m_settings;
    MainDialog m_main;
    CMailCheck m_check;
};
} // namespace mailtest
