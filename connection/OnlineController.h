#pragma once

class CAssignmentStore;
class CSettings;
class CTarifModel;
class CTarifProvider;

// What the online tasks and their dialogs need of the connection controller,
// which implements it: whether the program's own dial-up connection stands,
// and the objects the controller holds for the connection.
class COnlineController
{
  public:
    virtual ~COnlineController() = default;

    // The program's own dial-up connection is up (its online meter's line).
    virtual bool IsConnected() = 0;
    virtual CSettings* GetSettings() = 0;
    virtual CTarifModel* GetTarifModel() = 0;
    // The provider assignments ("Pelko.dat") the controller keeps.
    virtual CAssignmentStore* GetAssignmentStore() = 0;
    // The provider of the running connection; nullptr when there is none.
    virtual CTarifProvider* GetProvider() = 0;
};
