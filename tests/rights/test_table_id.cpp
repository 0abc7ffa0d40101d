// Record identifiers, the cell texts of the rights tables and the named settings.
#include <gtest/gtest.h>

#include "RightsTestKit.h"
#include "rights/SCRASUserGroupsDBT.h"
#include "rights/SCRASUsersDBT.h"

using namespace rightstest;

// Checks how record IDs are packed, created and shown, and how the rights tables and named
// settings present their values. An ID is a timestamp and a suffix packed into 64 bits, so one
// number serves as the record's key and as the source of its displayed text. MakeNewID chooses
// against the clock and the IDs already stored, so a result has to be added to the table before
// the next call can avoid it.
TEST(TableID, PacksUnpacksAndFormats)
{
    SCDateTimeID t;
    t.wYear = 2024;
    // The month counts from zero and the day from one: 3 and 3 come out as 04-03 in the text
    // below.
    t.bMonth = 3;
    t.bDay = 3;
    t.bHours = 12;
    t.bMinutes = 5;
    t.bSeconds = 7;
    t.wMilliseconds = 250;
    t.wSuffix = 2;
    const ULONGLONG id = PackDateTimeID(t);
    // Millisecond 250 is 0xFA at the bottom, second 7 starts at bit 10, minute 5 at bit 16, hour
    // 12 at bit 22, day 3 at bit 27, month 3 at bit 32, year 0x7E8 at bit 36 and suffix 2 at bit
    // 48.
    EXPECT_EQ(id, 0x00027E831B051CFAull);
    const SCDateTimeID back = UnpackDateTimeID(id);
    EXPECT_EQ(PackDateTimeID(back), id);
    EXPECT_EQ(back.wMilliseconds, 250);
    EXPECT_EQ(back.bMonth, 3);

    SCRASUsersDBT users;
    const DWORD r = users.AddRecord();
    users[r][SCRAS_USER_ID].SetValueAsU64(id);
    users[r][SCRAS_USER_GROUPID].SetValueAsU64(0);
    std::string text;
    ASSERT_TRUE(SCDBTableID::FormatID(users, r, SCRAS_USER_ID, text));
    EXPECT_EQ(text, "2024-04-03 12:05:07.250, 2");
    ASSERT_TRUE(users.ViewCellAsText(r, SCRAS_USER_GROUPID, text));
    // For an ID of 0 the month prints as 00, without the one that is added for the date above.
    EXPECT_EQ(text, "0000-00-00 00:00:00.000, 0");
    // Not an ID column, or no value: the engine's own text.
    users[r][SCRAS_USER_LOGIN].SetValueAsSZ("x");
    EXPECT_FALSE(SCDBTableID::FormatID(users, r, SCRAS_USER_LOGIN, text));
    EXPECT_FALSE(users.ViewCellAsText(r, SCRAS_USER_ENABLE, text));
}

TEST(TableID, SameMillisecondStepsOnAndTheWaitIsBounded)
{
    FakeClock clock;
    SCRASUsersDBT users;
    auto add = [&](ULONGLONG id) { users[users.AddRecord()][SCRAS_USER_ID].SetValueAsU64(id); };
    const ULONGLONG first = SCDBTableID::MakeNewID(users, 2);
    EXPECT_EQ(first, 0x00027E831B051CFAull);  // 2024-04-03 12:05:07.250, suffix 2
    add(first);
    const ULONGLONG second = SCDBTableID::MakeNewID(users, 2);
    // The millisecond lies in the lowest bits, so adding 1 turns .250 into .251 and leaves the
    // other parts alone.
    EXPECT_EQ(second, first + 1);
    EXPECT_TRUE(clock.sleeps.empty());

    // At millisecond 999 it waits for the clock to move on.
    clock.now.wMilliseconds = 999;
    // Stores an ID for .999, so the next call finds that millisecond taken and has no later one
    // within the same second.
    add(SCDBTableID::MakeNewID(users, 2));
    const ULONGLONG next = SCDBTableID::MakeNewID(users, 2);
    ASSERT_EQ(clock.sleeps.size(), 1u);
    EXPECT_EQ(UnpackDateTimeID(next).bSeconds, 8);

    // A clock that stands still (or cannot be read) ends the waiting after a few tries.
    clock.advance = false;
    add(next);
    const size_t before = clock.sleeps.size();
    clock.now.wSecond = 8;
    clock.now.wMilliseconds = 0;
    const ULONGLONG stuck = SCDBTableID::MakeNewID(users, 2);
    // Even when the clock gives no new time, the ID must not repeat one in the table.
    EXPECT_EQ(users.GetField(SCRAS_USER_ID).FindValueAsU64(stuck), LCDB_NOT_FOUND);
    add(stuck);
    clock.readable = false;
    const ULONGLONG unread = SCDBTableID::MakeNewID(users, 2);
    EXPECT_EQ(users.GetField(SCRAS_USER_ID).FindValueAsU64(unread), LCDB_NOT_FOUND);
    // The limit covers both calls together, the one with the frozen clock and the one with the
    // unreadable clock.
    EXPECT_LE(clock.sleeps.size() - before, 6u);
}

TEST(TableID, CellTextsOfFlagsAndPasswords)
{
    SCRASUsersDBT users;
    struct Case {
        const char* passw;
        DWORD flags;
        const char* shown;
    };
    // The first two rows differ only in bit 0x10000, which changes the text for an empty password;
    // a password that is present reads the same whether plain or hashed.
    const Case cases[] = {
        {"", 0x10001, "Недопустим"},
        {"", 0x1, "Не установлен"},
        {"secret", 0x10001, "Установлен"},
        {"$y$j9T$abc$def", 0x20001, "Установлен"},
    };
    for (const Case& c : cases) {
        const DWORD r = users.AddRecord();
        users[r][SCRAS_USER_PASSW].SetValueAsSZ(c.passw);
        users[r][SCRAS_USER_FLAGS].SetValueAsU32(c.flags);
        std::string text;
        ASSERT_TRUE(users.ViewCellAsText(r, SCRAS_USER_PASSW, text));
        EXPECT_EQ(text, c.shown) << c.passw;
    }
    std::string text;
    ASSERT_TRUE(users.ViewCellAsText(3, SCRAS_USER_FLAGS, text));
    EXPECT_EQ(text, "0x00020001");
    SCRASUsersDBT none;
    EXPECT_EQ(none.GetDefaultUserID(), 0u);

    // A group's password is never shown.
    SCRASUserGroupsDBT groups;
    const DWORD g = groups.AddRecord();
    groups[g][SCRAS_GRP_PASSW].SetValueAsSZ("secret");
    // The call must succeed with an empty text: returning false would hand the cell to the
    // engine's own text.
    ASSERT_TRUE(groups.ViewCellAsText(g, SCRAS_GRP_PASSW, text));
    EXPECT_EQ(text, "");
}

TEST(TableID, ClassNamesPlaceholderAndSettings)
{
    SCRASUserGroupRightsDBT rights(true);
    EXPECT_STREQ(rights.GetClassName(), "SCRASUserGroupRightsDBT");
    for (const char* name : {"SCRASUserGroupRightsDBT", "SCRASDBT", "SCDBTableID", "LCDBTable"})
        EXPECT_TRUE(rights.IsDerivedFrom(name)) << name;
    EXPECT_FALSE(rights.IsDerivedFrom("SCRASUsersDBT"));
    ASSERT_EQ(rights.m_nRecords, 8u);
    // Rows do not follow the IDs: right 8 is in row 4 and right 2 in the last row, so a right has
    // to be found by its ID, not by its row.
    const ULONGLONG order[] = {1, 3, 4, 5, 8, 6, 7, 2};
    for (DWORD r = 0; r < 8; ++r) {
        EXPECT_EQ(rights[r][SCRAS_RIGHT_ID].GetValueAsU64(), order[r]);
        EXPECT_TRUE(rights[r][SCRAS_RIGHT_ENABLE].GetValueAsBOOL());
    }
    EXPECT_STREQ(rights[7][SCRAS_RIGHT_NAME].GetValueAsSZ(), "Завершение работы");
    rights.SetPlaceholderRow();
    ASSERT_EQ(rights.m_nRecords, 1u);
    EXPECT_EQ(rights[0][SCRAS_RIGHT_ID].GetValueAsU64(), 0u);
    EXPECT_STREQ(rights[0][SCRAS_RIGHT_NAME].GetValueAsSZ(), "пользователь не выбран");

    SCRASPropSettingsNVT props;
    EXPECT_EQ(props.GetValueAsU32("RASVersion"), 0x10000u);
    EXPECT_EQ(props.GetValueAsU32("LoginDlgTimeout"), 45u);
    // DelValue works by index, hence the lookup by name first.
    props.DelValue(props.GetNameIndex("AccessDeniedDlgTimeout"));
    EXPECT_EQ(props.GetValueAsU32("AccessDeniedDlgTimeout"), 45u);  // the declared default
    props.SetValueAsU32("LoginDlgTimeout", 10);
    EXPECT_EQ(props.GetValueAsU32("LoginDlgTimeout"), 10u);
    SCRASProfSettingsNVT prof;
    EXPECT_EQ(prof.GetValueAsU32("Version"), 0x10000u);
}
