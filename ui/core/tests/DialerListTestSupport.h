#pragma once
// Playing the user in the dialer protection's add dialogs: each dialog that
// opens takes the next scripted answer on a headless view of its own; the
// entries of the phonebook its lists show.
#include "platform/loop/HeadlessDialogView.h"
#include "platform/ras/RasControl.h"
#include "ui/core/AddDialerPrefixDlg.h"
#include "ui/core/AddNumberDlg.h"
#include "ui/core/DialerListDialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ui_core_test
{
// A phonebook entry made outside the program, on the modem.
inline void MakeEntry(const std::string& name, const std::string& area, const std::string& local)
{
    DvRasEntry record;
    std::memset(&record, 0, sizeof record);
    record.size = sizeof record;
    std::strcpy(record.areaCode, area.c_str());
    std::strcpy(record.localNumber, local.c_str());
    std::strcpy(record.deviceType, "modem");
    std::strcpy(record.deviceName, "Standardmodem");
    ASSERT_EQ(platform::RasControl::CreateEntry(name, record, "", nullptr), 0u) << name;
}

class ScriptedAddDialogs : public CDialerListDialogs
{
  public:
    // What the user does in one dialog: the texts typed into edit 1190 and
    // edit 1192 (nullopt: left as they are), then "Übernehmen" or "Abbrechen".
    struct Answer
    {
        std::optional<std::string> first;
        std::optional<std::string> second;
        bool take = true;
    };
    static Answer Take(std::optional<std::string> first, std::optional<std::string> second)
    {
        return {std::move(first), std::move(second), true};
    }
    static Answer Cancel(std::optional<std::string> first = {},
                         std::optional<std::string> second = {})
    {
        return {std::move(first), std::move(second), false};
    }

    void Script(std::initializer_list<Answer> answers)
    {
        m_answers.insert(m_answers.end(), answers.begin(), answers.end());
    }
    size_t Left() const { return m_answers.size(); }

    bool RunAddNumber(CAddNumberDlg& dialog) override { return Run(dialog); }
    bool RunAddDialerPrefix(CAddDialerPrefixDlg& dialog) override { return Run(dialog); }

    // What each dialog showed when it opened: edit 1190, edit 1192.
    std::vector<std::pair<std::string, std::string>> shown;

  private:
    bool Run(CTwoTextDlg& dialog)
    {
        platform::HeadlessDialogView view(&dialog);
        dialog.OnInitDialog(&view);
        shown.emplace_back(view.GetItemText(CTwoTextDlg::kFirstEdit),
                           view.GetItemText(CTwoTextDlg::kSecondEdit));
        if (m_answers.empty())
        {
            ADD_FAILURE() << "an add dialog nobody expected";
            return false;
        }
        const Answer answer = m_answers.front();
        m_answers.pop_front();
        if (answer.first)
            view.Type(CTwoTextDlg::kFirstEdit, *answer.first);
        if (answer.second)
            view.Type(CTwoTextDlg::kSecondEdit, *answer.second);
        view.Click(answer.take ? platform::kIdOk : platform::kIdCancel);
        EXPECT_TRUE(view.IsEnded());
        return view.IsEnded() && view.GetEndCode() == platform::kIdOk;
    }

    std::deque<Answer> m_answers;
};
} // namespace ui_core_test
