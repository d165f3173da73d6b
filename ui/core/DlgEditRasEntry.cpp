/*
 * Edits the area code, number and device of one phonebook entry through the borrowed dial-up
 * object. Load copies the entry into strings and runs before OnInitDialog, which shows those
 * strings and lists the machine's devices. A click on OK runs OnOK, which checks the input, reads
 * the record afresh, changes the edited fields and writes it back. The window ends when that
 * succeeds; a failed step goes through Refuse and leaves it open.
 */
#include "ui/core/DlgEditRasEntry.h"

#include "platform/base/Text.h"
#include "platform/loop/Prompter.h"
#include "rasdial/UT_RAS.h"

#include <cstdio>
#include <cstring>

using platform::ControlAction;

namespace
{
constexpr const char* kCaption = "DF\xDC-Netzwerk";
// the options bit that makes the service dial the area code before the number
constexpr uint32_t kUseAreaCode = 1;

bool ReadRecord(CUT_RAS& ras, const std::string& entry, DvRasEntry& record, uint32_t& size)
{
    size = 0;
    ras.GetEntryProperties(entry.c_str(), nullptr, &size);
    // Zeroing first makes fields that the service does not fill read as empty or 0. The record's
    // own size is set before the call because RAS structures are recognised by it.
    std::memset(&record, 0, sizeof record);
    record.size = DVRAS_SIZE_ENTRY;
    size = sizeof record;
    return ras.GetEntryProperties(entry.c_str(), &record, &size) == 0;
}

template <size_t N> void Put(char (&field)[N], const std::string& text)
{
    // Cuts the text to N - 1 characters and terminates it. The "%s" keeps a percent sign in the
    // user's text from being read as a format.
    std::snprintf(field, N, "%s", text.c_str());
}
} // namespace

CDlgEditRasEntry::CDlgEditRasEntry(CUT_RAS& ras, std::string entry)
    : m_ras(ras), m_strEntry(std::move(entry))
{
}

bool CDlgEditRasEntry::Load()
{
    DvRasEntry record;
    uint32_t size = 0;
    if (!ReadRecord(m_ras, m_strEntry, record, size))
    {
        platform::AskUser("Der DF\xDC-Netzwerkeintrag \"" + m_strEntry +
                              "\" kann nicht gelesen werden.",
                          kCaption, platform::PromptButtons::Ok, platform::PromptIcon::Warning);
        return false;
    }
    // An area code stored without the option bit is not dialled, so it shows as empty.
    m_strAreaCode = (record.options & kUseAreaCode) ? record.areaCode : "";
    m_strNumber = record.localNumber;
    m_strDevice = record.deviceName;
    return true;
}

void CDlgEditRasEntry::OnInitDialog(platform::DialogView* view)
{
    m_pView = view;
    if (!m_pView)
        return;
    m_pView->SetCaption(kCaptionStart + m_strEntry);
    m_pView->SetItemText(kEntryName, m_strEntry);
    m_pView->SetItemText(kAreaCode, m_strAreaCode);
    m_pView->SetItemText(kNumber, m_strNumber);
    m_pView->DeleteAllRows(kDevice);
    int current = -1;
    if (m_ras.EnumDevices() == 0)
    {
        const uint32_t count = m_ras.GetDeviceCount();
        // A count of 0xFFFFFFFF is treated as no devices; without that test the loop would run
        // through billions of indexes.
        for (uint32_t i = 0; count != 0xFFFFFFFFu && i < count; ++i)
        {
            DvRasDevice device;
            if (m_ras.GetDevice(&device, i) != 0)
                continue;
            const int row = m_pView->AddRow(kDevice, {device.deviceName});
            // The device type travels as the row's key, so OnOK can store name and type as a pair.
            m_pView->SetRowKey(kDevice, row, device.deviceType);
            if (m_strDevice == device.deviceName)
                current = row;
        }
    }
    // a device the machine no longer has stays the entry's until one is picked
    if (current < 0 && !m_strDevice.empty())
        current = m_pView->AddRow(kDevice, {m_strDevice});
    m_pView->SelectRow(kDevice, current);
    m_pView->SetFocus(kNumber);
}

bool CDlgEditRasEntry::OnControl(const platform::ControlEvent& event)
{
    if (event.action != ControlAction::Click || event.id != platform::kIdOk)
        return false;
    // A refused OK still counts as handled; the dialog just stays open.
    if (OnOK() && m_pView)
        m_pView->EndDialog(platform::kIdOk);
    return true;
}

bool CDlgEditRasEntry::Refuse(const std::string& text, int focus)
{
    platform::AskUser(text, kCaption, platform::PromptButtons::Ok, platform::PromptIcon::Warning);
    if (m_pView)
        m_pView->SetFocus(focus);
    // The constant false lets OnOK report, set the focus and leave in one return statement.
    return false;
}

bool CDlgEditRasEntry::OnOK()
{
    if (!m_pView)
        return false;
    const std::string area = platform::Trim(m_pView->GetItemText(kAreaCode));
    const std::string number = platform::Trim(m_pView->GetItemText(kNumber));
    // The limits apply to the trimmed text, so surrounding blanks neither count nor pass for a
    // number.
    if (number.empty())
        return Refuse("Die Rufnummer darf nicht leer sein !", kNumber);
    if (number.size() > kMaxNumber)
        return Refuse("Die Rufnummer darf h\xF6"
                      "chstens 128 Zeichen lang sein !",
                      kNumber);
    if (area.size() > kMaxAreaCode)
        return Refuse("Die Vorwahl darf h\xF6"
                      "chstens 10 Zeichen lang sein !",
                      kAreaCode);

    // read again: only what this dialog shows changes
    DvRasEntry record;
    uint32_t size = 0;
    if (!ReadRecord(m_ras, m_strEntry, record, size))
        return Refuse("Der DF\xDC-Netzwerkeintrag \"" + m_strEntry +
                          "\" kann nicht gelesen werden.",
                      kNumber);
    Put(record.areaCode, area);
    // Only the area code bit changes and the other options survive: 5 becomes 4 with an empty area
    // code, and 4 becomes 5 with "030".
    record.options = area.empty() ? record.options & ~kUseAreaCode : record.options | kUseAreaCode;
    Put(record.localNumber, number);
    const int row = m_pView->GetSelectedRow(kDevice);
    const std::string type = row >= 0 ? m_pView->GetRowKey(kDevice, row) : std::string();
    // The row added for a device the machine lacks was given no key, so the record then keeps the
    // device name and type it was read with.
    if (row >= 0 && !type.empty())
    {
        Put(record.deviceName, m_pView->GetRowText(kDevice, row, 0));
        Put(record.deviceType, type);
    }
    if (m_ras.SetEntryProperties(m_strEntry.c_str(), &record, size) != 0)
    {
        // Starts empty so that the message stays valid if no error text is filled in.
        char error[400] = "";
        m_ras.GetRASErrorString(m_ras.GetLastRASError(), error);
        return Refuse("Der DF\xDC-Netzwerkeintrag \"" + m_strEntry +
                          "\" konnte nicht gespeichert werden.\n" + error,
                      kNumber);
    }
    return true;
}
