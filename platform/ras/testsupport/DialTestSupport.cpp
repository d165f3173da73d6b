/*
 * Helpers that drive the dial-up service from a test and bring its results back in a form easy to
 * compare. A test typically sets a scenario for a number, dials through NoticeLog, waits for a
 * notice, and then looks at the status, the connections or the journal. Notices are appended by
 * the callback and read by the test, so NoticeLog guards its list with a mutex and signals each
 * addition. RunTool covers the same ground from outside, by running the dialer as a child process.
 */
#include "platform/ras/testsupport/DialTestSupport.h"

#include "platform/base/Clock.h"
#include "platform/ras/RasJournal.h"
#include "platform/ras/RasScenario.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace dialtest
{
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the clock, so it is evaluated at least once even with a
    // timeout of 0.
    while (!pred())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        platform::SystemClock().SleepMs(2);
    }
    return true;
}

DvRasDialParams DialParams(const std::string& entry, const std::string& user,
                           const std::string& password)
{
    DvRasDialParams p{};
    p.size = DVRAS_SIZE_DIAL_PARAMS;
    // snprintf cuts a text that is too long and still terminates it, so an overlong name reaches
    // the service shortened.
    std::snprintf(p.entryName, sizeof p.entryName, "%s", entry.c_str());
    std::snprintf(p.userName, sizeof p.userName, "%s", user.c_str());
    std::snprintf(p.password, sizeof p.password, "%s", password.c_str());
    return p;
}

DvRasEntry ReadEntry(const std::string& name)
{
    DvRasEntry e{};
    e.size = DVRAS_SIZE_ENTRY;
    uint32_t bytes = sizeof e;
    // EXPECT does not leave the function: after a failure the caller still gets a record and the
    // test goes on.
    EXPECT_EQ(0u, dvras_GetEntryProperties(name.c_str(), &e, &bytes)) << name;
    return e;
}

void SetScenario(const std::string& number, const std::string& text)
{
    platform::RasScenario scenario;
    // ASSERT returns from this helper only. The calling test continues unless it checks for a
    // fatal failure itself.
    ASSERT_TRUE(platform::RasScenario::FromText(text, scenario)) << text;
    ASSERT_EQ(0u, platform::RasControl::SetScenario(number, scenario));
}

std::vector<std::string> JournalNumbers(const std::string& operation)
{
    std::vector<std::string> numbers;
    for (const platform::RasJournalRecord& r : platform::RasJournal::Read())
        if (r.operation == operation)
            numbers.push_back(r.number);
    return numbers;
}

void NoticeLog::Callback(void* context, DvRasConn, uint32_t state, uint32_t error)
{
    auto* log = static_cast<NoticeLog*>(context);
    std::lock_guard<std::mutex> lock(log->m_mutex);
    // The notice is stored under the lock before the signal, so a woken waiter finds it in the
    // list.
    log->m_notices.emplace_back(state, error);
    log->m_changed.notify_all();
}

DvRasConn NoticeLog::Dial(const std::string& entry, const std::string& user,
                          const std::string& password)
{
    const DvRasDialParams p = DialParams(entry, user, password);
    DvRasConn conn = 0;
    // The service keeps `this` as the callback context, so the log has to outlive the notices of
    // its dial. m_mutex is not held here, which lets Callback run while dvras_Dial is still
    // executing.
    EXPECT_EQ(0u, dvras_Dial(&p, Callback, this, &conn)) << entry;
    return conn;
}

bool NoticeLog::WaitForEnd(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&]
                              {
                                  if (m_notices.empty())
                                      return false;
                                  // Only the latest notice counts. A log reused for a second dial
                                  // can therefore still end on the first dial's result until a new
                                  // notice arrives.
                                  const auto& [state, error] = m_notices.back();
                                  return error != 0 || state == DVRAS_STATE_CONNECTED ||
                                         state == DVRAS_STATE_DISCONNECTED;
                              });
}

bool NoticeLog::WaitForState(uint32_t state, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&]
                              {
                                  // Searches the whole history, so a state the line has already
                                  // passed through is found as well.
                                  for (const auto& n : m_notices)
                                      if (n.first == state)
                                          return true;
                                  return false;
                              });
}

std::vector<std::pair<uint32_t, uint32_t>> NoticeLog::Notices()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_notices;
}

Status StatusOf(DvRasConn conn)
{
    DvRasConnStatus st{};
    st.size = DVRAS_SIZE_CONN_STATUS;
    Status s;
    s.rc = dvras_GetConnectStatus(conn, &st);
    s.state = st.state;
    s.error = st.error;
    // strnlen bounds the read to the field, even if it holds no terminator.
    s.number = std::string(st.phoneNumber, strnlen(st.phoneNumber, sizeof st.phoneNumber));
    return s;
}

std::vector<DvRasConnection> Connections()
{
    uint32_t rc = 0;
    auto list = platform::RasControl::Connections(&rc);
    EXPECT_EQ(0u, rc);
    return list;
}

// Returns the tool's exit status, or -1 when the pipe or the start fails or the tool does not exit
// normally. *output is written only once the tool has run.
int RunTool(const std::vector<std::string>& args, std::string* output)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> argv{DALVANO_DIALER_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    // raw points into the strings of argv, so argv must not change from here until the spawn.
    for (std::string& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string text;
    char buf[4096];
    // read reports the end only when all write ends are closed, which is why the parent closes its
    // own first. Draining the pipe before waitpid also keeps a child with much output from
    // blocking on a full pipe while the parent waits for it.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    // Without a started child there is no valid pid to wait for.
    if (rc != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace dialtest
