/*
 * Packs a rule's conditions into one flat run of words and walks that run in three ways: to
 * evaluate it, to check it and to turn it into condition objects. Each walk reads a head word,
 * which tells a group from a comparison and so how many words to step over. Evaluate and AddTo
 * test neither lengths nor kinds, so words not built by this class must pass IsWellFormed before
 * they reach them.
 */
#include "tariffs/ConditionCode.h"

#include "tariffs/ConditionCompare.h"
#include "tariffs/ConditionGroup.h"

#include <array>
#include <cstdint>
#include <memory>

namespace
{
// The first word of a member: a group has the top bit and its mode; a
// comparison its kind, the place of its name and its variable, a byte each.
constexpr uint32_t kGroup = 1u << 31;
constexpr uint32_t kByte = 0xFF;

bool IsGroup(uint32_t head)
{
    return (head & kGroup) != 0;
}

int KindOf(uint32_t head)
{
    return static_cast<int>(head & kByte);
}

// The words a comparison of that kind takes.
size_t ComparisonWords(int kind)
{
    return kind == CConditionCompare::KindInRange ? 3 : 2;
}

// The second value of the comparison at `at`; 0 for a kind with one.
int SecondValue(const uint32_t* at)
{
    return ComparisonWords(KindOf(*at)) == 3 ? static_cast<int>(at[2]) : 0;
}
// For each name's place, the variable its code must carry; -1 for a place
// that holds no name. A big list checks the code of every rule it reads.
const std::array<int16_t, 256>& VariableOfPlace()
{
    // Built once, on first use; the language makes that initialization safe across threads.
    static const std::array<int16_t, 256> table = []
    {
        std::array<int16_t, 256> places{};
        for (unsigned index = 0; index < places.size(); ++index)
        {
            const auto place = static_cast<uint8_t>(index);
            // kUnknownName needs its own test: its name is empty like that of an unused place, yet
            // a comparison with an unknown name is valid code.
            const bool named = place == CConditionCompare::kUnknownName ||
                               !CConditionCompare::NameAt(place).empty();
            places[index] =
                named ? static_cast<int16_t>(CConditionCompare::VariableOf(place)) : int16_t{-1};
        }
        return places;
    }();
    return table;
}
} // namespace

void CConditionCode::AddComparison(int kind, uint8_t nameIndex, int value1, int value2)
{
    const auto variable = static_cast<uint32_t>(CConditionCompare::VariableOf(nameIndex));
    // Kind in bits 0 to 7, name place in 8 to 15, variable in 16 to 23; place 3 thus adds 0x300.
    // The top byte stays 0, which keeps the word from looking like a group.
    m_words.push_back((static_cast<uint32_t>(kind) & kByte) | uint32_t{nameIndex} << 8 |
                      variable << 16);
    m_words.push_back(static_cast<uint32_t>(value1));
    if (ComparisonWords(kind) == 3)
        m_words.push_back(static_cast<uint32_t>(value2));
}

void CConditionCode::OpenGroup(int mode)
{
    // Remembers an index and not a pointer, since the vector may move its words as it grows. The 0
    // pushed below holds the place of the length until CloseGroup fills it in.
    m_open.push_back(m_words.size());
    m_words.push_back(kGroup | (static_cast<uint32_t>(mode) & kByte));
    m_words.push_back(0);
}

void CConditionCode::CloseGroup()
{
    // A close without an open group does nothing.
    if (m_open.empty())
        return;
    const size_t at = m_open.back();
    m_open.pop_back();
    // The length leaves out the group's own two words but counts those of nested groups. A group
    // at word 4 that holds a plain comparison and a range ends at 11 words: 11 - 4 - 2 = 5.
    m_words[at + 1] = static_cast<uint32_t>(m_words.size() - at - 2);
}

void CConditionCode::Clear()
{
    m_words.clear();
    m_open.clear();
}

bool CConditionCode::Evaluate(int mode, std::span<const uint32_t> words,
                              const CTarifProvider& provider, const CTarifMoment& moment)
{
    const uint32_t* at = words.data();
    const uint32_t* const end = at + words.size();
    // Combine draws the members one at a time: each call of the lambda stores one result in
    // `holds` and returns true, or returns false at the end.
    return CConditionGroup::Combine(
        mode,
        [&](bool& holds)
        {
            if (at == end)
                return false;
            const uint32_t head = *at;
            if (IsGroup(head))
            {
                const uint32_t size = at[1];
                holds = Evaluate(static_cast<int>(head & kByte), {at + 2, size}, provider, moment);
                // Steps by the stored length, so the place of the next member does not depend on
                // how many members the inner call looked at.
                at += 2 + size;
                return true;
            }
            const int kind = KindOf(head);
            holds = CConditionCompare::Holds(
                kind, static_cast<CConditionCompare::Variable>(head >> 16 & kByte),
                static_cast<int>(at[1]), SecondValue(at), provider, moment);
            at += ComparisonWords(kind);
            return true;
        });
}

bool CConditionCode::IsWellFormed(std::span<const uint32_t> words, size_t maxDepth)
{
    const std::array<int16_t, 256>& places = VariableOfPlace();
    for (size_t at = 0; at < words.size();)
    {
        const uint32_t head = words[at];
        if (IsGroup(head))
        {
            const int mode = static_cast<int>(head & kByte);
            // The order of the tests matters: a depth of 0 is refused before maxDepth - 1 could
            // wrap, and two words must remain before the length is read and before 2 is
            // subtracted. The length is compared with what remains, not added to `at`, so a huge
            // one cannot overflow.
            if ((head & ~(kGroup | kByte)) != 0 || maxDepth == 0 ||
                (mode != CConditionGroup::ModeAnd && mode != CConditionGroup::ModeOr &&
                 mode != CConditionGroup::ModeNot) ||
                words.size() - at < 2 || words[at + 1] > words.size() - at - 2 ||
                !IsWellFormed(words.subspan(at + 2, words[at + 1]), maxDepth - 1))
                return false;
            at += 2 + size_t{words[at + 1]};
            continue;
        }
        const int kind = KindOf(head);
        const int variable = places[head >> 8 & kByte];
        // The kind comes from a byte and cannot be negative, so the upper bound is enough. The
        // stored variable must match its name because Evaluate goes by the variable alone, while
        // AddTo goes by the name.
        if (kind > CConditionCompare::KindNe || variable < 0 || (head >> 24) != 0 ||
            (head >> 16 & kByte) != static_cast<uint32_t>(variable) ||
            words.size() - at < ComparisonWords(kind))
            return false;
        at += ComparisonWords(kind);
    }
    return true;
}

void CConditionCode::AddTo(CConditionGroup& group, std::span<const uint32_t> words)
{
    // one level of groups per call: the reader bounds how deep they nest
    for (const uint32_t* at = words.data(); at < words.data() + words.size();)
    {
        const uint32_t head = *at;
        if (IsGroup(head))
        {
            const uint32_t size = at[1];
            // The inner group gets its parent's address here and is filled before the parent takes
            // ownership of it.
            auto inner = std::make_unique<CConditionGroup>(static_cast<int>(head & kByte), &group);
            AddTo(*inner, {at + 2, size});
            group.AddCondition(std::move(inner));
            at += 2 + size;
            continue;
        }
        const int kind = KindOf(head);
        group.AddCondition(
            std::make_unique<CConditionCompare>(kind, static_cast<uint8_t>(head >> 8 & kByte),
                                                static_cast<int>(at[1]), SecondValue(at)));
        at += ComparisonWords(kind);
    }
}
