#pragma once
// The dial-up entry dialogs over the controller of the connection tests,
// their windows played by headless views.
#include "connection/tests/ControllerTestSupport.h"

#include <string>
#include <vector>

namespace ras_dialog_test
{
using namespace connection_test;

// The providers of the controller's tests and some of their own: one with
// free minutes and two with one number.
const std::vector<TestProvider>& DialogProviders();

class RasDialogTest : public ControllerTest
{
  protected:
    // The entry assigned to the provider, "null" for none.
    std::string Assigned(const std::string& id);
    double AssignedDate(const std::string& id);
    bool EntryExists(const std::string& name);
    // The allowed entries of the connection watch as "name=number".
    std::vector<std::string> AllowedEntries() const;
    // The same, as a new settings object reads them from the registry.
    std::vector<std::string> StoredAllowedEntries() const;
    std::vector<std::string> BoxTextList() const;
};
} // namespace ras_dialog_test
