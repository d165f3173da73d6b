/*
 * Drives the install and uninstall workers against a temporary folder and checks the files,
 * registry records and log lines they leave. The first tests start a real worker thread: it talks
 * to a window through the headless loop, which the test has to pump, and the answer to its close
 * request goes back through a static ready code. The later tests call single stages, or RunStages
 * for the whole sequence, directly on the test's own thread. The files to install are staged in
 * the app's temp folder before a stage runs, and their targets lie in the fixture's folder.
 * Sweeps, queued moves and the uninstall work from the app's module list or the registry, so those
 * are filled first.
 */
#include "updater/core/InstallThread.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/OwnedTemp.h"
#include "platform/loop/HeadlessLoop.h"
#include "platform/loop/Window.h"
#include "platform/registry/Registry.h"
#include "platform/shell/Shell.h"
#include "platform/testsupport/ForkedChild.h"
#include "platform/testsupport/TempRoot.h"
#include "updater/core/ComponentRegistry.h"
#include "updater/core/DeferredFileOps.h"
#include "updater/core/UninstallThread.h"
#include "updater/core/UpdaterApp.h"
#include "updater/core/UpdaterFolders.h"
#include "updater/core/UpdaterMessages.h"
#include "updater/core/UpdaterRegistry.h"
#include "updater/core/tests/UpdaterTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using platform::RegRoot;

namespace
{
// The window a worker reports to; what it does on the close request is the test's.
class Receiver : public platform::Window
{
  public:
    // The end message carries the worker's result in wParam, and storing it here is what ends the
    // wait in RunToEnd. The close request is answered through the ready code and not through the
    // return value, which is 0 in both cases.
    int64_t OnMessage(uint32_t msg, uint64_t wParam, int64_t) override
    {
        if (msg == UWM_CLOSEAPPS && onCloseApps)
            onCloseApps();
        if (msg == UWM_ENDOFTHREAD)
            result = static_cast<int>(wParam);
        return 0;
    }
    void OnTimer(uint32_t id) override
    {
        if (onTimer)
            onTimer(id);
    }
    std::function<void()> onCloseApps;
    std::function<void(uint32_t)> onTimer;
    // Negative means that no end has been reported yet. The workers' results 0 and 1 both count as
    // an end, so a Receiver has to be fresh for each run.
    int result = -1;
};

// Members are built in the order they are declared, so the temporary root exists before the app is
// constructed and is removed after the app is gone. Keep m_root first.
class Workers : public testing::Test
{
  protected:
    void SetUp() override
    {
        platform::SetLoop(&m_loop);
        m_folder = m_root.File("inst");
        ASSERT_TRUE(platform::MakeDirectories(m_folder));
        // Module() appends the file name to this path directly. With an empty path the staged
        // files would land in the working directory.
        ASSERT_FALSE(m_app.m_strTempPath.empty());
    }
    void TearDown() override { platform::SetLoop(nullptr); }

    // Stages the bytes under the module's id in the temp folder and returns an entry that targets
    // m_folder. The remote version "2" is what an install records, so tests that begin with
    // version "1" can tell old from new. The path is a plain concatenation and relies on the temp
    // path ending in a separator.
    CUpdateModule Module(const std::string& id, const std::string& bytes)
    {
        CUpdateModule module;
        module.m_strId = id;
        module.m_strPath = m_folder;
        module.m_strRemoteVersion = "2";
        EXPECT_TRUE(platform::AtomicReplace(m_app.m_strTempPath + id, bytes));
        return module;
    }

    // Pumps the loop until the worker has reported its end.
    int RunToEnd(CInstallThread& thread, Receiver& window, uint32_t limitMs = 10000)
    {
        // The window must be known before the thread starts, since with an empty list the close
        // request comes at once.
        thread.SetWindow(&m_loop, &window);
        thread.Start();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        // Pumps in slices of 10 ms so that messages and timers are delivered while the worker
        // runs. If the limit passes first, -1 is returned, which matches no expected result. The
        // steady clock keeps the limit independent of changes to the system time.
        while (window.result < 0 && std::chrono::steady_clock::now() < until)
            m_loop.Wait(10);
        return window.result;
    }

    bool Logged(const std::string& part) const { return updater_test::Logged(m_app, part); }

    platform::test::TempRoot m_root;
    platform::HeadlessLoop m_loop;
    CUpdaterApp m_app;
    std::string m_folder;
};
} // namespace

// Runs the worker once for each kind of answer. Ready code 1 lets the install go on and 2 cancels
// it, while 0 says that the window is still busy. The worker's result is 1 when it went on and 0
// when it did not.
TEST_F(Workers, TheInstallGoesOnOnlyOnTheWindowsAnswerToItsCloseRequest)
{
    enum class Window
    {
        Silent,
        Go,
        Cancel,
        BusyThenGo
    };
    struct Case
    {
        const char* what;
        int before; // a code left over from an earlier run
        Window window;
        int result;
    };
    const Case cases[] = {
        {"answered", -1, Window::Go, 1},
        {"cancelled", -1, Window::Cancel, 0},
        {"no answer, an old go does not count", 1, Window::Silent, 0},
        // the close question stays open longer than the first wait
        {"closing takes its time", -1, Window::BusyThenGo, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CModuleList list; // nothing to download: the request comes at once
        CInstallThread thread(m_app);
        // Short, so that the silent case ends quickly, and still shorter than the timer in the
        // busy case.
        thread.m_nReadyWaitMs = 300;
        thread.SetList(&list);
        thread.SetRegisterUninstaller(false);
        // The code is static and outlives the thread object, so a value from an earlier run can
        // still be there. In the third case it is 1 before the start, and the worker must still
        // end with 0 because the window gives no answer.
        CInstallThread::SetReadyCode(c.before);
        Receiver window;
        window.onCloseApps = [&]
        {
            switch (c.window)
            {
            case Window::Silent:
                break;
            case Window::Go:
                CInstallThread::SetReadyCode(1);
                break;
            case Window::Cancel:
                CInstallThread::SetReadyCode(2);
                break;
            case Window::BusyThenGo:
                // The 0 arrives within the first 300 ms, the 1 only after 800 ms. The expected
                // result 1 therefore shows that a busy answer keeps the worker waiting beyond its
                // first limit.
                CInstallThread::SetReadyCode(0);
                m_loop.SetTimer(&window, 1, 800);
                break;
            }
        };
        window.onTimer = [&](uint32_t id)
        {
            // Stopped at the first tick, so that no later tick can set the code again.
            m_loop.KillTimer(&window, id);
            CInstallThread::SetReadyCode(1);
        };
        EXPECT_EQ(RunToEnd(thread, window), c.result);
        // The window is declared after the thread and is destroyed before it. The worker has to be
        // joined here, while the window, its callbacks and the list still exist.
        thread.KillInstallThread();
        EXPECT_FALSE(thread.IsRunning());
    }
}

TEST_F(Workers, AStoppedInstallEndsAndIsJoined)
{
    CModuleList list;
    CInstallThread thread(m_app);
    thread.SetList(&list);
    Receiver window; // never answers: the worker waits its 30 seconds
    thread.SetWindow(&m_loop, &window);
    ASSERT_TRUE(thread.Start());
    // Gives the worker time to send its request and settle into the wait, so that the kill meets a
    // waiting thread and not one that is just starting.
    m_loop.Wait(200);
    const double start = platform::Now();
    thread.KillInstallThread();
    // Now() counts in days, so the factor 86400 turns the difference into seconds. Three seconds
    // are about 0.0000347 days, and far less than the 30 seconds the worker would wait by itself,
    // so passing means that the stop woke it.
    EXPECT_LT((platform::Now() - start) * 86400.0, 3.0);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(Logged("KillInstallThread done."));
}

TEST_F(Workers, AFailedCopyFailsTheStage)
{
    CModuleList list;
    list.Add(Module("a.dll", "new a"));
    list.Add(Module("b.dll", "new b"));
    // a.dll cannot be replaced: a folder with something in it stands there
    ASSERT_TRUE(platform::MakeDirectories(platform::JoinPath(m_folder, "a.dll")));
    // The file inside matters: an empty folder might be removed to make way, a filled one cannot
    // simply be replaced by a file.
    ASSERT_TRUE(platform::AtomicReplace(platform::JoinPath(m_folder, "a.dll/inside"), "x"));
    CInstallThread thread(m_app);
    thread.SetList(&list);
    EXPECT_FALSE(thread.ThreadStage_Copy(m_app.m_strTempPath));
    EXPECT_TRUE(Logged(" ERR! ThreadStage_Copy: Failed From"));
    // b.dll stands after a.dll in the list and could be copied without trouble. It must still be
    // missing, because the stage does not carry on past a failure.
    EXPECT_FALSE(platform::FileExists(platform::JoinPath(m_folder, "b.dll")));
}

// Checks the rollback over four modules. a.dll replaces an old file, b.dll is new, c.dll fails and
// d.dll comes after the failure. Putting back means the old bytes and version "1" for a and d, and
// neither file nor record for b. The second half repeats the install without the obstacle.
TEST_F(Workers, AFailedInstallPutsBackTheFilesAndRecordsItChanged)
{
    const auto path = [this](const char* name) { return platform::JoinPath(m_folder, name); };
    // The marker keeps a missing file apart from an empty one, which would read as an empty
    // string.
    const auto text = [](const std::string& file)
    {
        std::string bytes;
        return platform::ReadWholeFile(file, bytes) ? bytes : std::string("<none>");
    };
    const auto version = [](const char* key)
    {
        CComponentRegistry components;
        CComponentRecord record;
        return components.ReadRecord(key, record) ? record.m_strVersion : std::string("<none>");
    };
    // Lists everything in the folder, including copies and kept old files that an install might
    // leave beside its targets. The comparisons below also depend on the order of the entries.
    const auto names = [this]
    {
        std::vector<platform::FolderEntry> entries;
        platform::ListFolder(m_folder, entries);
        std::vector<std::string> found;
        for (const auto& e : entries)
            found.push_back(e.name);
        return found;
    };
    // a.dll and d.dll are installed in version 1; b.dll is new; c.dll cannot
    // be replaced: a folder with something in it stands there
    ASSERT_TRUE(
        CUpdaterRegistry::OpenOrCreateKey(RegRoot::LocalMachine, CComponentRegistry::kDefaultBase)
            .IsOpen());
    CComponentRegistry components;
    for (const char* name : {"a.dll", "d.dll"})
    {
        ASSERT_TRUE(platform::AtomicReplace(path(name), std::string("old ") + name));
        // The string is built from the first character of the name, so "a.dll" is recorded as
        // component "a". That is the id without its extension, the same key the install writes to.
        ASSERT_TRUE(components.AddComponent(std::string(name, 1), "1", path(name), "", "0"));
    }
    ASSERT_TRUE(platform::MakeDirectories(path("c.dll")));
    ASSERT_TRUE(platform::AtomicReplace(path("c.dll/inside"), "x"));
    CModuleList list;
    for (const char* name : {"a.dll", "b.dll", "c.dll", "d.dll"})
        list.Add(Module(name, std::string("new ") + name));
    {
        // The block ends the thread object before the folder is examined, so what it does on
        // destruction is included in the checks.
        CInstallThread thread(m_app);
        thread.SetList(&list);
        // Starts as true so that the check below proves RunStages sets it to false on failure, and
        // does not merely leave it alone.
        bool batch = true;
        EXPECT_FALSE(thread.RunStages(m_app.m_strTempPath, batch));
        EXPECT_FALSE(batch);
    }
    EXPECT_EQ(text(path("a.dll")), "old a.dll");
    EXPECT_EQ(text(path("b.dll")), "<none>");
    EXPECT_EQ(text(path("d.dll")), "old d.dll");
    // c.dll in this list is the folder that blocked the install. b.dll is gone, and no temporary
    // name remains.
    EXPECT_EQ(names(), (std::vector<std::string>{"a.dll", "c.dll", "d.dll"})) << "nothing beside";
    EXPECT_EQ(version("a"), "1");
    EXPECT_EQ(version("b"), "<none>");
    EXPECT_EQ(version("d"), "1");
    EXPECT_TRUE(Logged(" ERR! Install failed: the files and records it changed are put back."));

    // once the way is free the same install goes through, and keeps nothing old
    ASSERT_TRUE(platform::RemoveFile(path("c.dll/inside")));
    ASSERT_TRUE(platform::RemoveEmptyFolder(path("c.dll")));
    {
        CInstallThread thread(m_app);
        thread.SetList(&list);
        bool batch = false;
        // The modules are not staged again. The second run relies on the failed one having left
        // the new files in the temp folder.
        EXPECT_TRUE(thread.RunStages(m_app.m_strTempPath, batch));
    }
    for (const char* name : {"a.dll", "b.dll", "c.dll", "d.dll"})
    {
        EXPECT_EQ(text(path(name)), std::string("new ") + name);
        EXPECT_EQ(version(std::string(name, 1).c_str()), "2");
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"a.dll", "b.dll", "c.dll", "d.dll"}));
}

// Tells abandoned temporaries from those still in use. The writers are separate processes because
// a killed process runs no destructors: its two files stay behind, as they would after a killed
// updater. Each check counts the entries in the folder, where a.dll itself does not exist until
// the install has run.
TEST_F(Workers, AnInstallSweepsWhatAKilledOneLeftBesideItsFilesButNotWhatALiveOneWrites)
{
    const std::string target = platform::JoinPath(m_folder, "a.dll");
    // another updater that writes beside the file, and reports its names
    const auto writer = [&target]
    {
        return std::make_unique<platform::test::ForkedChild>(
            [&target](int commands, int report)
            {
                // Both objects live until this function ends, and with them the files. The child
                // then blocks in read, so its files stay in use until it is killed.
                platform::OwnedTemp copy(target, CInstallJournal::kNewTag);
                platform::OwnedTemp old(target, CInstallJournal::kOldTag);
                // The parent waits for this byte before it counts. Without it the folder could be
                // listed before the files exist.
                const char ok = copy.IsOpen() && old.IsOpen() ? 'o' : 'x';
                (void)!::write(report, &ok, 1);
                char c = 0;
                (void)!::read(commands, &c, 1);
            });
    };
    const auto beside = [this]
    {
        std::vector<platform::FolderEntry> entries;
        platform::ListFolder(m_folder, entries);
        return entries.size();
    };
    auto killed = writer();
    ASSERT_EQ(killed->Receive(), 'o');
    killed->Kill();
    ASSERT_EQ(beside(), 2u) << "a killed install leaves its copy and the old file";
    auto live = writer();
    ASSERT_EQ(live->Receive(), 'o');
    // Still two and not four: the second writer removed the dead one's pair before it added its
    // own.
    ASSERT_EQ(beside(), 2u) << "swept by the next writer";

    CModuleList list;
    list.Add(Module("a.dll", "new a"));
    CInstallThread thread(m_app);
    thread.SetList(&list);
    bool batch = false;
    ASSERT_TRUE(thread.RunStages(m_app.m_strTempPath, batch));
    // a.dll plus the live writer's pair. The install went through beside that writer and left its
    // files alone.
    EXPECT_EQ(beside(), 3u) << "the file, and what the live writer writes";
    live->Kill();
    // The sweep looks beside the files of the app's own modules, so the module has to be in that
    // list. With the writer dead its pair is abandoned, and a.dll is the one entry left.
    m_app.m_modules.Add(list[0]);
    m_app.SweepInstallLeftovers(); // as each run does at its start
    EXPECT_EQ(beside(), 1u);
}

// Follows a queued module through the stages in their order. The copy stage passes over it, the
// removal of temporaries has to spare its staged file, and the queued stage records the move and
// reports through batch that there is something to run. The move itself happens in
// RunQueuedBatches.
TEST_F(Workers, AQueuedModuleIsMovedUnderItsRenameNameAfterTheRun)
{
    CModuleList list;
    CUpdateModule queued = Module("q.dll", "queued");
    queued.m_bQueue = 1;
    queued.m_strRename = "r.dll";
    list.Add(queued);
    CInstallThread thread(m_app);
    thread.SetList(&list);
    EXPECT_TRUE(thread.ThreadStage_Copy(m_app.m_strTempPath));
    EXPECT_FALSE(platform::FileExists(platform::JoinPath(m_folder, "r.dll"))) << "not copied now";
    EXPECT_TRUE(thread.ThreadStage_RemoveTmps(m_app.m_strTempPath));
    bool batch = false;
    EXPECT_TRUE(thread.ThreadStage_QueuedCopy(m_app.m_strTempPath, batch));
    EXPECT_TRUE(batch);
    m_app.m_modules.Add(queued);
    m_app.RunQueuedBatches();
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(platform::JoinPath(m_folder, "r.dll"), text));
    EXPECT_EQ(text, "queued");
    EXPECT_FALSE(platform::FileExists(platform::JoinPath(m_folder, "q.dll")));
    // The record of the pending move must go once it is carried out, or a later run would find it
    // again.
    EXPECT_FALSE(platform::FileExists(CDeferredFileOps::FileFor(m_app.m_strTempPath, "q.dll")));
}

// Covers four links: one made by the install, one recorded as "dummy" in a known folder, one of
// the same module outside those folders, and one value of another module. The file and its
// registry value are judged separately.
TEST_F(Workers, ShortcutsAreRemovedOnlyInTheKnownFolders)
{
    CModuleList list;
    CUpdateModule module = Module("a.exe", "program");
    const std::string desktop = GetUserShellFolder("Desktop");
    module.m_links.emplace_back(platform::JoinPath(desktop, "A.lnk"), "-m");
    list.Add(module);
    CInstallThread thread(m_app);
    thread.SetList(&list);
    ASSERT_TRUE(thread.ThreadStage_Copy(m_app.m_strTempPath));
    ASSERT_TRUE(thread.ThreadStage_Links());
    const std::string known = platform::JoinPath(desktop, "A.lnk");
    EXPECT_TRUE(platform::ShortcutExists(known));

    const std::string dummy = platform::JoinPath(GetUserShellFolder("Startup"), "D.lnk");
    const std::string outside = m_root.File("elsewhere/E.lnk");
    for (const std::string& link : {dummy, outside})
        ASSERT_TRUE(platform::CreateShortcut(link, "/bin/true", "", ""));
    // Each value is named after the link's path and holds the id of the module it belongs to.
    CUpdaterRegistry::WriteString(RegRoot::CurrentUser, kLinksKey, dummy, "dummy");
    CUpdaterRegistry::WriteString(RegRoot::CurrentUser, kLinksKey, outside, "a.exe");
    CUpdaterRegistry::WriteString(RegRoot::CurrentUser, kLinksKey, "other", "b.exe");

    // The id is given in capitals although the module is "a.exe", so the match must ignore case.
    thread.RemoveModuleLinks("A.EXE");
    EXPECT_FALSE(platform::ShortcutExists(known));
    // Removed although its value names no module: "dummy" entries go along with whichever module
    // is removed.
    EXPECT_FALSE(platform::ShortcutExists(dummy));
    EXPECT_TRUE(platform::ShortcutExists(outside)) << "not a folder shortcuts are made in";
    platform::RegistryKey key =
        CUpdaterRegistry::OpenKey(RegRoot::CurrentUser, kLinksKey, platform::RegAccess::Read);
    std::vector<std::string> names;
    ASSERT_EQ(key.ValueNames(names), platform::RegResult::Success);
    // The value of the outside link is gone although its file stays. Only the entry that belongs
    // to b.exe is left.
    EXPECT_EQ(names, std::vector<std::string>{"other"});
}

// Puts three modules through an install and then an uninstall: ours.dll is new, theirs.txt was
// there before, and stuck.dll cannot be removed.
TEST_F(Workers, TheUninstallKeepsFilesThatWereThereBeforeAndWhatItCannotRemove)
{
    CModuleList list;
    list.Add(Module("ours.dll", "ours"));
    list.Add(Module("theirs.txt", "new text"));
    // Has to exist before the copy stage, since that is where the install can see that the file
    // was not its own.
    ASSERT_TRUE(platform::AtomicReplace(platform::JoinPath(m_folder, "theirs.txt"), "user's"));
    list.Add(Module("stuck.dll", "stuck"));
    CInstallThread install(m_app);
    install.SetList(&list);
    ASSERT_TRUE(install.ThreadStage_Copy(m_app.m_strTempPath));
    ASSERT_TRUE(install.ThreadStage_Register());
    // Replaces the installed file by a filled folder of the same name, so that removing it fails.
    ASSERT_TRUE(platform::RemoveFile(platform::JoinPath(m_folder, "stuck.dll")));
    ASSERT_TRUE(platform::MakeDirectories(platform::JoinPath(m_folder, "stuck.dll")));
    ASSERT_TRUE(platform::AtomicReplace(platform::JoinPath(m_folder, "stuck.dll/inside"), "x"));

    CModuleList uninstall;
    ASSERT_EQ(m_app.BuildUninstallList(uninstall), 3);
    CUninstallThread thread(m_app);
    thread.SetList(&uninstall);
    // One flag for each module, in the order of the list. The stage sets a flag to 0 when the file
    // could not be removed; theirs.txt keeps its 1, since leaving it is not a failure.
    std::vector<int> flags(uninstall.GetSize(), 1);
    ASSERT_TRUE(thread.ThreadStage_RemoveFiles(flags));
    for (size_t i = 0; i < uninstall.GetSize(); ++i)
        EXPECT_EQ(flags[i], uninstall[i].m_strId == "stuck.dll" ? 0 : 1) << uninstall[i].m_strId;
    EXPECT_FALSE(platform::FileExists(platform::JoinPath(m_folder, "ours.dll")));
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(platform::JoinPath(m_folder, "theirs.txt"), text));
    EXPECT_EQ(text, "new text") << "the file stays, with what the product put in";
    CComponentRegistry components;
    CComponentRecord record;
    EXPECT_FALSE(components.ReadRecord("ours", record));
    EXPECT_FALSE(components.ReadRecord("theirs", record));
    EXPECT_TRUE(components.ReadRecord("stuck", record)) << "its file is still there";
    EXPECT_TRUE(Logged("Error, file can't be removed:"));
}

TEST_F(Workers, TheUninstallEntryStartsTheInstalledUpdaterWithItsPathQuoted)
{
    // The folder name contains a space, which would split the command if the path were not quoted.
    // The test creates no updater there: the entry is built from the registry path alone.
    ASSERT_EQ(platform::Registry::WriteText(RegRoot::LocalMachine, "Software\\KORVX\\Dalvano2.0",
                                            "PATH", m_root.File("Mein Programm")),
              platform::RegResult::Success);
    m_app.m_strListVersion = "3.0.2";
    CInstallThread thread(m_app);
    ASSERT_TRUE(thread.RegisterUninstaller());
    const std::string key = std::string(kUninstallRoot) + "\\" + kUninstallKeyName;
    EXPECT_EQ(CUpdaterRegistry::ReadString(RegRoot::LocalMachine, key, "DisplayName", ""),
              "Korvex Dalvano AutoUpdate 3.0.2");
    EXPECT_EQ(CUpdaterRegistry::ReadString(RegRoot::LocalMachine, key, "UninstallString", ""),
              "\"" + m_root.File("Mein Programm/TolviUpd") + "\" /r")
        << "the updater as installed";
    EXPECT_TRUE(Logged("Registering Uninstaller: \""));
}

// The leftovers have random endings and belong to files that are not in the module list, apart
// from de.dll. The sweep must therefore recognise the pattern of the name, and still spare an
// ordinary file such as notes.txt.
TEST_F(Workers, ARunSweepsTheTemporariesOfEarlierVersionsBesideTheProgramsFiles)
{
    ASSERT_EQ(platform::Registry::WriteText(RegRoot::LocalMachine, "Software\\KORVX\\Dalvano2.0",
                                            "PATH", m_folder),
              platform::RegResult::Success);
    const std::string lang = platform::JoinPath(m_folder, "lang");
    ASSERT_TRUE(platform::MakeDirectories(lang));
    // left by killed writers of earlier versions, a while ago
    const std::vector<std::string> left = {platform::JoinPath(m_folder, "Dalvano.exe.tmpA1b2C3"),
                                           platform::JoinPath(m_folder, "tarif.dat.part-Z9y8X7"),
                                           platform::JoinPath(lang, "de.dll.tmpQwErTy")};
    for (const std::string& file : left)
    {
        ASSERT_TRUE(platform::AtomicReplace(file, std::string(4096, 'x')));
        ASSERT_TRUE(platform::SetModificationTime(file, 1600000000));
    }
    const std::string mine = platform::JoinPath(m_folder, "notes.txt");
    ASSERT_TRUE(platform::AtomicReplace(mine, "mine"));
    CUpdateModule module = Module("de.dll", "de");
    // The module's subpath brings the lang folder into the sweep.
    module.m_strSubpath = "lang";
    m_app.m_modules.Add(module);
    m_app.SweepInstallLeftovers();
    for (const std::string& file : left)
        EXPECT_FALSE(platform::FileExists(file)) << file;
    EXPECT_TRUE(platform::FileExists(mine));
}

TEST_F(Workers, AnInstalledFileKeepsTheModeOfTheFileItReplacesAndAProgramCanBeStarted)
{
    // The literal is split because a hex escape takes as many hex digits as follow, and the E of
    // ELF is one. The length is given explicitly: one byte, three letters and three more bytes
    // make 7.
    const std::string elf("\x7f"
                          "ELF\x02\x01\x01",
                          7);
    struct Case
    {
        const char* id;
        std::string bytes;
        int before; // mode of the file there before; -1 none
        unsigned after;
        const char* installed;
    };
    // Where execute bits are restored, they go to those who may read. 0644 gains 0111 and becomes
    // 0755, while 0640 gains 0110 and becomes 0750, so others still get nothing. The installed
    // name can differ from the id, as with Ravik.dll and libRavik.so.
    const Case cases[] = {
        // the product's programs by either name, whatever their bytes
        {"Dalvano.exe", "new", -1, 0755, "Dalvano"},
        {"Dalvano", "new", -1, 0755, "Dalvano"},
        {"TolviUpd", "new", -1, 0755, "TolviUpd"},
        // other files by how they begin
        {"helper", elf, -1, 0755, "helper"},
        {"start.sh", "#!/bin/sh\n", -1, 0755, "start.sh"},
        {"readme.txt", "text", -1, 0644, "readme.txt"},
        {"libRavik.so", elf, -1, 0755, "libRavik.so"},
        {"Ravik.dll", "not yet built", -1, 0644, "libRavik.so"},
        // a replaced file keeps its mode
        {"secret.dat", "data", 0600, 0600, "secret.dat"},
        {"helper2", "data now", 0750, 0750, "helper2"},
        {"Dalvano.exe", "new", 0700, 0700, "Dalvano"},
        // a program left without its execute bits can be started again
        {"Dalvano", "new", 0644, 0755, "Dalvano"},
        {"tool", elf, 0640, 0750, "tool"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.id) + " before " + std::to_string(c.before));
        const std::string target = platform::JoinPath(m_folder, c.installed);
        // Several rows share a target, so the file of an earlier row has to go first or its mode
        // would be kept. The result is ignored because there may be nothing to remove.
        platform::RemoveFile(target);
        if (c.before >= 0)
        {
            ASSERT_TRUE(platform::AtomicReplace(target, "old"));
            // Set explicitly after writing, so that the mode does not depend on what AtomicReplace
            // or the umask gives the file.
            ASSERT_EQ(::chmod(target.c_str(), static_cast<mode_t>(c.before)), 0);
        }
        CModuleList list;
        list.Add(Module(c.id, c.bytes));
        CInstallThread thread(m_app);
        thread.SetList(&list);
        bool batch = false;
        ASSERT_TRUE(thread.RunStages(m_app.m_strTempPath, batch));
        struct stat st
        {
        };
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        // The mask drops the file type, which st_mode holds as well, and keeps the permission
        // bits.
        EXPECT_EQ(st.st_mode & 07777, c.after);
        std::string text;
        ASSERT_TRUE(platform::ReadWholeFile(target, text));
        EXPECT_EQ(text, c.bytes);
    }
}

// The check compares before and after. The old program has mode 0755 and can be started, the new
// one ends at 0644 and cannot, so the run fails although each file was copied.
TEST_F(Workers, AProgramThatCannotBeStartedAfterTheInstallFailsItAndIsPutBack)
{
    const std::string program = platform::JoinPath(m_folder, "Dalvano");
    ASSERT_TRUE(platform::AtomicReplace(program, "#!/bin/sh\nexit 0\n", 0755));
    ASSERT_TRUE(
        CUpdaterRegistry::OpenOrCreateKey(RegRoot::LocalMachine, CComponentRegistry::kDefaultBase)
            .IsOpen());
    ASSERT_TRUE(CComponentRegistry().AddComponent("Dalvano", "1", program, "", "0"));
    CModuleList list;
    // the module's own command takes the new file's execute bits
    CUpdateModule main = Module("Dalvano.exe", "#!/bin/sh\nexit 1\n");
    main.m_strInstall = "chmod 0644 %P%";
    list.Add(main);
    list.Add(Module("readme.txt", "text"));
    {
        CInstallThread thread(m_app);
        thread.SetList(&list);
        bool batch = false;
        EXPECT_FALSE(thread.RunStages(m_app.m_strTempPath, batch));
    }
    EXPECT_TRUE(Logged(" ERR! Install failed: " + program +
                       " could be started before the install and cannot be started after it."));
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(program, text));
    EXPECT_EQ(text, "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(::access(program.c_str(), X_OK), 0);
    // readme.txt had no fault of its own, but the rollback covers the whole run and not just the
    // program that failed.
    EXPECT_FALSE(platform::FileExists(platform::JoinPath(m_folder, "readme.txt")));
    CComponentRecord record;
    ASSERT_TRUE(CComponentRegistry().ReadRecord("Dalvano", record));
    EXPECT_EQ(record.m_strVersion, "1");

    // a file that could not be started before is not held to it
    ASSERT_EQ(::chmod(program.c_str(), 0644), 0);
    {
        CInstallThread thread(m_app);
        thread.SetList(&list);
        bool batch = false;
        EXPECT_TRUE(thread.RunStages(m_app.m_strTempPath, batch));
    }
}
