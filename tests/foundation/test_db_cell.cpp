// Cells: the stored element, typed reading and writing, the text view, cell objects.
#include <cstring>
#include <functional>

#include "foundation/LCDBCellObject.h"
#include "foundation/LCDBTable.h"
#include "tests/foundation/test_db_util.h"

namespace {

// A table with one field of each given type and one record.
struct OneRecord {
    // Fields are named F0, F1 and so on in the order of the list. The record is added after them,
    // so with a single record a cell's index in the table equals its field index, and
    // CellBytes(r.t, 1) is the cell of field 1.
    explicit OneRecord(std::initializer_list<DWORD> types)
    {
        t.InternalInit();
        DWORD i = 0;
        for (DWORD type : types) {
            const std::string name = 'F' + std::to_string(i++);
            t.AddField(name.c_str(), type, "");
        }
        t.AddRecord();
    }
    LCDBCell Cell(DWORD field) { return t[0][field]; }
    LCDBTable t;
};

}  // namespace

TEST(LCDBCell, TypeCodesNamesAndSizes)
{
    struct Case {
        DWORD code, effective;
        const char* name;
    };
    // A code is normalised before it is named: the inherited bit 0x80 is dropped, and the short
    // codes 10 to 12 gain the variable-size bit 0x40. So 0x8B becomes 0x0B and then 0x4B, the same
    // as plain 11. The last row shows that 0x0D gains the bit too although no such type has a
    // name, while a bare 0x40 stays as it is.
    const Case cases[] = {
        {0x00, 0x00, "UNDEFINED, Неопределённый"}, {0x01, 0x01, "TYPE, DWORD"},     {0x06, 0x06, "U32, DWORD"},
        {0x09, 0x09, "DBL, double"},               {0x45, 0x45, "PI32, long*"},     {10, 0x4A, "BIN, BYTE*"},
        {11, 0x4B, "SZ, LPCTSTR"},                 {12, 0x4C, "ASZ, LPCASZ"},       {0x8B, 0x4B, "SZ, LPCTSTR"},
        {0x0D, 0x4D, "Неизвестный"},               {0x40, 0x40, "Неизвестный"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LCDBEffectiveType(c.code), c.effective) << c.code;
        EXPECT_STREQ(LCDBTypeName(c.code), c.name) << c.code;
    }
    EXPECT_EQ(LCDBFixedSize(LCDB_BOOL), 1u);
    EXPECT_EQ(LCDBFixedSize(LCDB_TYPE), 4u);
    EXPECT_EQ(LCDBFixedSize(LCDB_DBL), 8u);
    // Zero means that the type has no fixed length, not that its values are empty.
    EXPECT_EQ(LCDBFixedSize(LCDB_UNDEFINED), 0u);
}

TEST(LCDBCell, NewU32CellIsInheritedWithoutValue)
{
    OneRecord r({LCDB_U32});
    // An element starts with a four-byte little-endian type word. Here 0x86 is the inherited bit
    // 0x80 plus U32 (0x06), and the zero second byte says that neither a value nor a name follows.
    EXPECT_EQ(CellBytes(r.t, 0), B({0x86, 0, 0, 0}));
    LCDBCell c = r.Cell(0);
    EXPECT_TRUE(c.IsTypeInherited());
    EXPECT_FALSE(c.IsValuePresent());
    EXPECT_EQ(c.GetCount(), 0u);
    EXPECT_EQ(c.GetValue(), nullptr);
    // Asking for the right type with no value gives 23, while asking for another type gives 22.
    // The I32 read below gets 22 although the value is absent as well, so the type mismatch takes
    // precedence.
    auto e = CatchDB([&] { c.GetValueAsU32(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->m_dwCode, 23u);
    e = CatchDB([&] { c.GetValueAsI32(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->m_dwCode, 22u);
}

TEST(LCDBCell, FixedValueInPlaceAndTypeChange)
{
    OneRecord r({LCDB_I32});
    LCDBCell c = r.Cell(0);
    c.SetValueAsI32(-5);
    // The 0x01 in the second byte marks a present value. A fixed-size value follows the type word
    // directly with no length, low byte first: -5 is 0xFFFFFFFB, stored as FB FF FF FF.
    EXPECT_EQ(CellBytes(r.t, 0), B({0x85, 0x01, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(c.GetValueAsI32(), -5);

    // Same length, other type: in place, inherited bit cleared.
    const BYTE* before = r.t.GetCellTotalData(0);
    c.SetValueAsU32(7);
    // An unchanged address shows that the element was overwritten where it lies and not rebuilt.
    EXPECT_EQ(r.t.GetCellTotalData(0), before);
    EXPECT_EQ(CellBytes(r.t, 0), B({0x06, 0x01, 0, 0, 7, 0, 0, 0}));
    EXPECT_EQ(c.GetValueAsU32(), 7u);
    c.SetValueAsU32(7);
    EXPECT_EQ(CellBytes(r.t, 0), B({0x06, 0x01, 0, 0, 7, 0, 0, 0}));
    // Typed reads do not convert: the cell holds a U32 now, so even the field's own type I32 is
    // refused, though both take four bytes.
    EXPECT_EQ(CatchDB([&] { c.GetValueAsI32(); })->m_dwCode, 22u);

    // Another length rebuilds the element.
    c.SetValueAsU64(0x0102030405060708ull);
    EXPECT_EQ(CellBytes(r.t, 0), B({0x08, 0x01, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1}));
    c.SetValueAsBOOL(true);
    EXPECT_EQ(CellBytes(r.t, 0), B({0x02, 0x01, 0, 0, 1}));
    EXPECT_TRUE(c.GetValueAsBOOL());
    c.SetValueAsI8(-1);
    EXPECT_EQ(c.GetValueAsI8(), -1);
    c.SetValueAsU8(200);
    EXPECT_EQ(c.GetValueAsU8(), 200);
    c.SetValueAsI64(-2);
    EXPECT_EQ(c.GetValueAsI64(), -2);
}

TEST(LCDBCell, StringElementBytesInUndefinedAndSZFields)
{
    OneRecord r({LCDB_UNDEFINED, LCDB_SZ});
    r.Cell(0).SetValueAsSZ("abc");
    r.Cell(1).SetValueAsSZ("abc");
    // A variable-size value has a u32 length between the type word and its bytes, and for a string
    // it counts the terminator: "abc" gives 4. The two cells differ just in the inherited bit,
    // 0x4B against 0xCB, because only the SZ field declares the type of the value.
    EXPECT_EQ(CellBytes(r.t, 0), B({0x4B, 0x01, 0, 0, 4, 0, 0, 0, 'a', 'b', 'c', 0}));
    EXPECT_EQ(CellBytes(r.t, 1), B({0xCB, 0x01, 0, 0, 4, 0, 0, 0, 'a', 'b', 'c', 0}));

    LCDBCell c = r.Cell(1);
    const BYTE* before = r.t.GetCellTotalData(1);
    c.SetValueAsSZ("xyz");
    // "xyz" takes the same four bytes as "abc", so the element stays at its address.
    EXPECT_EQ(r.t.GetCellTotalData(1), before);
    EXPECT_STREQ(c.GetValueAsSZ(), "xyz");
    // Assigning a string to a cell writes it into the table; it does not make the view refer to
    // something else.
    c = "wxyz";
    EXPECT_EQ(CellBytes(r.t, 1), B({0xCB, 0x01, 0, 0, 5, 0, 0, 0, 'w', 'x', 'y', 'z', 0}));
    // For a string the count leaves out the terminator and the size includes it.
    EXPECT_EQ(c.GetCount(), 4u);
    EXPECT_EQ(c.GetSize(), 5u);

    // A null string leaves a SZ cell without value.
    c.SetValueAsSZ(nullptr);
    EXPECT_EQ(CellBytes(r.t, 1), B({0xCB, 0, 0, 0}));
    r.Cell(0).SetValueAsSZ(nullptr);
    EXPECT_EQ(CellBytes(r.t, 0), B({0x4B, 0, 0, 0}));
}

TEST(LCDBCell, VariableSizeValuesAndCounts)
{
    OneRecord r({LCDB_UNDEFINED});
    LCDBCell c = r.Cell(0);

    // The form is a u32 count followed by the terminated strings, here "a", an empty one and "bc".
    // That makes 4 + 2 + 1 + 3 = 10 bytes, and an empty string still counts as an element.
    const BYTE asz[] = {3, 0, 0, 0, 'a', 0, 0, 'b', 'c', 0};
    c.SetValueAsASZ(asz);
    EXPECT_EQ(c.GetType(), LCDB_ASZ);
    EXPECT_EQ(c.GetSize(), sizeof asz);
    EXPECT_EQ(c.GetCount(), 3u);
    EXPECT_EQ(std::memcmp(c.GetValueAsASZ(), asz, sizeof asz), 0);

    const LONG elems[] = {1, -2, 3};
    c.SetValueAsPI32(3, elems);
    EXPECT_EQ(c.GetCount(), 3u);
    LONG back[3];
    // Copying the bytes out keeps the check independent of how the stored elements are aligned.
    std::memcpy(back, c.GetValueAsPI32(), sizeof back);
    EXPECT_EQ(back[1], -2);

    const BYTE bin[] = {9, 8, 7, 6, 5};
    c.SetValueAsBIN(5, bin);
    EXPECT_EQ(c.GetCount(), 5u);
    EXPECT_EQ(c.GetDataVS().GetSize(), 5u);
    EXPECT_EQ(*c.GetDataVS()[4], 5);
    // Valid indexes are 0 to 4 for five bytes, so the size itself is the first one refused.
    EXPECT_EQ(CatchDB([&] { c.GetDataVS()[5]; })->m_dwCode, 18u);

    // An empty BIN value is present, with a null address.
    c.SetValueAsBIN(0, bin);
    EXPECT_TRUE(c.IsValuePresent());
    EXPECT_EQ(c.GetValue(), nullptr);
    // With a size of zero the address decides: a non-null one stores an empty value, a null one
    // leaves the cell without a value. The type becomes BIN either way, which is why the read
    // below fails with 23 and not 22.
    c.SetValueAsBIN(0, nullptr);
    EXPECT_FALSE(c.IsValuePresent());
    EXPECT_EQ(c.GetType(), LCDB_BIN);
    EXPECT_EQ(CatchDB([&] { c.GetValueAsBIN(); })->m_dwCode, 23u);

    c.SetValueAsU32(1);
    c.DeleteValue();
    // Deleting keeps the type and removes both the value flag and the four value bytes.
    EXPECT_EQ(CellBytes(r.t, 0), B({0x06, 0, 0, 0}));
}

TEST(LCDBCell, SetTypeInheritedDropsAValueOfAnotherType)
{
    OneRecord r({LCDB_U32});
    LCDBCell c = r.Cell(0);
    c.SetValueAsSZ("text");
    EXPECT_FALSE(c.IsTypeInherited());
    c.SetTypeInherited();
    // The cell goes back to the field's U32, and the string cannot stay under that type, so just
    // the type word is left.
    EXPECT_EQ(CellBytes(r.t, 0), B({0x86, 0, 0, 0}));
    c.SetValueAsU32(3);
    // Writing a value of the field's own type keeps the inherited bit, unlike the string above.
    EXPECT_EQ(CellBytes(r.t, 0), B({0x86, 0x01, 0, 0, 3, 0, 0, 0}));
}

TEST(LCDBCell, ViewValueAsText)
{
    OneRecord r({LCDB_UNDEFINED});
    LCDBCell c = r.Cell(0);
    std::string text = "old";
    // Without a value the view returns null, and it also empties the caller's string so that no
    // earlier text remains in it.
    EXPECT_EQ(c.ViewValueAsText(text), nullptr);
    EXPECT_EQ(text, "");

    struct Case {
        std::function<void()> set;
        const char* text;
    };
    const BYTE bin[] = {0x0A, 0xFF};
    const BYTE asz[] = {2, 0, 0, 0, 'a', 0, 'b', 'c', 0};
    const LONG pi32[] = {-1, 2};
    const Case cases[] = {
        {[&] { c.SetValueAsBOOL(false); }, "false"},
        {[&] { c.SetValueAsI8(-3); }, "-3"},
        {[&] { c.SetValueAsU8(250); }, "250"},
        {[&] { c.SetValueAsI32(-70000); }, "-70000"},
        {[&] { c.SetValueAsU32(4000000000u); }, "4000000000"},
        {[&] { c.SetValueAsI64(-5000000000ll); }, "-5000000000"},
        {[&] { c.SetValueAsU64(18446744073709551615ull); }, "18446744073709551615"},
        {[&] { LCDBCellObject(c).SetValueAsTYPE(11); }, "SZ, LPCTSTR"},
        {[&] { c.SetValueAsBIN(2, bin); }, "[2] 0A FF"},
        {[&] { c.SetValueAsSZ("Строка"); }, "Строка"},
        {[&] { c.SetValueAsASZ(asz); }, "[2] \"a\"; \"bc\";"},
        {[&] { c.SetValueAsPI32(2, pi32); }, "[2] -1; 2;"},
    };
    for (const Case& k : cases) {
        // The setters run in turn on one cell, so each also replaces a value of the previous
        // case's type. The text buffer is shared too, which shows that a view replaces its content
        // and does not append.
        k.set();
        EXPECT_STREQ(c.ViewValueAsText(text), k.text);
    }
}

TEST(LCDBCell, ViewValueAsTextShortensLongLists)
{
    OneRecord r({LCDB_PI32, LCDB_BIN});
    std::vector<LONG> elems(100);
    for (int i = 0; i < 100; ++i)
        elems[i] = i;
    r.Cell(0).SetValueAsPI32(100, elems.data());
    std::string text;
    r.Cell(0).ViewValueAsText(text);
    // The full count comes first, then the leading elements (0 to 13 here), then the last one
    // after the dots.
    EXPECT_EQ(text, "[100] 0; 1; 2; 3; 4; 5; 6; 7; 8; 9; 10; 11; 12; 13; ... 99;");

    std::vector<BYTE> bytes(100, 0xAB);
    // A last byte unlike the rest proves that the text after the dots is the real end of the
    // value.
    bytes.back() = 0x01;
    r.Cell(1).SetValueAsBIN(100, bytes.data());
    r.Cell(1).ViewValueAsText(text);
    EXPECT_EQ(text, "[100] AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB ... 01");
}

TEST(LCDBCellObject, ReplaceWritesOnlyChanges)
{
    OneRecord r({LCDB_U32, LCDB_UNDEFINED});
    LCDBCell c = r.Cell(0);
    {
        LCDBCellObject obj(c);
        obj.SetValueAsU32(5);
        // Setting a value through the object writes it to the table at once, with no call to
        // Replace, so no change is left pending.
        EXPECT_EQ(obj.GetChanges(), 0u);
    }
    EXPECT_EQ(CellBytes(r.t, 0), B({0x86, 0x01, 0, 0, 5, 0, 0, 0}));
    {
        LCDBCellObject obj(c);
        obj.SetType(LCDB_SZ);
        // SetType alters only the object's own copy. Going from an inherited U32 holding 5 to SZ
        // clears the inherited bit, changes the type and drops the value, hence three flags.
        EXPECT_EQ(obj.GetChanges(), LCDBCHG_INHERITED | LCDBCHG_TYPE | LCDBCHG_VALUE);
    }
    // Nothing was written back by the object above.
    EXPECT_EQ(CellBytes(r.t, 0), B({0x86, 0x01, 0, 0, 5, 0, 0, 0}));

    LCDBCellObject(c).SetValueAsSZ("ab");
    EXPECT_EQ(CellBytes(r.t, 0), B({0x4B, 0x01, 0, 0, 3, 0, 0, 0, 'a', 'b', 0}));
    LCDBCellObject(c).SetTypeInherited();
    EXPECT_EQ(CellBytes(r.t, 0), B({0x86, 0, 0, 0}));

    LCDBCell u = r.Cell(1);
    u.SetValueAsSZ("string");
    LCDBCellObject(u).SetValueAsU32(9);
    EXPECT_EQ(CellBytes(r.t, 1), B({0x06, 0x01, 0, 0, 9, 0, 0, 0}));
}

TEST(LCDBCellObject, NameStaysThroughChanges)
{
    OneRecord r({LCDB_UNDEFINED});
    LCDBCell c = r.Cell(0);
    {
        LCDBCellObject obj(c);
        obj.StoreName("nm");
        // StoreName supplies just the bytes; the flag in the type word has to be set separately
        // before Replace writes both to the table.
        obj.StoreType(obj.GetTypeWord() | LCDBCELL_NAME);
        EXPECT_EQ(obj.GetChanges(), LCDBCHG_NAME);
        obj.Replace();
    }
    EXPECT_STREQ(c.GetName(), "nm");
    c.SetValueAsSZ("v");
    // The second byte is 0x01 for the value plus 0x02 for the name. The length 2 covers "v" and
    // its terminator only; the name follows the value with its own terminator and no length.
    EXPECT_EQ(CellBytes(r.t, 0), B({0x0B | 0x40, 0x03, 0, 0, 2, 0, 0, 0, 'v', 0, 'n', 'm', 0}));
    EXPECT_EQ(c.GetNameSize(), 3u);
    c.SetValueAsSZ(nullptr);
    // Once the value and its length are gone, the name moves up to stand right after the type
    // word.
    EXPECT_EQ(CellBytes(r.t, 0), B({0x4B, 0x02, 0, 0, 'n', 'm', 0}));
    LCDBCellObject obj(c);
    EXPECT_STREQ(obj.GetObjectName(), "nm");
    EXPECT_EQ(obj.GetObjectNameSize(), 3u);
}

TEST(LCDBCell, ViewsOnBadTablesAndIndexes)
{
    EXPECT_EQ(CatchDB([] { LCDBCell(nullptr, 0); })->m_dwCode, 14u);
    OneRecord r({LCDB_U32});
    // One field and one record make one cell, so index 1 is the first out of range.
    auto e = CatchDB([&] { LCDBCell(&r.t, 1); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->m_dwCode, 15u);
    EXPECT_NE(e->m_strDetails.find("\n\tУказанный индекс ячейки:\t1"), std::string::npos);
    LCDBCell c(&r.t, 0);
    EXPECT_EQ(c.GetRecordIndex(), 0u);
    EXPECT_EQ(c.GetFieldIndex(), 0u);
    EXPECT_STREQ(c.GetFieldName(), "F0");
    EXPECT_EQ(c.GetField().GetType(), LCDB_U32);
}

TEST(LCDBCell, TextOfTypesThatComeOnlyFromStoredTables)
{
    OneRecord r({LCDB_UNDEFINED});
    LCDBCell c = r.Cell(0);
    // Writes a value of any type straight through a cell object, as a loaded table would hold it.
    auto store = [&](DWORD type, const void* bytes, DWORD n) {
        // The type goes first, since changing it drops the value held by the object. The value
        // flag is added by hand because storing bytes does not stand for setting it, and nothing
        // reaches the table until Replace.
        LCDBCellObject obj(c);
        obj.SetType(type);
        if (type & LCDBCELL_VARSIZE)
            obj.StoreValueVS(n, bytes);
        else
            obj.StoreValue(bytes, n);
        obj.StoreType(obj.GetTypeWord() | LCDBCELL_VALUE);
        obj.Replace();
    };
    const double dbl[2] = {1.5, -2.25};
    const DWORD types[2] = {LCDB_U32, 0x4B};
    // The 7 tells the two views of these bytes apart: as a list of BOOL it shows as 1, as a list
    // of U8 it stays 7.
    const BYTE bools[3] = {1, 0, 7};
    const signed char i8[2] = {-1, 2};
    const DWORD u32[2] = {4000000000u, 1};
    const LONGLONG i64[1] = {-9000000000ll};
    const ULONGLONG u64[1] = {9000000000ull};
    struct Case {
        DWORD type;
        const void* bytes;
        DWORD n;
        const char* text;
        DWORD count;
    };
    // Here n is a length in bytes while count is in elements: 16 bytes of PDBL are two doubles of
    // 8.
    const Case cases[] = {
        {LCDB_DBL, dbl, 8, "1.500000", 1},
        {LCDB_PDBL, dbl, 16, "[2] 1.500000; -2.250000;", 2},
        {LCDB_PTYPE, types, 8, "[2] U32, DWORD; SZ, LPCTSTR;", 2},
        {LCDB_PBOOL, bools, 3, "[3] 1; 0; 1;", 3},
        {LCDB_PI8, i8, 2, "[2] -1; 2;", 2},
        {LCDB_PU8, bools, 3, "[3] 1; 0; 7;", 3},
        {LCDB_PU32, u32, 8, "[2] 4000000000; 1;", 2},
        {LCDB_PI64, i64, 8, "[1] -9000000000;", 1},
        {LCDB_PU64, u64, 8, "[1] 9000000000;", 1},
    };
    std::string text;
    for (const Case& k : cases) {
        store(k.type, k.bytes, k.n);
        EXPECT_STREQ(c.ViewValueAsText(text), k.text) << k.type;
        EXPECT_EQ(c.GetCount(), k.count) << k.type;
    }
    store(LCDB_DBL, dbl, 8);
    EXPECT_EQ(c.GetValueAsDBL(), 1.5);
    // A single double and a list of doubles are distinct types, so reading one as the other is a
    // type mismatch.
    EXPECT_EQ(CatchDB([&] { c.GetValueAsPDBL(); })->m_dwCode, 22u);
}
