#include "tariffs/TarifFileReader.h"

#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/base/Text.h"
#include "tariffs/ConditionCompare.h"
#include "tariffs/ConditionGroup.h"
#include "tariffs/TarifProvider.h"
#include "tariffs/TarifRule.h"
#include "tariffs/TarifRuleList.h"
#include "tariffs/TarifScramble.h"
#include "tariffs/TarifValues.h"

#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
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

// A number of cents. "nan" is no number: it would leave the ranking without
// an order.
float Cents(const char* text)
{
    // The usual form, digits with a decimal point, at once: up to 15 digits
    // and their power of ten are exact doubles, so one division rounds just
    // as the C conversion does. Anything else goes to the C conversion.
    uint64_t digits = 0;
    int count = 0;
    int decimals = -1;
    const char* p = text;
    for (; count <= 15; ++p)
    {
        if (*p >= '0' && *p <= '9')
        {
            digits = digits * 10 + static_cast<uint64_t>(*p - '0');
            ++count;
            if (decimals >= 0)
                ++decimals;
        }
        else if (*p == '.' && decimals < 0)
            decimals = 0;
        else
            break;
    }
    if (*p == '\0' && count > 0 && count <= 15)
    {
        static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        return static_cast<float>(static_cast<double>(digits) / kPowers[std::max(decimals, 0)]);
    }
    const double value = platform::ParseDouble(text);
    return std::isnan(value) ? 0.0f : static_cast<float>(value);
}

// Without the blanks and line ends around it.
std::string_view Trimmed(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\r\n";
    const size_t begin = text.find_first_not_of(kBlanks);
    if (begin == std::string_view::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(kBlanks) - begin + 1);
}

// A flag text means no only as "N" in any case.
bool FlagValue(std::string_view text)
{
    return !platform::EqualsNoCase(text, "N");
}
} // namespace

enum class CTarifFileReader::Element : unsigned char
{
    Other,
    List,
    Provider,
    Rule,
    Set,
    And,
    Or,
    Not,
    Eq,
    Ne,
    Gt,
    Lt,
    Ge,
    Le,
    InRange,
    Name,
    Number,
    UserName,
    Password,
    Info,
    RegistrationRequired,
    SkipFirstPage,
    FreeMinutes,
};

namespace
{
using Element = CTarifFileReader::Element;

// A whole comparison with a literal, inline: it stops at the first
// difference, so never reads past the end of a shorter name.
template <size_t N> bool Is(const char* name, const char (&known)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (name[i] != known[i])
            return false;
    return true;
}

// Names are compared exactly, case and all; one look-up per start tag, told
// apart by the first letters before any whole comparison.
Element Classify(const char* name)
{
    switch (name[0])
    {
    case 'P':
        return Is(name, "Provider")        ? Element::Provider
               : Is(name, "Providerliste") ? Element::List
                                           : Element::Other;
    case 'r':
        return Is(name, "rule") ? Element::Rule : Element::Other;
    case 's':
        return Is(name, "set")             ? Element::Set
               : Is(name, "skipfirstpage") ? Element::SkipFirstPage
                                           : Element::Other;
    case 'a':
        return Is(name, "and")                ? Element::And
               : Is(name, "anmeldepflichtig") ? Element::RegistrationRequired
                                              : Element::Other;
    case 'o':
        return Is(name, "or") ? Element::Or : Element::Other;
    case 'n':
        return Is(name, "not")    ? Element::Not
               : Is(name, "ne")   ? Element::Ne
               : Is(name, "name") ? Element::Name
                                  : Element::Other;
    case 'e':
        return Is(name, "eq") ? Element::Eq : Element::Other;
    case 'g':
        return Is(name, "gt") ? Element::Gt : Is(name, "ge") ? Element::Ge : Element::Other;
    case 'l':
        return Is(name, "lt") ? Element::Lt : Is(name, "le") ? Element::Le : Element::Other;
    case 'i':
        return Is(name, "in-range") ? Element::InRange
               : Is(name, "info")   ? Element::Info
                                    : Element::Other;
    case 't':
        return Is(name, "telefonnummer") ? Element::Number : Element::Other;
    case 'u':
        return Is(name, "username") ? Element::UserName : Element::Other;
    case 'p':
        return Is(name, "passwort") ? Element::Password : Element::Other;
    case 'f':
        return Is(name, "freiminuten") ? Element::FreeMinutes : Element::Other;
    default:
        return Element::Other;
    }
}

bool IsTextElement(Element element)
{
    return element >= Element::Name;
}

int ComparisonKind(Element element)
{
    switch (element)
    {
    case Element::Eq:
        return CConditionCompare::KindEq;
    case Element::Ne:
        return CConditionCompare::KindNe;
    case Element::Gt:
        return CConditionCompare::KindGt;
    case Element::Lt:
        return CConditionCompare::KindLt;
    case Element::Ge:
        return CConditionCompare::KindGe;
    case Element::Le:
        return CConditionCompare::KindLe;
    case Element::InRange:
        return CConditionCompare::KindInRange;
    default:
        return -1;
    }
}

int GroupMode(Element element)
{
    switch (element)
    {
    case Element::And:
        return CConditionGroup::ModeAnd;
    case Element::Or:
        return CConditionGroup::ModeOr;
    case Element::Not:
        return CConditionGroup::ModeNot;
    default:
        return -1;
    }
}
} // namespace

CTarifFileReader::CTarifFileReader() = default;
CTarifFileReader::~CTarifFileReader() = default;

bool CTarifFileReader::Parse(std::string_view xml)
{
    return End(Begin() && Feed(xml, true));
}

namespace
{
using FileStamp = CTarifFileReader::StoredBytes::Stamp;

int64_t Nanoseconds(const timespec& time)
{
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

FileStamp StampOf(const struct stat& st)
{
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            static_cast<uint64_t>(st.st_size), Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}
} // namespace

CTarifFileReader::ReadWatch::ReadWatch(int fd) : m_fd(fd)
{
    struct stat st
    {
    };
    timespec now{};
    m_ok = ::fstat(fd, &st) == 0 && ::clock_gettime(CLOCK_REALTIME, &now) == 0;
    if (m_ok)
    {
        m_before = StampOf(st);
        m_startedNs = Nanoseconds(now);
    }
}

CTarifFileReader::StoredBytes::Stamp CTarifFileReader::ReadWatch::Stamp() const
{
    struct stat st
    {
    };
    // A write in the same tick of the clock as the last one leaves the times
    // as they were: only a file whose last change lies well before the read
    // shows every later change in them.
    constexpr int64_t kSettledNs = int64_t{StoredBytes::kSettledSeconds} * 1000000000;
    if (!m_ok || ::fstat(m_fd, &st) != 0 || StampOf(st) != m_before ||
        m_before.changedNs > m_startedNs - kSettledNs)
        return {};
    return m_before;
}

CTarifFileReader::StoredBytes::Stamp CTarifFileReader::ReadWatch::Now(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(platform::NativePath(path).c_str(), &st) == 0 ? StampOf(st) : FileStamp();
}

bool CTarifFileReader::ParseStoredFile(const std::string& path, StoredBytes* read)
{
    // Read into the parser's own buffer, descrambled there: expat would copy
    // any other buffer into it first. After every piece but the last, expat
    // counts the lines and columns of all of it once more, an eighth of its
    // time; so a file of up to some 30,000 providers goes in as one final
    // piece. A start reads the list's image, not this file, and the records
    // a parse builds take about as much as the file or more, so the buffer
    // at most doubles what the parse holds, and only while it runs. A larger
    // file goes piece by piece: a huge download is not held whole beside them.
    constexpr size_t kPiece = 256 << 10;
    constexpr size_t kWholeFile = 16 << 20;
    const int fd = ::open(platform::NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<uint64_t>(st.st_size) <= kMaxTarifFileBytes && Begin();
    CTarifDescrambler chain;
    const ReadWatch watch(fd);
    platform::Sha256 sha;
    uint64_t total = 0;
    // one more than the file's size, so that its end is found in this piece;
    // a file that grows while it is read goes on in pieces
    size_t piece = ok && static_cast<uint64_t>(st.st_size) < kWholeFile
                       ? static_cast<size_t>(st.st_size) + 1
                       : kPiece;
    for (bool end = false; ok && !end; piece = kPiece)
    {
        char* buffer = static_cast<char*>(XML_GetBuffer(m_parser, static_cast<int>(piece)));
        if (!buffer)
        {
            ok = false;
            break;
        }
        size_t filled = 0;
        while (filled < piece)
        {
            const ssize_t n = ::read(fd, buffer + filled, piece - filled);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                ok = false;
            if (n <= 0)
            {
                end = true;
                break;
            }
            filled += static_cast<size_t>(n);
        }
        total += filled;
        ok = ok && total <= kMaxTarifFileBytes;
        if (read)
            sha.Update(buffer, filled);
        chain.Apply(buffer, filled);
        ok = ok &&
             XML_ParseBuffer(m_parser, static_cast<int>(filled), end ? 1 : 0) == XML_STATUS_OK &&
             !m_bTooDeep;
    }
    if (read)
        *read = {total, sha.Final(), watch.Stamp()};
    ::close(fd);
    return End(ok);
}

bool CTarifFileReader::Begin()
{
    m_parser = XML_ParserCreate(nullptr);
    m_bTooDeep = false;
    if (!m_parser)
        return false;
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, &CTarifFileReader::OnStart, &CTarifFileReader::OnEnd);
    m_nOpenTexts = 0;
    return true;
}

bool CTarifFileReader::Feed(std::string_view piece, bool final)
{
    if (piece.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return false;
    return XML_Parse(m_parser, piece.data(), static_cast<int>(piece.size()), final ? 1 : 0) ==
               XML_STATUS_OK &&
           !m_bTooDeep;
}

bool CTarifFileReader::End(bool ok)
{
    if (m_parser)
        XML_ParserFree(m_parser);
    m_parser = nullptr;
    // a provider left open by a broken file is not complete
    m_pProvider.reset();
    m_pValues = nullptr;
    m_pRule = nullptr;
    m_code.Clear();
    m_stack.clear();
    m_text.clear();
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
    // only the text elements keep what is inside them
    auto* reader = static_cast<CTarifFileReader*>(self);
    if (reader->m_stack.empty())
        return;
    const Frame& frame = reader->m_stack.back();
    if (!frame.skipped && IsTextElement(frame.element))
        reader->m_text.append(text, static_cast<size_t>(length));
}

void CTarifFileReader::CountTextElement(int change)
{
    // The blanks and line ends between the other elements are most of the
    // character data of a list; expat hands over none of it while no
    // handler is set.
    const bool wanted = m_nOpenTexts > 0;
    m_nOpenTexts += change;
    if (wanted != (m_nOpenTexts > 0))
        XML_SetCharacterDataHandler(m_parser,
                                    m_nOpenTexts > 0 ? &CTarifFileReader::OnText : nullptr);
}

void CTarifFileReader::StartElement(const char* name, const char** attributes)
{
    if (m_bTooDeep)
        return;
    if (m_stack.size() >= kMaxNesting)
    {
        m_bTooDeep = true;
        XML_StopParser(m_parser, XML_FALSE);
        return;
    }
    Frame& frame = m_stack.emplace_back();
    frame.element = Classify(name);
    // a provider counts wherever it stands, also inside an ignored element
    if (frame.element != Element::Provider && m_stack.size() > 1 &&
        m_stack[m_stack.size() - 2].skipped)
    {
        frame.skipped = true;
        return;
    }

    bool taken = true;
    const int kind = ComparisonKind(frame.element);
    const int mode = GroupMode(frame.element);
    switch (frame.element)
    {
    case Element::List:
        if (const char* date = AttributeValue(attributes, "date"))
        {
            m_strDate = date;
            m_bHasDate = true;
        }
        break;
    case Element::Provider:
        StartProvider(attributes);
        break;
    case Element::Rule:
        taken = StartRule();
        break;
    case Element::Set:
        taken = StartSet(attributes);
        break;
    default:
        if (mode >= 0)
        {
            taken = StartGroup(mode);
            frame.pushedGroup = taken;
        }
        else if (kind >= 0)
            taken = StartComparison(kind, attributes);
        else if (IsTextElement(frame.element))
        {
            taken = m_pProvider != nullptr;
            frame.textStart = m_text.size();
            if (taken)
                CountTextElement(1);
        }
        break;
    }
    frame.skipped = !taken;
}

void CTarifFileReader::EndElement()
{
    // the parser may still end the empty element it stopped in
    if (m_bTooDeep || m_stack.empty())
        return;
    const Frame frame = m_stack.back();
    m_stack.pop_back();
    if (frame.skipped)
        return;
    if (IsTextElement(frame.element))
    {
        CountTextElement(-1);
        ApplyText(frame.element, Trimmed(std::string_view(m_text).substr(frame.textStart)));
        m_text.resize(frame.textStart);
    }
    else if (frame.element == Element::Provider)
        EndProvider();
    else if (frame.element == Element::Rule)
    {
        if (m_pRule)
            m_pRule->SetCode(m_code);
        m_code.Clear();
        // the base set comes before the first rule; a "set" after it is skipped
        m_pRule = nullptr;
        m_pValues = nullptr;
    }
    else if (frame.pushedGroup && m_pRule)
        m_code.CloseGroup();
}

void CTarifFileReader::StartProvider(const char** attributes)
{
    // Inside another provider it becomes the current one: the outer one is
    // given up, since its end tag then finds no provider to store.
    m_pRule = nullptr;
    m_code.Clear();
    m_pProvider = std::make_unique<CTarifProvider>();
    m_pProvider->SetValues(std::make_unique<CTarifValues>());
    m_pValues = m_pProvider->GetValues();
    if (const char* id = AttributeValue(attributes, "id"))
        m_pProvider->SetId(id);
    if (const char* active = AttributeValue(attributes, "active"))
        m_pProvider->SetActive(!platform::EqualsNoCase(active, "n"));
}

bool CTarifFileReader::StartRule()
{
    if (!m_pProvider || m_pRule)
        return false;
    if (!m_pProvider->GetRuleList())
        m_pProvider->SetRuleList(std::make_unique<CTarifRuleList>());
    auto rule = std::make_unique<CTarifRule>();
    m_code.Clear();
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
    // places further on. A keyword without its number spoils the element, so
    // the list is checked whole before any value is taken.
    const auto keyword = [](const char* text)
    {
        switch (text[0])
        {
        case 'p':
            return Is(text, "preis") ? 0 : Is(text, "pfgeinwahl") ? 4 : -1;
        case 'g':
            return Is(text, "grundgebuehr") ? 1 : -1;
        case 'f':
            return Is(text, "freimin") ? 2 : -1;
        case 't':
            return Is(text, "takt") ? 3 : -1;
        default:
            return -1;
        }
    };
    const size_t count = CountStrings(attributes);
    for (size_t i = 0; i < count; ++i)
        if (keyword(attributes[i]) >= 0)
        {
            if (i + 2 >= count)
                return false;
            i += 2;
        }
    for (size_t i = 0; i < count; ++i)
    {
        const char* number = i + 2 < count ? attributes[i + 2] : nullptr;
        switch (keyword(attributes[i]))
        {
        case 0:
            m_pValues->SetPrice(Cents(number));
            break;
        case 1:
            m_pValues->SetBaseFee(Cents(number));
            break;
        case 2:
            m_pValues->SetFreeMinutes(platform::ParseInt(number));
            break;
        case 3:
            m_pValues->SetTakt(platform::ParseInt(number));
            break;
        case 4:
            m_pValues->SetDialInFee(Cents(number));
            break;
        default:
            continue;
        }
        i += 2;
    }
    return true;
}

bool CTarifFileReader::StartGroup(int mode)
{
    if (!m_pRule)
        return false;
    m_code.OpenGroup(mode);
    return true;
}

struct CTarifFileReader::Operand
{
    uint8_t nameIndex;
};

bool CTarifFileReader::StartComparison(int kind, const char** attributes)
{
    using namespace std::string_view_literals;
    using Variable = CConditionCompare::Variable;
    if (!m_pRule || CountStrings(attributes) < 4)
        return false;
    const std::string_view name = attributes[1];
    const std::string_view operand = attributes[3];

    // the name is looked up once for every condition made of it
    const Operand subject{CConditionCompare::NameIndex(name)};
    const Variable variable = CConditionCompare::VariableOf(subject.nameIndex);
    if (variable == Variable::Calls || variable == Variable::OnlineMinutes)
    {
        const std::string_view period = name.substr(name.find('.') + 1);
        if (period == "monat"sv)
            m_pProvider->SetPeriodKind(1);
        else if (period == "woche"sv)
            m_pProvider->SetPeriodKind(2);
        else if (period == "tag"sv)
            m_pProvider->SetPeriodKind(3);
    }
    if (variable == Variable::Calls ||
        (variable == Variable::Unknown && name.find("anrufe"sv) != std::string_view::npos))
        m_pProvider->SetCountsCalls(true);

    if (kind == CConditionCompare::KindInRange)
    {
        AddInRange(subject, operand);
        return true;
    }
    int value = 0;
    if (variable == Variable::Holiday &&
        (kind == CConditionCompare::KindEq || kind == CConditionCompare::KindNe))
        value = operand == "N" ? 0 : 1;
    else
        value = platform::ParseInt(operand);
    m_code.AddComparison(kind, subject.nameIndex, value);
    return true;
}

void CTarifFileReader::AddInRange(const Operand& subject, std::string_view operand)
{
    // One element of a range: "v", "-b", "a-" or "a-b".
    const auto addItem = [this, &subject](std::string_view item, bool alone)
    {
        const auto add = [this, &subject](int kind, int value1, int value2 = 0)
        { m_code.AddComparison(kind, subject.nameIndex, value1, value2); };
        const size_t dash = item.find('-');
        if (dash == std::string_view::npos)
        {
            if (alone)
                return add(CConditionCompare::KindInRange, 0, platform::ParseInt(item));
            return add(CConditionCompare::KindEq, platform::ParseInt(item));
        }
        const std::string_view before = item.substr(0, dash);
        const std::string_view after = item.substr(dash + 1);
        if (dash == 0 && !alone)
            return add(CConditionCompare::KindLe, platform::ParseInt(after));
        if (dash > 0 && platform::Trim(after).empty())
            return add(CConditionCompare::KindGe, platform::ParseInt(before));
        add(CConditionCompare::KindInRange, platform::ParseInt(before), platform::ParseInt(after));
    };

    if (operand.find(',') == std::string_view::npos)
    {
        addItem(operand, true);
        return;
    }
    m_code.OpenGroup(CConditionGroup::ModeOr);
    size_t start = 0;
    while (true)
    {
        const size_t comma = operand.find(',', start);
        addItem(operand.substr(start, comma - start), false);
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    m_code.CloseGroup();
}

void CTarifFileReader::ApplyText(Element element, std::string_view text)
{
    if (text.empty() || !m_pProvider)
        return;
    if (element == Element::Name)
    {
        std::string name(text);
        if (name[0] >= 'a' && name[0] <= 'z')
            name[0] = static_cast<char>(name[0] - 'a' + 'A');
        m_pProvider->SetName(name);
    }
    else if (element == Element::Number)
        m_pProvider->SetPhoneNumber(std::string(text));
    else if (element == Element::UserName)
        m_pProvider->SetUserName(std::string(text));
    else if (element == Element::Password)
        m_pProvider->SetPassword(std::string(text));
    else if (element == Element::Info)
    {
        // one line of the info text per line of the element
        size_t start = 0;
        while (start <= text.size())
        {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos)
                end = text.size();
            const std::string_view line = Trimmed(text.substr(start, end - start));
            if (!line.empty())
                m_pProvider->AppendInfo(std::string(line));
            start = end + 1;
        }
    }
    else if (element == Element::RegistrationRequired)
        m_pProvider->SetRegistrationRequired(FlagValue(text));
    else if (element == Element::SkipFirstPage)
        m_pProvider->SetSkipFirstPage(FlagValue(text));
    else if (element == Element::FreeMinutes)
        m_pProvider->SetHasFreeMinutes(FlagValue(text));
}

void CTarifFileReader::EndProvider()
{
    std::unique_ptr<CTarifProvider> provider = std::move(m_pProvider);
    m_pValues = nullptr;
    m_pRule = nullptr;
    m_code.Clear();
    if (!provider)
        return;
    std::string id = provider->GetId();
    if (id.empty())
        return;
    // lists come in id order: a new id then goes at the end, found at once
    if (m_providers.empty() || m_providers.rbegin()->first < id)
        m_providers.emplace_hint(m_providers.end(), std::move(id), std::move(provider));
    else
        m_providers[id] = std::move(provider); // a later provider with the same id wins
}
