// The link table: links and their timers, the logon account from the descriptions, and what a
// missing or damaged table does.
#include "ModemTestKit.h"
#include "tests/common/RetypedTables.h"

#include "workstation/modem/WSIncoming.h"
#include "workstation/modem/WSOutcoming.h"

using namespace modemtest;

// Loads link tables into the manager and checks what it holds afterwards. A record's flag picks
// the outgoing or incoming link class and its text becomes the entry name, while the two column
// descriptions decode into the logon name and password. A load replaces what the previous one
// left: an absent table quietly leaves nothing, and an unreadable one throws kLoadError with
// nothing kept. Several tests therefore load good data first, so that leftovers would show.
TEST_F(ModemTest, RecordsGiveLinksWithStoppedCheckTimersByIndex)
{
    Load({{true, "ST2"}, {false, "ST3"}}, "\x8A\x8C\x9A\x8D", "\x8F\x9E\x8C\x8C");
    ASSERT_EQ(manager.GetCount(), 2u);
    EXPECT_NE(dynamic_cast<WSOutcoming*>(manager.GetLink(0)), nullptr);
    EXPECT_NE(dynamic_cast<WSIncoming*>(manager.GetLink(1)), nullptr);
    for (DWORD i = 0; i < 2; ++i) {
        const LCWndTimer& t = manager.GetLink(i)->m_Timer;
        EXPECT_EQ(t.m_pOwner, &frame);
        EXPECT_EQ(t.m_nId, 8u + i);
        EXPECT_EQ(t.m_nPeriod, 1000u);
        EXPECT_EQ(t.m_nPeriods, 20u);
        EXPECT_FALSE(t.IsRunning());
    }
    EXPECT_EQ(manager.GetLink(0)->GetEntryName(), "ST2");
    EXPECT_EQ(manager.GetLink(1)->GetEntryName(), "ST3");
    EXPECT_EQ(manager.GetLogonName(), "user");
    EXPECT_TRUE(manager.HasLogonPassword());
    EXPECT_EQ(TimerCount(frame.GetSafeHwnd()), 0u);
}

// Decoding inverts each byte: 0x8A becomes 0x75, the letter u. 0xFF is the exception and stays,
// since its inverse would be the zero that ends a C string. Because both rules undo themselves,
// decoding a text twice gives it back; null gives an empty text.
TEST_F(ModemTest, DescriptionsDecodeByteWiseAndKeep0xFF)
{
    EXPECT_EQ(WSModemManager::DecodeDescription("\x8A\x8C\x9A\x8D"), "user");
    EXPECT_EQ(WSModemManager::DecodeDescription("\xFF\x01\x80"), "\xFF\xFE\x7F");
    const std::string text = "Пароль 1";
    EXPECT_EQ(WSModemManager::DecodeDescription(WSModemManager::DecodeDescription(text.c_str()).c_str()), text);
    EXPECT_EQ(WSModemManager::DecodeDescription(nullptr), "");
}

TEST_F(ModemTest, MissingDescriptionsGiveEmptyTexts)
{
    Load({{false, "ST3"}}, "\x8A\x8C\x9A\x8D", nullptr);
    EXPECT_EQ(manager.GetLogonName(), "user");
    EXPECT_FALSE(manager.HasLogonPassword());
    // The name "user" from the load above must not survive a table without descriptions.
    Load({{false, "ST3"}});
    EXPECT_EQ(manager.GetLogonName(), "");
    EXPECT_FALSE(manager.HasLogonPassword());
}

TEST_F(ModemTest, NoTableMeansNoLinksSilently)
{
    Load({{true, "ST2"}}, "\x8A\x8C\x9A\x8D", "\x8F");
    for (const std::string& path : {dir.Path("none.tbl"), dir.Path("no/folder/Modem.tbl")}) {
        EXPECT_NO_THROW(manager.Load(frame, path)) << path;
        EXPECT_EQ(manager.GetCount(), 0u);
        EXPECT_EQ(manager.GetLogonName(), "");
        EXPECT_FALSE(manager.HasLogonPassword());
    }
}

TEST_F(ModemTest, DamagedTablesRaiseCodeOneAndKeepNoLinks)
{
    WriteModemTable(dir.Path("good.tbl"), {{true, "ST2"}, {false, "ST3"}});
    std::ifstream in(dir.Path("good.tbl"), std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), {});

    // Only the flag column exists here, so the entry name has nowhere to come from.
    LCDBTable noEntry;
    noEntry.InternalInit();
    noEntry.AddField("IS_OUTCOMING", LCDB_BOOL, nullptr);
    noEntry[noEntry.AddRecord()][0u].SetValueAsBOOL(true);
    SaveTable(dir.Path("noentry.tbl"), noEntry);
    LCDBTable wrongType;
    wrongType.InternalInit();
    // Both columns are present by name, but the flag is a number where a BOOL is expected.
    wrongType.AddField("IS_OUTCOMING", LCDB_U32, nullptr);
    wrongType.AddField("ENTRY_NAME", LCDB_SZ, nullptr);
    const DWORD r = wrongType.AddRecord();
    wrongType[r][0u].SetValueAsU32(1);
    wrongType[r][1u].SetValueAsSZ("ST2");
    SaveTable(dir.Path("wrongtype.tbl"), wrongType);
    WriteBytes(dir.Path("cut.tbl"), good.substr(0, good.size() / 2));
    // The first four bytes are 16 in little-endian order, which equals the length of the text
    // after them; the explicit size 20 keeps the zero bytes in the string.
    WriteBytes(dir.Path("garbage.tbl"), std::string("\x10\x00\x00\x00garbage-garbage!", 20));
    WriteBytes(dir.Path("empty.tbl"), "");
    std::string flipped = good;
    flipped[0] = static_cast<char>(0xFF);  // a length far beyond the file
    WriteBytes(dir.Path("length.tbl"), flipped);

    for (const char* name : {"noentry.tbl", "wrongtype.tbl", "cut.tbl", "garbage.tbl", "empty.tbl", "length.tbl"}) {
        Load({{true, "OLD"}});
        // Zero stands for no exception, and it would fail the comparison below.
        int code = 0;
        try {
            manager.Load(frame, dir.Path(name));
        } catch (int c) {
            code = c;
        }
        EXPECT_EQ(code, WSModemManager::kLoadError) << name;
        EXPECT_EQ(manager.GetCount(), 0u) << name;
    }
}

TEST_F(ModemTest, EntryNamesAreFoundByteWise)
{
    // ST2 occurs at 0 and 3 and the first match wins; case and a trailing space count, and null is
    // looked up as the empty name at 1.
    Load({{true, "ST2"}, {false, ""}, {true, "st2"}, {false, "ST2"}});
    EXPECT_EQ(manager.FindByName("ST2"), 0);
    EXPECT_EQ(manager.FindByName("st2"), 2);
    EXPECT_EQ(manager.FindByName(nullptr), 1);
    EXPECT_EQ(manager.FindByName(""), 1);
    EXPECT_EQ(manager.FindByName("ST2 "), -1);
}

// A link table whose cells (of the table, its header or the root) hold other types: a column, a
// description or a cell that cannot be read is the load error with no link and no account kept;
// nothing else escapes the load.
TEST_F(ModemTest, RetypedCellsAreLoadErrors)
{
    LCDBTable good;
    good.InternalInit();
    good.AddField("IS_OUTCOMING", LCDB_BOOL, "\x8A\x8C\x9A\x8D");
    good.AddField("ENTRY_NAME", LCDB_SZ, "\x8F");
    for (const char* entry : {"ST2", "ST3"}) {
        const DWORD r = good.AddRecord();
        good[r][0u].SetValueAsBOOL(true);
        good[r][1u].SetValueAsSZ(entry);
    }
    int refused = 0;
    for (const retyped::Form& f : retyped::Forms(good)) {
        SCOPED_TRACE(f.what);
        WriteBytes(dir.Path("Modem.tbl"), f.bytes);
        try {
            manager.Load(frame, dir.Path("Modem.tbl"));
            EXPECT_EQ(manager.GetCount(), 2u);
        } catch (int code) {
            EXPECT_EQ(code, WSModemManager::kLoadError);
            ++refused;
            EXPECT_EQ(manager.GetCount(), 0u);
            EXPECT_EQ(manager.GetLogonName(), "");
        }
        // Each form starts without links, so the count of 2 or 0 belongs to its own load.
        if (manager.GetCount())
            manager.DelElem(0, manager.GetCount());
    }
    // Without this the test would pass even if no form reached the catch branch.
    EXPECT_GT(refused, 0);
}
