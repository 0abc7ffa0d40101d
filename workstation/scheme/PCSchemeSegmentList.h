// What the scheme model needs of the installation's segment list: the segments' names in list order
// (a segment's position in the list is the index of its scheme object).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"

class PCSchemeSegmentList {
public:
    virtual ~PCSchemeSegmentList() = default;
    virtual DWORD GetSegmentCount() const = 0;
    // The name of a segment below the count.
    virtual const char* GetSegmentName(DWORD index) const = 0;
};

// A segment list that is only names.
class PCSchemeSegmentNames : public PCSchemeSegmentList {
public:
    PCSchemeSegmentNames() = default;
    explicit PCSchemeSegmentNames(std::vector<std::string> names) : m_Names(std::move(names)) {}

    DWORD GetSegmentCount() const override { return static_cast<DWORD>(m_Names.size()); }
    const char* GetSegmentName(DWORD index) const override { return m_Names.at(index).c_str(); }

    std::vector<std::string> m_Names;
};
