#include "costs/CostLog.h"

#include "connection/CostSegment.h"
#include "costs/CostLogReader.h"
#include "platform/base/DateTime.h"
#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "tariffs/TarifSettings.h"

#include <cmath>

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
    const long long total =
        std::max(0LL, std::llround((segment.end - segment.start) * platform::kSecondsPerDay));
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
    return AppendText(record);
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

CCostLog::LoadResult CCostLog::LoadLog(std::string& data)
{
    BuildPaths();
    data.clear();
    if (m_szLogPath.empty())
        return LoadResult::Failed;
    const std::string path = platform::NativePath(m_szLogPath);
    if (!platform::FileExists(path) && !platform::IsDirectory(path))
        return LoadResult::Missing;
    return platform::ReadWholeFile(path, data, kMaxLogBytes) ? LoadResult::Ok : LoadResult::Failed;
}

bool CCostLog::CollectRows(const std::string& data, double from, double to,
                           std::vector<CBillRow>* rows, int64_t& milliSum) const
{
    milliSum = 0;
    const long long fromMs = std::llround(from * platform::kSecondsPerDay * 1000.0);
    const long long toMs = std::llround(to * platform::kSecondsPerDay * 1000.0);
    CCostLogReader reader(data);
    CCostLogRecord record;
    CCostLogReader::Result result;
    while ((result = reader.Next(record)) == CCostLogReader::Result::Record)
    {
        CCostLogRecord::Start start;
        int64_t milli = 0;
        if (!record.ParseStart(start) || !record.CostMilliEuros(milli))
            return false;
        const long long startMs = CCostLogRecord::SecondsOf(start) * 1000;
        if (startMs < fromMs || startMs > toMs)
            continue;
        milliSum += milli;
        if (!rows)
            continue;
        CBillRow row;
        row.start = platform::FormatC("%02d.%02d.%04d %02d:%02d:%02d", start.day, start.month,
                                      start.year, start.hour, start.minute, start.second)
                        .substr(0, 19);
        row.duration = record.Get(CCostLogRecord::kDuration);
        row.takt = record.Get(CCostLogRecord::kTakt);
        row.price = record.Get(CCostLogRecord::kPrice);
        row.dialInFee = record.Get(CCostLogRecord::kDialInFee);
        row.name = record.Get(CCostLogRecord::kName);
        row.number = record.Get(CCostLogRecord::kNumber);
        row.cost = record.Get(CCostLogRecord::kCost);
        row.costMilli = milli;
        rows->push_back(std::move(row));
    }
    return result == CCostLogReader::Result::End;
}

double CCostLog::SumCosts(double from, double to)
{
    std::string data;
    switch (LoadLog(data))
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
    if (!CollectRows(data, from, to, nullptr, milli))
        return -1;
    return static_cast<double>(CentsOf(milli));
}
