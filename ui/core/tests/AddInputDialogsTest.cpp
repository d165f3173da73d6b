/*
 * Plays the same cases through the number dialog and the prefix dialog on a headless view. For
 * each it compares the end code, the first focus, the texts shown at the start and the values
 * handed back. Both dialogs share the two edit fields of CTwoTextDlg, so one Play serves them
 * both.
 */
#include "platform/loop/HeadlessDialogView.h"
#include "ui/core/AddDialerPrefixDlg.h"
#include "ui/core/AddNumberDlg.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
struct Case
{
    const char* what;
    std::string startFirst, startSecond;
    // An unset text leaves the field untouched, which is not the same as typing an empty one.
    std::optional<std::string> typeFirst, typeSecond;
    int button;
    std::string first, second;
};

// Runs the dialog on a headless view as the user would; answers the end code.
template <class Dialog>
int Play(Dialog& dialog, const Case& c, int& focus, std::string& shownFirst,
         std::string& shownSecond)
{
    platform::HeadlessDialogView view(&dialog);
    dialog.OnInitDialog(&view);
    // Focus and texts are read before anything is typed, so they show the state the dialog opened
    // with.
    focus = view.GetFocus();
    shownFirst = view.GetItemText(CTwoTextDlg::kFirstEdit);
    shownSecond = view.GetItemText(CTwoTextDlg::kSecondEdit);
    if (c.typeFirst)
        view.Type(CTwoTextDlg::kFirstEdit, *c.typeFirst);
    if (c.typeSecond)
        view.Type(CTwoTextDlg::kSecondEdit, *c.typeSecond);
    view.Click(c.button);
    // A dialog that the click did not end answers -1 instead of an end code.
    return view.IsEnded() ? view.GetEndCode() : -1;
}

// Tab, comma and line break must come back unchanged, and after a cancel the start values count
// although other text was typed.
const Case kCases[] = {
    {"empty and taken", "", "", {}, {}, platform::kIdOk, "", ""},
    {"one field changed", "Oma", "030 1234", {}, "030 9999", platform::kIdOk, "Oma", "030 9999"},
    {"both typed", "", "", "Bank\t,\n", "0,1", platform::kIdOk, "Bank\t,\n", "0,1"},
    {"typed, then Abbrechen", "Oma", "030", "Opa", "040", platform::kIdCancel, "Oma", "030"},
};
} // namespace

TEST(AddInputDialogs, HandBackWhatWasTypedOrTheirStartValues)
{
    for (const Case& c : kCases)
    {
        int focus = 0;
        std::string shownFirst, shownSecond;
        CAddNumberDlg number(c.startFirst, c.startSecond);
        EXPECT_EQ(Play(number, c, focus, shownFirst, shownSecond), c.button) << c.what;
        EXPECT_EQ(focus, CAddNumberDlg::kNameEdit) << c.what;
        EXPECT_EQ(shownFirst + "|" + shownSecond, c.startFirst + "|" + c.startSecond) << c.what;
        // Starting from "x" shows that GetValues really writes, even where the expected text is
        // empty.
        std::string name = "x", phone = "x";
        number.GetValues(name, phone);
        EXPECT_EQ(name, c.first) << c.what;
        EXPECT_EQ(phone, c.second) << c.what;

        // the prefix dialog: description in 1190, the prefix above it in 1192
        CAddDialerPrefixDlg prefix(c.startFirst, c.startSecond);
        EXPECT_EQ(Play(prefix, c, focus, shownFirst, shownSecond), c.button) << c.what;
        EXPECT_EQ(focus, CAddDialerPrefixDlg::kPrefixEdit) << c.what;
        EXPECT_EQ(shownFirst + "|" + shownSecond, c.startFirst + "|" + c.startSecond) << c.what;
        std::string description = "x", dialerPrefix = "x";
        prefix.GetValues(description, dialerPrefix);
        EXPECT_EQ(description, c.first) << c.what;
        EXPECT_EQ(dialerPrefix, c.second) << c.what;
    }
}
