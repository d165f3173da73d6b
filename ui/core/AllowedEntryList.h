#pragma once
#include "platform/loop/DialogView.h"
#include "settings/RasEntryItem.h"

#include <string>

class CUT_RAS;

// The list of phonebook entries with their allowed state: each entry of the
// phonebook, allowed when the allowed list holds its name with this very
// number, then the allowed entries that are no longer in the phonebook. A
// click on a row opens the menu "Erlauben" / "Verbieten"; an optional button
// deletes the row's phonebook entry. The product's own entries are never
// listed.
class CAllowedEntryList
{
  public:
    static constexpr int kImageAllowed = 0;
    static constexpr int kImageForbidden = 1;
    static constexpr int kAllow = 10000;
    static constexpr int kForbid = 10001;
    static constexpr const char* kAllowText = "Erlauben";
    static constexpr const char* kForbidText = "Verbieten";

    // deleteButton 0: the list has none.
    CAllowedEntryList(int list, int deleteButton) : m_nList(list), m_nDeleteButton(deleteButton) {}

    void SetView(platform::DialogView* view) { m_pView = view; }
    // The dial-up library the phonebook is read and changed through; may be
    // null, then only the allowed entries are listed.
    void SetRas(CUT_RAS* ras) { m_pRas = ras; }

    // The columns and the rows.
    void Fill(const CRasEntryList& allowed);
    // True when the event belongs to the list or its button.
    bool OnControl(const platform::ControlEvent& event);
    // The menu under the selected row's picture; its command goes to
    // SetEntryAllowed.
    void ShowAllowMenu();
    // The selected row again in its place, allowed (kAllow) or not (kForbid).
    void SetEntryAllowed(int command);
    // Deletes the phonebook entry of the selected row; its row goes when
    // that succeeded.
    void OnDeleteRasEntry();
    // The rows in list order as the stored item's records, with the flag
    // 1 allowed, 0 not.
    std::string MakeValueText() const;

  private:
    void PutRow(int row, const std::string& name, const std::string& number, bool allowed);

    int m_nList;
    int m_nDeleteButton;
    platform::DialogView* m_pView = nullptr;
    CUT_RAS* m_pRas = nullptr;
};
