#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class CConditionGroup;
class CTarifMoment;
class CTarifProvider;

// The conditions of a rule as one run of words, the way a loaded tariff list
// keeps them: a list of 10,000 providers with ten rules each holds well over
// 100,000 conditions, and an object for each took more room than the
// condition itself. A
// comparison is a word of its kind, variable and name, then its first value
// and, for a range, its second; a group is a word of its mode, then the
// number of words of its members, which follow it.
class CConditionCode
{
  public:
    // Building in the order of the document: a group's members come between
    // its OpenGroup and CloseGroup. `kind` is one of CConditionCompare's
    // kinds, `mode` one of CConditionGroup's modes.
    void AddComparison(int kind, uint8_t nameIndex, int value1, int value2 = 0);
    void OpenGroup(int mode);
    void CloseGroup();
    void Clear();
    bool IsEmpty() const { return m_words.empty(); }
    std::span<const uint32_t> GetWords() const { return m_words; }

    // Combines the members of `words` as a group of that mode combines its
    // conditions.
    static bool Evaluate(int mode, std::span<const uint32_t> words, const CTarifProvider& provider,
                         const CTarifMoment& moment);
    // Whether `words` are members as this class builds them: known kinds,
    // modes and names, each comparison's variable that of its name, every
    // group within the words and at most `maxDepth` groups deep. Code read
    // from outside is checked so before it is evaluated.
    static bool IsWellFormed(std::span<const uint32_t> words, size_t maxDepth);
    // Adds the members of `words` to the group, each as an object.
    static void AddTo(CConditionGroup& group, std::span<const uint32_t> words);

  private:
    std::vector<uint32_t> m_words;
    std::vector<size_t> m_open; // where the word of each open group is
};
