#include "costs/CostLog.h"

#include "connection/CostSegment.h"
#include "costs/CostLogReader.h"
#include "platform/base/DateTime.h"
#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "tariffs/TarifSettings.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr char kKey = static_cast<char>(CCostLogRecord::kScrambleKey);
constexpr char kScramblesToSeparator = static_cast<char>(';' ^ CCostLogRecord::kScrambleKey);

// "%f" of the value, kept up to the n-th digit behind the '.'.
std::string CutDecimals(double value, int digits)
{
    std::string text = platform::FormatC("%f", value);
    const size_t dot = text.find('.');
    if (dot != std::string::npos && text.size() > dot + 1 + static_cast<size_t>(digits))
        text.resize(dot + 1 + static_cast<size_t>(digits));
    return text;
}

void AddField(std::string& record, std::string_view field)
{
    record.append(field);
    record += ';';
}

// The most a record takes, and enough of the log's end to hold a whole
// record and one that broke off behind it.
constexpr size_t kMaxRecordBytes = 12 * (CCostLogReader::kMaxFieldBytes + 1);
constexpr size_t kTailBytes = 3 * kMaxRecordBytes;
// Where the records of a connection that a killed run left are looked for.
constexpr uint64_t kSearchedTailBytes = 1u << 20;

// Whether the bytes begin as a record does, with its kind field, plain or
// scrambled, as far as they go.
bool BeginsAsRecord(std::string_view bytes)
{
    std::string kind = "default";
    std::string scrambled = kind;
    CCostLog::Scramble(scrambled);
    kind += ';';
    scrambled += ';';
    const size_t n = std::min(bytes.size(), kind.size());
    return bytes.substr(0, n) == std::string_view(kind).substr(0, n) ||
           bytes.substr(0, n) == std::string_view(scrambled).substr(0, n);
}

// Whether the bytes end with a whole record: the last twelve fields form a
// record of the current layout or the last eleven one of the older layout,
// with the kind and a start where they belong. `atStart`: the bytes begin
// where the log begins.
bool EndsWithWholeRecord(std::string_view data, bool atStart)
{
    if (data.empty())
        return atStart;
    if (data.back() != ';')
        return false;
    for (const size_t fields : {size_t{12}, size_t{11}})
    {
        // the record begins behind the ';' that ends the field before it
        size_t begin = data.size() - 1;
        size_t seen = 0;
        while (seen < fields && begin != std::string_view::npos)
        {
            begin = begin == 0 ? std::string_view::npos : data.rfind(';', begin - 1);
            ++seen;
        }
        if (begin == std::string_view::npos && (!atStart || seen < fields))
            continue;
        const std::string_view window =
            begin == std::string_view::npos ? data : data.substr(begin + 1);
        CCostLogReader reader(window);
        CCostLogRecord record;
        if (reader.Next(record) == CCostLogReader::Result::Record &&
            record.raw.size() == window.size() && record.Get(CCostLogRecord::kKind) == "default" &&
            record.Get(CCostLogRecord::kStart).find('/') != std::string_view::npos)
            return true;
    }
    return false;
}
} // namespace

void CCostLog::BuildPaths()
{
    const std::string folder = m_pSettings ? m_pSettings->GetPATH() : std::string();
    if (folder.empty())
    {
        m_szLogPath.clear();
        m_szBillPath.clear();
        return;
    }
    m_szLogPath = platform::JoinPath(folder, kLogName);
    m_szBillPath = platform::JoinPath(folder, kBillName);
}

std::string CCostLog::CleanFieldText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        if (c != ';' && c != kKey && c != kScramblesToSeparator &&
            out.size() < CCostLogReader::kMaxFieldBytes)
            out += c;
    return out;
}

void CCostLog::Scramble(std::string& record)
{
    for (char& c : record)
        if (c != ';')
            c = static_cast<char>(c ^ kKey);
}

void CCostLog::Unscramble(std::string& field)
{
    for (char& c : field)
        c = static_cast<char>(c ^ kKey);
}

std::string CCostLog::ComposeRecord(const CCostSegment& segment)
{
    const platform::DateParts start = platform::SplitDate(segment.start);
    // the time the line stood, whatever the local clock did meanwhile
    const long long total =
        std::max(0LL, segment.stoodMs >= 0
                          ? std::llround(static_cast<double>(segment.stoodMs) / 1000.0)
                          : std::llround((segment.end - segment.start) * platform::kSecondsPerDay));
    const long long hours = total / 3600;
    const int minutes = static_cast<int>(total / 60 % 60);
    const int seconds = static_cast<int>(total % 60);
    const float fee = segment.continued ? 0.0f : segment.dialInFee;

    std::string record;
    AddField(record, "default");
    AddField(record, platform::FormatC("%d/%d/%d %d:%d:%d", start.month, start.day, start.year,
                                       start.hour, start.minute, start.second));
    AddField(record, platform::FormatC("%02lld:%02d:%02d", hours, minutes, seconds));
    AddField(record, std::string(1, static_cast<char>(CCostLogRecord::kMarkerByte)) +
                         std::to_string(segment.logTag));
    AddField(record, CleanFieldText(segment.providerName));
    AddField(record, std::to_string(segment.takt));
    AddField(record, CutDecimals(segment.price, 2));
    AddField(record, CutDecimals(fee, 2));
    AddField(record, CutDecimals(segment.CostCents() / 100.0 + 0.0005, 3));
    AddField(record, "");
    AddField(record, "");
    AddField(record, CleanFieldText(segment.phoneNumber));
    return record;
}

bool CCostLog::WriteEntry(const CCostSegment& segment)
{
    BuildPaths();
    if (m_szLogPath.empty())
        return false;
    std::string record = ComposeRecord(segment);
    Scramble(record);
    SetPath(m_szLogPath);
    CreateIfMissing();
    return AppendEntry(record, WholeRecordsLength);
}

bool CCostLog::HasSegment(const CCostSegment& segment)
{
    BuildPaths();
    if (m_szLogPath.empty())
        return false;
    std::string record = ComposeRecord(segment);
    Scramble(record);
    std::FILE* file = std::fopen(platform::NativePath(m_szLogPath).c_str(), "rb");
    if (!file)
        return false;
    std::string tail;
    if (std::fseek(file, 0, SEEK_END) == 0)
    {
        const long size = std::ftell(file);
        const long from = size > static_cast<long>(kSearchedTailBytes)
                              ? size - static_cast<long>(kSearchedTailBytes)
                              : 0;
        if (size > 0 && std::fseek(file, from, SEEK_SET) == 0)
        {
            tail.resize(static_cast<size_t>(size - from));
            tail.resize(std::fread(tail.data(), 1, tail.size(), file));
        }
    }
    std::fclose(file);
    return tail.find(record) != std::string::npos;
}

uint64_t CCostLog::WholeRecordsLength(uint64_t size, const ReadFrom& read)
{
    const uint64_t tailStart = size > kTailBytes ? size - kTailBytes : 0;
    std::string tail;
    if (!read(tailStart, tail))
        return size;
    // the end of the last whole record, looked for behind the last ';'s; a
    // record that broke off is shorter than a whole one
    for (size_t end = tail.size(); tail.size() - end <= kMaxRecordBytes; --end)
    {
        const std::string_view before = std::string_view(tail).substr(0, end);
        if ((end == 0 || tail[end - 1] == ';') && EndsWithWholeRecord(before, tailStart == 0))
        {
            // only the start of a record is cut, never bytes that are none,
            // such as the fields a name with a ';' spilled behind its record
            const std::string_view rest = std::string_view(tail).substr(end);
            CCostLogRecord record;
            const bool torn =
                rest.empty() || (BeginsAsRecord(rest) &&
                                 CCostLogReader(rest).Next(record) == CCostLogReader::Result::End);
            return torn ? tailStart + end : size;
        }
        if (end == 0)
            break;
    }
    return size; // no record boundary at all: not ours to cut
}

int64_t CCostLog::CentsOf(int64_t milliEuros)
{
    if (milliEuros > 0 && milliEuros < 10)
        return 1;
    const int64_t shifted = milliEuros + 5;
    // floor division, so a negative sum rounds half up as well
    return shifted >= 0 ? shifted / 10 : -((-shifted + 9) / 10);
}

std::string CCostLog::EuroText(int64_t cents)
{
    const int64_t magnitude = cents < 0 ? -cents : cents;
    return platform::FormatC("%s%lld.%02lld", cents < 0 ? "-" : "",
                             static_cast<long long>(magnitude / 100),
                             static_cast<long long>(magnitude % 100));
}

CCostLog::LoadResult CCostLog::OpenLog(std::optional<CCostLogReader>& reader)
{
    BuildPaths();
    if (m_szLogPath.empty())
        return LoadResult::Failed;
    const std::string path = platform::NativePath(m_szLogPath);
    if (!platform::FileExists(path) && !platform::IsDirectory(path))
        return LoadResult::Missing;
    if (!platform::FileExists(path) ||
        static_cast<uint64_t>(platform::FileSize(path)) > kMaxLogBytes)
        return LoadResult::Failed;
    reader.emplace(CCostLogReader::File{path});
    return LoadResult::Ok;
}

CCostLog::Period::Period(double from, double to)
    : fromMs(std::llround(from * platform::kSecondsPerDay * 1000.0)),
      toMs(std::llround(to * platform::kSecondsPerDay * 1000.0))
{
}

bool CCostLog::Period::Contains(int64_t seconds) const
{
    const long long startMs = seconds * 1000;
    return startMs >= fromMs && startMs <= toMs;
}

double CCostLog::SumCosts(double from, double to)
{
    std::optional<CCostLogReader> reader;
    switch (OpenLog(reader))
    {
    case LoadResult::Failed:
        return -1;
    case LoadResult::Missing:
        SetPath(m_szLogPath);
        return CreateIfMissing() ? 0 : -1;
    case LoadResult::Ok:
        break;
    }
    int64_t milli = 0;
    const bool read = ForEachInPeriod(*reader, Period(from, to),
                                      [&milli](const CCostLogRecord&, const CCostLogRecord::Start&,
                                               int64_t cost) { milli += cost; });
    return read ? static_cast<double>(CentsOf(milli)) : -1;
}
