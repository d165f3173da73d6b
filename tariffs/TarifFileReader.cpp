#include "tariffs/TarifFileReader.h"

#include "platform/base/Numbers.h"
#include "platform/base/Text.h"
#include "tariffs/ConditionCompare.h"
#include "tariffs/ConditionGroup.h"
#include "tariffs/TarifProvider.h"
#include "tariffs/TarifRule.h"
#include "tariffs/TarifRuleList.h"
#include "tariffs/TarifValues.h"

#include <expat.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
struct ParserDeleter
{
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

size_t CountStrings(const char** attributes)
{
    size_t n = 0;
    while (attributes[n])
        ++n;
    return n;
}

const char* AttributeValue(const char** attributes, const char* name)
{
    for (size_t i = 0; attributes[i] && attributes[i + 1]; i += 2)
        if (std::strcmp(attributes[i], name) == 0)
            return attributes[i + 1];
    return nullptr;
}

bool IsFlagElement(const std::string& name)
{
    return name == "anmeldepflichtig" || name == "skipfirstpage" || name == "freiminuten";
}

bool IsTextElement(const std::string& name)
{
    return name == "name" || name == "telefonnummer" || name == "username" || name == "passwort" ||
           name == "info" || IsFlagElement(name);
}

int ComparisonKind(const std::string& name)
{
    if (name == "eq")
        return CConditionCompare::KindEq;
    if (name == "ne")
        return CConditionCompare::KindNe;
    if (name == "gt")
        return CConditionCompare::KindGt;
    if (name == "lt")
        return CConditionCompare::KindLt;
    if (name == "ge")
        return CConditionCompare::KindGe;
    if (name == "le")
        return CConditionCompare::KindLe;
    if (name == "in-range")
        return CConditionCompare::KindInRange;
    return -1;
}

int GroupMode(const std::string& name)
{
    if (name == "and")
        return CConditionGroup::ModeAnd;
    if (name == "or")
        return CConditionGroup::ModeOr;
    if (name == "not")
        return CConditionGroup::ModeNot;
    return -1;
}

// A number of cents. "nan" is no number: it would leave the ranking without
// an order.
float Cents(const char* text)
{
    const double value = platform::ParseDouble(text);
    return std::isnan(value) ? 0.0f : static_cast<float>(value);
}

// A flag text means no only as "N" in any case.
bool FlagValue(const std::string& text)
{
    return !platform::EqualsNoCase(text, "N");
}
} // namespace

CTarifFileReader::CTarifFileReader() = default;
CTarifFileReader::~CTarifFileReader() = default;

bool CTarifFileReader::Parse(std::string_view xml)
{
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
    if (!parser || xml.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return false;
    XML_SetUserData(parser.get(), this);
    XML_SetElementHandler(parser.get(), &CTarifFileReader::OnStart, &CTarifFileReader::OnEnd);
    XML_SetCharacterDataHandler(parser.get(), &CTarifFileReader::OnText);
    m_parser = parser.get();
    m_bTooDeep = false;
    const bool ok =
        XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK &&
        !m_bTooDeep;
    m_parser = nullptr;
    // a provider left open by a broken file is not complete
    m_pProvider.reset();
    m_pValues = nullptr;
    m_pRule = nullptr;
    m_pGroup = nullptr;
    m_stack.clear();
    return ok;
}

void CTarifFileReader::OnStart(void* self, const char* name, const char** attributes)
{
    static_cast<CTarifFileReader*>(self)->StartElement(name, attributes);
}

void CTarifFileReader::OnEnd(void* self, const char*)
{
    static_cast<CTarifFileReader*>(self)->EndElement();
}

void CTarifFileReader::OnText(void* self, const char* text, int length)
{
    auto* reader = static_cast<CTarifFileReader*>(self);
    if (!reader->m_stack.empty() && !reader->m_stack.back().skipped)
        reader->m_stack.back().text.append(text, static_cast<size_t>(length));
}

void CTarifFileReader::StartElement(const std::string& name, const char** attributes)
{
    if (m_bTooDeep)
        return;
    if (m_stack.size() >= kMaxNesting)
    {
        m_bTooDeep = true;
        XML_StopParser(m_parser, XML_FALSE);
        return;
    }
    Frame frame;
    frame.name = name;
    if (!m_stack.empty() && m_stack.back().skipped)
    {
        frame.skipped = true;
        m_stack.push_back(std::move(frame));
        return;
    }

    bool taken = true;
    const int kind = ComparisonKind(name);
    const int mode = GroupMode(name);
    if (name == "Providerliste")
    {
        if (const char* date = AttributeValue(attributes, "date"))
        {
            m_strDate = date;
            m_bHasDate = true;
        }
    }
    else if (name == "Provider")
        taken = StartProvider(attributes);
    else if (name == "rule")
        taken = StartRule();
    else if (name == "set")
        taken = StartSet(attributes);
    else if (mode >= 0)
    {
        taken = StartGroup(mode);
        frame.pushedGroup = taken;
    }
    else if (kind >= 0)
        taken = StartComparison(name, attributes);
    else if (IsTextElement(name))
        taken = m_pProvider != nullptr;
    frame.skipped = !taken;
    m_stack.push_back(std::move(frame));
}

void CTarifFileReader::EndElement()
{
    // the parser may still end the empty element it stopped in
    if (m_bTooDeep || m_stack.empty())
        return;
    Frame frame = std::move(m_stack.back());
    m_stack.pop_back();
    if (frame.skipped)
        return;
    if (IsTextElement(frame.name))
        ApplyText(frame.name, platform::Trim(frame.text));
    else if (frame.name == "Provider")
        EndProvider();
    else if (frame.name == "rule")
    {
        // the base set comes before the first rule; a "set" after it is skipped
        m_pRule = nullptr;
        m_pGroup = nullptr;
        m_pValues = nullptr;
    }
    else if (frame.pushedGroup && m_pGroup)
        m_pGroup = m_pGroup->GetParent();
}

bool CTarifFileReader::StartProvider(const char** attributes)
{
    if (m_pProvider)
        return false; // providers do not nest
    m_pProvider = std::make_unique<CTarifProvider>();
    m_pProvider->SetValues(std::make_unique<CTarifValues>());
    m_pValues = m_pProvider->GetValues();
    if (const char* id = AttributeValue(attributes, "id"))
        m_pProvider->SetId(id);
    if (const char* active = AttributeValue(attributes, "active"))
        m_pProvider->SetActive(!platform::EqualsNoCase(active, "n"));
    return true;
}

bool CTarifFileReader::StartRule()
{
    if (!m_pProvider || m_pRule)
        return false;
    if (!m_pProvider->GetRuleList())
        m_pProvider->SetRuleList(std::make_unique<CTarifRuleList>());
    auto rule = std::make_unique<CTarifRule>();
    rule->SetValues(std::make_unique<CTarifValues>());
    auto root = std::make_unique<CConditionGroup>(CConditionGroup::ModeAnd);
    m_pGroup = root.get();
    rule->SetCondition(std::move(root));
    m_pRule = rule.get();
    m_pValues = rule->GetValues();
    m_pProvider->GetRuleList()->AddRule(std::move(rule));
    return true;
}

bool CTarifFileReader::StartSet(const char** attributes)
{
    if (!m_pProvider || !m_pValues)
        return false;
    // Every string is compared with the keywords; the number stands two
    // places further on. A keyword without its number spoils the element.
    struct Item
    {
        int keyword;
        const char* number;
    };
    static constexpr const char* kKeywords[] = {"preis", "grundgebuehr", "freimin", "takt",
                                                "pfgeinwahl"};
    std::vector<Item> items;
    const size_t count = CountStrings(attributes);
    for (size_t i = 0; i < count; ++i)
    {
        for (int k = 0; k < 5; ++k)
        {
            if (std::strcmp(attributes[i], kKeywords[k]) != 0)
                continue;
            if (i + 2 >= count)
                return false;
            items.push_back({k, attributes[i + 2]});
            i += 2;
            break;
        }
    }
    for (const Item& item : items)
    {
        switch (item.keyword)
        {
        case 0:
            m_pValues->SetPrice(Cents(item.number));
            break;
        case 1:
            m_pValues->SetBaseFee(Cents(item.number));
            break;
        case 2:
            m_pValues->SetFreeMinutes(platform::ParseInt(item.number));
            break;
        case 3:
            m_pValues->SetTakt(platform::ParseInt(item.number));
            break;
        default:
            m_pValues->SetDialInFee(Cents(item.number));
            break;
        }
    }
    return true;
}

bool CTarifFileReader::StartGroup(int mode)
{
    if (!m_pRule || !m_pGroup)
        return false;
    auto group = std::make_unique<CConditionGroup>(mode, m_pGroup);
    CConditionGroup* inner = group.get();
    m_pGroup->AddCondition(std::move(group));
    m_pGroup = inner;
    return true;
}

bool CTarifFileReader::StartComparison(const std::string& kindName, const char** attributes)
{
    if (!m_pRule || !m_pGroup || CountStrings(attributes) < 4)
        return false;
    const std::string variable = attributes[1];
    const std::string operand = attributes[3];

    if (variable == "online.monat" || variable == "anrufe.monat")
        m_pProvider->SetPeriodKind(1);
    else if (variable == "online.woche" || variable == "anrufe.woche")
        m_pProvider->SetPeriodKind(2);
    else if (variable == "online.tag" || variable == "anrufe.tag")
        m_pProvider->SetPeriodKind(3);
    if (variable.find("anrufe") != std::string::npos)
        m_pProvider->SetCountsCalls(true);

    const int kind = ComparisonKind(kindName);
    if (kind == CConditionCompare::KindInRange)
    {
        AddInRange(variable, operand);
        return true;
    }
    int value = 0;
    if (variable == "feiertag" &&
        (kind == CConditionCompare::KindEq || kind == CConditionCompare::KindNe))
        value = operand == "N" ? 0 : 1;
    else
        value = platform::ParseInt(operand);
    m_pGroup->AddCondition(std::make_unique<CConditionCompare>(kind, variable, value));
    return true;
}

void CTarifFileReader::AddInRange(const std::string& variable, const std::string& operand)
{
    // One element of a range: "v", "-b", "a-" or "a-b".
    auto rangeCondition = [&variable](const std::string& item,
                                      bool alone) -> std::unique_ptr<CConditionCompare>
    {
        const size_t dash = item.find('-');
        if (dash == std::string::npos)
        {
            if (alone)
                return std::make_unique<CConditionCompare>(CConditionCompare::KindInRange, variable,
                                                           0, platform::ParseInt(item));
            return std::make_unique<CConditionCompare>(CConditionCompare::KindEq, variable,
                                                       platform::ParseInt(item));
        }
        const std::string before = item.substr(0, dash);
        const std::string after = item.substr(dash + 1);
        if (dash == 0 && !alone)
            return std::make_unique<CConditionCompare>(CConditionCompare::KindLe, variable,
                                                       platform::ParseInt(after));
        if (dash > 0 && platform::Trim(after).empty())
            return std::make_unique<CConditionCompare>(CConditionCompare::KindGe, variable,
                                                       platform::ParseInt(before));
        return std::make_unique<CConditionCompare>(CConditionCompare::KindInRange, variable,
                                                   platform::ParseInt(before),
                                                   platform::ParseInt(after));
    };

    if (operand.find(',') == std::string::npos)
    {
        m_pGroup->AddCondition(rangeCondition(operand, true));
        return;
    }
    auto group = std::make_unique<CConditionGroup>(CConditionGroup::ModeOr, m_pGroup);
    size_t start = 0;
    while (true)
    {
        const size_t comma = operand.find(',', start);
        group->AddCondition(rangeCondition(operand.substr(start, comma - start), false));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    m_pGroup->AddCondition(std::move(group));
}

void CTarifFileReader::ApplyText(const std::string& element, const std::string& text)
{
    if (text.empty() || !m_pProvider)
        return;
    if (element == "name")
    {
        std::string name = text;
        if (name[0] >= 'a' && name[0] <= 'z')
            name[0] = static_cast<char>(name[0] - 'a' + 'A');
        m_pProvider->SetName(name);
    }
    else if (element == "telefonnummer")
        m_pProvider->SetPhoneNumber(text);
    else if (element == "username")
        m_pProvider->SetUserName(text);
    else if (element == "passwort")
        m_pProvider->SetPassword(text);
    else if (element == "info")
    {
        // one line of the info text per line of the element
        size_t start = 0;
        while (start <= text.size())
        {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string line =
                platform::Trim(std::string_view(text).substr(start, end - start));
            if (!line.empty())
                m_pProvider->AppendInfo(line);
            start = end + 1;
        }
    }
    else if (element == "anmeldepflichtig")
        m_pProvider->SetRegistrationRequired(FlagValue(text));
    else if (element == "skipfirstpage")
        m_pProvider->SetSkipFirstPage(FlagValue(text));
    else if (element == "freiminuten")
        m_pProvider->SetHasFreeMinutes(FlagValue(text));
}

void CTarifFileReader::EndProvider()
{
    std::unique_ptr<CTarifProvider> provider = std::move(m_pProvider);
    m_pValues = nullptr;
    m_pRule = nullptr;
    m_pGroup = nullptr;
    if (!provider)
        return;
    const std::string id = provider->GetId();
    if (!id.empty())
        m_providers[id] = std::move(provider); // a later provider with the same id wins
}
