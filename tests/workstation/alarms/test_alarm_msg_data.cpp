// The alarm record: its archive event, the pen it selects for each channel kind and state, and
// the rows of the alarm list that own copies of it.
#include <gtest/gtest.h>

#include <memory>

#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPState.h"
#include "platform/Window.h"
#include "tests/ui/UiTestParent.h"
#include "workstation/alarms/PCAlarmListCtrl.h"
#include "workstation/alarms/PCAlarmMsgData.h"
#include "workstation/alarms/PCSchemeOwner.h"
#include "workstation/scheme/PCScheme.h"

namespace {

// A window with a scheme of three segments, every object drawn with the first pen of its group.
class SchemeWindow : public CWnd, public PCSchemeOwner {
public:
    SchemeWindow() : scheme(names, "/nonexistent/Scheme.table")
    {
        CreateHandle();
        // Objects 0 and 2 start in the input group and object 1 in the device group, so the
        // positions read later are positions within those groups.
        scheme.GetObject(0)->m_pPen = scheme.GetGroupPen(0, PCSCHEME_GROUP_IN);
        scheme.GetObject(1)->m_pPen = scheme.GetGroupPen(0, PCSCHEME_GROUP_DEV);
        scheme.GetObject(2)->m_pPen = scheme.GetGroupPen(0, PCSCHEME_GROUP_IN);
    }
    PCSchemeBase* GetOwnerScheme() const override { return const_cast<PCScheme*>(&scheme); }
    // Must stay above scheme: members are built in declaration order, and the scheme's constructor
    // is given these names.
    PCSchemeSegmentNames names{{"Вход", "Устройство", "Выход"}};
    PCScheme scheme;
};

std::unique_ptr<LCPTPIPDevice> MakeDevice()
{
    auto d = std::make_unique<LCPTPIPDevice>(nullptr, 1, 1, 0x0001A001, 38400, "Тесморин-М QX21");
    // Each of the three channel kinds gets one channel with nine states, 0 to 8. State 9 and kind
    // 3 in the table below are thus the first values out of range.
    for (DWORD row = 0; row < 3; ++row) {
        auto* c = new LCPTPIPDeviceChanel();
        for (int s = 0; s < 9; ++s)
            c->GetStates().AddElem(new LCPTPIPState("s"));
        d->GetChanels(row).AddElem(c);
    }
    return d;
}

int Position(SchemeWindow& w, DWORD object)
{
    // Stays -1 if FindPen stores no position, which no expected value in the table matches.
    int position = -1;
    w.scheme.FindPen(w.scheme.GetObject(object)->m_pPen, &position);
    return position;
}

// The channel index is fixed at 0, the only channel of each kind in MakeDevice. The record is new
// on every call, but the pens it changes belong to the shared window and persist.
PCAlarmMsgData Record(SchemeWindow& w, LCPTPIPDevice* d, LONG kind, LONG state, LONG object)
{
    PCAlarmMsgData rec(&w, d, kind, 0);
    rec.m_nState = state;
    rec.m_nSchemeObject = object;
    return rec;
}

TEST(AlarmMsgData, PensFollowTheKindAndStateTable)
{
    UiTestApp app;
    SchemeWindow w;
    auto d = MakeDevice();
    struct Case {
        LONG kind, state, object;
        bool changed;
        int position;
    };
    // The order of the rows matters, as each starts from the pen the previous ones left. Kind 1
    // state 7 moves object 0 to position 3 and returns true; the same row again returns false
    // because the pen is already there. State 5 moves it to 5 and state 8 back to 3, where the
    // invalid states -1 and 9 and the invalid kind 3 leave it.
    const Case cases[] = {
        {1, 7, 0, true, 3},  {1, 7, 0, false, 3}, {1, 6, 0, false, 3}, {1, 5, 0, true, 5}, {1, 8, 0, true, 3},
        {0, 6, 1, true, 6},  {0, 0, 1, true, 0},  {2, 2, 2, true, 2},  {2, 3, 2, false, 2}, {1, -1, 0, false, 3},
        {1, 9, 0, false, 3}, {3, 1, 0, false, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Record(w, d.get(), c.kind, c.state, c.object).SelectSchemePen(), c.changed) << c.kind << "/" << c.state;
        EXPECT_EQ(Position(w, static_cast<DWORD>(c.object)), c.position) << c.kind << "/" << c.state;
    }
    // No window, no device, an object beyond the scheme: nothing.
    EXPECT_FALSE(Record(w, d.get(), 1, 0, 3).SelectSchemePen());
    EXPECT_FALSE(Record(w, nullptr, 1, 0, 0).SelectSchemePen());
    PCAlarmMsgData noOwner = Record(w, d.get(), 1, 0, 0);
    noOwner.m_pOwner = nullptr;
    EXPECT_FALSE(noOwner.SelectSchemePen());
    // Only the window is destroyed; the scheme is a member and still exists, so Position can be
    // used afterwards.
    w.DestroyWindow();
    EXPECT_FALSE(Record(w, d.get(), 1, 0, 0).SelectSchemePen());
    // Position 3 was set by the row for state 8, so none of the refused calls above moved the pen.
    EXPECT_EQ(Position(w, 0), 3);
}

TEST(AlarmMsgData, ArchiveEventAndCopies)
{
    auto d = MakeDevice();
    PCAlarmMsgData rec(nullptr, d.get(), 1, 0);
    rec.m_nState = 3;
    rec.m_Time = 1700000000;
    rec.m_strSource = "Север: зона 1";
    rec.m_strMessage = "Тревога";
    // The record has no owner window here, and none is needed for the archive event. The argument
    // comes back as m_nKind, and the record's source becomes the segment.
    const SCArchMsgData a = rec.GetArchMsgData(9);
    EXPECT_EQ(a.m_pDevice, d.get());
    EXPECT_EQ(a.m_nChanelKind, 1);
    EXPECT_EQ(a.m_nChanel, 0);
    EXPECT_EQ(a.m_nState, 3);
    EXPECT_EQ(a.m_Time, 1700000000);
    EXPECT_EQ(a.m_strSegment, "Север: зона 1");
    EXPECT_EQ(a.m_strMessage, "Тревога");
    EXPECT_TRUE(a.m_strUser.empty());
    EXPECT_EQ(a.m_nKind, 9);
    PCAlarmMsgData copy(rec);
    // Self-assignment must leave the strings intact.
    copy = copy;
    EXPECT_EQ(copy.m_strMessage, "Тревога");
    const PCAlarmMsgData blank;
    EXPECT_EQ(blank.m_nChanelKind, -1);
    EXPECT_EQ(blank.m_nSchemeObject, -1);
    EXPECT_EQ(blank.m_Time, 0);
}

TEST(AlarmListCtrl, RowsOwnTheirRecordsAndAreRenumbered)
{
    UiTestApp app;
    PCAlarmListCtrl list;
    ASSERT_TRUE(list.Create(LVS_REPORT, RECT{0, 0, 600, 200}, nullptr, 5));
    for (const char* caption : {"Примечание", "N", "Дата", "Время", "Участок", "Состояние"})
        list.InsertColumn(list.GetHeaderItemCount(), caption);
    // 2023-11-14 22:13:20 UTC; the tests run with TZ=UTC.
    for (int i = 0; i < 3; ++i) {
        // The record dies at the end of each pass, so the rows can only answer the later GetRecord
        // calls from copies of their own.
        PCAlarmMsgData rec;
        // The times are one second apart, so row 2 shows 22:13:22. Its number column reads 3, as
        // numbering starts at 1 while row indexes start at 0.
        rec.m_Time = 1700000000 + i;
        rec.m_strSource = "Участок " + std::to_string(i);
        rec.m_strMessage = "Тревога";
        EXPECT_EQ(rec.AddToListCtrl(list), i);
    }
    EXPECT_EQ(list.GetItemText(0, 2), "14.11.2023");
    EXPECT_EQ(list.GetItemText(2, 3), "22:13:22");
    EXPECT_EQ(list.GetItemText(1, 4), "Участок 1");
    EXPECT_EQ(list.GetItemText(2, 1), "3");
    ASSERT_NE(list.GetRecord(1), nullptr);
    EXPECT_EQ(list.GetRecord(1)->m_strSource, "Участок 1");

    // Accepting the second renumbers the rest; the deleted row's record goes with it (ASan sees).
    list.SelectItem(1, true);
    // The return value is the number of rows deleted. The former row 2 moves up to index 1, its
    // number changes from 3 to 2, and its record moves with it.
    EXPECT_EQ(list.DeleteSelectedItemsAndSave(), 1);
    EXPECT_EQ(list.GetItemText(0, 1), "1");
    EXPECT_EQ(list.GetItemText(1, 1), "2");
    EXPECT_EQ(list.GetRecord(1)->m_strSource, "Участок 2");

    // A time the calendar cannot hold gives empty date and time.
    std::string date = "x", time = "x";
    // Both strings start as "x", so finding them empty proves that the call cleared them and did
    // not merely leave them alone.
    PCAlarmMsgData::FormatLocalTime(0x7FFFFFFFFFFFFFFFLL, date, time);
    EXPECT_TRUE(date.empty());
    EXPECT_TRUE(time.empty());
}

}  // namespace
