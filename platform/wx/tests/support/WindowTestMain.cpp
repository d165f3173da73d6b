#include "platform/loop/MessageLoop.h"
#include "platform/testsupport/ScopedEnv.h"
#include "platform/testsupport/TestIsolation.h"
#include "platform/wx/tests/support/Desktop.h"
#include "platform/wx/tests/support/WindowTest.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/toplevel.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace platform::test
{
namespace
{
// GTK finds its icons, themes and schemas through XDG_DATA_DIRS, which the
// isolation points at the test's own folder: the system's folders go after it.
std::string WithSystemDataDirs()
{
    const char* own = std::getenv("XDG_DATA_DIRS");
    std::string dirs = own && *own ? std::string(own) + ":" : std::string();
    return dirs + "/usr/local/share:/usr/share";
}

// A failed toolkit assertion fails the test instead of opening a box that
// nobody answers.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "toolkit assertion in " << func.utf8_string() << ": " << cond.utf8_string() << " "
        << msg.utf8_string();
}

// Sets the toolkit up once for the process, after the isolation has made the
// program's root (listeners start in order and end in reverse).
class Toolkit : public testing::EmptyTestEventListener
{
  public:
    Toolkit(int argc, char** argv) : m_argc(argc), m_argv(argv) {}

    void OnTestProgramStart(const testing::UnitTest&) override
    {
        m_programDirs =
            std::make_unique<platform::test::ScopedEnv>("XDG_DATA_DIRS", WithSystemDataDirs());
        wxApp::SetInstance(new wxApp);
        if (!wxEntryStart(m_argc, m_argv))
        {
            std::fprintf(stderr, "the toolkit cannot start (no display?)\n");
            std::exit(1);
        }
        wxInitAllImageHandlers();
        wxSetAssertHandler(&FailOnAssert);
        // the tray tests fail on their own when the tray host never came
        if (!WaitForDesktop())
            std::fprintf(stderr, "the window manager or the tray host did not start\n");
    }
    void OnTestStart(const testing::TestInfo&) override
    {
        m_testDirs =
            std::make_unique<platform::test::ScopedEnv>("XDG_DATA_DIRS", WithSystemDataDirs());
    }
    void OnTestEnd(const testing::TestInfo&) override { m_testDirs.reset(); }
    void OnTestProgramEnd(const testing::UnitTest&) override
    {
        CloseTopLevelWindows();
        wxEntryCleanup();
        m_programDirs.reset();
    }

  private:
    int m_argc;
    char** m_argv;
    std::unique_ptr<platform::test::ScopedEnv> m_programDirs;
    std::unique_ptr<platform::test::ScopedEnv> m_testDirs;
};
} // namespace

} // namespace platform::test

// The window tests' main: the isolation of every test program, then the toolkit.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    auto& listeners = testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new platform::test::TestIsolation);
    listeners.Append(new platform::test::Toolkit(argc, argv));
    return RUN_ALL_TESTS();
}
