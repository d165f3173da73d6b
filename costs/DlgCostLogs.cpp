/*
 * Runs the export, import and deletion of the cost log behind a dialog whose window is reached
 * through the View interface. OnOK reads the two boxes and passes the list's selection on to
 * Export, Import or Delete, whose result decides whether the dialog closes. Export and Import get
 * their folder from ChooseFolder, which refuses the installation folder, so the own log is not
 * copied onto or merged into itself. Import sends the bill through MergeCostLog, which splits both
 * logs into records and lets MergedText order them. The view and the settings have to be set
 * before these calls.
 */
#include "costs/DlgCostLogs.h"

#include "costs/CostLogReader.h"
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/loop/Prompter.h"
#include "platform/shell/Browser.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifSettings.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace
{
constexpr unsigned kCaption = 138;
constexpr const char* kFreeLogName = "free.log";
// The order is that of the Action enum: the list's selection is compared with its values directly,
// and kDelete indexes this array. Delete comes last so that it can be dropped without shifting the
// other two.
const char* const kActionNames[] = {"Exportieren", "Importieren", "L\xF6schen"};

// The text is a view, so the string given to SplitRecords has to outlive every record made from
// it.
struct StoredRecord
{
    std::string_view text; // as stored, its ';' included
    int64_t start = 0;     // seconds
};

// Every whole record of a log; false when one cannot be read, so a damaged
// log is never merged into, nor merged from.
bool SplitRecords(std::string_view data, std::vector<StoredRecord>& records)
{
    CCostLogReader reader(data);
    CCostLogRecord record;
    CCostLogReader::Result result;
    while ((result = reader.Next(record)) == CCostLogReader::Result::Record)
    {
        StoredRecord stored;
        stored.text = record.raw;
        if (!record.IsReadable() || !record.StartSeconds(stored.start))
            return false;
        records.push_back(stored);
    }
    // Leaving the loop is not enough: any result but End counts as a failure, and records may then
    // already hold the ones read before it.
    return result == CCostLogReader::Result::End;
}

// The own records with the new ones of the source among them; nothing when
// every source record is there already, so the log is not even rewritten.
//
// A new record goes before the first record that does not start earlier:
// the first whose running maximum of starts reaches its own start. Own
// records keep their order; a new record goes before own records of the
// same key, and new records of one key keep the order of the source.
std::optional<std::string> MergedText(const std::vector<StoredRecord>& merged,
                                      const std::vector<StoredRecord>& source, size_t bytes)
{
    struct Placed
    {
        // For an own record the highest start up to and including it, for a new one its own start.
        int64_t key;
        bool own;
        size_t order;
        std::string_view text;
    };
    std::vector<Placed> placed;
    placed.reserve(merged.size() + source.size());
    int64_t running = INT64_MIN;
    for (size_t i = 0; i < merged.size(); ++i)
    {
        // The keys of the own records never fall, so sorting by them cannot reorder the log even
        // where its starts go back. Own starts 10, 30, 20 get the keys 10, 30, 30; a new record
        // starting at 25 then lands between the first and the second.
        running = std::max(running, merged[i].start);
        placed.push_back({running, true, i, merged[i].text});
    }
    // The views hash and compare by their bytes, so a record counts as present when its stored
    // text is identical, whichever buffer it lies in.
    std::unordered_set<std::string_view> texts;
    texts.reserve(placed.size() + source.size());
    for (const StoredRecord& r : merged)
        texts.insert(r.text);
    const size_t ownCount = placed.size();
    // insert reports false for a text already in the set, which drops records the own log has as
    // well as repeats within the source. Repeats within the own log stay, since those were placed
    // without asking the set.
    for (size_t i = 0; i < source.size(); ++i)
        if (texts.insert(source[i].text).second)
            placed.push_back({source[i].start, false, i, source[i].text});
    if (placed.size() == ownCount)
        return std::nullopt;
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b)
                     {
                         if (a.key != b.key)
                             return a.key < b.key;
                         // On equal keys a new record sorts before an own one. Two of the same
                         // kind compare equal, and the stable sort leaves them in the order they
                         // were added. A new start of 30 against the own keys 10, 30, 30 goes
                         // right after the 10.
                         return !a.own && b.own;
                     });
    std::string data;
    data.reserve(bytes);
    for (const Placed& p : placed)
        data.append(p.text);
    return data;
}

void Tell(const std::string& text, platform::PromptIcon icon)
{
    platform::AskUser(text, platform::ProgramString(kCaption), platform::PromptButtons::Ok, icon);
}

// The success message of what was done; nothing when nothing was.
void TellDone(bool bill, bool freeMinutes, const char* both, const char* billOnly,
              const char* freeOnly)
{
    // Reports just what succeeded: a part that was not asked for or did not work is left out of
    // the text.
    const char* text = bill && freeMinutes ? both
                       : bill              ? billOnly
                       : freeMinutes       ? freeOnly
                                           : nullptr;
    if (text)
        Tell(text, platform::PromptIcon::None);
}

// Two paths count as one file when both can be identified and the identities match; if either
// cannot be identified, the answer is no.
bool SameFile(const std::string& a, const std::string& b)
{
    platform::FileIdentity ida;
    platform::FileIdentity idb;
    return platform::IdentifyFile(a, ida) && platform::IdentifyFile(b, idb) && ida == idb;
}
} // namespace

// Without settings the folder becomes empty, and OnHelp then opens nothing.
void CDlgCostLogs::SetSettings(CTarifSettings* settings)
{
    m_strInstallFolder = settings ? settings->GetPATH() : std::string();
    m_costLog.SetSettings(settings);
}

void CDlgCostLogs::TakeControlStates()
{
    if (!m_pView)
        return;
    m_bBill = m_pView->IsChecked(kBillBox);
    m_bFreeMinutes = m_pView->IsChecked(kFreeMinutesBox);
}

void CDlgCostLogs::OnInitDialog()
{
    m_actions.assign(std::begin(kActionNames), std::end(kActionNames));
    if (!m_pView)
        return;
    m_pView->SetListItems(kActionList, m_actions);
    m_pView->SetListSelection(kActionList, kExport);
}

void CDlgCostLogs::OnFreeMinutesClicked()
{
    TakeControlStates();
    // The length of m_actions tells whether Delete is on offer, so a repeated call with the same
    // box state leaves the entries as they are. Ticking the box turns three entries into two;
    // unticking it brings the third back.
    if (m_actions.size() == 3 && m_bFreeMinutes)
        m_actions.pop_back();
    else if (m_actions.size() == 2 && !m_bFreeMinutes)
        m_actions.push_back(kActionNames[kDelete]);
    if (!m_pView)
        return;
    m_pView->SetListItems(kActionList, m_actions);
    // Back to the first entry, since the old index may belong to the entry just removed.
    m_pView->SetListSelection(kActionList, 0);
}

// The counterpart of OnFreeMinutesClicked: that one takes Delete off the list while the free
// minutes are ticked, this one locks their box while Delete is selected, so the two are not
// combined.
void CDlgCostLogs::OnActionChanged()
{
    if (m_pView)
        m_pView->EnableControl(kFreeMinutesBox, m_pView->GetListSelection(kActionList) != kDelete);
}

bool CDlgCostLogs::OnOK()
{
    TakeControlStates();
    if (!m_bBill && !m_bFreeMinutes)
        return true;
    // Without a view the selection is -1, which matches no action and keeps the dialog open.
    switch (m_pView ? m_pView->GetListSelection(kActionList) : -1)
    {
    case kExport:
        return Export();
    case kImport:
        return Import();
    case kDelete:
        return Delete();
    default:
        return false;
    }
}

void CDlgCostLogs::OnHelp()
{
    if (!m_strInstallFolder.empty())
        platform::OpenHelpTopic(platform::JoinPath(m_strInstallFolder, "help"), kHelpTopic);
}

bool CDlgCostLogs::IsInstallFolder(const std::string& folder) const
{
    if (folder == m_strInstallFolder)
        return true;
    // the same folder or the same log under another name is still the own log
    const std::string own = platform::NativePath(m_strInstallFolder);
    const std::string chosen = platform::NativePath(folder);
    return SameFile(own, chosen) || SameFile(platform::JoinPath(own, CCostLog::kLogName),
                                             platform::JoinPath(chosen, CCostLog::kLogName));
}

// Asks again until the user cancels or picks a folder other than the installation's; without a
// view it acts as if cancelled.
std::string CDlgCostLogs::ChooseFolder(bool forExport)
{
    if (!m_pView)
        return std::string();
    const char* title =
        forExport ? "Bitte Zielverzeichnis w\xE4hlen" : "Bitte Quellverzeichnis w\xE4hlen";
    for (;;)
    {
        std::string folder = m_pView->ChooseFolder(title);
        if (folder.empty())
            return folder;
        if (IsInstallFolder(folder))
        {
            Tell("Quellverzeichnis gleich Zielverzeichnis sein", platform::PromptIcon::Stop);
            continue;
        }
        // Import puts a backslash and the file name after the folder in its messages, so a
        // trailing separator would show up doubled. A lone "/" is kept, as removing it would leave
        // the empty text that means cancelled.
        if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/'))
            folder.pop_back();
        return folder;
    }
}

bool CDlgCostLogs::Export()
{
    const std::string folder = ChooseFolder(true);
    if (folder.empty())
        return false;
    bool billDone = false;
    bool freeDone = false;
    if (m_bBill)
    {
        m_costLog.BuildPaths();
        billDone = !m_costLog.GetLogPath().empty() &&
                   platform::CopyFile(
                       platform::NativePath(m_costLog.GetLogPath()),
                       platform::JoinPath(platform::NativePath(folder), CCostLog::kLogName));
    }
    if (m_bFreeMinutes && m_pTarifModel)
        freeDone = m_pTarifModel->ExportProtocol(folder);
    TellDone(billDone, freeDone, "Der Exportvorgang wurde erfolgreich abgeschlossen",
             "Der Exportvorgang der Rechnung wurde erfolgreich abgeschlossen",
             "Der Exportvorgang der Freiminuten wurde erfolgreich abgeschlossen");
    return true;
}

// A missing file is noted and the other one still imported, whereas a failed merge returns at
// once: the free minutes are then not touched and the dialog stays open.
bool CDlgCostLogs::Import()
{
    const std::string folder = ChooseFolder(false);
    if (folder.empty())
        return false;
    const std::string native = platform::NativePath(folder);
    bool billDone = false;
    bool billMissing = false;
    bool freeDone = false;
    bool freeMissing = false;
    if (m_bBill)
    {
        const std::string source = platform::JoinPath(native, CCostLog::kLogName);
        if (!platform::FileExists(source))
            billMissing = true;
        else if (!MergeCostLog(source))
            return false;
        else
            billDone = true;
    }
    if (m_bFreeMinutes)
    {
        if (!platform::FileExists(platform::JoinPath(native, kFreeLogName)))
            freeMissing = true;
        else
            freeDone = m_pTarifModel && m_pTarifModel->ImportProtocol(folder);
    }
    // The flags are set for ticked boxes only, so a missing file that was not asked for is not
    // reported.
    if (billMissing && freeMissing)
        Tell("Die Dateien " + folder + "\\rechnung.log und " + folder +
                 "\\free.log existieren nicht",
             platform::PromptIcon::Stop);
    else if (billMissing)
        Tell("Die Datei " + folder + "\\rechnung.log existiert nicht", platform::PromptIcon::Stop);
    else if (freeMissing)
        Tell("Die Datei " + folder + "\\free.log existiert nicht", platform::PromptIcon::Stop);
    TellDone(billDone, freeDone, "Der Importvorgang wurde erfolgreich abgeschlossen",
             "Der Importvorgang der Rechnung wurde erfolgreich abgeschlossen",
             "Der Importvorgang der Freiminuten wurde erfolgreich abgeschlossen");
    return true;
}

bool CDlgCostLogs::Delete()
{
    // The literal is split after \xF6 because a hex escape takes in every hex digit that follows,
    // and the "c" of "chten" is one.
    if (platform::AskUser("M\xF6"
                          "chten Sie die Rechnungsdaten wirklich l\xF6schen",
                          "L\xF6schen von Dateien best\xE4tigen", platform::PromptButtons::YesNo,
                          platform::PromptIcon::Question) != platform::PromptAnswer::Yes)
        return false;
    if (m_bBill)
    {
        m_costLog.BuildPaths();
        if (!m_costLog.GetLogPath().empty())
        {
            m_costLog.SetPath(m_costLog.GetLogPath());
            m_costLog.Create();
        }
    }
    return true;
}

// The source is read and split in full before the own log is opened, so a damaged source fails
// with the own log untouched.
bool CDlgCostLogs::MergeCostLog(const std::string& sourcePath)
{
    std::string imported;
    std::vector<StoredRecord> source;
    if (!platform::ReadWholeFile(platform::NativePath(sourcePath), imported,
                                 CCostLog::kMaxLogBytes) ||
        !SplitRecords(imported, source))
        return false;
    m_costLog.BuildPaths();
    if (m_costLog.GetLogPath().empty())
        return false;

    // The own log is read and replaced under its lock, which every writer
    // of a record takes, so a record appended meanwhile is not lost.
    bool read = false;
    // Gets the text of the own log from Rewrite. An empty result can mean a damaged own log or
    // nothing new to add; read is set once the own log was split whole, which tells the two apart.
    const auto merge = [&](const std::string& own) -> std::optional<std::string>
    {
        std::vector<StoredRecord> merged;
        if (!SplitRecords(own, merged))
            return std::nullopt;
        read = true;
        return MergedText(merged, source, own.size() + imported.size());
    };
    m_costLog.SetPath(m_costLog.GetLogPath());
    // The own log has to exist already: otherwise Rewrite is not called and the merge fails,
    // rather than starting a new log from the source.
    return platform::FileExists(platform::NativePath(m_costLog.GetLogPath())) &&
           m_costLog.Rewrite(CCostLog::kMaxLogBytes, merge) && read;
}
