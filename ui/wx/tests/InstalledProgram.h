#pragma once
// The product installed on the test's machine as scripts/run installs it,
// and its Dalvano started from the installation folder as the user, the
// desktop or another program starts it.
#include "platform/wx/tests/support/Desktop.h"
#include "platform/wx/tests/support/WindowTest.h"

#include <memory>
#include <string>
#include <vector>

namespace ui_wx_test
{
class InstalledProgram
{
  public:
    // Installs the product (platform::test::InstallProduct); Folder() is
    // empty when that failed.
    InstalledProgram();
    // Ends a Dalvano of this machine that still runs.
    ~InstalledProgram();

    const std::string& Folder() const { return m_folder; }
    // The installation's file of that name.
    std::string File(const std::string& name) const;

    // Starts argv as it is (the first entry the program); false when it did not start.
    bool Start(const std::vector<std::string>& argv);
    // The installed Dalvano with these arguments.
    bool StartDalvano(const std::vector<std::string>& args = {});
    int Pid() const { return m_pid; }
    bool Running() const;

    // Waits until a window of that title (Windows-1252) is on the screen,
    // while the program runs.
    bool WaitForWindow(const std::string& title, platform::test::ScreenRect& place,
                       unsigned ms = 30000) const;
    // Waits until a Dalvano of this machine has its main window, shown or
    // not; its process id then, else 0.
    int WaitForMainWindow(unsigned ms = 30000) const;
    // Ends the running Dalvano through its end-now request and waits for its
    // end; false when it did not end.
    bool EndDalvano();
    // Waits for the end of the program started here; false when it still runs.
    bool WaitForEnd(int* exitCode = nullptr, unsigned ms = 20000);

  private:
    std::string m_folder;
    int m_pid = 0;
};

// A window test on a desktop with the product installed.
class InstalledProgramWindowTest : public platform::test::WindowTest
{
  protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<InstalledProgram> m_installed;
};

// The command the desktop runs for the desktop entry's text: the Exec value
// of its [Desktop Entry] group, unescaped as a string value, then split
// into arguments by its quoting rules, the field codes dropped.
std::vector<std::string> DesktopEntryCommand(const std::string& entryText);
} // namespace ui_wx_test
