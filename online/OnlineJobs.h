#pragma once
#include "connection/OnlineController.h"
#include "connection/OnlineTasks.h"

#include <string>

class CActiveProvider;
class COnlineTaskParent;

// The online jobs of the connection controller over the online-task classes:
// the server information, the tariff update and the provider speed test,
// and the first-page request. It also gives the tasks the controller as
// they see it. Without a main dialog for the download dialog, the tariff
// update and the speed test are left out (and logged).
class COnlineJobs : public COnlineTasks, public COnlineController
{
  public:
    // Both borrowed; the controller is set once it exists.
    explicit COnlineJobs(CActiveProvider* controller = nullptr, COnlineTaskParent* parent = nullptr)
        : m_pController(controller), m_pParent(parent)
    {
    }
    void SetController(CActiveProvider* controller) { m_pController = controller; }
    void SetParent(COnlineTaskParent* parent) { m_pParent = parent; }
    COnlineTaskParent* GetParent() const { return m_pParent; }

    // ---- COnlineTasks ----
    bool FetchServerInfo(bool force) override;
    bool IsTipOfDayDue() override;
    bool RunProviderTest(CTarifProvider& provider) override;
    bool IsTarifUpdateDue() override;
    bool RunTarifUpdate() override;
    void RequestPage(const std::string& url) override;

    // ---- COnlineController ----
    bool IsConnected() override;
    CSettings* GetSettings() override;
    CTarifModel* GetTarifModel() override;
    CAssignmentStore* GetAssignmentStore() override;
    CTarifProvider* GetProvider() override;

  private:
    CActiveProvider* m_pController;
    COnlineTaskParent* m_pParent;
};
