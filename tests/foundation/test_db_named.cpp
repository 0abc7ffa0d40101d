// Named values and the output-channel table.
#include <cstring>

#include "foundation/LCDBTNamedValues.h"
#include "foundation/SCOutChannelsParamDBT.h"
#include "tests/foundation/test_db_util.h"

namespace {

// Defaults are 15 for one name and 1 for the rest, so a test can tell a fallback from a stored
// value. Both hooks append to one log, which shows their order as well as their arguments.
class Settings : public LCDBTNamedValues {
public:
    DWORD GetDefaultValueAsU32(const char* name) override
    {
        return name && std::strcmp(name, "AccessDeniedDlgTimeout") == 0 ? 15 : 1;
    }
    void OnMakeNameIndex(DWORD index, const char* name) override { log += "make " + std::to_string(index) + " " + name + ";"; }
    void OnDelValue(DWORD index, const char* name) override
    {
        // The null check is needed because appending a null char pointer to a std::string is
        // undefined.
        log += "del " + std::to_string(index) + " " + (name ? name : "(null)") + ";";
    }
    std::string log;
};

// A packed table with the given fields (name, type) and no records.
Bytes PackedWithFields(std::initializer_list<std::pair<const char*, DWORD>> fields)
{
    LCDBTable t;
    t.InternalInit();
    for (const auto& f : fields)
        t.AddField(f.first, f.second, "");
    return PackToBytes(t);
}

}  // namespace

TEST(LCDBTNamedValues, DefaultsWithoutAddingRecords)
{
    Settings s;
    EXPECT_EQ(s.GetTable().m_nFields, 2u);
    EXPECT_STREQ(s.GetTable().GetFieldName(0), "Name");
    // The value column has no fixed type, so a record can hold any kind of value, as record 1 does
    // below with a string and then a number.
    EXPECT_EQ(s.GetTable().GetFieldType(1), LCDB_UNDEFINED);
    EXPECT_STREQ(s.GetTable().GetFieldDesc(1), "Значение");

    EXPECT_EQ(s.GetValueAsU32("AccessDeniedDlgTimeout"), 15u);
    // Reading a missing name returns the default and must not add a record. The first set call
    // adds record 0, and setting 41 over 40 reuses it, so the log keeps a single make entry.
    EXPECT_EQ(s.GetCount(), 0u);
    EXPECT_EQ(s.GetNameIndex("AccessDeniedDlgTimeout"), LCDB_NOT_FOUND);
    s.SetValueAsU32("AccessDeniedDlgTimeout", 40);
    EXPECT_EQ(s.GetCount(), 1u);
    EXPECT_EQ(s.GetValueAsU32("AccessDeniedDlgTimeout"), 40u);
    s.SetValueAsU32("AccessDeniedDlgTimeout", 41);
    EXPECT_EQ(s.GetCount(), 1u);
    EXPECT_EQ(s.log, "make 0 AccessDeniedDlgTimeout;");

    // A value of another type, or none, reads as the default.
    const DWORD other = s.MakeNameIndex("Other");
    // MakeNameIndex adds a record that has no value yet, so the read after it still falls back to
    // the default of 1.
    EXPECT_EQ(other, 1u);
    EXPECT_EQ(s.GetValueAsU32("Other"), 1u);
    s[other].SetValueAsSZ("много");
    EXPECT_EQ(s.GetValueAsU32("Other"), 1u);
    s[other].SetValueAsU32(3);
    EXPECT_EQ(s.GetValueAsU32("Other"), 3u);

    // Deleting record 0 moves "Other" from index 1 to 0, so the index held in the variable is
    // stale from here on.
    s.DelValue(0);
    EXPECT_EQ(s.GetCount(), 1u);
    EXPECT_EQ(s.GetNameIndex("Other"), 0u);
    EXPECT_NE(s.log.find("del 0 AccessDeniedDlgTimeout;"), std::string::npos);

    auto e = CatchDB([&] { s[5]; });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->m_strStack, "LCDBTNamedValues::operator[](5) > LCDBRecord::LCDBRecord()");
    e = CatchDB([&] { s.DelValue(7); });
    // rfind with position 0 matches only at the start, so the rest of the stack text is left open.
    EXPECT_EQ(e->m_strStack.rfind("LCDBTNamedValues::DelValue(7) > ", 0), 0u);

    LCDBTNamedValues base;
    EXPECT_EQ(base.GetDefaultValueAsU32("x"), 0u);
    EXPECT_STREQ(base.GetDefaultValueAsSZ("x"), "");
    // Starting from 9 shows that the call itself writes the count: along with the null array it
    // must give 0.
    DWORD count = 9;
    EXPECT_EQ(base.GetDefaultValueAsPI32("x", count), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(std::memcmp(base.GetDefaultValueAsASZ("x"), "\0\0\0\0", 4), 0);
}

TEST(LCDBTNamedValues, StackNamesTheSetting)
{
    Settings s;
    // The table has only fields 0 and 1, so 7 names no column and the name lookup has to throw.
    s.m_dwNameField = 7;  // never done by the system; provokes a failure below
    auto e = CatchDB([&] { s.GetValueAsU32("AccessDeniedDlgTimeout"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->m_strStack.rfind("LCDBTNamedValues::GetValueAsU32(\"AccessDeniedDlgTimeout\") > "
                                  "LCDBTNamedValues::GetNameIndex(\"AccessDeniedDlgTimeout\") > ",
                                  0),
              0u);
    e = CatchDB([&] { s.SetValueAsU32(nullptr, 1); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->m_strStack.rfind("LCDBTNamedValues::SetValueAsU32((LPCTSTR)NULL) > ", 0), 0u);
}

TEST(LCDBTNamedValues, LoadDetectsTheFields)
{
    // The arrays behind the initializer lists live as long as the table of cases that is
    // brace-initialised with them. A Case copied out of it would not keep them alive.
    struct Case {
        std::initializer_list<std::pair<const char*, DWORD>> fields;
        DWORD nameField, valueField;
    };
    // In the second case the column of undefined type at 2 is expected as the value, not the U32
    // at 0. In the third the value column stands before the name column.
    const Case cases[] = {
        {{{"Key", LCDB_SZ}, {"Count", LCDB_U32}, {"Note", LCDB_SZ}}, 0, 1},
        {{{"Count", LCDB_U32}, {"Key", LCDB_SZ}, {"Any", LCDB_UNDEFINED}}, 1, 2},
        {{{"Count", LCDB_U32}, {"Key", LCDB_SZ}}, 1, 0},
    };
    for (const Case& c : cases) {
        Settings s;
        LoadFromBytes(s, PackedWithFields(c.fields));
        EXPECT_EQ(s.m_dwNameField, c.nameField);
        EXPECT_EQ(s.m_dwValueField, c.valueField);
    }

    // A loaded list is used through the detected fields.
    LCDBTable t;
    // The columns are the reverse of the built-in layout, and 77 differs from the default of 1, so
    // the final read succeeds only through the detected fields.
    t.InternalInit();
    t.AddField("Count", LCDB_U32, "");
    t.AddField("Key", LCDB_SZ, "");
    t.AddRecord();
    t[0][0].SetValueAsU32(77);
    t[0][1].SetValueAsSZ("Timeout");
    Settings s;
    LoadFromBytes(s, PackToBytes(t));
    EXPECT_EQ(s.GetValueAsU32("Timeout"), 77u);
}

TEST(LCDBTNamedValues, LoadOfAnotherTableLeavesAnEmptyList)
{
    struct Case {
        std::initializer_list<std::pair<const char*, DWORD>> fields;
        const char* reason;
    };
    // The first table fails on its number of fields. The second has enough of them, but none can
    // hold the names.
    const Case cases[] = {
        {{{"Key", LCDB_SZ}}, "Количество полей меньше 2"},
        {{{"A", LCDB_U32}, {"B", LCDB_BOOL}}, "Отсутствует хотя бы одно поле строкового типа"},
    };
    for (const Case& c : cases) {
        Settings s;
        // The stored value makes the reset visible: after a well-formed block with unsuitable
        // fields the list is empty, with its two built-in columns back and ready for new values.
        s.SetValueAsU32("x", 1);
        auto e = CatchPack([&] { LoadFromBytes(s, PackedWithFields(c.fields)); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->m_dwSysCode, 0u);
        EXPECT_EQ(e->m_strMessage,
                  std::string("LCPackerException: Загружаемая таблица не может быть использована как массив "
                              "именованых значений:\n\t") +
                      c.reason);
        EXPECT_EQ(s.GetCount(), 0u);
        EXPECT_EQ(s.GetTable().m_nFields, 2u);
        EXPECT_EQ(s.m_dwNameField, 0u);
        EXPECT_EQ(s.m_dwValueField, 1u);
        EXPECT_EQ(PackToBytes(s).size(), 395u);
        s.SetValueAsU32("y", 2);
        EXPECT_EQ(s.GetValueAsU32("y"), 2u);
    }

    // A damaged block leaves the list as it was.
    Settings s;
    s.SetValueAsU32("kept", 5);
    Bytes bytes = PackToBytes(s);
    // Without its last byte the block ends inside the record count, so unpacking fails and, unlike
    // above, the old content stays. The 5 cannot be the default, which is 1.
    bytes.resize(bytes.size() - 1);
    EXPECT_TRUE(CatchPack([&] { LoadFromBytes(s, bytes); }));
    EXPECT_EQ(s.GetValueAsU32("kept"), 5u);
}

TEST(SCOutChannelsParamDBT, FieldsRecordsAndRoundTrip)
{
    SCOutChannelsParamDBT t;
    struct Field {
        const char* name;
        DWORD type;
        const char* desc;
    };
    const Field fields[] = {
        {"SegmentName", LCDB_SZ, "Название участка"},
        {"NormalClosedLogic", LCDB_BOOL, "Нормально-замкнутая логика"},
        {"ManualControl", LCDB_BOOL, "Возможность ручного управления"},
        {"AutoOffTime", LCDB_U32, "Время автоматического отключения"},
        {"InputChannelsList", LCDB_ASZ, "Список управляющих участков"},
    };
    // This has to be an ASSERT, because the loop below indexes five fields.
    ASSERT_EQ(t.m_nFields, 5u);
    for (DWORD i = 0; i < 5; ++i) {
        EXPECT_STREQ(t.GetFieldName(i), fields[i].name);
        EXPECT_EQ(t.GetFieldType(i), fields[i].type);
        EXPECT_STREQ(t.GetFieldDesc(i), fields[i].desc);
    }
    EXPECT_TRUE(t.IsDerivedFrom("SCOutChannelsParamDBT"));
    EXPECT_TRUE(t.IsDerivedFrom("LCDBTable"));

    EXPECT_EQ(t.AddSegmentRecord("Выход 1"), 0u);
    LCDBRecord r = t[0];
    EXPECT_STREQ(r["SegmentName"].GetValueAsSZ(), "Выход 1");
    EXPECT_TRUE(r["NormalClosedLogic"].GetValueAsBOOL());
    EXPECT_TRUE(r["ManualControl"].GetValueAsBOOL());
    EXPECT_EQ(r["AutoOffTime"].GetValueAsU32(), 0u);
    EXPECT_EQ(r["InputChannelsList"].GetCount(), 0u);
    // The cell is a type word, a length of 4 and a value of four zero bytes, which is a string
    // list with a count of 0.
    EXPECT_EQ(CellBytes(t, 4), B({0xCC, 0x01, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0}));

    // A string list is a little-endian count, here 2, followed by that many NUL-terminated
    // strings.
    const BYTE list[] = {2, 0, 0, 0, 'A', 0, 'B', 0};
    t.AddRecord();
    t.SetRecord("Выход 2", 1, false, true, 30, list);
    EXPECT_EQ(t[1][4].GetCount(), 2u);
    EXPECT_EQ(t[1][3].GetValueAsU32(), 30u);
    // SetRecord fills an existing record and does not add one. With records 0 and 1 present, index
    // 2 is one past the end and gives code 7.
    auto e = CatchDB([&] { t.SetRecord("x", 2, true, true, 0, list); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->m_dwCode, 7u);

    SCOutChannelsParamDBT back;
    LoadFromBytes(back, PackToBytes(t));
    EXPECT_EQ(back.m_nRecords, 2u);
    EXPECT_EQ(back["SegmentName"].FindValueAsSZ("Выход 2"), 1u);
    EXPECT_EQ(PackToBytes(back), PackToBytes(t));
}
