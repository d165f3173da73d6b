#pragma once

// The main dialog as the options sheet needs it: its connect and hang-up
// commands, which the tariff update of page Standard runs, and its cursor
// while the sheet stores what takes time.
class COptionsOwner
{
  public:
    virtual ~COptionsOwner() = default;
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual void SetWaitCursor(bool wait) = 0;
};
