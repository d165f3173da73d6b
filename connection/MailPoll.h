#pragma once

// The mailbox poll the controller starts after dialling in and on request.
class CMailPoll
{
  public:
    virtual ~CMailPoll() = default;
    // True when a poll went out; false when none did (no mailbox set, the
    // password prompt cancelled, a login that cannot be sent).
    virtual bool Start() = 0;
};
