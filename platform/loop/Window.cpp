/*
 * Makes the message loops forget a window as it is destroyed.
 */
#include "platform/loop/Window.h"

#include "platform/loop/MessageLoop.h"

namespace platform
{
Window::~Window()
{
    MessageLoop::ForgetEverywhere(this);
}
} // namespace platform
