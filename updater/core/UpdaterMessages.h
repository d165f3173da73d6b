#pragma once
#include "platform/loop/MessageLoop.h"

#include <cstdint>

// What the install and uninstall workers tell the window that runs them.
constexpr uint32_t UWM_SETPROGRESS = platform::kMsgUser + 0x10;
constexpr uint32_t UWM_PROGRESSSTEP = platform::kMsgUser + 0x20;
// lParam: the address of the status text (a std::string)
constexpr uint32_t UWM_STATUSTEXT = platform::kMsgUser + 0x30;
// wParam: 1 success, 0 failure; lParam: 1 when deferred file operations wait
constexpr uint32_t UWM_ENDOFTHREAD = platform::kMsgUser + 0x40;
constexpr uint32_t UWM_SHOWDETAILS = platform::kMsgUser + 0x60;
constexpr uint32_t UWM_CLOSEAPPS = platform::kMsgUser + 0x80;
constexpr uint32_t UWM_TRAYNOTIFY = platform::kMsgUser + 0x90;
