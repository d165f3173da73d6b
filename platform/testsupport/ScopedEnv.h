#pragma once
#include <string>

namespace platform::test
{
// Sets or removes an environment variable for the life of the object; the
// value from before comes back at the end. Set and Unset change it again
// meanwhile. TZ is handed on to the C library at each change.
class ScopedEnv
{
  public:
    // A null value removes the variable.
    ScopedEnv(const char* name, const char* value);
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void Set(const std::string& value);
    void Unset();

  private:
    void Apply(const char* value);

    std::string m_name;
    std::string m_previous;
    bool m_hadPrevious = false;
};
} // namespace platform::test
