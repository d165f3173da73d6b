/*
 * Frees the files of a run in two stages. CloseRunningApps first sends close requests to the
 * holders found in m_modules, scanning again before each pass, until the main program lets go or
 * the passes run out. It then scans m_work and asks the user about the programs found, again and
 * again until none is left or the user cancels; without a question it decides after a single
 * round. Each step relies on the process ids and in-use marks that FindModulesInUse has just put
 * into the lists, so a scan has to come before it.
 */
#include "updater/core/AppCloser.h"

#include "platform/base/Files.h"
#include "platform/base/ProgramFiles.h"
#include "platform/base/Text.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/sys/NamedMutex.h"
#include "updater/core/ProcessControl.h"
#include "updater/core/UpdaterApp.h"

#include <chrono>
#include <thread>

namespace
{
constexpr const char* kMainProgram = "Dalvano.exe";
constexpr const char* kLibrary = "Ravik.dll";
constexpr int kMaxPasses = 15;
constexpr int kForcePasses = 10;

bool IsMainProgram(const CUpdateModule& module)
{
    return platform::EqualsNoCase(module.GetWindowsName(), kMainProgram);
}

void Pause(unsigned ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
} // namespace

CAppCloser::CAppCloser(CUpdaterApp& app, CModuleList& modules, CModuleList& work, bool uninstall)
    : m_app(app), m_modules(modules), m_work(work), m_bUninstall(uninstall)
{
}

void CAppCloser::SetRunCondFlags(CModuleList& list)
{
    // The mark has to be set while the process id is still known: once the program has closed, a
    // later scan no longer shows that it was running.
    for (CUpdateModule& module : list)
        if (module.m_nPid != 0 && module.m_bRunCond)
            module.m_bRun = 1;
}

void CAppCloser::AddOcxAgentToList(std::vector<std::string>& programs)
{
    if (platform::NamedMutex::Exists("ZetOcxMutex"))
        programs.push_back("Korvex Dalvano AutoUpdate");
}

void CAppCloser::SendCloseToModules(CModuleList& list, bool force)
{
    CProcessControl control(m_app);
    CProcessList processes;
    for (CUpdateModule& module : list)
    {
        if (module.m_nPid == 0)
            continue;
        const std::string name = module.GetWindowsName();
        uint32_t message = platform::kMsgClose;
        // Unforced, the main program and its library get MYWM_EXIT; forced, they get the plain
        // close message like the others.
        if (platform::EqualsNoCase(name, kMainProgram) || platform::EqualsNoCase(name, kLibrary))
            message = force ? platform::kMsgClose : MYWM_EXIT;
        else if (!force && platform::IsInstalledFile(
                               platform::BaseName(processes.GetProcessImagePath(module.m_nPid)),
                               kMainProgram))
            message = MYWM_EXIT;
        bool unanswered = false;
        // The fourth argument asks for a wait and is false for a process that has already left a
        // request unanswered.
        control.SendCloseToProcess(module.m_nPid, message, force,
                                   !m_unanswered.contains(module.m_nPid), &unanswered);
        if (unanswered)
            m_unanswered.insert(module.m_nPid);
        // Done here too, for a program that was started after the first scan and so missed
        // SetRunCondFlags.
        if (module.m_bRunCond)
            module.m_bRun = 1;
    }
}

bool CAppCloser::MainProgramHeld(const CModuleList& list) const
{
    // its dial-up library is held by the main program alone
    for (const CUpdateModule& module : list)
        if (module.m_nPid != 0 &&
            (IsMainProgram(module) || platform::EqualsNoCase(module.GetWindowsName(), kLibrary)))
            return true;
    return false;
}

bool CAppCloser::MainProgramListed(const CModuleList& list) const
{
    for (const CUpdateModule& module : list)
        if (IsMainProgram(module))
            return true;
    return false;
}

bool CAppCloser::AnyHeld(const CModuleList& list) const
{
    for (const CUpdateModule& module : list)
        if (module.m_nPid != 0 || module.m_bDllInUse)
            return true;
    return false;
}

void CAppCloser::KillMainProgramIfAlone(std::vector<std::string>& programs)
{
    Pause(m_nKillWaitMs);
    // The wait gives the main program time to end by itself, and the new scan replaces what was
    // known before it. As long as the scan names a program, nothing is killed and the caller's
    // loop asks again; only with an empty list are main program entries that still have a process
    // id terminated.
    m_app.FindModulesInUse(m_modules, &programs);
    if (!programs.empty())
        return;
    CProcessControl control(m_app);
    for (const CUpdateModule& module : m_modules)
        if (IsMainProgram(module) && module.m_nPid != 0)
            control.KillProcess(module.m_nPid);
}

int CAppCloser::CloseRunningApps()
{
    m_app.FindModulesInUse(m_modules, nullptr);
    SetRunCondFlags(m_modules);
    SendCloseToModules(m_modules, false);
    Pause(m_nFirstWaitMs);

    // Passes 0 to 9 send the normal request and 10 to 14 the forced one. With 500 ms after each
    // pass the pauses add up to 7.5 seconds at most. Only the main program keeps this loop going;
    // other holders are left to the question below.
    for (int passes = 0; passes < kMaxPasses;)
    {
        m_app.FindModulesInUse(m_modules, nullptr);
        SendCloseToModules(m_modules, passes >= kForcePasses);
        if (!MainProgramHeld(m_modules))
            break;
        ++passes;
        Pause(m_nPassWaitMs);
    }

    bool retry = true;
    bool mainListed = false;
    std::vector<std::string> programs;
    do
    {
        std::string text = m_app.LoadLangString(m_bUninstall ? 1020 : 1003) + "\r\n";
        m_app.FindModulesInUse(m_work, &programs);
        // Stays true once the main program was seen in the work list. Its library alone does not
        // count: if the main program is not among the files to change, mainHeld stays false and it
        // is not killed.
        mainListed = mainListed || MainProgramListed(m_work);
        const bool mainHeld = mainListed && MainProgramHeld(m_work);
        if (mainHeld)
        {
            m_app.FindModulesInUse(m_modules, &programs);
            AddOcxAgentToList(programs);
        }
        if (!programs.empty() && m_question)
        {
            for (const std::string& program : programs)
                text += "\r\n" + program;
            retry = m_question(text);
        }
        // Skipped after Cancel. In silent mode retry is still true, so the main program can be
        // ended without a question.
        if (mainHeld && retry)
            KillMainProgramIfAlone(programs);
        if (!m_question)
        {
            // nobody to ask: what still holds a file keeps the run from going on
            m_app.FindModulesInUse(m_work, &programs);
            // AnyHeld also counts a library marked as in use without a process id, which
            // MainProgramHeld would pass over.
            if (AnyHeld(m_work))
                m_app.LogMessage(LOG_ERROR, "Files of the update are still in use.");
            return AnyHeld(m_work) ? 2 : 1;
        }
    } while (!programs.empty() && retry);
    // Retry stays true when there was nothing to ask about, so an empty list gives 1; 2 comes only
    // from Cancel.
    return retry ? 1 : 2;
}
