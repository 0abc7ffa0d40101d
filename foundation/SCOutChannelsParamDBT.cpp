/*
 * Defines a table of output channel parameters, one record per segment. The constructor runs
 * InternalInit, which declares five fields, and SetRecord later fills them by position.
 * AddSegmentRecord appends a record and passes its index to SetRecord with starting values.
 */
#include "foundation/SCOutChannelsParamDBT.h"

#include <cstring>

SCOutChannelsParamDBT::SCOutChannelsParamDBT()
{
    InternalInit();
}

const char* SCOutChannelsParamDBT::GetClassName() const { return "SCOutChannelsParamDBT"; }

// A null name matches nothing here and goes on to the base class, as does any other name than this
// one.
bool SCOutChannelsParamDBT::IsDerivedFrom(const char* className) const
{
    return (className && std::strcmp(className, "SCOutChannelsParamDBT") == 0) || LCDBTable::IsDerivedFrom(className);
}

// The copy is allocated with new and handed over as a raw pointer, so the receiver has to release
// it.
LCDBTable* SCOutChannelsParamDBT::CloneTable() const { return new SCOutChannelsParamDBT(*this); }

void SCOutChannelsParamDBT::InternalInit()
{
    LCDBGuard("SCOutChannelsParamDBT::InternalInit()", [&] {
        LCDBTable::InternalInit();
        // The order matters: SetRecord writes SegmentName as field 0 through InputChannelsList as
        // field 4, so a field inserted or moved here needs the same change there.
        AddField("SegmentName", LCDB_SZ, "Название участка");
        AddField("NormalClosedLogic", LCDB_BOOL, "Нормально-замкнутая логика");
        AddField("ManualControl", LCDB_BOOL, "Возможность ручного управления");
        AddField("AutoOffTime", LCDB_U32, "Время автоматического отключения");
        AddField("InputChannelsList", LCDB_ASZ, "Список управляющих участков");
    });
}

void SCOutChannelsParamDBT::SetRecord(const char* segmentName, DWORD index, bool normalClosedLogic,
                                      bool manualControl, DWORD autoOffTime, const void* inputChannelsList)
{
    LCDBGuard("SCOutChannelsParamDBT::SetRecord()", [&] {
        LCDBRecord rec(this, index);
        rec[0u].SetValueAsSZ(segmentName);
        rec[1u].SetValueAsBOOL(normalClosedLogic);
        rec[2u].SetValueAsBOOL(manualControl);
        rec[3u].SetValueAsU32(autoOffTime);
        rec[4u].SetValueAsASZ(inputChannelsList);
    });
}

DWORD SCOutChannelsParamDBT::AddSegmentRecord(const char* segmentName)
{
    static const BYTE kEmptyList[4] = {0, 0, 0, 0};
    return LCDBGuard("SCOutChannelsParamDBT::AddSegmentRecord()", [&] {
        const DWORD index = AddRecord();
        // A new segment starts with normally closed logic and manual control on, and an automatic
        // switch-off time of 0.
        SetRecord(segmentName, index, true, true, 0, kEmptyList);
        return index;
    });
}
