// The output-channel settings table ("OutChannels.tbl"): one record per output segment with its
// logic, manual control, automatic switch-off time and the segments that control it.
#pragma once

#include "foundation/LCDBTable.h"

class SCOutChannelsParamDBT : public LCDBTable {
public:
    SCOutChannelsParamDBT();

    const char* GetClassName() const override;
    bool IsDerivedFrom(const char* className) const override;

    // Declares the five fields.
    void InternalInit();

    // Writes the five cells of an existing record; the list is a string array (count, then the
    // NUL-terminated names).
    void SetRecord(const char* segmentName, DWORD index, bool normalClosedLogic, bool manualControl,
                   DWORD autoOffTime, const void* inputChannelsList);
    // Appends a record: normally closed logic, manual control, no automatic switch-off, empty list.
    DWORD AddSegmentRecord(const char* segmentName);

protected:
    LCDBTable* CloneTable() const override;
};
