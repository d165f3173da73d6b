#pragma once
#include "ui/core/RowListEditor.h"

#include <string>
#include <vector>

// The list of suspicious dialer prefixes: prefix and description per row,
// added and changed through "Dialervorwahl hinzufügen". A prefix without a
// digit is refused, as it would stand at the start of every number; the
// dialog opens again with what was typed.
class CPrefixListEditor : public CRowListEditor
{
  public:
    static constexpr int kImage = 2;
    static constexpr const char* kNoDigitText =
        "Bitte geben Sie eine Vorwahl mit mindestens einer Ziffer ein. Eine Vorwahl ohne "
        "Ziffer w\xFCrde jede Rufnummer verd\xE4"
        "chtig machen.";

    explicit CPrefixListEditor(const CRowListIds& ids) : CRowListEditor(ids, kImage) {}

    // The columns and one row per prefix line of the settings.
    void Fill(const std::vector<std::string>& lines);
    // "Hinzufügen": a prefix already listed asks whether it replaces that row.
    void OnAdd() override;
    // "Ändern": the selected row replaced in its place.
    void OnChange() override;
    // The rows in list order as the stored item's records.
    std::string MakeValueText() const;

  private:
    // Runs the dialog until it hands back a prefix with a digit (true) or
    // ends with "Abbrechen" (false).
    bool AskPrefix(std::string& description, std::string& prefix);
};
