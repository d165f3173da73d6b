#pragma once
#include "platform/loop/DialogView.h"
#include "platform/loop/Window.h"
#include "settings/AutostartItem.h"

#include <string>

class CSettings;

// The autostart warning: lists the new autostart items the autostart watch
// found and, in expert mode, deletes a startup file or a Run value of them.
// "Übernehmen" makes the listed items known; a window of its own
// (CDialerWarningWindows), the settings the main window's.
class CAutostartChangeDlg : public platform::Window, public platform::DialogHandler
{
  public:
    static constexpr int IDD = 208;
    static constexpr const char* kCaption = "\xC4nderung des Autostart-Men\xFC"
                                            "s";
    static constexpr const char* kMessage =
        "Eine \xC4nderung in Ihrem Autostart-Men\xFC wurde festgestellt. Es besteht die "
        "M\xF6glichkeit, dass es sich um einen Dialer handelt.\nBitte \xFC"
        "berpr\xFC"
        "fen Sie die Eintr\xE4ge Ihres Autostart-Men\xFC"
        "s.";
    // controls
    static constexpr int kList = 1202;
    static constexpr int kExpert = 1083;
    static constexpr int kDeleteFile = 1204;
    static constexpr int kDeleteValue = 1203;
    static constexpr int kTakeOver = platform::kIdOk;
    static constexpr int kAbort = platform::kIdCancel;
    // the list's small pictures
    static constexpr int kImageRegistry = 0;
    static constexpr int kImageFolder = 1;

    // Copies the items.
    CAutostartChangeDlg(const CAutostartList& items, CSettings* settings);
    ~CAutostartChangeDlg() override;

    void SetView(platform::DialogView* view) { m_pView = view; }
    void OnInitDialog();
    bool OnControl(const platform::ControlEvent& event) override;

    void UpdateDeleteButtons();
    void OnDeleteFile();
    void OnDeleteRegistryValue();
    void OnExpertMode();
    // "Übernehmen"
    void OnOK();
    void OnCancel();

    // The source column's text of a type: the Run key's full path or the folder.
    static std::string SourceText(int type);
    int IsExpert() const { return m_bExpert; }

  private:
    void StoreExpertMode();
    void ShowDeleteButtons(bool show);
    // The item of a row of the list; nullptr when none.
    const CAutostartItem* RowItem(int row) const;
    void RemoveRow(int row);

    // what the warning shows, in the list's order
    CAutostartList m_arrItems;
    // what it showed when it opened: "Übernehmen" takes these
    CAutostartList m_arrShown;
    int m_bExpert = 0;
    CSettings* m_pSettings;
    platform::DialogView* m_pView = nullptr;
};
