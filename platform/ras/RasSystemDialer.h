#pragma once
#include "platform/ras/RasApi.h"

#include <functional>
#include <string>

namespace platform
{
// The system's own dialer, as a program outside Dalvano uses it: an entry
// that names a custom-dial library is dialled and hung up through that
// library's entry points, as the system does; other entries directly with
// their saved dial parameters.
class RasSystemDialer
{
  public:
    using Progress = std::function<void(uint32_t state, uint32_t error)>;

    // Waits up to timeoutMs for the line (then hangs up: 718). 0 with *conn
    // set, or the error that ended the dial. A number, when one is given, is
    // dialled instead of the entry's, as the dial parameters let a program do.
    static uint32_t Dial(const std::string& entry, uint32_t timeoutMs, const Progress& progress,
                         DvRasConn* conn, const std::string& number = std::string());
    static uint32_t HangUp(DvRasConn conn);
    // Calls the AutoDial function the entry names, as the system does when a
    // program asks for the network while no line stands.
    static uint32_t AutoDial(const std::string& entry);
};
} // namespace platform
