#pragma once

namespace platform
{
// The toolkit set up for a program's life: the application object, the
// display, the image handlers, its assertions written to the program's log
// (ToolkitAssertions.h); taken down again at the end. Without a
// display Started() is false and nothing else may use the toolkit.
class WxToolkit
{
  public:
    WxToolkit(int& argc, char** argv);
    ~WxToolkit();
    WxToolkit(const WxToolkit&) = delete;
    WxToolkit& operator=(const WxToolkit&) = delete;

    bool Started() const { return m_started; }

  private:
    bool m_started = false;
};
} // namespace platform
