#pragma once
#include <functional>

namespace platform
{
// What a program does when the connection to its display breaks (the X
// server ended): the toolkit would end the process at once with status 1,
// leaving whatever it was doing half done. `handler` runs instead, on the
// thread that noticed it, without any window (none can be used any more),
// and answers the exit status the process then ends with; it runs once,
// and a loss noticed again meanwhile ends the process with that status at
// once. Set after the toolkit has opened its display; an empty handler
// gives the toolkit's behaviour back.
using DisplayLostHandler = std::function<int()>;
void SetDisplayLostHandler(DisplayLostHandler handler, int statusIfAgain);
} // namespace platform
