/*
 * Gives the dial-up dialog tests their provider list and turns the fixture's assignments, entries,
 * settings and questions into plain values that are easy to compare.
 */
#include "ui/core/tests/RasDialogTestSupport.h"

#include "settings/Settings.h"

namespace ras_dialog_test
{
namespace
{
// Each item becomes "name=number", in the order the settings hold them.
std::vector<std::string> Listed(const CSettings& settings)
{
    std::vector<std::string> list;
    for (const auto& item : settings.GetValidRasEntries())
        list.push_back(item->GetName() + "=" + item->GetNumber());
    return list;
}
} // namespace

const std::vector<TestProvider>& DialogProviders()
{
    // Built on the first call and shared afterwards, so returned references stay valid.
    static const std::vector<TestProvider> providers = []
    {
        std::vector<TestProvider> list = DefaultProviders();
        list.push_back(
            {"id-6", "Freiminuten", "019301006", "1.0", "60", "0", "<freiminuten>J</freiminuten>"});
        // These two share one number and differ in price, 1.1 against 1.3.
        list.push_back({"id-7", "Zwilling A", "019301007", "1.1", "60", "0"});
        list.push_back({"id-8", "Zwilling B", "019301007", "1.3", "60", "0"});
        return list;
    }();
    return providers;
}

std::string RasDialogTest::Assigned(const std::string& id)
{
    std::string entry;
    double date = 0.0;
    // "null" marks an id without an assignment.
    return m_controller->GetAssignmentStore().Lookup(id, entry, date) ? entry : "null";
}

double RasDialogTest::AssignedDate(const std::string& id)
{
    std::string entry;
    double date = 0.0;
    // The lookup's answer is dropped here; use Assigned to learn whether there is an assignment.
    m_controller->GetAssignmentStore().Lookup(id, entry, date);
    return date;
}

bool RasDialogTest::EntryExists(const std::string& name)
{
    // An answer of 0 counts as existing.
    return m_controller->GetSession().DoesEntryExist(name.c_str()) == 0;
}

std::vector<std::string> RasDialogTest::AllowedEntries() const
{
    return Listed(m_settings);
}

std::vector<std::string> RasDialogTest::StoredAllowedEntries() const
{
    // A fresh object loads the stored list, so changes made only in m_settings do not show up.
    CSettings other;
    other.LoadProtectedItem(CSettings::kValidRasEntries);
    return Listed(other);
}

std::vector<std::string> RasDialogTest::BoxTextList() const
{
    std::vector<std::string> texts;
    for (const auto& q : m_prompter.Questions())
        texts.push_back(q.request.text);
    return texts;
}
} // namespace ras_dialog_test
