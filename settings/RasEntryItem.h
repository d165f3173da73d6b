#pragma once
#include <memory>
#include <string>
#include <vector>

// One entry of the allowed-entry and allowed-number lists: a phonebook entry
// name (or the name of a person or service) and its phone number.
class CRasEntryItem
{
  public:
    CRasEntryItem() = default;
    CRasEntryItem(std::string name, std::string number);
    virtual ~CRasEntryItem();

    const std::string& GetName() const { return m_strName; }
    void SetName(const std::string& name) { m_strName = name; }
    const std::string& GetNumber() const { return m_strNumber; }
    void SetNumber(const std::string& number) { m_strNumber = number; }

  protected:
    std::string m_strName;
    std::string m_strNumber;
};

// A list that owns its items.
using CRasEntryList = std::vector<std::unique_ptr<CRasEntryItem>>;
