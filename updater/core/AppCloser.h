#pragma once
#include "updater/core/ModuleList.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

class CUpdaterApp;

// Closing the programs that hold files of a run before its files change:
// the main program gets its end-now request, the others the close request,
// pass after pass; what is left is put to the user (Retry or Cancel), and a
// main program that does not end is terminated at last.
class CAppCloser
{
  public:
    // Shows the text with the programs and answers true for Retry.
    using Question = std::function<bool(const std::string& text)>;

    // modules: every module of the run; work: those to install or remove.
    CAppCloser(CUpdaterApp& app, CModuleList& modules, CModuleList& work, bool uninstall);

    // Without a question (silent mode) nothing is asked: the answer is 1
    // when no file of the work list is held any more, else 2.
    void SetQuestion(Question question) { m_question = std::move(question); }

    // 1 go on, 2 cancelled.
    int CloseRunningApps();
    void SendCloseToModules(CModuleList& list, bool force);
    void SetRunCondFlags(CModuleList& list);
    void AddOcxAgentToList(std::vector<std::string>& programs);

    // Pauses of the passes; tests shorten them.
    unsigned m_nFirstWaitMs = 600;
    unsigned m_nPassWaitMs = 500;
    unsigned m_nKillWaitMs = 2000;

  private:
    // Whether the main program holds a module of the list (itself, or its library).
    bool MainProgramHeld(const CModuleList& list) const;
    bool MainProgramListed(const CModuleList& list) const;
    void KillMainProgramIfAlone(std::vector<std::string>& programs);
    bool AnyHeld(const CModuleList& list) const;

    CUpdaterApp& m_app;
    CModuleList& m_modules;
    CModuleList& m_work;
    bool m_bUninstall;
    Question m_question;
    // Processes that left a request unhandled for the whole wait: hung, they
    // get the later ones without a wait, or the passes would take minutes.
    std::set<int> m_unanswered;
};
