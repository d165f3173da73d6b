#pragma once
#include "platform/loop/Window.h"

#include <cstdint>
#include <string>

class CTarifUpdateTask;

// What the download dialog's logic needs of its window.
class CDlgDownloadView
{
  public:
    virtual ~CDlgDownloadView() = default;
    virtual void SetCaption(const std::string& text) = 0;
    virtual void SetItemText(int id, const std::string& text) = 0;
    // Closes the modal window with the code.
    virtual void EndDialog(int result) = 0;
};

// The logic of the download dialog (template 5519): downloads the tariff
// data, times the transfer, checks the file and puts it in place of
// "tarif.dat"; in test mode it serves the provider speed test. The window
// is visible before the work starts: a one-shot timer starts it. While the
// download runs the loop goes on, so the window stays alive and a close or
// a hang-up ends the download.
class CDlgDownload : public platform::Window
{
  public:
    static constexpr int kTemplate = 5519;
    static constexpr const char* kCaption = "Korvex Dalvano Download";
    static constexpr int kIdUpperLine = 1053;
    static constexpr int kIdLowerLine = 5538;
    static constexpr uint32_t kStartTimer = 5;
    static constexpr uint32_t kStartDelayMs = 1000;
    // A download of this size or less is no tariff file.
    static constexpr int64_t kMinBytes = 30000;

    void SetTask(CTarifUpdateTask* task) { m_pTask = task; }
    // The window hands in its view once it exists and before it shows.
    void OnInitDialog(CDlgDownloadView* view);
    void OnTimer(uint32_t id) override;
    // The window is closed (it has no button): before the work it ends at
    // once, during the download the download ends and the dialog with it.
    void OnCancel();
    bool IsWorking() const { return m_bWorking; }

    bool m_bTestMode = false;
    double m_dBytes = 0.0;
    double m_dMilliseconds = 0.0;
    bool m_bMeasured = false;

  private:
    void Work();
    // The box of a download that failed; none when the user ended it (by
    // closing the window or hanging up).
    void TellDownloadFailed(bool connectedBefore);

    CTarifUpdateTask* m_pTask = nullptr;
    CDlgDownloadView* m_pView = nullptr;
    bool m_bWorking = false;
    bool m_bEnded = false;
};
