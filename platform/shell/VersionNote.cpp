/*
 * Finds a note of the program's own in an ELF file and reads version texts from it. ReadNote
 * checks the file's head, collects its note sections and searches them until one holds the note;
 * ReadVersionStrings then splits the note's text into a map of names and values.
 * VersionTranslation and LookupVersionText work on that map alone, so it has to be filled first.
 * Offsets and sizes taken from the file are checked against its real size before they are used.
 */
#include "platform/shell/VersionNote.h"

#include "platform/base/Text.h"

#include <cstdint>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform
{
namespace
{
constexpr uint32_t kNoteType = 0x44560001u;
constexpr char kNoteName[] = "Dalvano";
// 1 MiB; larger note sections are passed over, which bounds the buffer ReadNote allocates for each
// one.
constexpr uint64_t kMaxNoteSection = 1u << 20;
constexpr uint32_t kMaxSections = 4096;

// Owns the descriptor and closes it once; copying is deleted because two owners would close the
// same number twice.
class File
{
  public:
    explicit File(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~File()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // Gives 0 for anything but a regular file and when fstat fails, so ReadNote's check for the
    // smallest size turns those away too.
    uint64_t Size() const
    {
        struct stat st
        {
        };
        return ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size)
                                                              : 0;
    }
    // True only when all bytes were read. A short read is continued where it stopped, and the end
    // of the file before that counts as failure.
    bool Read(uint64_t offset, void* out, uint64_t size) const
    {
        uint64_t done = 0;
        while (done < size)
        {
            const ssize_t n = ::pread(m_fd, static_cast<char*>(out) + done, size - done,
                                      static_cast<off_t>(offset + done));
            if (n <= 0)
                return false;
            done += static_cast<uint64_t>(n);
        }
        return true;
    }

  private:
    int m_fd;
};

struct Section
{
    uint64_t offset;
    uint64_t size;
};

// The note sections of a native-endian ELF file of either class.
template <typename Ehdr, typename Shdr>
std::vector<Section> NoteSections(const File& file, uint64_t fileSize)
{
    std::vector<Section> out;
    Ehdr eh{};
    if (fileSize < sizeof eh || !file.Read(0, &eh, sizeof eh))
        return out;
    // The table is read straight into an array of Shdr, so the entry size in the file must match
    // the struct exactly.
    if (eh.e_shentsize != sizeof(Shdr) || eh.e_shnum == 0 || eh.e_shnum > kMaxSections)
        return out;
    const uint64_t tableSize = static_cast<uint64_t>(eh.e_shnum) * sizeof(Shdr);
    // Subtracting instead of adding keeps a huge e_shoff from wrapping around. In a file of 1,000
    // bytes with the table at 900, a table of 128 bytes exceeds the 100 left and is refused.
    if (eh.e_shoff > fileSize || tableSize > fileSize - eh.e_shoff)
        return out;
    std::vector<Shdr> table(eh.e_shnum);
    if (!file.Read(eh.e_shoff, table.data(), tableSize))
        return out;
    for (const Shdr& sh : table)
        if (sh.sh_type == SHT_NOTE && sh.sh_size <= kMaxNoteSection && sh.sh_offset <= fileSize &&
            sh.sh_size <= fileSize - sh.sh_offset)
            out.push_back({sh.sh_offset, sh.sh_size});
    return out;
}

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8. The top three values of the range wrap
// to 0.
uint32_t Align4(uint32_t n)
{
    return (n + 3u) & ~3u;
}

// The text of our note in a note section, if it holds one.
bool FindNote(const std::vector<char>& data, std::string& desc)
{
    size_t pos = 0;
    // A note starts with three 4-byte words: name length, text length and type. pos never passes
    // the end, so the subtraction cannot wrap.
    while (data.size() - pos >= 12)
    {
        uint32_t head[3];
        std::memcpy(head, data.data() + pos, sizeof head);
        pos += 12;
        const uint64_t nameLen = Align4(head[0]);
        const uint64_t descLen = Align4(head[1]);
        // The raw lengths are tested as well because Align4 wraps near the top of the range:
        // 0xFFFFFFFE would be rounded to 0 and pass the sum alone.
        if (head[0] > data.size() || head[1] > data.size() || nameLen + descLen > data.size() - pos)
            return false;
        const std::string_view name(data.data() + pos, head[0]);
        // The stored name counts its ending zero, so sizeof, which is 8 here, is compared and not
        // the 7 letters.
        if (head[2] == kNoteType && name == std::string_view(kNoteName, sizeof kNoteName))
        {
            desc.assign(data.data() + pos + nameLen, head[1]);
            return true;
        }
        pos += nameLen + descLen;
    }
    return false;
}

bool ReadNote(const std::string& path, std::string& desc)
{
    File file(path);
    if (!file.IsOpen())
        return false;
    const uint64_t size = file.Size();
    unsigned char ident[EI_NIDENT];
    if (size < EI_NIDENT || !file.Read(0, ident, EI_NIDENT) ||
        std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return false;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The headers are read as plain structs without swapping bytes, so only files in this
    // machine's own byte order can be used.
    if (ident[EI_DATA] != ELFDATA2LSB)
        return false;
#else
    if (ident[EI_DATA] != ELFDATA2MSB)
        return false;
#endif
    std::vector<Section> sections;
    if (ident[EI_CLASS] == ELFCLASS64)
        sections = NoteSections<Elf64_Ehdr, Elf64_Shdr>(file, size);
    else if (ident[EI_CLASS] == ELFCLASS32)
        sections = NoteSections<Elf32_Ehdr, Elf32_Shdr>(file, size);
    for (const Section& s : sections)
    {
        std::vector<char> data(s.size);
        if (file.Read(s.offset, data.data(), s.size) && FindNote(data, desc))
            return true;
    }
    return false;
}
} // namespace

bool ReadVersionStrings(const std::string& path, std::map<std::string, std::string>& strings)
{
    strings.clear();
    std::string desc;
    if (!ReadNote(path, desc))
        return false;
    // name, zero, value, zero, ...; an empty name is the padding
    size_t pos = 0;
    // "A", zero, "1", zero, zero gives A = "1" and stops at the empty name. An entry without its
    // closing zero is dropped, those before it stay, and a repeated name keeps its last value.
    while (pos < desc.size())
    {
        const size_t nameEnd = desc.find('\0', pos);
        if (nameEnd == std::string::npos || nameEnd == pos)
            break;
        const size_t valueEnd = desc.find('\0', nameEnd + 1);
        if (valueEnd == std::string::npos)
            break;
        strings[desc.substr(pos, nameEnd - pos)] = desc.substr(nameEnd + 1, valueEnd - nameEnd - 1);
        pos = valueEnd + 1;
    }
    return true;
}

bool VersionTranslation(const std::map<std::string, std::string>& strings, std::string& translation)
{
    const auto it = strings.find("\\VarFileInfo\\Translation");
    if (it == strings.end())
        return false;
    // Eight hex digits, language then code page: "040704B0" becomes "040704b0". Anything after the
    // first eight characters is ignored.
    const std::string code = ToLowerAscii(it->second.substr(0, 8));
    if (code.size() != 8 || code.find_first_not_of("0123456789abcdef") != std::string::npos)
        return false;
    translation = code;
    return true;
}

bool LookupVersionText(const std::map<std::string, std::string>& strings, const std::string& name,
                       std::string& text)
{
    std::string translation;
    if (!VersionTranslation(strings, translation))
        return false;
    // The map compares case exactly, so this finds only keys that carry the digits in lower case.
    const auto value = strings.find("\\StringFileInfo\\" + translation + "\\" + name);
    if (value == strings.end())
        return false;
    // fde9 is 65001, the code page number of UTF-8; under any other code page the value is passed
    // on unchanged.
    text = translation.substr(4) == "fde9" ? Utf8ToCp1252(value->second) : value->second;
    return true;
}
} // namespace platform
