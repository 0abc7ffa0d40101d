// The scheme model with its two pen groups: "IN" (inputs and outputs, six states) and "DEV" (device
// channels, seven states). Construction loads the scheme file; a missing or bad file leaves empty
// objects and says so in the error flag and result text.
#pragma once

#include "workstation/scheme/PCSchemeBase.h"

// Pen group indexes.
constexpr int PCSCHEME_GROUP_IN = 0;
constexpr int PCSCHEME_GROUP_DEV = 1;

class PCScheme : public PCSchemeBase {
public:
    explicit PCScheme(const PCSchemeSegmentList& segments, const std::string& filePath = std::string());
    ~PCScheme() override;

    // Appends a group of one new pen per colour of the list (ended by 0): geometric, solid, round
    // joins, the end caps given, a solid brush of the colour.
    void AddPenGroup(const COLORREF* colours, DWORD width, DWORD endCap, const char* name);

private:
    // Deletes every group and its pens.
    void ReleasePenGroups();
};
