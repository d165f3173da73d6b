#pragma once
#include "platform/loop/DialogView.h"

#include <functional>
#include <string>
#include <vector>

class CUpdaterApp;

// "Update Report": the run log, one line a row, and "Save..." to write it to
// a file the user picks.
class CReportDlg : public platform::DialogHandler
{
  public:
    static constexpr int kIdSave = 509;
    static constexpr int kIdList = 517;
    // Asks for the file to save to; empty when the user cancelled.
    using FileQuestion = std::function<std::string()>;

    explicit CReportDlg(CUpdaterApp& app) : m_app(app) {}

    void SetView(platform::DialogView* view) { m_pView = view; }
    void SetFileQuestion(FileQuestion question) { m_askFile = std::move(question); }
    void SetLog(std::vector<std::string> log) { m_log = std::move(log); }

    void OnInitDialog();
    void OnSave();
    bool OnControl(const platform::ControlEvent& event) override;

  private:
    CUpdaterApp& m_app;
    platform::DialogView* m_pView = nullptr;
    FileQuestion m_askFile;
    std::vector<std::string> m_log;
};
