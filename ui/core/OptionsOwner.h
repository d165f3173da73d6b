#pragma once

// The main dialog as the options sheet needs it: its connect and hang-up
// commands, which the tariff update of page Standard runs, the speed-test
// results it keeps, and its cursor while the sheet stores what takes time.
class COptionsOwner
{
  public:
    virtual ~COptionsOwner() = default;
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    // The stored speed-test results in place of the window shown.
    virtual void ShowProviderCheckResults() = 0;
    virtual void SetWaitCursor(bool wait) = 0;
};
