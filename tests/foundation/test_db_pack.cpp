// The packed table form: exact bytes, round trips, and damaged blocks that must leave the table as it
// was.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "foundation/LCDBCellObject.h"
#include "foundation/LCFileIO.h"
#include "foundation/LCPackerFile.h"
#include "foundation/SCOutChannelsParamDBT.h"
#include "foundation/LCDBTNamedValues.h"
#include "foundation/LCDBTable.h"
#include "platform/Format.h"
#include "tests/foundation/test_db_util.h"

namespace {

// Writes the low byte first, so 290 (0x122) becomes 22 01 00 00.
void U32(Bytes& b, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// An element of variable size is its type word, a length that counts the NUL, and the bytes.
// "Name" takes 4 + 4 + 5 = 13 bytes. strlen counts bytes, so the fixed offsets in RootBlock hold
// only while each Cyrillic letter in these literals is one byte.
void SZElem(Bytes& b, DWORD word, const char* s)
{
    U32(b, word);
    U32(b, static_cast<DWORD>(std::strlen(s) + 1));
    const Bytes v = SZ(s);
    b.insert(b.end(), v.begin(), v.end());
}

// The root block as every packed table holds it.
Bytes RootBlock()
{
    // A leading length does not count itself: 194 is the 182-byte collection with its own length
    // word, plus the two closing counts. Within the collection, 48 + 4 for the offsets and 126 + 4
    // for the elements make 182.
    Bytes b;
    U32(b, 194);
    U32(b, 182);  // cell collection
    U32(b, 48);   // offsets
    U32(b, 36);
    // Each number is where an element ends, counted from the start of the element data. The first
    // string ends at 13, the 8-byte fixed element after it at 21, and the last at 114, which is
    // also the data length. Nine offsets of 4 bytes give the 36 above.
    for (DWORD end : {13, 21, 38, 51, 59, 76, 89, 97, 114})
        U32(b, end);
    U32(b, 9);
    U32(b, 0xFFFFFFFF);
    U32(b, 126);  // elements
    U32(b, 114);
    SZElem(b, 0x14B, "Name");
    // A fixed-size element has no length word, only the type word and a 4-byte value. Here the
    // value is the type of the column being described, and 0x4B is also the low byte of the string
    // word 0x14B.
    U32(b, 0x101), U32(b, 0x4B);
    SZElem(b, 0x14B, "Имя поля");
    SZElem(b, 0x14B, "Type");
    U32(b, 0x101), U32(b, 0x01);
    SZElem(b, 0x14B, "Тип поля");
    SZElem(b, 0x14B, "Desc");
    U32(b, 0x101), U32(b, 0x4B);
    SZElem(b, 0x14B, "Описание");
    U32(b, 9);
    U32(b, 0xFFFFFFFF);
    // Three fields and three records, which matches the nine elements stored record by record.
    U32(b, 3);
    U32(b, 3);
    return b;
}

Bytes EmptyCells()
{
    // The length 32 covers two equal halves, offsets and elements. Each is a length of 12, no
    // data, a count of 0 and a ring start of 0xFFFFFFFF, so the whole block takes 36 bytes.
    return B({0x20, 0, 0, 0, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
              0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
}

// A table with every kind of cell the system writes, a name and a few records.
void Fill(LCDBTable& t)
{
    // Callers pass a newly constructed table. The result has 5 fields and 4 records, so 20 cells,
    // and the same bytes each time, which the comparisons in the tests below depend on.
    t.InternalInit();
    t.AddField("Key", LCDB_SZ, "Ключ");
    t.AddField("Any", LCDB_UNDEFINED, "Любой");
    t.AddField("Count", LCDB_U32, "Счётчик");
    t.AddField("List", LCDB_ASZ, "Список");
    t.AddField("Pts", LCDB_PI32, "Точки");
    for (int r = 0; r < 4; ++r) {
        t.AddRecord();
        t[r][0].SetValueAsSZ(("Участок " + std::to_string(r)).c_str());
        t[r][2].SetValueAsU32(1000 + r);
    }
    // The untyped column gets a different kind of value in each of the first three records,
    // including an empty string. Record 3 has no value there and gets only a name.
    t[0][1].SetValueAsBOOL(true);
    t[1][1].SetValueAsI64(-7);
    t[2][1].SetValueAsSZ("");
    const BYTE list[] = {2, 0, 0, 0, 'x', 0, 'y', 'z', 0};
    t[1][3].SetValueAsASZ(list);
    const LONG pts[] = {1, 2, 3, -4};
    t[3][4].SetValueAsPI32(4, pts);
    // The name and the flag that announces it are both set on the cell object before Replace puts
    // the result into the table.
    LCDBCellObject named(t[3][1]);
    named.StoreName("имя");
    named.StoreType(named.GetTypeWord() | LCDBCELL_NAME);
    named.Replace();
}

}  // namespace

TEST(LCDBTablePack, EmptyTableBytes)
{
    LCDBTable t;
    t.InternalInit();
    Bytes want;
    // 242 is the root's 198 bytes, 36 for the empty cells and 8 for the two counts. 290 adds that
    // block's length word, another 36 and 8, and with its own length word the total is 294.
    U32(want, 290);
    U32(want, 242);  // header: root, no cells, 3 fields, 0 records
    const Bytes root = RootBlock();
    ASSERT_EQ(root.size(), 198u);
    want.insert(want.end(), root.begin(), root.end());
    const Bytes empty = EmptyCells();
    want.insert(want.end(), empty.begin(), empty.end());
    U32(want, 3);
    U32(want, 0);
    want.insert(want.end(), empty.begin(), empty.end());
    U32(want, 0);
    U32(want, 0);
    EXPECT_EQ(want.size(), 294u);
    EXPECT_EQ(PackToBytes(t), want);

    // The root alone packs to its 198 bytes.
    EXPECT_EQ(PackToBytes(*t.GetHeader()->GetHeader()), root);
}

TEST(LCDBTablePack, NamedValuesAndFieldsWithoutRecords)
{
    LCDBTNamedValues list;
    const Bytes b = PackToBytes(list);
    // 391 is 4 + 343 for the header block, 36 for the empty cells and 8 for the counts. The first
    // 4 bytes hold that length, which gives 395.
    ASSERT_EQ(b.size(), 395u);
    EXPECT_EQ(GetU32(b, 0), 391u);
    // Header block: 2 records; root inside it; the table's own cells are the empty 36-byte block.
    EXPECT_EQ(GetU32(b, 4), 343u);
    EXPECT_EQ(Bytes(b.begin() + 8, b.begin() + 8 + 198), RootBlock());
    // The offset skips the two length words and steps back 4 from the end of the 343-byte header
    // block, to its last DWORD.
    EXPECT_EQ(GetU32(b, 4 + 4 + 343 - 4), 2u);  // header record count
    EXPECT_EQ(Bytes(b.end() - 44, b.end() - 8), EmptyCells());
    EXPECT_EQ(GetU32(b, b.size() - 8), 2u);
    EXPECT_EQ(GetU32(b, b.size() - 4), 0u);
}

TEST(LCDBTablePack, RoundTripGivesIdenticalBytes)
{
    LCDBTable t;
    Fill(t);
    const Bytes first = PackToBytes(t);
    LCDBTable plain;
    plain.InternalInit();
    LoadFromBytes(plain, first);
    EXPECT_EQ(plain.m_nFields, 5u);
    EXPECT_EQ(plain.m_nRecords, 4u);
    // Comparing cell by cell first makes a failure name the cell, which the comparison of whole
    // blocks further down cannot do.
    for (DWORD c = 0; c < t.GetCellCount(); ++c)
        EXPECT_EQ(CellBytes(plain, c), CellBytes(t, c)) << c;
    for (DWORD c = 0; c < t.GetHeader()->GetCellCount(); ++c)
        EXPECT_EQ(CellBytes(*plain.GetHeader(), c), CellBytes(*t.GetHeader(), c)) << c;
    EXPECT_STREQ(plain[3][1].GetName(), "имя");
    EXPECT_STREQ(plain.GetFieldDesc(2), "Счётчик");
    EXPECT_EQ(plain["Count"].FindValueAsU32(1002), 2u);
    EXPECT_EQ(PackToBytes(plain), first);

    // Declared columns are replaced by the stored ones.
    LCDBTNamedValues list;
    LCDBTable other;
    other.InternalInit();
    other.AddField("Only", LCDB_U8, "");
    LoadFromBytes(other, first);
    EXPECT_EQ(other.FindField("Only"), LCDB_NOT_FOUND);
    EXPECT_EQ(PackToBytes(other), first);
}

TEST(LCDBTablePack, LoadRunsDeleteHooksThenInsertHooks)
{
    // Each hook logs the start index and the number of items, so a range handled in one call shows
    // up as one entry.
    struct Hooks : LCDBTable {
        Hooks() { InternalInit(); }
        void OnInsField(DWORD i, DWORD n) override { log += "IF" + std::to_string(i) + "," + std::to_string(n) + ";"; }
        void OnInsRecord(DWORD i, DWORD n) override { log += "IR" + std::to_string(i) + "," + std::to_string(n) + ";"; }
        void OnDelRecord(DWORD i, DWORD n) override { log += "DR" + std::to_string(i) + "," + std::to_string(n) + ";"; }
        void OnDelField(DWORD i, DWORD n) override { log += "DF" + std::to_string(i) + "," + std::to_string(n) + ";"; }
        std::string log;
    } h;
    h.AddField("a", LCDB_U8, "");
    h.AddRecord();
    h.AddRecord();
    // Drops whatever building the table has logged, so that only the load is compared.
    h.log.clear();
    LCDBTable src;
    Fill(src);
    LoadFromBytes(h, PackToBytes(src));
    // The two old records go before their field, and the five new fields come before the four new
    // records. Records thus never exist without the fields they are laid out by.
    EXPECT_EQ(h.log, "DR0,2;DF0,1;IF0,5;IR0,4;");
}

TEST(LCDBTablePack, TableAndNamedValuesInsideBINCells)
{
    LCDBTable outer;
    outer.InternalInit();
    outer.AddField("Blob", LCDB_BIN, "");
    outer.AddRecord();
    LCDBTable inner;
    Fill(inner);
    EXPECT_TRUE(outer[0][0].PackSaveTableToBIN(inner));
    // Saving the same table again returns false, as the cell already holds these bytes.
    EXPECT_FALSE(outer[0][0].PackSaveTableToBIN(inner));
    EXPECT_EQ(outer[0][0].GetSize(), PackToBytes(inner).size());
    LCDBTable back;
    back.InternalInit();
    outer[0][0].PackLoadTableFromBIN(back);
    EXPECT_EQ(PackToBytes(back), PackToBytes(inner));

    LCDBTNamedValues list;
    list.SetValueAsU32("Timeout", 30);
    EXPECT_TRUE(outer[0][0].PackSaveNamedValuesToBIN(list));
    LCDBTNamedValues list2;
    outer[0][0].PackLoadNamedValuesFromBIN(list2);
    EXPECT_EQ(list2.GetValueAsU32("Timeout"), 30u);

    // A BIN value that is no packed table: code 31 with the packer's text.
    const BYTE junk[] = {1, 2, 3};
    // Three bytes are too few even for the leading length word, so unpacking fails at once. The
    // target table must still equal the inner one afterwards.
    outer[0][0].SetValueAsBIN(3, junk);
    auto e = CatchDB([&] { outer[0][0].PackLoadTableFromBIN(back); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->m_dwCode, 31u);
    EXPECT_EQ(e->m_strStack, "LCDBCell::PackLoadTableFromBIN() > LCDBTable::PackLoad()");
    EXPECT_EQ(e->m_strMessage, "При работе распаковщика возникло исключение: LCPackerException");
    EXPECT_NE(e->m_strDetails.find("\n\tLCPackerException: "), std::string::npos);
    EXPECT_EQ(PackToBytes(back), PackToBytes(inner));
    e = CatchDB([&] { outer[0][0].PackLoadNamedValuesFromBIN(list2); });
    // The same junk gives 33 through the named-values call and 31 through the table call. A cell
    // that holds a number instead of a BIN value gives 22.
    EXPECT_EQ(e->m_dwCode, 33u);
    outer[0][0].SetValueAsU32(1);
    EXPECT_EQ(CatchDB([&] { outer[0][0].PackLoadTableFromBIN(back); })->m_dwCode, 22u);
}

namespace {

// Loads damaged bytes into a filled table: either the load fails and the table is as it was, or it
// succeeds and everything in the table can be read without fault.
void LoadDamaged(const Bytes& bytes, const Bytes& before)
{
    LCDBTable t;
    Fill(t);
    // The fifth record makes this table differ from the one the damaged bytes came from, so a
    // partly applied load would show. The ASSERT below checks that the caller built its reference
    // bytes the same way.
    t.AddRecord();
    ASSERT_EQ(PackToBytes(t), before);
    bool loaded = false;
    try {
        LoadFromBytes(t, bytes);
        loaded = true;
    } catch (LCPackerException* e) {
        // The exception is thrown as a pointer, so the handler has to release it with Delete.
        e->Delete();
    }
    if (!loaded) {
        EXPECT_EQ(PackToBytes(t), before);
        return;
    }
    std::string text;
    // The results are ignored: the point is that each cell can be read and shown as text after its
    // bytes were changed.
    for (DWORD c = 0; c < t.GetCellCount(); ++c) {
        LCDBCell cell(&t, c);
        cell.GetCount();
        cell.GetName();
        cell.ViewValueAsText(text);
    }
    for (DWORD f = 0; f < t.m_nFields; ++f) {
        // A changed header cell may no longer hold a name or a type of the right kind, so this
        // exception counts as an acceptable outcome.
        try {
            t.GetFieldName(f);
            t.GetFieldType(f);
        } catch (LCDBTableException* e) {
            e->Delete();
        }
    }
    PackToBytes(t);
}

}  // namespace

TEST(LCDBTablePack, DamagedBlocksLeaveTheTableAsItWas)
{
    LCDBTable src;
    Fill(src);
    const Bytes good = PackToBytes(src);
    LCDBTable target;
    Fill(target);
    target.AddRecord();
    const Bytes before = PackToBytes(target);

    // Every truncation fails.
    for (size_t n = 0; n < good.size(); ++n) {
        LCDBTable t;
        Fill(t);
        t.AddRecord();
        Bytes cut(good.begin(), good.begin() + n);
        auto e = CatchPack([&] { LoadFromBytes(t, cut); });
        EXPECT_TRUE(e) << n;
        EXPECT_EQ(PackToBytes(t), before) << n;
    }
    // Every byte flipped: a clean failure, or a table that is sound to read.
    for (size_t i = 0; i < good.size(); ++i) {
        Bytes bad = good;
        bad[i] ^= 0xFF;
        LoadDamaged(bad, before);
        // Applied on top of the first flip, this leaves the byte differing from the good one by
        // 0x81, its highest and lowest bits: 0x04 becomes 0xFB and then 0x85.
        bad[i] ^= 0x7E;  // small changes of lengths and counts
        LoadDamaged(bad, before);
    }
}

TEST(LCDBTablePack, StructuralDamageIsRejected)
{
    LCDBTable src;
    src.InternalInit();
    src.AddField("S", LCDB_SZ, "s");
    src.AddRecord();
    src[0][0].SetValueAsSZ("ab");
    const Bytes good = PackToBytes(src);
    const size_t n = good.size();
    // Layout from the end: ... cells block of the table, field count, record count.
    const size_t records = n - 4, fields = n - 8;
    const size_t ring = n - 12, elemCount = n - 16;
    // The element is 4 + 4 + 3 = 11 bytes and ends where the element count begins. Counting from
    // the end works only because the table has a single cell.
    const size_t elem = n - 16 - 11;  // the one element: word, length, "ab\0"
    struct Case {
        const char* what;
        size_t pos;
        DWORD value;
        const char* text;
    };
    // Each case overwrites one DWORD and leaves the block lengths alone, so it is the named check
    // that fails. With one cell stored, a record count of 2 breaks the product, and a value length
    // of 4 runs one byte past the element. An empty text marks a case that must load.
    const Case cases[] = {
        {"record count", records, 2, "Количество ячеек не равно произведению"},
        {"field count", fields, 0, "Количество ячеек не равно произведению"},
        {"ring start", ring, 0, "Начало кольца"},
        {"element count", elemCount, 2, "Количество смещений"},
        {"value length", elem + 4, 4, "значение переменного размера выходит за пределы ячейки"},
        {"type bits", elem, 0x14B | 0x400, "недопустимые биты"},
        {"fixed value for undefined", elem, 0x100, "без такого значения"},
        {"name flag cleared", elem, 0x14B, ""},  // 0x1CB -> 0x14B is fine
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        PutU32(bad, c.pos, c.value);
        // A new table is needed for each case, since one of them loads and would leave its field
        // behind.
        LCDBTable t;
        t.InternalInit();
        auto e = CatchPack([&] { LoadFromBytes(t, bad); });
        if (!*c.text) {
            EXPECT_FALSE(e) << c.what;
            continue;
        }
        ASSERT_TRUE(e) << c.what;
        EXPECT_NE(e->m_strMessage.find(c.text), std::string::npos) << c.what << ": " << e->m_strMessage;
        EXPECT_EQ(t.m_nFields, 0u) << c.what;
    }
    // A string without its NUL.
    Bytes bad = good;
    // Offset 10 is the third value byte, after the 8 bytes of word and length. The length still
    // says 3, so only the missing terminator is wrong.
    bad[elem + 10] = 'c';
    LCDBTable t;
    t.InternalInit();
    auto e = CatchPack([&] { LoadFromBytes(t, bad); });
    ASSERT_TRUE(e);
    EXPECT_NE(e->m_strMessage.find("строковое значение не завершено нулевым символом"), std::string::npos);

    // The header must have one record per field: a table of no records claiming two fields.
    LCDBTable one;
    one.InternalInit();
    one.AddField("S", LCDB_SZ, "s");
    Bytes twoFields = PackToBytes(one);
    // With no records the product of the counts is 0 for any number of fields, so the cell count
    // cannot reveal the change. Only the header, which still describes one field, does.
    PutU32(twoFields, twoFields.size() - 8, 2);
    e = CatchPack([&] { LoadFromBytes(t, twoFields); });
    ASSERT_TRUE(e);
    EXPECT_NE(e->m_strMessage.find("Заголовок не соответствует полям таблицы"), std::string::npos);
    EXPECT_EQ(t.m_nFields, 0u);
}

TEST(LCDBTablePack, SettingsFileRoundTripAndTruncation)
{
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char dirTemplate[] = "/tmp/vesk_dbtest_XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string path = std::string(dirTemplate) + "/OutChannels.tbl";

    SCOutChannelsParamDBT t;
    t.AddSegmentRecord("Выход 1");
    t.AddSegmentRecord("Выход 2");
    const Bytes packed = PackToBytes(t);
    {
        LCFileIOWin file(path, LCFILEIO_READ | LCFILEIO_WRITE | LCFILEIO_OPENALWAYS);
        LCPackerFile packer(&file);
        t.PackSave(packer);
        // Complete comes after the table is packed, and the inner scope then destroys the packer
        // before the file it points to, both ahead of the reopening below.
        packer.Complete();
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The 16 spare bytes would expose anything written after the packed block, and the resize cuts
    // the buffer to what was really read.
    Bytes onDisk(packed.size() + 16);
    onDisk.resize(std::fread(onDisk.data(), 1, onDisk.size(), f));
    std::fclose(f);
    EXPECT_EQ(onDisk, packed);
    EXPECT_EQ(onDisk.size(), GetU32(onDisk, 0) + 4u);

    SCOutChannelsParamDBT back;
    {
        LCFileIOWin file(path, LCFILEIO_READ);
        LCPackerFile packer(&file);
        back.PackLoad(packer);
        packer.Complete();
    }
    EXPECT_EQ(PackToBytes(back), packed);

    // A truncated file: the packer refuses it and the table keeps its records.
    f = std::fopen(path.c_str(), "wb");
    std::fwrite(packed.data(), 1, packed.size() / 2, f);
    std::fclose(f);
    // The third record makes the table differ from the file, so an unchanged result cannot come
    // from a load that happened to succeed.
    back.AddSegmentRecord("Выход 3");
    const Bytes before = PackToBytes(back);
    auto e = CatchPack([&] {
        LCFileIOWin file(path, LCFILEIO_READ);
        LCPackerFile packer(&file);
        back.PackLoad(packer);
        packer.Complete();
    });
    EXPECT_TRUE(e);
    EXPECT_EQ(PackToBytes(back), before);
    // The file goes first, because rmdir removes only an empty directory.
    std::remove(path.c_str());
    rmdir(dirTemplate);
}

namespace {

void* FailingRealloc(void*, size_t) { return nullptr; }

}  // namespace

TEST(LCDBTablePack, MemoryFailureWhileUnpackingABINCell)
{
    LCDBTable outer;
    outer.InternalInit();
    outer.AddField("Blob", LCDB_BIN, "");
    outer.AddRecord();
    LCDBTable inner;
    Fill(inner);
    outer[0][0].PackSaveTableToBIN(inner);
    LCDBTable back;
    back.InternalInit();
    const Bytes before = PackToBytes(back);
    // The hook is global and so is installed only around the one call. It is put back before the
    // ASSERT, which would leave the test early and keep every later allocation failing.
    const LCMemReallocFn old = LCMemSetReallocHook(FailingRealloc);
    auto e = CatchDB([&] { outer[0][0].PackLoadTableFromBIN(back); });
    LCMemSetReallocHook(old);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->m_dwCode, 31u);
    EXPECT_EQ(e->m_strStack, "LCDBCell::PackLoadTableFromBIN() > LCMem::LCMem()");
    EXPECT_EQ(e->m_strMessage, "При выделении блока памяти возникло исключение: CMemoryException");
    EXPECT_EQ(e->m_strDetails, StrFormat("\n\tРазмер выделяемого блока памяти:\t%u", outer[0][0].GetSize()));
    EXPECT_EQ(PackToBytes(back), before);

    // Packing fails in the packer: code 32, and the cell keeps its value.
    const Bytes cell = CellBytes(outer, 0);
    LCMemSetReallocHook(FailingRealloc);
    e = CatchDB([&] { outer[0][0].PackSaveTableToBIN(back); });
    LCMemSetReallocHook(old);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->m_dwCode, 32u);
    EXPECT_EQ(e->m_strStack, "LCDBCell::PackSaveTableToBIN() > LCDBTable::PackSave()");
    EXPECT_EQ(e->m_strMessage, "При работе упаковщика возникло исключение: LCPackerException");
    EXPECT_EQ(CellBytes(outer, 0), cell);
}

namespace {

size_t g_allocations = 0;
LCMemReallocFn g_prevRealloc = nullptr;
void* CountingRealloc(void* p, size_t n)
{
    ++g_allocations;
    // Passes the request on to the hook that was installed before, or to std::realloc if there was
    // none, so counting does not change how memory is obtained.
    return g_prevRealloc ? g_prevRealloc(p, n) : std::realloc(p, n);
}

}  // namespace

// A field added to (and taken out of) a table with many records rebuilds the cells with one
// allocation of each block, not one growth per cell.
TEST(LCDBTablePack, AddingAFieldGrowsTheCellsOnce)
{
    LCDBTable t;
    t.InternalInit();
    t.AddField("Name", LCDB_SZ, "");
    for (DWORD r = 0; r < 5000; ++r)
        t.AddRecord();
    t[17u][0u].SetValueAsSZ("Участок");
    // Reset only after the 5000 records exist, so the count covers AddField alone. Growing once
    // per new cell would need thousands of calls, far above the limit of 16.
    g_allocations = 0;
    g_prevRealloc = LCMemSetReallocHook(&CountingRealloc);
    t.AddField("Id", LCDB_U32, "");
    LCMemSetReallocHook(g_prevRealloc);
    EXPECT_LE(g_allocations, 16u);
    ASSERT_EQ(t.m_nFields, 2u);
    ASSERT_EQ(t.GetCellCount(), 10000u);
    // Cells are stored record by record, so this one moves from index 17 to 34 when the second
    // field is added, and its string must move with it.
    EXPECT_STREQ(t[17u][0u].GetValueAsSZ(), "Участок");
}
