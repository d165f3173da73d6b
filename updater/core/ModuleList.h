/*
 * Holds module records by value in the order they were added. Indexing and iteration reach the
 * stored records themselves, so changes made through them stay in the list.
 */
#pragma once
#include "updater/core/UpdateModule.h"

#include <cstddef>
#include <vector>

// An ordered list of module records.
class CModuleList
{
  public:
    void Add(const CUpdateModule& module) { m_items.push_back(module); }
    void RemoveAll() { m_items.clear(); }
    size_t GetSize() const { return m_items.size(); }
    bool IsEmpty() const { return m_items.empty(); }

    // The index is not checked and must be below GetSize(); a later Add may move the records and
    // invalidate the reference.
    CUpdateModule& operator[](size_t index) { return m_items[index]; }
    const CUpdateModule& operator[](size_t index) const { return m_items[index]; }

    std::vector<CUpdateModule>::iterator begin() { return m_items.begin(); }
    std::vector<CUpdateModule>::iterator end() { return m_items.end(); }
    std::vector<CUpdateModule>::const_iterator begin() const { return m_items.begin(); }
    std::vector<CUpdateModule>::const_iterator end() const { return m_items.end(); }

  private:
    std::vector<CUpdateModule> m_items;
};
