// Installs that end on their way (killed, or failing): what the next run
// finds is the machine as it was or as the install makes it, never a mix.
#include "platform/base/Files.h"
#include "platform/registry/Registry.h"
#include "platform/shell/Shell.h"
#include "platform/testsupport/ForkedChild.h"
#include "platform/testsupport/ScopedEnv.h"
#include "platform/testsupport/TempRoot.h"
#include "updater/core/ComponentRegistry.h"
#include "updater/core/DeferredFileOps.h"
#include "updater/core/InstallThread.h"
#include "updater/core/ProcessControl.h"
#include "updater/core/UninstallThread.h"
#include "updater/core/UpdaterApp.h"
#include "updater/core/UpdaterFolders.h"
#include "updater/core/UpdaterRegistry.h"
#include "updater/core/tests/UpdaterTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using platform::Registry;
using platform::RegRoot;

namespace
{
// The registration the test library makes: its class, its path.
constexpr const char* kServerClass = "CLSID\\{5B0E7A13-9C24-4D1F-8E36-0A7C2B9D4E51}";

// Prepare builds the machine that Old() describes, Install runs the install stages over it, and
// State() reads the result back as a map from names to texts. One comparison with Old() or New()
// thus covers files, records, shortcuts and the folder's contents. Neither of the two has an entry
// for a journal, so a journal left in the temp folder makes the comparison fail as well.
class Recovery : public testing::Test
{
  protected:
    void SetUp() override
    {
        m_folder = m_root.File("inst");
        // The downloads are placed at m_strTempPath + name; with an empty path they would land in
        // the current folder.
        ASSERT_FALSE(m_app.m_strTempPath.empty());
        ASSERT_TRUE(platform::ReadWholeFile(REGISTERED_SERVER, m_library));
    }

    std::string Path(const std::string& name) const { return platform::JoinPath(m_folder, name); }
    std::string Link(const char* name) const
    {
        return platform::JoinPath(GetUserShellFolder("Desktop"), name);
    }
    // The folder of a shortcut that only the install makes.
    std::string NewLinkFolder() const
    {
        return platform::JoinPath(GetUserShellFolder("Programs"), "Dalvano");
    }
    std::string NewFolderLink() const { return platform::JoinPath(NewLinkFolder(), "C.lnk"); }
    // The command line a shortcut starts; "-" when there is none.
    static std::string Shortcut(const std::string& link)
    {
        std::string text;
        if (!platform::ReadWholeFile(platform::ShortcutFile(link), text))
            return "-";
        // The line break in front ties the match to the start of a line, so that a "TryExec=" line
        // is not taken for it.
        const size_t exec = text.find("\nExec=");
        // The 6 skips "\nExec=". With the match at 10 and the line's end at 30, the text starts at
        // 16 and has 14 characters. If no line break follows, the length becomes huge and substr
        // stops at the end of the text. A file without such a line gives "?", to tell it from a
        // missing one.
        return exec == std::string::npos
                   ? "?"
                   : text.substr(exec + 6, text.find('\n', exec + 1) - exec - 6);
    }

    // The machine before the install: a.dll, b.dll and the obsolete o.dll
    // in version 1, o.dll with its shortcut, a.dll with its shortcut B that
    // the install makes anew and that starts it with "-alt" now; the
    // downloads unpacked. The install gives a.dll the new shortcuts A and C,
    // C in a folder of its own.
    void Prepare()
    {
        (void)Registry::DeleteKeyTree(RegRoot::LocalMachine, CComponentRegistry::kDefaultBase);
        (void)Registry::DeleteKeyTree(RegRoot::CurrentUser, kLinksKey);
        (void)Registry::DeleteKeyTree(RegRoot::ClassesRoot, kServerClass);
        // The tests call Prepare again and again, so it first clears what the round before left in
        // registry, folder and shortcuts. The folder goes with all in it, a blocking c.dll folder
        // too. Results are not checked here, as there may be nothing to remove.
        platform::test::RemoveTree(m_folder);
        for (const char* link : {"A.lnk", "B.lnk", "O.lnk"})
            platform::RemoveShortcut(Link(link));
        platform::RemoveShortcut(NewFolderLink());
        // After the shortcut in it, because the folder is removed only when it is empty.
        platform::RemoveEmptyFolder(NewLinkFolder());
        ASSERT_TRUE(platform::MakeDirectories(m_folder));
        // The components' base key went with the tree deleted above; it is made anew before the
        // first record is added.
        ASSERT_TRUE(CUpdaterRegistry::OpenOrCreateKey(RegRoot::LocalMachine,
                                                      CComponentRegistry::kDefaultBase)
                        .IsOpen());
        CComponentRegistry components;
        for (const char* name : {"a.dll", "b.dll", "o.dll"})
        {
            ASSERT_TRUE(platform::AtomicReplace(Path(name), std::string("old ") + name));
            // The component's name is the file's first letter, "a" for a.dll. This needs name to
            // be a const char*: with a std::string the same call would give the rest from position
            // 1, ".dll".
            ASSERT_TRUE(components.AddComponent(std::string(name, 1), "1", Path(name), "", "0"));
        }
        ASSERT_TRUE(platform::CreateShortcut(Link("O.lnk"), Path("o.dll"), "", ""));
        // Beside the shortcut itself, the links key holds a value named after the shortcut's path,
        // with the module's id as its text. State() reads both, so a shortcut without its entry,
        // or the other way round, shows up.
        ASSERT_TRUE(
            CUpdaterRegistry::WriteString(RegRoot::CurrentUser, kLinksKey, Link("O.lnk"), "o.dll"));
        ASSERT_TRUE(platform::CreateShortcut(Link("B.lnk"), Path("a.dll"), "-alt", ""));
        ASSERT_TRUE(
            CUpdaterRegistry::WriteString(RegRoot::CurrentUser, kLinksKey, Link("B.lnk"), "a.dll"));
        m_list.RemoveAll();
        // n.dll has no old file and no record: it is the module that the install adds.
        for (const char* name : {"a.dll", "b.dll", "n.dll"})
        {
            ASSERT_TRUE(
                platform::AtomicReplace(m_app.m_strTempPath + name, std::string("new ") + name));
            m_list.Add(Module(name));
        }
        // m_list[0] is a.dll, the first one added above. The empty arguments are what takes "-alt"
        // away from B.
        for (const std::string& link : {Link("A.lnk"), Link("B.lnk"), NewFolderLink()})
            m_list[0].m_links.emplace_back(link, "");
        // Last in the list and without a download, since there is nothing to put in its place.
        CUpdateModule obsolete = Module("o.dll");
        obsolete.m_bObsolete = 1;
        m_list.Add(obsolete);
    }

    CUpdateModule Module(const std::string& id) const
    {
        CUpdateModule module;
        module.m_strId = id;
        module.m_strPath = m_folder;
        // The version a record shows once the install is through; the records made by Prepare say
        // "1".
        module.m_strRemoteVersion = "2";
        return module;
    }

    // What the machine holds of the install: each file and record, the shortcuts.
    std::map<std::string, std::string> State() const
    {
        std::map<std::string, std::string> state;
        for (const char* name : {"a.dll", "b.dll", "n.dll", "o.dll"})
        {
            std::string bytes;
            // "-" stands for a file that cannot be read, so a file that is there but empty still
            // differs from a missing one.
            state[std::string("file ") + name] =
                platform::ReadWholeFile(Path(name), bytes) ? bytes : "-";
            CComponentRegistry components;
            CComponentRecord record;
            state[std::string("record ") + name] =
                components.ReadRecord(std::string(name, 1), record) ? record.m_strVersion : "-";
        }
        for (const char* name : {"A.lnk", "B.lnk", "C.lnk", "O.lnk"})
        {
            const std::string link = name[0] == 'C' ? NewFolderLink() : Link(name);
            // Reads as "command line / module id", and as "- / -" when neither the shortcut nor
            // its entry is there.
            state[std::string("link ") + name] =
                Shortcut(link) + " / " +
                CUpdaterRegistry::ReadString(RegRoot::CurrentUser, kLinksKey, link, "-");
        }
        state["link folder"] = platform::IsDirectory(NewLinkFolder()) ? "there" : "-";
        // The whole folder is listed, not just the known names, so a backup or a half-made file
        // left behind makes the state differ from Old() and New().
        std::vector<platform::FolderEntry> entries;
        platform::ListFolder(m_folder, entries);
        for (const platform::FolderEntry& entry : entries)
            state["in folder"] += entry.name + " ";
        platform::ListFolder(m_app.m_strTempPath, entries);
        // The entry comes into being only when a journal is found.
        for (const platform::FolderEntry& entry : entries)
            if (entry.name.find(".journal") != std::string::npos)
                state["journal"] += entry.name + " ";
        return state;
    }
    // A shortcut's command line for the file of the installation.
    std::string Started(const char* name, std::vector<std::string> arguments = {}) const
    {
        return platform::DesktopExecLine(Path(name), arguments);
    }
    // The blank at the end of "in folder" belongs there: State() adds one after each name.
    std::map<std::string, std::string> Old() const
    {
        return {
            {"file a.dll", "old a.dll"}, {"file b.dll", "old b.dll"},
            {"file n.dll", "-"},         {"file o.dll", "old o.dll"},
            {"record a.dll", "1"},       {"record b.dll", "1"},
            {"record n.dll", "-"},       {"record o.dll", "1"},
            {"link A.lnk", "- / -"},     {"link B.lnk", Started("a.dll", {"-alt"}) + " / a.dll"},
            {"link C.lnk", "- / -"},     {"link O.lnk", Started("o.dll") + " / o.dll"},
            {"link folder", "-"},        {"in folder", "a.dll b.dll o.dll "}};
    }
    // B still starts a.dll but has lost "-alt"; o.dll is gone with its record and its shortcut;
    // n.dll and C's folder are new.
    std::map<std::string, std::string> New() const
    {
        return {{"file a.dll", "new a.dll"},
                {"file b.dll", "new b.dll"},
                {"file n.dll", "new n.dll"},
                {"file o.dll", "-"},
                {"record a.dll", "2"},
                {"record b.dll", "2"},
                {"record n.dll", "2"},
                {"record o.dll", "-"},
                {"link A.lnk", Started("a.dll") + " / a.dll"},
                {"link B.lnk", Started("a.dll") + " / a.dll"},
                {"link C.lnk", Started("a.dll") + " / a.dll"},
                {"link O.lnk", "- / -"},
                {"link folder", "there"},
                {"in folder", "a.dll b.dll n.dll "}};
    }

    // The install, ended at its point `killAt` (0: never) by SIGKILL.
    bool Install(int killAt, int* points = nullptr)
    {
        // A killAt other than 0 ends the calling process, so such a call belongs in a forked
        // child. Called with 0 it runs to its end and gives the number of points, which the tests
        // use as the bound of their loops.
        CInstallThread thread(m_app);
        thread.SetList(&m_list);
        int point = 0;
        thread.SetJournalPointHook(
            [&point, killAt]
            {
                // Counts before it compares, so the first point is 1 and 0 never matches. SIGKILL
                // cannot be caught: no destructor and no rollback runs, and what is on disk at
                // this moment is all the next run gets.
                if (++point == killAt)
                    ::raise(SIGKILL);
            });
        bool batch = false;
        const bool ok = thread.RunStages(m_app.m_strTempPath, batch);
        if (points)
            *points = point;
        return ok;
    }

    bool Logged(const std::string& part) const { return updater_test::Logged(m_app, part); }

    platform::test::TempRoot m_root;
    CUpdaterApp m_app;
    std::string m_folder;
    CModuleList m_list;
    std::string m_library;
};
} // namespace

TEST_F(Recovery, AnInstallKilledAtAnyOfItsPointsIsPutBackOrFinishedAndTheNextRunCompletesIt)
{
    Prepare();
    // Checks the fixture itself first: if Prepare and Old() did not agree, the comparisons in the
    // loop would mean nothing.
    ASSERT_EQ(State(), Old());
    int points = 0;
    ASSERT_TRUE(Install(0, &points));
    ASSERT_EQ(State(), New());
    // Keeps the loop from passing with hardly a point to kill at.
    ASSERT_GT(points, 20);

    int putBack = 0;
    int finished = 0;
    for (int killAt = 1; killAt <= points; ++killAt)
    {
        SCOPED_TRACE("killed at point " + std::to_string(killAt) + " of " + std::to_string(points));
        Prepare();
        // The child works on its own copy of the app and the list, so m_list is unchanged here
        // afterwards; files and registry are what both share.
        platform::test::ForkedChild child([&](int, int) { Install(killAt); });
        child.Reap();
        // the next start of the updater finds the journal first
        m_app.RecoverInstalls();
        const auto state = State();
        // Just the two whole states are allowed. A new a.dll with a record that still says "1",
        // for example, equals neither of them.
        ASSERT_TRUE(state == Old() || state == New()) << testing::PrintToString(state);
        (state == Old() ? putBack : finished) += 1;
        // and its install goes through
        for (size_t i = 0; i < 3; ++i)
            ASSERT_TRUE(platform::AtomicReplace(m_app.m_strTempPath + m_list[i].m_strId,
                                                "new " + m_list[i].m_strId));
        // The downloads were laid out again above, as the killed run may already have used them.
        // The install has to reach New() from both states, even when the first run was finished
        // and o.dll is long gone.
        ASSERT_TRUE(Install(0));
        ASSERT_EQ(State(), New());
    }
    // Both counts must be above 0; otherwise the points would all lie on one side of the commit
    // and the other way of recovery would go untested.
    EXPECT_GT(putBack, 0);
    EXPECT_GT(finished, 0) << "a kill after the commit is finished, not put back";
    EXPECT_TRUE(Logged("An install ended before it was through: the files and records it changed "
                       "are put back"));
}

TEST_F(Recovery, AFailedInstallKilledWhileItPutsItselfBackIsPutBackByTheNextRun)
{
    // the new c.dll cannot be put in place: the install fails and rolls back
    const auto block = [this]
    {
        // A file cannot replace a folder that has something in it, so the step for c.dll fails
        // every time.
        ASSERT_TRUE(platform::MakeDirectories(Path("c.dll")));
        ASSERT_TRUE(platform::AtomicReplace(Path("c.dll/inside"), "x"));
        ASSERT_TRUE(platform::AtomicReplace(m_app.m_strTempPath + "c.dll", "new c.dll"));
        m_list.Add(Module("c.dll"));
    };
    Prepare();
    block();
    // Taken from the machine and not from Old(), because the blocking c.dll shows up in the
    // folder's listing.
    const auto old = State();
    int points = 0;
    // The run returns after it has put everything back, so the count includes the points passed
    // during the rollback, and the loop below kills there too.
    ASSERT_FALSE(Install(0, &points));
    ASSERT_EQ(State(), old);
    for (int killAt = 1; killAt <= points; ++killAt)
    {
        SCOPED_TRACE("killed at point " + std::to_string(killAt) + " of " + std::to_string(points));
        Prepare();
        block();
        platform::test::ForkedChild child([&](int, int) { Install(killAt); });
        child.Reap();
        m_app.RecoverInstalls();
        // Without a commit there is nothing to finish: whatever the point, the old state has to
        // come back.
        ASSERT_EQ(State(), old);
    }
}

TEST_F(Recovery, AJournalOfAnInstallThatStillRunsIsLeftAlone)
{
    Prepare();
    // the other install stops at its tenth point and waits there
    platform::test::ForkedChild other(
        [&](int commands, int report)
        {
            CInstallThread thread(m_app);
            thread.SetList(&m_list);
            int point = 0;
            thread.SetJournalPointHook(
                [&]
                {
                    // Far enough in for work to be under way; a full install has more than 20
                    // points. Later points pass straight through, so the child stops once.
                    if (++point != 10)
                        return;
                    (void)!::write(report, "w", 1);
                    // Blocks until the test sends its byte.
                    char c = 0;
                    (void)!::read(commands, &c, 1);
                });
            bool batch = false;
            thread.RunStages(m_app.m_strTempPath, batch);
        });
    // Has to come before State() is read, as the child is still changing files until it reports.
    ASSERT_EQ(other.Receive(), 'w');
    // Holds the journal's name as well, so the comparison also notices if the journal is removed.
    const auto during = State();
    m_app.RecoverInstalls();
    EXPECT_EQ(State(), during) << "nothing of a running install is put back";
    // Lets the install go on; that it reaches New() shows that the recovery in between took
    // nothing away from it.
    ASSERT_TRUE(other.Send('g'));
    other.Reap();
    EXPECT_EQ(State(), New());
}

TEST_F(Recovery, ARollbackPutsBackShortcutsAndRegistersTheLibrariesItUnregistered)
{
    Prepare();
    // a.dll is a library with servers, registered with its old file
    ASSERT_TRUE(platform::AtomicReplace(Path("a.dll"), m_library));
    // Replaces the record from Prepare with one that carries an unregister command.
    ASSERT_TRUE(
        CComponentRegistry().AddComponent("a", "1", Path("a.dll"), "regsvr32 /u /s %P%", "0"));
    CProcessControl control(m_app);
    ASSERT_TRUE(control.ExecuteInstallSubProcess({"regsvr32", "/s", Path("a.dll")}, "register"));
    // Reads the default value of the class's server key, which is the library's path, or "-" when
    // the class is not registered.
    const auto registered = []
    {
        return CUpdaterRegistry::ReadString(
            RegRoot::ClassesRoot, std::string(kServerClass) + "\\InprocServer32", "", "-");
    };
    // Without this start the later check that the class is registered again would prove nothing.
    ASSERT_EQ(registered(), Path("a.dll"));
    m_list[0].m_strInstall = "regsvr32 /s %P%";
    m_list[0].m_strUninstall = "regsvr32 /u /s %P%";
    // the new c.dll cannot be put in place: a folder with something in it stands there
    ASSERT_TRUE(platform::MakeDirectories(Path("c.dll")));
    ASSERT_TRUE(platform::AtomicReplace(Path("c.dll/inside"), "x"));
    ASSERT_TRUE(platform::AtomicReplace(m_app.m_strTempPath + "c.dll", "new c.dll"));
    m_list.Add(Module("c.dll"));

    int point = 0;
    bool unregistered = false;
    bool linkRemoved = false;
    {
        CInstallThread thread(m_app);
        thread.SetList(&m_list);
        // The rollback undoes both steps, so the end state cannot show that they happened. The
        // hook looks at every point and keeps a yes once it has seen one.
        thread.SetJournalPointHook(
            [&]
            {
                ++point;
                unregistered = unregistered || registered() == "-";
                linkRemoved = linkRemoved || !platform::ShortcutExists(Link("O.lnk"));
            });
        bool batch = false;
        EXPECT_FALSE(thread.RunStages(m_app.m_strTempPath, batch));
    }
    EXPECT_TRUE(unregistered) << "the old library was unregistered on the way";
    EXPECT_TRUE(linkRemoved) << "the obsolete module's shortcut was removed on the way";
    EXPECT_EQ(registered(), Path("a.dll")) << "registered again";
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(Path("a.dll"), bytes));
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print the bytes of both libraries on a
    // failure.
    EXPECT_TRUE(bytes == m_library);
    auto state = State();
    // Single entries are compared here and not the whole of Old(), since a.dll holds the library's
    // bytes in this test and the blocking c.dll stands in the folder.
    EXPECT_EQ(state["link O.lnk"], Old()["link O.lnk"]);
    EXPECT_EQ(state["file o.dll"], "old o.dll");
    EXPECT_EQ(state["record o.dll"], "1");
    EXPECT_EQ(state["record a.dll"], "1");
    EXPECT_EQ(state["in folder"], "a.dll b.dll c.dll o.dll ");
}

TEST_F(Recovery, TheRemovalRunsTheRecordedUnregisterCommandThroughTheSystemsStandIn)
{
    ASSERT_TRUE(platform::MakeDirectories(m_folder));
    ASSERT_TRUE(platform::AtomicReplace(Path("a.dll"), m_library));
    ASSERT_TRUE(
        CUpdaterRegistry::OpenOrCreateKey(RegRoot::LocalMachine, CComponentRegistry::kDefaultBase)
            .IsOpen());
    // The command is recorded with %P% in it; the path is filled in when the removal runs it.
    ASSERT_TRUE(
        CComponentRegistry().AddComponent("a", "1", Path("a.dll"), "regsvr32 /u /s %P%", "0"));
    CProcessControl control(m_app);
    ASSERT_TRUE(control.ExecuteInstallSubProcess({"regsvr32", "/s", Path("a.dll")}, "register"));
    ASSERT_TRUE(Registry::KeyExists(RegRoot::ClassesRoot, kServerClass));

    CModuleList list;
    // One component is recorded, so the list has one module and the flags below have one entry.
    ASSERT_EQ(m_app.BuildUninstallList(list), 1);
    CUninstallThread thread(m_app);
    thread.SetQuiet(true);
    thread.SetList(&list);
    std::vector<int> flags(list.GetSize(), 1);
    // Runs this one stage by itself; the files and records are not part of the test.
    ASSERT_TRUE(thread.ThreadStage_Unregister(flags));
    EXPECT_FALSE(Registry::KeyExists(RegRoot::ClassesRoot, kServerClass));
    EXPECT_FALSE(Logged("Error while executing the following command"))
        << "it ran, and went through";
}

TEST_F(Recovery, TheRemovalUnregistersTheOutsideComponentThroughTheSystemsStandIn)
{
    // the maker's component, installed apart from the product
    platform::test::ScopedEnv id("DALVANO_TEST_SERVER_CLASS",
                                 "{8E0D7C1B-2A64-4F3E-A9D5-6B1C0F7E2D48}");
    const std::string component = m_root.File("outside/zetocx.so");
    ASSERT_TRUE(platform::MakeDirectories(platform::DirName(component)));
    ASSERT_TRUE(platform::AtomicReplace(component, m_library));
    CProcessControl control(m_app);
    // Run as a process of its own, which inherits the environment: the library registers under the
    // class set above and not under the one the other tests use.
    ASSERT_TRUE(control.ExecuteInstallSubProcess({"regsvr32.exe", "/s", component}, "register"));
    const std::string key = "CLSID\\{8E0D7C1B-2A64-4F3E-A9D5-6B1C0F7E2D48}\\InprocServer32";
    ASSERT_EQ(CUpdaterRegistry::ReadString(RegRoot::ClassesRoot, key, "", ""), component);

    CUninstallThread thread(m_app);
    // Gets no path. The component lies in a temporary folder, so the removal can find it only
    // through the path registered for its class.
    thread.RemoveZetOcx();
    EXPECT_TRUE(Logged("Succesfully removed " + component));
    EXPECT_FALSE(platform::FileExists(component));
    EXPECT_FALSE(Registry::KeyExists(RegRoot::ClassesRoot, key));

    // one that refuses to go stays, and the log says so
    ASSERT_TRUE(platform::AtomicReplace(component, m_library));
    // The first removal took the registration away, and without it the second would not find the
    // component.
    ASSERT_TRUE(control.ExecuteInstallSubProcess({"regsvr32.exe", "/s", component}, "register"));
    // Set after the registration, which still has to succeed; from here on the library's own calls
    // fail.
    platform::test::ScopedEnv fail("DALVANO_TEST_SERVER_FAIL", "1");
    thread.RemoveZetOcx();
    // The file must stay when unregistering fails, or the registration would point to a library
    // that is gone.
    EXPECT_TRUE(Logged("Cannot while calling regsvr32 /u /s " + component));
    EXPECT_TRUE(platform::FileExists(component));
}

TEST_F(Recovery, AFailureOrAKillAfterTheLinksStagePutsTheShortcutsBackAsTheyWere)
{
    Prepare();
    int points = 0;
    // Counts the points of an install with the plain list. The case that is killed below uses the
    // same list, so the number holds for it; the two other cases add a module and do not use it.
    ASSERT_TRUE(Install(0, &points));
    ASSERT_EQ(State(), New());

    enum class End
    {
        QueuedMoveCannotBeWritten,
        ProgramNoLongerStarts,
        KilledBeforeTheCommit,
    };
    const struct
    {
        const char* what;
        End end;
    } cases[] = {
        {"a queued module's move cannot be written", End::QueuedMoveCannotBeWritten},
        {"a program cannot be started after the install", End::ProgramNoLongerStarts},
        {"killed once all stages are through, before the commit", End::KilledBeforeTheCommit},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Prepare();
        // The batch lies in the temp folder, which Prepare does not clear, so it is removed here
        // in each round. RemoveTree is used because a folder may stand there from the round
        // before.
        const std::string batch = CDeferredFileOps::FileFor(m_app.m_strTempPath, "q.dll");
        platform::test::RemoveTree(batch);
        // Outside the installation folder, so State() does not see the program and Old() stays
        // valid for this case too.
        const std::string program = m_root.File("bin/Dalvano");
        platform::test::RemoveTree(platform::DirName(program));
        if (c.end == End::QueuedMoveCannotBeWritten)
        {
            // a folder with something in it stands where its batch goes
            ASSERT_TRUE(platform::MakeDirectories(batch));
            ASSERT_TRUE(platform::AtomicReplace(platform::JoinPath(batch, "inside"), "x"));
            CUpdateModule queued = Module("q.dll");
            // A queued module is not put in place at once; its move goes to a batch file, and the
            // folder made above keeps that file from being written.
            queued.m_bQueue = 1;
            m_list.Add(queued);
        }
        if (c.end == End::ProgramNoLongerStarts)
        {
            ASSERT_TRUE(platform::MakeDirectories(platform::DirName(program)));
            // The old program is executable, which the check at the end of the round relies on.
            ASSERT_TRUE(platform::AtomicReplace(program, "#!/bin/sh\n", 0755));
            ASSERT_TRUE(
                platform::AtomicReplace(m_app.m_strTempPath + "Dalvano.exe", "#!/bin/sh\n"));
            CUpdateModule main = Module("Dalvano.exe");
            main.m_strPath = platform::DirName(program);
            // The install command takes the execute right away from the new program, so it is in
            // place but cannot be started.
            main.m_strInstall = "chmod 0644 %P%";
            m_list.Add(main);
        }
        if (c.end == End::KilledBeforeTheCommit)
        {
            // its last point but one: the commit's, before the commit line
            platform::test::ForkedChild child(
                [&](int, int report)
                {
                    CInstallThread thread(m_app);
                    thread.SetList(&m_list);
                    int point = 0;
                    thread.SetJournalPointHook(
                        [&]
                        {
                            // The count comes from the full run above: with 40 points, for
                            // example, the kill comes at the 39th.
                            if (++point != points - 1)
                                return;
                            // A failed expectation in the child would not reach the test's result,
                            // so the child compares by itself and sends one letter: 'n' when the
                            // three shortcuts are as New() has them, 'x' when one differs. The
                            // letter is sent before the kill.
                            const auto now = State();
                            const auto made = New();
                            char linked = 'n';
                            for (const char* key : {"link A.lnk", "link B.lnk", "link C.lnk"})
                                if (now.at(key) != made.at(key))
                                    linked = 'x';
                            (void)!::write(report, &linked, 1);
                            ::raise(SIGKILL);
                        });
                    bool batch = false;
                    thread.RunStages(m_app.m_strTempPath, batch);
                });
            EXPECT_EQ(child.Receive(), 'n') << "killed with all of it made, shortcuts too";
            child.Reap();
            m_app.RecoverInstalls();
        }
        else
        {
            bool linked = false;
            CInstallThread thread(m_app);
            thread.SetList(&m_list);
            // C's shortcut is made by the install alone and goes again with the rollback, so it
            // has to be caught while the install runs.
            thread.SetJournalPointHook(
                [&] { linked = linked || platform::ShortcutExists(NewFolderLink()); });
            bool batchWritten = false;
            EXPECT_FALSE(thread.RunStages(m_app.m_strTempPath, batchWritten));
            EXPECT_TRUE(linked) << "the links stage had run";
        }
        // The three ends meet here: two rolled back within the run itself, the killed one through
        // RecoverInstalls.
        EXPECT_EQ(State(), Old());
        if (c.end == End::ProgramNoLongerStarts)
        {
            // The rollback must restore the file's mode along with its bytes; the program has to
            // be executable again.
            EXPECT_EQ(::access(program.c_str(), X_OK), 0);
        }
    }
    platform::test::RemoveTree(CDeferredFileOps::FileFor(m_app.m_strTempPath, "q.dll"));
}

TEST_F(Recovery, AnUpdaterThatStartsWhileTheJournalIsMadeLeavesItToItsRun)
{
    Prepare();
    // The install runs in this process, so its journal carries this process's number.
    const std::string journal =
        m_app.m_strTempPath + "install-" + std::to_string(::getpid()) + ".journal";
    bool checked = false;
    CInstallThread thread(m_app);
    thread.SetList(&m_list);
    thread.SetJournalPointHook(
        [&]
        {
            // the first moment the journal is there: another updater starts
            if (checked || !platform::FileExists(journal))
                return;
            // Set first, so that the check happens once and the points after it pass straight
            // through.
            checked = true;
            platform::FileIdentity before;
            ASSERT_TRUE(platform::IdentifyFile(journal, before));
            // Forked, because the updater that looks at the journal has to be a different process
            // from the one that runs the install.
            platform::test::ForkedChild other([&](int, int) { m_app.RecoverInstalls(); });
            other.Reap();
            platform::FileIdentity after;
            // Compares the file itself and not just its name: a journal that was removed and made
            // again under the same name would differ.
            EXPECT_TRUE(platform::IdentifyFile(journal, after) && after == before)
                << "the journal of the running install is left as it is";
        });
    bool batch = false;
    EXPECT_TRUE(thread.RunStages(m_app.m_strTempPath, batch));
    // Without this the test would also pass if no point had ever seen the journal.
    EXPECT_TRUE(checked);
    EXPECT_EQ(State(), New());
}

TEST_F(Recovery, AJournalThatIsALinkNoPlainFileOrTooLargeIsRefusedAndSaysSo)
{
    // what an install killed on its way leaves: its journal, kept elsewhere
    Prepare();
    platform::test::ForkedChild child([&](int, int) { Install(12); });
    child.Reap();
    const std::string left =
        m_app.m_strTempPath + "install-" + std::to_string(child.Pid()) + ".journal";
    const std::string elsewhere = m_root.File("elsewhere.journal");
    // Moved out of the temp folder, so the recovery cannot find it under its own name and act on
    // it.
    ASSERT_EQ(::rename(left.c_str(), elsewhere.c_str()), 0);
    const auto during = State();
    // The install must have changed something by its twelfth point; otherwise acting on the
    // journal would leave no trace and the comparisons below could not notice it.
    ASSERT_NE(during, Old());

    // Follows the pattern of an install's journal, so that the recovery looks at it at all.
    const std::string name = m_app.m_strTempPath + "install-999999.journal";
    // Three of the cases lead to the content of a real journal, so a recovery that accepted them
    // would have work to do and change the state. The pipe has no writer: a plain open for reading
    // would wait on it, and the test would hang.
    const struct
    {
        const char* what;
        std::function<bool()> make;
        const char* logged;
    } cases[] = {
        {"a symbolic link to a journal",
         [&] { return ::symlink(elsewhere.c_str(), name.c_str()) == 0; },
         "Install journal refused: it is a symbolic link: "},
        {"a pipe", [&] { return ::mkfifo(name.c_str(), 0600) == 0; },
         "Install journal refused: it is not a plain file of this user: "},
        {"a second name of a journal", [&] { return ::link(elsewhere.c_str(), name.c_str()) == 0; },
         "Install journal refused: it is not a plain file of this user: "},
        {"a journal larger than any",
         [&] {
             // One byte over the limit: 64 << 20 is 67108864, and the file is stretched to
             // 67108865.
             return platform::CopyFile(elsewhere, name) &&
                    ::truncate(name.c_str(), (64 << 20) + 1) == 0;
         },
         "Install journal refused: it is larger than 64 MiB: "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ::unlink(name.c_str());
        // The name was freed just before, because a refused file stays where it is and the next
        // case could not be made over it.
        ASSERT_TRUE(c.make());
        m_app.RecoverInstalls();
        EXPECT_TRUE(Logged(c.logged + name));
        auto state = State();
        // The refused file is itself listed as a journal, while the state taken before had none.
        state.erase("journal");
        EXPECT_EQ(state, during) << "nothing of it is acted on";
        struct stat st
        {
        };
        // lstat looks at the name itself; stat would follow the symbolic link and report on the
        // file behind it.
        EXPECT_EQ(::lstat(name.c_str(), &st), 0) << "and it is left where it is";
    }
    ::unlink(name.c_str());
    std::string text;
    // The symbolic link and the second name both lead to this file, so a recovery that emptied or
    // removed it through them would show here.
    ASSERT_TRUE(platform::ReadWholeFile(elsewhere, text));
    EXPECT_FALSE(text.empty()) << "what the link led to is untouched";
}
