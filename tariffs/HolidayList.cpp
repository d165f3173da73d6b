#include "tariffs/HolidayList.h"

#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "tariffs/DateHelper.h"
#include "tariffs/TarifSettings.h"

#include <expat.h>

#include <cstring>
#include <memory>

namespace
{
// A holiday file is a few kilobytes; the bound only keeps a damaged one from
// eating memory.
constexpr uint64_t kMaxFileBytes = 4u << 20;

// "YYYYMMDD" at 00:00; anything else names no day and contributes nothing.
bool ParseHolidayDate(const char* text, double& date)
{
    if (std::strlen(text) != 8)
        return false;
    for (int i = 0; i < 8; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    const std::string_view digits(text, 8);
    return MakeValidDate(platform::ParseInt(digits.substr(0, 4)),
                         platform::ParseInt(digits.substr(4, 2)),
                         platform::ParseInt(digits.substr(6, 2)), date);
}

struct ParserDeleter
{
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
} // namespace

void CHolidayList::OnStartElement(void* userData, const char* name, const char** attributes)
{
    // the date is the value of the first attribute, whatever its name
    if (std::strcmp(name, "feiertag") != 0 || !attributes[0] || !attributes[1])
        return;
    double date = 0.0;
    if (ParseHolidayDate(attributes[1], date))
        static_cast<CHolidayList*>(userData)->m_dates.push_back(date);
}

bool CHolidayList::Load(CTarifSettings& settings)
{
    return LoadFile(settings.GetPATH() + "\\Feiertags.dat");
}

bool CHolidayList::LoadFile(const std::string& path)
{
    m_dates.clear();
    std::string text;
    if (!platform::ReadWholeFile(platform::NativePath(path), text, kMaxFileBytes))
        return false;
    return Parse(text);
}

bool CHolidayList::Parse(std::string_view text)
{
    m_dates.clear();
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
    if (!parser || text.size() > kMaxFileBytes)
        return false;
    XML_SetUserData(parser.get(), this);
    XML_SetStartElementHandler(parser.get(), &CHolidayList::OnStartElement);
    // parsed to its end: a file that breaks off is an error
    return XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
}

bool CHolidayList::IsHoliday(double date) const
{
    for (double holiday : m_dates)
        if (holiday == date)
            return true;
    return false;
}
