#pragma once
#include <memory>
#include <string>

namespace platform
{
class Window;
}
class CDlgDownload;
class CDlgProviderCheckResult;

// The main dialog as the online tasks see it; the window layer implements it.
class COnlineTaskParent
{
  public:
    // The end codes of a modal dialog.
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;

    virtual ~COnlineTaskParent() = default;

    // Owns the tasks' message boxes and receives MYWM_RANKING_CLOSED.
    virtual platform::Window* GetWindow() = 0;
    // Shows the download dialog's window over its logic, modally, and
    // returns the code the logic ended it with.
    virtual int RunDownloadDialog(CDlgDownload& dialog) = 0;
    // The connection status line (control 1051).
    virtual void SetConnectionStatus(const std::string& text) = 0;
    // Deletes the speed-test result window it keeps, if there is one, and
    // keeps and shows this one instead.
    virtual void ShowProviderCheckResult(std::unique_ptr<CDlgProviderCheckResult> window) = 0;
};
