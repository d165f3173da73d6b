#pragma once
#include "platform/ras/RasApi.h"
#include "platform/ras/RasState.h"

namespace platform
{
// Reports a dial's states to the dialling process on a thread of its own, at
// the moments the dial's scenario gives. A dial hung up or dropped from
// another process ends with Disconnected and 631 or 629.
class RasNotifier
{
  public:
    static void Start(const RasConnectionRecord& dial, DvRasDialNotify notify, void* context);
    // No notice for the handle begins after this returns. A notice that
    // began before is not waited for: its callback may be blocked on the very
    // thread that calls this.
    static void Cancel(DvRasConn handle);
};
} // namespace platform
