#pragma once
#include "settings/RasEntryItem.h"
#include "ui/core/RowListEditor.h"

#include <string>

// The list of numbers that may connect: name and number per row, added and
// changed through "Rufnummern hinzufügen", taken as typed.
class CNumberListEditor : public CRowListEditor
{
  public:
    static constexpr int kImage = 3;

    explicit CNumberListEditor(const CRowListIds& ids) : CRowListEditor(ids, kImage) {}

    // The columns and one row per allowed number.
    void Fill(const CRasEntryList& numbers);
    // "Hinzufügen": a new row at the end.
    void OnAdd() override;
    // "Ändern": the selected row replaced in its place.
    void OnChange() override;
    // The rows in list order as the stored item's records.
    std::string MakeValueText() const;
};
