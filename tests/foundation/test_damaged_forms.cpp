// Damaged stored forms: each reader is fed a valid form cut at every length and changed at every
// position (bytes flipped, huge counts written over them). A load either fails cleanly or gives a
// sound object; nothing reads out of bounds (run under the sanitizers) or sizes a block far beyond
// the form.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/LCASTR.h"
#include "foundation/LCAppData.h"
#include "foundation/LCCollectCSE.h"
#include "foundation/LCCollectVSE.h"
#include "foundation/LCCompressorSHC.h"
#include "foundation/LCDBCell.h"
#include "foundation/LCDBTNamedValues.h"
#include "foundation/LCDBTable.h"
#include "foundation/LCDBTableException.h"
#include "foundation/LCExceptions.h"
#include "foundation/LCFileIO.h"
#include "foundation/LCMem.h"
#include "foundation/LCPacker.h"
#include "foundation/LCPackerFile.h"
#include "foundation/LCPackerMem.h"
#include "platform/Registry.h"
#include "tests/common/RetypedTables.h"

namespace {

using Form = std::vector<BYTE>;

// Largest request to the memory blocks' allocator while a guard lives.
size_t g_largest = 0;
LCMemReallocFn g_prev = nullptr;
void* CountingRealloc(void* p, size_t n)
{
    if (n > g_largest)
        g_largest = n;
    return g_prev ? g_prev(p, n) : std::realloc(p, n);
}

class AllocGuard {
public:
    AllocGuard()
    {
        g_largest = 0;
        g_prev = LCMemSetReallocHook(&CountingRealloc);
    }
    ~AllocGuard() { LCMemSetReallocHook(g_prev); }
};

// The damaged variants of a form: every cut, every byte xor 0xFF / 0x01 / 0x80, and at every
// position a huge or large little-endian u32 written over the next four bytes.
template <class F>
void ForEachDamaged(const Form& good, F&& each)
{
    for (size_t n = 0; n < good.size(); ++n)
        each(Form(good.begin(), good.begin() + static_cast<long>(n)), true);
    for (size_t i = 0; i < good.size(); ++i) {
        for (BYTE x : {BYTE(0xFF), BYTE(0x01), BYTE(0x80)}) {
            Form b = good;
            b[i] ^= x;
            each(b, false);
        }
        for (DWORD v : {0xFFFFFFFFu, 0x7FFFFFF0u, 0x00100000u}) {
            Form b = good;
            for (size_t k = 0; k < 4 && i + k < b.size(); ++k)
                b[i + k] = static_cast<BYTE>(v >> (8 * k));
            each(b, false);
        }
    }
}

// Runs `load` (true: loaded) over every damaged variant; cuts must fail when `cutsFail`. The memory
// blocks never ask for more than `limit` bytes.
template <class L>
void Sweep(const Form& good, L&& load, bool cutsFail = true, size_t limit = 1 << 20)
{
    ASSERT_TRUE(load(good));
    AllocGuard guard;
    int loaded = 0, refused = 0;
    ForEachDamaged(good, [&](const Form& b, bool cut) {
        const bool ok = load(b);
        ok ? ++loaded : ++refused;
        if (cut && cutsFail) {
            EXPECT_FALSE(ok) << "cut at " << b.size();
        }
    });
    EXPECT_LE(g_largest, limit);
    EXPECT_GT(refused, 0);
}

// A memory block over an exactly sized copy: a read past the form's end is caught by the sanitizer.
struct ExactBlock {
    explicit ExactBlock(const Form& b) : bytes(b)
    {
        if (!bytes.empty())
            mem.InsExtFrag(0, bytes.data(), static_cast<DWORD>(bytes.size()), static_cast<DWORD>(bytes.size()));
    }
    Form bytes;
    LCMemBlock mem;
};

template <class T>
Form Save(T& obj)
{
    LCMemBlock mem(FALSE, TRUE);
    {
        LCPackerMem p(&mem);
        obj.PackSave(p);
        p.Complete();
    }
    return Form(mem.GetBuffer(), mem.GetBuffer() + mem.GetSize());
}

// Loads through a memory root; false on the packer's exception.
template <class T>
bool Load(T& obj, const Form& b)
{
    ExactBlock block(b);
    try {
        LCPackerMem p(&block.mem);
        obj.PackLoad(p);
        p.Complete();
        return true;
    } catch (LCPackerException* e) {
        e->Delete();
        return false;
    }
}

std::string Text(const void* p, DWORD n) { return n ? std::string(static_cast<const char*>(p), n) : std::string(); }

// Every element of a collection is readable within its bounds.
void ReadAll(const LCCollectVSE& c)
{
    for (DWORD i = 0; i < c.GetCount(); ++i)
        Text(c.GetElemAddress(i), c.GetElemSize(i));
}

void FillTable(LCDBTable& t)
{
    t.InternalInit();
    t.AddField("Key", LCDB_SZ, "Ключ");
    t.AddField("Any", LCDB_UNDEFINED, "Любой");
    t.AddField("List", LCDB_ASZ, "Список");
    t.AddRecord();
    t.AddRecord();
    t[0u][0u].SetValueAsSZ("Участок");
    t[1u][1u].SetValueAsU32(7);
    const BYTE list[] = {2, 0, 0, 0, 'x', 0, 'y', 0};
    t[1u][2u].SetValueAsASZ(list);
}

// Every cell of a loaded table can be viewed.
void ViewAll(LCDBTable& t)
{
    std::string text;
    for (DWORD c = 0; c < t.GetCellCount(); ++c) {
        LCDBCell cell(&t, c);
        cell.GetCount();
        cell.GetName();
        cell.ViewValueAsText(text);
    }
}

std::string TempDir()
{
    char tmpl[] = "/tmp/vesk_damaged_XXXXXX";
    EXPECT_NE(::mkdtemp(tmpl), nullptr);
    return tmpl;
}

void WriteFile(const std::string& path, const Form& b)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
}

Form ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Form(std::istreambuf_iterator<char>(in), {});
}

void RemoveDir(const std::string& dir)
{
    const std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace

TEST(DamagedForms, NestedMemoryBlock)
{
    // A block holding a memory block and a u32, as the other forms nest theirs.
    LCMemBlock src;
    src.InsExtFrag(0, "payload", 7, 7);
    LCMemBlock outer(FALSE, TRUE);
    {
        LCPackerMem root(&outer);
        root.BeginSave(4 + 7 + 4);
        {
            LCPacker child(&root);
            src.PackSave(child);
        }
        const DWORD tail = 0xA5A5A5A5;
        root.SaveBlock(&tail, 4);
        root.Complete();
    }
    const Form good(outer.GetBuffer(), outer.GetBuffer() + outer.GetSize());
    Sweep(good, [](const Form& b) {
        ExactBlock block(b);
        LCMemBlock target;
        try {
            LCPackerMem root(&block.mem);
            root.BeginLoad();
            {
                LCPacker child(&root);
                target.PackLoad(child);
            }
            DWORD tail = 0;
            root.LoadBlock(&tail, 4);
            root.Complete();
        } catch (LCPackerException* e) {
            e->Delete();
            return false;
        }
        Text(target.GetBuffer(), target.GetSize());
        return true;
    });
}

TEST(DamagedForms, Collections)
{
    LCADWORD a;
    for (DWORD v : {3u, 1u, 4u})
        a.AddElem(v);
    Sweep(Save(a), [](const Form& b) {
        LCADWORD t;
        t.AddElem(9u);
        const bool ok = Load(t, b);
        if (!ok) {
            EXPECT_EQ(t.GetCount(), 1u);
            EXPECT_EQ(t[0], 9u);
        }
        DWORD sum = 0;
        for (DWORD i = 0; i < t.GetCount(); ++i)
            sum += t[i];
        (void)sum;
        return ok;
    });

    LCCollectVSE v;
    v.AddElem("ab", 2, 1);
    v.AddElem(nullptr, 0, 1);
    v.AddElem("cde", 3, 1);
    Sweep(Save(v), [](const Form& b) {
        LCCollectVSE t;
        t.AddElem("keep", 4, 1);
        const bool ok = Load(t, b);
        if (!ok) {
            EXPECT_EQ(t.GetCount(), 1u);
            EXPECT_EQ(Text(t.GetElemAddress(0), t.GetElemSize(0)), "keep");
        }
        ReadAll(t);
        return ok;
    });
}

TEST(DamagedForms, StringListOverAnOutsideBlock)
{
    const Form good = {3, 0, 0, 0, 'O', 'K', 0, 0, 'z', 'z', 0};
    LCASTR list("keep\0");
    // A string list form has no outer length: a cut may still be a shorter sound list.
    Sweep(good, [&](const Form& b) {
        ExactBlock block(b);
        const void* p = b.empty() ? nullptr : block.bytes.data();
        const bool checked = LCASTR::CheckBlock(p, static_cast<DWORD>(b.size()));
        const bool ok = list.SetFromBlock(p, static_cast<DWORD>(b.size()));
        EXPECT_EQ(ok, checked);
        for (DWORD i = 0; i < list.GetCount(); ++i)
            std::strlen(list.GetStr(i));
        if (ok)
            list.SetFromBlock("\1\0\0\0keep\0", 9);
        return ok;
    }, false);
}

TEST(DamagedForms, CompressedStreams)
{
    Form plain;
    for (int i = 0; i < 60; ++i)
        plain.push_back(static_cast<BYTE>("abracadabra, Участок 7"[i % 22]));
    LCCompressorSHC c;
    LCMemBlock packed(FALSE, TRUE);
    ASSERT_TRUE(c.Compress(packed, plain.data(), static_cast<DWORD>(plain.size())));
    const Form good(packed.GetBuffer(), packed.GetBuffer() + packed.GetSize());
    Sweep(good, [&](const Form& b) {
        ExactBlock block(b);
        LCMem out(FALSE, TRUE);
        bool ok = false;
        try {
            ok = c.Decompress(out, b.empty() ? nullptr : block.bytes.data(), static_cast<DWORD>(b.size()));
        } catch (LCUserException* e) {
            e->Delete();
        }
        if (ok) {
            DWORD length;
            std::memcpy(&length, b.data() + 16, 4);
            EXPECT_EQ(out.GetSize(), length);
        }
        return ok;
    });
}

TEST(DamagedForms, PackedFile)
{
    const std::string dir = TempDir();
    const std::string path = dir + "/t.tbl";
    LCCollectVSE src;
    src.AddElem("Ворота", 6, 1);
    src.AddElem("", 0, 1);
    src.AddElem("xyz", 3, 1);
    Sweep(Save(src), [&](const Form& b) {
        WriteFile(path, b);
        LCCollectVSE t;
        t.AddElem("keep", 4, 1);
        LCFileIOWin file(path, 1);
        try {
            LCPackerFile packer(&file);
            t.PackLoad(packer);
            packer.Complete();
        } catch (LCPackerException* e) {
            e->Delete();
            EXPECT_EQ(t.GetCount(), 1u);
            return false;
        }
        ReadAll(t);
        return true;
    });
    RemoveDir(dir);
}

TEST(DamagedForms, TablesAndNamedValuesInBinCells)
{
    LCDBTable inner;
    FillTable(inner);
    const Form table = Save(inner);
    LCDBTNamedValues named;
    named.SetValueAsU32("Timeout", 30);
    named.SetValueAsU32("Retries", 3);
    const Form list = Save(named);

    LCDBTable holder;
    holder.InternalInit();
    holder.AddField("Bin", LCDB_BIN, "");
    holder.AddRecord();
    auto cell = [&]() { return holder[0u][0u]; };

    Sweep(table, [&](const Form& b) {
        cell().SetValueAsBIN(static_cast<DWORD>(b.size()), b.data());
        LCDBTable t;
        t.InternalInit();
        try {
            cell().PackLoadTableFromBIN(t);
        } catch (LCPackerException* e) {
            e->Delete();
            return false;
        } catch (LCDBTableException* e) {
            e->Delete();
            return false;
        }
        ViewAll(t);
        return true;
    });
    Sweep(list, [&](const Form& b) {
        cell().SetValueAsBIN(static_cast<DWORD>(b.size()), b.data());
        LCDBTNamedValues n;
        n.SetValueAsU32("kept", 5);
        try {
            cell().PackLoadNamedValuesFromBIN(n);
        } catch (LCPackerException* e) {
            e->Delete();
            EXPECT_EQ(n.GetValueAsU32("kept"), 5u);
            return false;
        } catch (LCDBTableException* e) {
            e->Delete();
            return false;
        }
        for (DWORD i = 0; i < n.GetCount(); ++i)
            n.GetTable()[i][n.m_dwNameField].GetName();
        ViewAll(n.GetTable());
        return true;
    });
}

// A table without fields announces no records: a header that claims them is refused at once, before
// a later field would build a cell for every claimed record.
TEST(DamagedForms, TableWithoutFieldsClaimingRecords)
{
    LCDBTable empty;
    empty.InternalInit();
    const Form good = Save(empty);
    auto load = [](const Form& b) {
        LCDBTable t;
        t.InternalInit();
        try {
            ExactBlock block(b);
            LCPackerMem p(&block.mem);
            t.PackLoad(p);
            p.Complete();
        } catch (LCPackerException* e) {
            e->Delete();
            return false;
        }
        // Whatever loaded stays cheap to change.
        EXPECT_LE(t.m_nRecords, 64u);
        t.AddField("Added", LCDB_U32, "");
        ViewAll(t);
        return true;
    };
    Sweep(good, load);
    Form claims = good;
    const DWORD records = 1u << 26;
    std::memcpy(claims.data() + claims.size() - 4, &records, 4);
    EXPECT_FALSE(load(claims));
}

TEST(DamagedForms, CompressedApplicationDataFile)
{
    const std::string dir = TempDir();
    std::string internal = dir;
    for (char& ch : internal)
        if (ch == '/')
            ch = '\\';
    LCAppDataCom com;
    com.SetFilePath(internal + "\\RAS.dbc");
    LCMemBlock src(FALSE, TRUE);
    src.InsExtFrag(0, "Сирена 1, Сирена 2", 18, 18);
    LCAppData data;
    ASSERT_EQ(data.SaveMemCompress(LCCompressorSHC::ClassID, src, com), LCAPPDATA_OK) << data.GetLastErrorText();
    Sweep(ReadFile(dir + "/RAS.dbc"), [&](const Form& b) {
        WriteFile(dir + "/RAS.dbc", b);
        LCMemBlock out(FALSE, TRUE);
        GUID found;
        const int rc = data.LoadMemCompress(LCCompressorSHC::ClassID, &found, out, com);
        EXPECT_TRUE(rc == LCAPPDATA_OK || rc == LCAPPDATA_ERROR) << rc;
        return rc == LCAPPDATA_OK;
    });
    RemoveDir(dir);
}

TEST(DamagedForms, RegistryStoreFile)
{
    const std::string dir = TempDir();
    const std::string path = dir + "/Registry.dat";
    ASSERT_TRUE(RegSetStoreFile(path));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Org\\App", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    ASSERT_EQ(RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>("Пост\0"), 5), 0);
    const DWORD n = 42;
    ASSERT_EQ(RegSetValueExA(key, "N", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4), 0);
    RegCloseKey(key);
    const Form good = ReadFile(path);
    ASSERT_FALSE(good.empty());
    Sweep(good, [&](const Form& b) {
        WriteFile(path, b);
        const bool ok = RegSetStoreFile(path);
        HKEY k = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Org\\App", 0, KEY_READ, &k) == 0) {
            BYTE buf[64];
            DWORD size = sizeof(buf), type = 0;
            RegQueryValueExA(k, "Name", nullptr, &type, buf, &size);
            RegCloseKey(k);
        }
        EXPECT_TRUE(RegSetStoreFile(""));
        return ok;
    });
    RemoveDir(dir);
}

// Every cell of a table, of its header and of the root retyped (alone and with a root cell too): a
// damaged header or root is refused whole, since every later read of a field's name or type
// relies on it; a retyped body cell is taken and every read gives its value or the engine's error.
TEST(DamagedForms, RetypedCells)
{
    LCDBTable good;
    FillTable(good);
    for (const retyped::Form& f : retyped::Forms(good)) {
        SCOPED_TRACE(f.what);
        LCDBTable t;
        t.InternalInit();
        const bool loaded = Load(t, Form(f.bytes.begin(), f.bytes.end()));
        EXPECT_EQ(loaded, f.level == 0 && f.rootCell < 0);
        if (!loaded)
            continue;
        for (DWORD i = 0; i < t.m_nFields; ++i) {
            EXPECT_STREQ(t.GetFieldName(i), good.GetFieldName(i));
            EXPECT_EQ(t.GetFieldType(i), good.GetFieldType(i));
        }
        ViewAll(t);
    }
}

// The error of a header cell read as a string or a type, in a table whose header or root is damaged
// in memory: its text is built from what can be read; a field name that cannot be read shows as the
// field's index, and nothing describes itself without end.
TEST(DamagedForms, ErrorTextOfADamagedHeaderNeverRecurses)
{
    struct Case {
        const char* what;
        DWORD headerCell;  // retyped to `headerType` in the header
        DWORD headerType;
        DWORD rootCell;    // retyped to BIN in the root, or none (9)
        bool readType;     // GetFieldType of the header cell's record, else GetFieldName
        const char* nameLine;
    } cases[] = {
        {"field 0's name", 0, LCDB_BIN, 9, false, "\n\tИмя поля:\t\t\"Name\""},
        {"field 0's name, the root's name of Name too", 0, LCDB_BIN, 0, false, "\n\tИмя поля:\t\t0\n"},
        {"field 1's name as PDBL, the root's name of Name too", 3, LCDB_PDBL, 0, false, "\n\tИмя поля:\t\t0\n"},
        {"field 1's type, the root's name of Type too", 4, LCDB_U32, 3, true, "\n\tИмя поля:\t\t1\n"},
        {"field 2's type", 7, LCDB_I32, 9, true, "\n\tИмя поля:\t\t\"Type\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LCDBTable t;
        FillTable(t);
        LCDBTable& header = *t.m_pHeader;
        LCDBTable& root = *header.m_pHeader;
        retyped::SetWord(header, c.headerCell,
                         (retyped::GetWord(header, c.headerCell) & ~LCDBCELL_TYPEMASK) | c.headerType);
        if (c.rootCell < 9)
            retyped::SetWord(root, c.rootCell, (retyped::GetWord(root, c.rootCell) & ~LCDBCELL_TYPEMASK) | LCDB_BIN);
        const DWORD field = c.headerCell / 3;
        try {
            c.readType ? (void)t.GetFieldType(field) : (void)t.GetFieldName(field);
            ADD_FAILURE() << "no error";
        } catch (LCDBTableException* e) {
            const std::string report = e->BuildReport();
            EXPECT_EQ(e->m_dwCode, LCDBE_TYPEMISMATCH);
            EXPECT_NE(report.find(c.readType ? "LCDBTable::GetFieldType() > LCDBCell::GetValueAsTYPE()"
                                             : "LCDBTable::GetFieldName() > LCDBCell::GetValueAsSZ()"),
                      std::string::npos)
                << report;
            EXPECT_NE(report.find("\n\tКласс:\t\t\tLCDBTableHeader"), std::string::npos) << report;
            EXPECT_NE(report.find(c.nameLine), std::string::npos) << report;
            e->Delete();
        }
        bool unreadable = false;
        EXPECT_EQ(header.PeekFieldName(c.headerCell % 3, &unreadable) == nullptr, c.rootCell == c.headerCell % 3 * 3);
        EXPECT_EQ(unreadable, c.rootCell == c.headerCell % 3 * 3);
        // The table's own cells still describe themselves.
        ViewAll(t);
    }
}
