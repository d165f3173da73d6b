#pragma once

// The mailbox poll the controller starts after dialling in and on request.
class CMailPoll
{
  public:
    virtual ~CMailPoll() = default;
    virtual void Start() = 0;
};
