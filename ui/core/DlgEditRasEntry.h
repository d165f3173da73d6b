#pragma once
#include "platform/loop/DialogView.h"

#include <string>

class CUT_RAS;

// The program's own editor of a phonebook entry, shown where the system's
// entry dialog would open: the entry's area code, number and device.
class CDlgEditRasEntry : public platform::DialogHandler
{
  public:
    enum ControlId
    {
        kEntryName = 1301,
        kAreaCode = 1302,
        kNumber = 1303,
        kDevice = 1304
    };
    static constexpr const char* kCaptionStart = "Eigenschaften von ";
    static constexpr size_t kMaxAreaCode = 10;
    static constexpr size_t kMaxNumber = 128;

    // The dial-up object is borrowed.
    CDlgEditRasEntry(CUT_RAS& ras, std::string entry);

    // False when the entry cannot be read (told to the user); the dialog
    // then does not open.
    bool Load();
    void OnInitDialog(platform::DialogView* view);
    bool OnControl(const platform::ControlEvent& event) override;
    // True when the entry was written and the dialog closes.
    bool OnOK();

  private:
    bool Refuse(const std::string& text, int focus);

    CUT_RAS& m_ras;
    std::string m_strEntry;
    std::string m_strAreaCode;
    std::string m_strNumber;
    std::string m_strDevice;
    platform::DialogView* m_pView = nullptr;
};
