// The module list of a run: reading tolviver.xml, local versions, selections
// and the uninstall list.
#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/base/ProgramFiles.h"
#include "platform/base/Text.h"
#include "updater/core/ComponentRegistry.h"
#include "updater/core/FileVersionInfo.h"
#include "updater/core/UpdaterApp.h"
#include "updater/core/UpdaterFolders.h"
#include "updater/core/UpdaterRegistry.h"

#include <pugixml.hpp>

#include <algorithm>
#include <sys/stat.h>

namespace
{
constexpr const char* kProductBase = CComponentRegistry::kDefaultBase;
// Place of the older layout's records. ReadObsolete and ScanLocalVersions look here only after the
// product's own base had no record.
constexpr const char* kOldBase = "Software\\KORVX";
// 4 MiB, or 4194304 bytes. ReadModuleList names this size in its log text, so the two have to
// change together.
constexpr uint64_t kMaxListBytes = 4u << 20;
// A module list nests four elements deep; one that nests deeper than this is
// broken.
constexpr size_t kMaxListNesting = 64;

// Texts of the list arrive as UTF-8; inside they are Windows-1252.
std::string Text(const char* utf8)
{
    return platform::Utf8ToCp1252(utf8 ? utf8 : "");
}

std::string Attr(const pugi::xml_node& node, const char* name)
{
    // A missing attribute reads as an empty string, so callers cannot tell it from one that is
    // present but empty.
    return Text(node.attribute(name).value());
}

// Visits the nodes below `top` in document order, without recursion; fn gets
// each node and its depth (1 for the children of `top`) and stops the walk by
// answering false.
template <class F> void ForEachBelow(const pugi::xml_node& top, F&& fn)
{
    // The position is kept in one node handle and a counter, so deep nesting costs no stack. That
    // matters because TooDeep runs this walk on a document whose depth is not yet bounded.
    pugi::xml_node node = top.first_child();
    size_t depth = 1;
    while (node)
    {
        if (!fn(node, depth))
            return;
        if (node.first_child())
        {
            node = node.first_child();
            ++depth;
            continue;
        }
        // Climbs until a node has a next sibling, and stops at top so that top's own siblings are
        // not visited. For <a><b/></a><c/> below top, the walk gives a at depth 1, b at 2, climbs
        // back to a and goes on to c at 1.
        while (node != top && !node.next_sibling())
        {
            node = node.parent();
            --depth;
        }
        if (node == top)
            return;
        node = node.next_sibling();
    }
}

std::string ChildText(const pugi::xml_node& element)
{
    std::string out;
    ForEachBelow(element,
                 [&out](const pugi::xml_node& n, size_t)
                 {
                     // Comments are kept by the parser and skipped here: "1.<!-- x -->2" yields
                     // "1.2". Text inside nested elements is included.
                     if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
                         out += n.value();
                     return true;
                 });
    return out;
}

// The first element that stands deeper than the bound, or none.
pugi::xml_node TooDeep(const pugi::xml_document& doc)
{
    pugi::xml_node found;
    ForEachBelow(doc,
                 [&found](const pugi::xml_node& n, size_t depth)
                 {
                     // Text and comments may lie one level deeper than the bound. The document
                     // element has depth 1, so an element at depth 64 passes and one at 65 is
                     // reported.
                     if (n.type() != pugi::node_element || depth <= kMaxListNesting)
                         return true;
                     found = n;
                     return false;
                 });
    return found;
}

// All character data below the element, surrounding blanks removed.
std::string ElementText(const pugi::xml_node& element)
{
    // Converted to Windows-1252 only after all pieces are joined, then trimmed.
    return platform::Trim(Text(ChildText(element).c_str()));
}

// An element's name without its namespace prefix ("x:fileversion" -> "fileversion").
std::string BaseName(const char* name)
{
    const std::string full = name ? name : "";
    const size_t colon = full.rfind(':');
    return colon == std::string::npos ? full : full.substr(colon + 1);
}

std::string RemoveBlanks(std::string text)
{
    // Turns a version such as "1, 2, 0, 5" into "1,2,0,5". Only the space character goes; tabs and
    // line breaks stay.
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

std::string StripTrailingSeparators(std::string path)
{
    // A path made only of separators ends up empty, so a module path of "/" is refused later by
    // the path check in ReadModule.
    while (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    return path;
}

// Registry key path of the product base, with the sub folder when given.
std::string ProductBase(const std::string& subpath)
{
    if (subpath.empty())
        return kProductBase;
    std::string sub = subpath;
    // The list may write sub folders with either separator, but registry key paths need the
    // backslash: "tools/x" becomes the product base followed by "\tools\x".
    std::replace(sub.begin(), sub.end(), '/', '\\');
    return std::string(kProductBase) + "\\" + sub;
}

// Elements of this name below the root, in document order.
std::vector<pugi::xml_node> Descendants(const pugi::xml_node& root, const char* name)
{
    std::vector<pugi::xml_node> out;
    struct Walker : pugi::xml_tree_walker
    {
        const char* name;
        std::vector<pugi::xml_node>* out;
        bool for_each(pugi::xml_node& node) override
        {
            // The name is compared exactly, with case and with any namespace prefix, unlike the
            // tags inside a module, which go through BaseName.
            if (node.type() == pugi::node_element && std::string_view(node.name()) == name)
                out->push_back(node);
            return true;
        }
    } walker;
    walker.name = name;
    walker.out = &out;
    // traverse is not const, so it is called on a copy of the handle, which still refers to the
    // same node. The root itself is not passed to for_each, only what lies below it.
    pugi::xml_node start = root;
    start.traverse(walker);
    return out;
}

// A name from the list that is joined into a path: a plain relative name,
// without "..", without a root or drive, without control characters; with
// allowFolders it may name sub folders.
bool IsPlainName(const std::string& text, bool allowFolders)
{
    if (text.empty())
        return false;
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return false;
    // Refuses a drive such as "C:", which contains no separator and would otherwise pass as an
    // ordinary part.
    if (text.size() >= 2 && text[1] == ':')
        return false;
    size_t start = 0;
    for (;;)
    {
        // Both kinds of separator split the text. With folders allowed "bin/tools" passes, while
        // "/etc", "a//b" and "bin/" fail because each has an empty part, and "a/../b" fails on its
        // middle part. Without folders the first separator is enough to refuse.
        const size_t sep = text.find_first_of("/\\", start);
        const std::string part = text.substr(start, sep == std::string::npos ? sep : sep - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (sep == std::string::npos)
            return true;
        if (!allowFolders)
            return false;
        start = sep + 1;
    }
}

// The encoding the XML declaration names, in lower case; empty without one.
std::string DeclaredEncoding(const std::string& data)
{
    // The declaration has to stand at the very first byte. With a byte order mark or a blank in
    // front the answer is empty, and the encoding is left to the parser's own detection.
    if (data.compare(0, 5, "<?xml") != 0)
        return {};
    const std::string decl = data.substr(0, data.find("?>"));
    const size_t name = decl.find("encoding");
    const size_t open = name == std::string::npos ? name : decl.find_first_of("\"'", name);
    if (open == std::string::npos)
        return {};
    // The value ends at the same kind of quote that opened it, so encoding='cp1252' and
    // encoding="cp1252" both work; an unclosed value counts as none.
    const size_t close = decl.find(decl[open], open + 1);
    if (close == std::string::npos)
        return {};
    return platform::ToLowerAscii(decl.substr(open + 1, close - open - 1));
}

bool IsSha256Hex(const std::string& text)
{
    // Upper-case digits fail, so ReadModule lowers the text before it asks.
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Line and column of a byte offset, and the start of that line.
void Locate(const std::string& data, ptrdiff_t offset, int& line, int& column, std::string& source)
{
    const size_t end = std::min(static_cast<size_t>(std::max<ptrdiff_t>(offset, 0)), data.size());
    const size_t lineStart = end == 0 ? 0 : data.rfind('\n', end - 1) + 1; // npos + 1 is 0
    line = 1 + static_cast<int>(
                   std::count(data.begin(), data.begin() + static_cast<ptrdiff_t>(end), '\n'));
    column = 1 + static_cast<int>(end - lineStart);
    size_t lineEnd = data.find('\n', lineStart);
    if (lineEnd == std::string::npos)
        lineEnd = data.size();
    // At most 200 bytes of the line are taken, since a list may be written as one very long line.
    source = data.substr(lineStart, std::min<size_t>(lineEnd - lineStart, 200));
}
} // namespace

bool CUpdaterApp::ExpandPathMacros(std::string& text, const CUpdateModule& module)
{
    const char* id = module.m_strId.c_str();
    // The whole text has to be the macro, in any case; "%TARGETDIR%/x" matches no branch. Whenever
    // the answer is false, text is left as it was.
    if (platform::EqualsNoCase(text, "%TARGETDIR%"))
    {
        // The target folder is searched in three steps: the folder of the installed component's
        // file, the PATH value in the registry, and last a default below the program files folder.
        // An existing installation is thus updated where it lies.
        CComponentRegistry components;
        CComponentRecord record;
        if (components.ReadRecord("Dalvano", record))
        {
            text = platform::DirName(record.m_strPath);
            return true;
        }
        const std::string installed = platform::Trim(CUpdaterRegistry::ReadString(
            platform::RegRoot::LocalMachine, "Software\\KORVX\\Dalvano2.0", "PATH", ""));
        if (!installed.empty())
        {
            LogMessage(LOG_PROGRESS, "%s: Using   Dalvano Path %s", id, installed.c_str());
            text = installed;
            return true;
        }
        const std::string programs = StripTrailingSeparators(GetProgramFilesFolder());
        // With an empty folder the default would become "/KORVX/Dalvano2.31", at the top of the
        // file system.
        if (programs.empty())
            return false;
        text = programs + "/KORVX/Dalvano2.31";
        LogMessage(LOG_PROGRESS, "%s: Using Default Path %s", id, text.c_str());
        return true;
    }
    if (platform::EqualsNoCase(text, "%WINDIR%"))
    {
        text = GetWindowsFolder();
        LogMessage(LOG_PROGRESS, "%s: Using windir path %s", id, text.c_str());
        return true;
    }
    if (platform::EqualsNoCase(text, "%WINSYSDIR%"))
    {
        text = GetSystemFolder();
        LogMessage(LOG_PROGRESS, "%s: Using winsysdir path %s", id, text.c_str());
        return true;
    }
    if (platform::EqualsNoCase(text, "%TEMPDIR%"))
    {
        // without its folder the module would land at the top of the file system
        if (m_strTempPath.empty())
            return false;
        text = m_strTempPath;
        LogMessage(LOG_PROGRESS, "%s: Using tempdir path %s", id, text.c_str());
        return true;
    }
    return false;
}

namespace
{
// Refuses a name that would leave its folder once joined into a path.
bool CheckName(CUpdaterApp& app, const std::string& text, bool allowFolders, const char* what)
{
    if (IsPlainName(text, allowFolders))
        return true;
    app.LogMessage(LOG_ERROR, "Error: Refused %s \"%s\": not a plain relative name", what,
                   text.c_str());
    return false;
}

void ReadLink(CUpdaterApp& app, const pugi::xml_node& node, CUpdateModule& module)
{
    const std::string name = ElementText(node);
    const std::string folder = platform::Trim(Attr(node, "folder"));
    const std::string lang = platform::Trim(Attr(node, "lang"));
    // A link without folder or language is skipped without a log line. Leaving out a link does not
    // affect the module, which is still listed.
    if (folder.empty() || lang.empty())
        return;
    // Only "de" and "fr" are tied to the user's language; a link with any other lang value is made
    // for all users.
    if (platform::EqualsNoCase(lang, "de") && app.m_nLanguage != 7)
        return;
    if (platform::EqualsNoCase(lang, "fr") && app.m_nLanguage != 12)
        return;
    if (!CheckName(app, name, false, "link name"))
        return;
    // Windows 9x had only the user's own folders
    const bool user = app.m_nOsClass == 1;
    // Class 1 reads the user's folder names, the other classes the common ones. Both names are
    // passed at each call, so the choice is made in one place.
    const auto shellFolder = [user](const char* userName, const char* commonName)
    { return user ? GetUserShellFolder(userName) : GetCommonShellFolder(commonName); };

    std::string path;
    if (platform::EqualsNoCase(folder, "%DESKTOP%"))
        path = StripTrailingSeparators(shellFolder("Desktop", "Common Desktop"));
    else if (platform::EqualsNoCase(folder, "%AUTOSTART%"))
        path = StripTrailingSeparators(shellFolder("Startup", "Common Startup"));
    else
    {
        if (!CheckName(app, folder, true, "link folder"))
            return;
        // The folder comes from the list and is joined below the Programs folder, hence the name
        // check before it. The two macros above need none, as they are replaced as a whole.
        path = platform::JoinPath(
            StripTrailingSeparators(shellFolder("Programs", "Common Programs")), folder);
    }
    module.m_links.emplace_back(platform::JoinPath(path, name + ".lnk"), Attr(node, "cmd"));
}

// One "module" element into a record; false when it is not to be listed.
bool ReadModule(CUpdaterApp& app, const pugi::xml_node& element, CUpdateModule& module)
{
    // Tags the element lacks keep the values set here, such as winver 7, which fits classes 1, 2
    // and 4.
    module.Reset();
    module.m_bQueue = platform::EqualsNoCase(Attr(element, "queue"), "true");
    const std::string run = Attr(element, "run");
    module.m_bRun = platform::EqualsNoCase(run, "always");
    module.m_bRunCond = platform::EqualsNoCase(run, "cond");
    module.m_bExist = platform::EqualsNoCase(Attr(element, "exist"), "true");
    module.m_strId = Attr(element, "id");
    // An element without an id is not caught here; it goes through the loop and is refused by the
    // id check, since an empty name is not plain.
    if (!element.attribute("id").empty() && !element.first_child())
    {
        app.LogMessage(LOG_ERROR, "Error: No Childs of Module!");
        return false;
    }
    // Points into m_strId, so the id must not be changed while this pointer is used for the log.
    const char* id = module.m_strId.c_str();
    // The tags may come in any order. When one is repeated the last wins, except for links, which
    // add up.
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
    {
        const std::string name = child.type() == pugi::node_element ? BaseName(child.name()) : "";
        const std::string text = ElementText(child);
        if (name == "fileversion")
        {
            module.m_strRemoteVersion = RemoveBlanks(text);
            app.LogMessage(LOG_PROGRESS, "%s: Remote Version: %s", id, text.c_str());
        }
        else if (name == "filesize")
            module.m_nFileSize = platform::ParseInt(text);
        else if (name == "install")
            module.m_strInstall = text;
        else if (name == "subpath")
            module.m_strSubpath = text;
        else if (name == "uninstall")
            module.m_strUninstall = text;
        else if (name == "winver")
            module.m_nWinver = platform::ParseInt(text);
        else if (name == "filedate")
            module.m_nRemoteDate = platform::ParseInt(text);
        else if (name == "rename")
            module.m_strRename = text;
        else if (name == "link")
            ReadLink(app, child, module);
        else if (name == "path")
        {
            std::string folder = text;
            // The answer is not needed: an ordinary path has no macro and stays as written, and a
            // macro that could not be resolved is left to the absolute path check below.
            app.ExpandPathMacros(folder, module);
            module.m_strPath = StripTrailingSeparators(folder);
        }
        else if (name == "sha256")
            module.m_strSha256 = platform::ToLowerAscii(text);
        else
            app.LogMessage(LOG_ERROR, "XML-Version-File Parsing-Unknwon Tag: %s", name.c_str());
    }
    // The checks run after the loop, on the final values. One bad name drops the whole module,
    // because these texts are later joined into the paths the module is installed to.
    if (!CheckName(app, module.m_strId, false, "module id"))
        return false;
    if (!module.m_strSubpath.empty() && !CheckName(app, module.m_strSubpath, true, "sub path"))
        return false;
    if (!module.m_strRename.empty() && !CheckName(app, module.m_strRename, false, "rename name"))
        return false;
    // The hash is optional, but one that is given and malformed refuses the module rather than
    // counting as absent.
    if (!module.m_strSha256.empty() && !IsSha256Hex(module.m_strSha256))
    {
        app.LogMessage(LOG_ERROR, "Error: Bad sha256 of Module %s: %s", id,
                       module.m_strSha256.c_str());
        return false;
    }
    // without its folder the module would land at the top of the file system
    // or wherever the updater happens to run
    if (module.m_strPath.empty() || platform::NativePath(module.m_strPath)[0] != '/')
    {
        app.LogMessage(LOG_ERROR, "Error: Module %s has no absolute path", id);
        return false;
    }
    return true;
}

// One "obsolete" element: listed only while the file it names is installed.
void ReadObsolete(CUpdaterApp& app, const pugi::xml_node& element)
{
    CUpdateModule module;
    module.m_strId = Attr(element, "id");
    if (!element.first_child())
    {
        app.LogMessage(LOG_ERROR, "Error: No Childs of obsolete!");
        return;
    }
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && BaseName(child.name()) == "subpath")
            module.m_strSubpath = ElementText(child);
    if (!CheckName(app, module.m_strId, false, "obsolete id") ||
        (!module.m_strSubpath.empty() && !CheckName(app, module.m_strSubpath, true, "sub path")))
        return;

    // The record is named by the id up to its last dot: "Old.dll" is looked up as "Old".
    const std::string key = module.GetComponentKey();
    CComponentRegistry components;
    CComponentRecord record;
    // Remembers which base held the record, because the folder is worked out differently for the
    // two layouts below.
    bool underProduct = true;
    components.SetBase(ProductBase(module.m_strSubpath));
    bool found = components.ReadRecord(key, record);
    if (!found)
    {
        underProduct = false;
        components.SetBase(kOldBase);
        found = components.ReadRecord(key, record);
    }
    if (!found)
        return;
    // A record whose file is gone is stale. It is deleted from the base it was found in, which
    // components is still set to, and the module is not listed.
    if (!platform::FileExists(platform::NativePath(record.m_strPath)))
    {
        components.DeleteComponent(key);
        return;
    }
    std::string folder = platform::DirName(record.m_strPath);
    // GetFolder appends the sub path again, so it is cut off here by its length. With sub path
    // "bin" the folder "/opt/app/bin" becomes "/opt/app/" and then "/opt/app". The min keeps the
    // size from wrapping below zero when the folder is shorter than the sub path.
    if (underProduct && !module.m_strSubpath.empty())
        folder.resize(folder.size() - std::min(folder.size(), module.m_strSubpath.size()));
    module.m_strPath = StripTrailingSeparators(folder);
    module.m_bObsolete = 1;
    app.m_modules.Add(module);
}

void ReadNotice(CUpdaterApp& app, const pugi::xml_node& element)
{
    if (!element.first_child())
    {
        app.LogMessage(LOG_ERROR, "Error: No Childs of msg!");
        return;
    }
    // Stored before the type is tested, so a notice that is not a link still has its id.
    app.m_nNoticeId = platform::ParseInt(Attr(element, "id"));
    if (!platform::EqualsNoCase(Attr(element, "type"), "link"))
        return;
    // In any other language the notice keeps its id but gets no address and no label.
    const char* wanted = app.m_nLanguage == 9    ? "en"
                         : app.m_nLanguage == 7  ? "de"
                         : app.m_nLanguage == 12 ? "fr"
                                                 : nullptr;
    if (!wanted)
        return;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
    {
        if (child.type() != pugi::node_element || !platform::EqualsNoCase(child.name(), "url"))
            continue;
        if (!platform::EqualsNoCase(platform::Trim(Attr(child, "lang")), wanted))
            continue;
        // the last suitable address wins
        app.m_strNoticeUrl = ElementText(child);
        // Taken from the same element as the address, so the two belong together even when several
        // match.
        app.m_strNoticeLabel = Attr(child, "label");
    }
}

// An agent reads list after list: a notice the new list lacks is gone.
void ForgetList(CUpdaterApp& app)
{
    app.m_modules.RemoveAll();
    // The same value the member starts with, so "no notice" looks alike before the first list and
    // after a list without one.
    app.m_nNoticeId = -1;
    app.m_strNoticeUrl.clear();
    app.m_strNoticeLabel.clear();
}

void LogParseError(CUpdaterApp& app, const std::string& data, pugi::xml_parse_status status,
                   ptrdiff_t offset, const std::string& reason)
{
    int line = 0;
    int column = 0;
    std::string source;
    Locate(data, offset, line, column, source);
    // The source line is still UTF-8 and is converted to match the other logged texts. LogMessage
    // cuts the whole entry at 512 bytes, so the source comes last.
    app.LogMessage(LOG_ENTRY, "Error 0x%.8X on line %d, position %d\r\nReason: %s\r\nSource: %s",
                   static_cast<unsigned>(status), line, column, reason.c_str(),
                   Text(source.c_str()).c_str());
}
} // namespace

bool CUpdaterApp::ReadModuleList(const std::string& path)
{
    std::string data;
    const std::string file = platform::NativePath(path);
    if (!platform::ReadWholeFile(file, data, kMaxListBytes))
    {
        // The old list goes on a failed read too; otherwise a later selection would work on
        // modules of the previous list.
        ForgetList(*this);
        if (platform::FileExists(file))
        {
            LogParseError(*this, data, pugi::status_out_of_memory, 0,
                          platform::FileSize(file) > static_cast<int64_t>(kMaxListBytes)
                              ? "File is larger than 4 MiB"
                              : "File cannot be read");
            return false;
        }
        // Filled by hand only to get the parser library's own wording for a missing file.
        pugi::xml_parse_result missing;
        missing.status = pugi::status_file_not_found;
        LogParseError(*this, data, missing.status, 0, missing.description());
        return false;
    }
    return ParseModuleList(std::move(data));
}

bool CUpdaterApp::ParseModuleList(std::string data)
{
    ForgetList(*this);
    pugi::xml_document doc;
    // the parser knows Latin-1 and the Unicode forms; lists from Windows
    // servers often declare their own code page
    const std::string encoding = DeclaredEncoding(data);
    pugi::xml_encoding parseAs = pugi::encoding_auto;
    // The bytes are converted first and the parser is told UTF-8 outright, because the declaration
    // in the text still names the old code page.
    if (encoding == "windows-1252" || encoding == "cp1252")
    {
        data = platform::Cp1252ToUtf8(data);
        parseAs = pugi::encoding_utf8;
    }
    // a DTD is read over: the parser resolves no entities and fetches nothing
    const pugi::xml_parse_result result =
        doc.load_buffer(data.data(), data.size(),
                        pugi::parse_default | pugi::parse_comments | pugi::parse_doctype, parseAs);
    if (!result)
    {
        LogParseError(*this, data, result.status, result.offset, result.description());
        return false;
    }
    // Comes before anything is read from the document. The error offset is that of the first
    // element beyond the bound, so the log points at the right line.
    if (const pugi::xml_node deep = TooDeep(doc))
    {
        LogParseError(*this, data, pugi::status_internal_error, deep.offset_debug(),
                      "Elements nested too deep");
        return false;
    }

    const pugi::xml_node root = doc.document_element();
    m_strListVersion = Attr(root, "version");
    // Modules are added in document order and the obsolete files after them. A refused module is
    // left out and the others stay.
    for (const pugi::xml_node& element : Descendants(root, "module"))
    {
        CUpdateModule module;
        if (ReadModule(*this, element, module))
            m_modules.Add(module);
    }
    for (const pugi::xml_node& element : Descendants(root, "obsolete"))
        ReadObsolete(*this, element);
    for (const pugi::xml_node& element : Descendants(root, "msg"))
        ReadNotice(*this, element);
    // True means that the list could be parsed, not that each entry was accepted; m_modules may be
    // empty.
    return true;
}

void CUpdaterApp::ScanLocalVersions()
{
    for (CUpdateModule& module : m_modules)
    {
        // records of the older layout directly under the maker's key move over
        const std::string key = module.GetComponentKey();
        const std::string base = ProductBase(module.m_strSubpath);
        CComponentRegistry product;
        product.SetBase(base);
        CComponentRecord record;
        // An id without a dot has no component key and skips the move. A record already under the
        // product's base wins, and the old one is then not looked at.
        if (!key.empty() && !product.ReadRecord(key, record))
        {
            CComponentRegistry old;
            old.SetBase(kOldBase);
            if (old.ReadRecord(key, record))
            {
                // The base may not have existed when product tried to read from it, so it is
                // created and product closed before the record is added. The old record is not
                // deleted here.
                CUpdaterRegistry::OpenOrCreateKey(platform::RegRoot::LocalMachine, base);
                product.Close();
                product.AddComponent(record.m_strKey, record.m_strVersion, record.m_strPath,
                                     record.m_strUninstall, "");
            }
        }

        const std::string file = module.GetInstalledPath();
        struct stat st
        {
        };
        // Without a regular file at the installed path the local version stays empty and the local
        // date 0, which the selections take as "not installed".
        if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        CFileVersionInfo info;
        std::string version;
        if (info.Open(file))
            version = RemoveBlanks(info.GetValue("FileVersion"));
        // A file without version information gets its size as text, such as "48128". That has no
        // separators, so NeedsUpdate treats it as unversioned and, when the remote version has
        // none either, compares the dates.
        if (version.empty())
            version = platform::FormatC("%ld", static_cast<long>(st.st_size));
        module.m_strLocalVersion = version;
        module.m_nLocalDate = static_cast<int32_t>(st.st_mtime);
    }
}

// Needs ScanLocalVersions to have run on the current list, since it judges by the local versions.
// The argument must not be m_modules itself, which would be emptied before it is read.
void CUpdaterApp::SelectModules(CModuleList& list)
{
    list.RemoveAll();
    for (const CUpdateModule& module : m_modules)
    {
        if (module.m_bObsolete)
        {
            // An empty local version means that no file was found, so there is nothing to remove.
            if (!module.m_strLocalVersion.empty())
            {
                LogMessage(LOG_PROGRESS, "Found obsolete file: %s", module.m_strId.c_str());
                list.Add(module);
            }
        }
        else if (module.NeedsUpdate(m_nOsClass) &&
                 (!module.m_bExist || !module.m_strLocalVersion.empty()))
        {
            // A module marked exist is taken only when it is already installed: it is updated but
            // not newly added. With 2.3.1 installed and 2.4.0 in the list the second part decides,
            // 3 < 4, and the module is taken.
            LogMessage(LOG_PROGRESS, "Need to update: %s", module.m_strId.c_str());
            list.Add(module);
        }
    }
}

// Chosen by component key alone, without regard to case. Neither the version nor the system class
// is tested, so a module that is up to date is selected as well.
void CUpdaterApp::SelectComponent(const std::string& comp, CModuleList& list)
{
    list.RemoveAll();
    for (const CUpdateModule& module : m_modules)
        if (platform::EqualsNoCase(module.GetComponentKey(), comp))
        {
            LogMessage(LOG_PROGRESS, "Single Component Update: %s", module.m_strId.c_str());
            list.Add(module);
        }
}

// Adds to the list without emptying it, because it calls itself for each sub folder;
// BuildUninstallList empties it once at the start.
void CUpdaterApp::AddUninstallEntries(const std::string& base, CModuleList& list)
{
    CComponentRegistry components;
    components.SetBase(base);
    std::vector<CComponentRecord> records;
    std::vector<std::string> folders;
    components.Enumerate(records, folders);
    for (const CComponentRecord& record : records)
    {
        CUpdateModule module;
        // the record holds the installed file; the list names modules as the server does
        module.m_strId = platform::WindowsFileName(platform::BaseName(record.m_strPath));
        // Folder and file name are split so that GetTargetPath can join them again. The sub path
        // stays empty, as the record's path already holds the full folder.
        module.m_strPath = platform::DirName(record.m_strPath);
        module.m_strLocalVersion = record.m_strVersion;
        module.m_nLocalDate = platform::ParseInt(CUpdaterRegistry::ReadString(
            platform::RegRoot::LocalMachine, base + "\\" + record.m_strKey, "Date", ""));
        module.m_strUninstall = record.m_strUninstall;
        // Base and key are kept together so that the record can be found again, as entries in one
        // list may come from different sub folders.
        module.m_strRegistryBase = base;
        module.m_strRecordKey = record.m_strKey;
        // The updater's own program gets the flag that other modules receive from queue="true" in
        // the module list.
        module.m_bQueue = platform::EqualsNoCase(module.m_strId, "TolviUpd.exe");
        list.Add(module);
    }
    for (const std::string& folder : folders)
        AddUninstallEntries(base + "\\" + folder, list);
}

int CUpdaterApp::BuildUninstallList(CModuleList& list)
{
    list.RemoveAll();
    // Built from the registry alone, so an uninstall needs no module list. The result is the
    // number of entries, 0 when nothing is recorded.
    AddUninstallEntries(kProductBase, list);
    return static_cast<int>(list.GetSize());
}
