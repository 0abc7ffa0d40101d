/*
 * Tests saving and loading whole LCDBTable objects through LCAppData, and the table in which it
 * records the folders created for a component. Expected file contents are built independently, by
 * packing the table with LCPackerMem and compressing the result with LCCompressorSHC. Loading runs
 * the other way: read, decompress, unpack into the table. The failing cases strike at different
 * stages of that path, and in each of them the caller must get a return code and an error text,
 * not an exception.
 */
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/LCAppData.h"
#include "foundation/LCCompressorSHC.h"
#include "foundation/LCMem.h"
#include "foundation/LCPackerMem.h"
#include "foundation/SCOutChannelsParamDBT.h"

namespace {

// Gives an empty string for a file that cannot be opened, so a comparison with real content fails
// without a separate check.
std::string ReadFile(const std::string& sysPath)
{
    std::ifstream in(sysPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& sysPath, const std::string& bytes)
{
    // The temporary stream closes the file at the end of the statement, before the test goes on to
    // load it.
    std::ofstream(sysPath, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<long>(bytes.size()));
}

std::string Content(const LCMem& m)
{
    return m.GetBuffer() ? std::string(reinterpret_cast<const char*>(m.GetBuffer()), m.GetSize()) : std::string();
}

// Gives the bytes a raw save is expected to write. Complete() ends the packing, so the block is
// read only after it.
std::string Packed(LCDBTable& table)
{
    LCMemBlock block(FALSE, TRUE);
    LCPackerMem packer(&block);
    table.PackSave(packer);
    packer.Complete();
    return Content(block);
}

// Compresses without LCAppData, so the expected file content does not depend on the code under
// test.
std::string Compressed(const std::string& bytes)
{
    LCCompressorSHC c;
    LCMemBlock out(FALSE, TRUE);
    c.Compress(out, bytes.data(), static_cast<DWORD>(bytes.size()));
    return Content(out);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void FillChannels(SCOutChannelsParamDBT& t)
{
    t.AddSegmentRecord("Ворота 1");
    const DWORD r = t.AddSegmentRecord("Сирена");
    // A string list in block form: the count 2 as four bytes, lowest first, then "A" and "B", each
    // with its terminator.
    static const BYTE list[] = {2, 0, 0, 0, 'A', 0, 'B', 0};
    t.SetRecord("Сирена", r, false, true, 30, list);
}

// A table whose loading checks its content: its first cell must be a number.
class CheckedDBT : public LCDBTable {
public:
    // A derived table sets up its own fields in its constructor: first InternalInit, then one
    // AddField for each column.
    CheckedDBT()
    {
        InternalInit();
        AddField("Count", LCDB_U32, "Количество");
    }
    void PackLoad(LCPacker& packer) override
    {
        // The base class loads first, since the check needs the loaded cells. An exception from
        // the check therefore comes after the unpacking itself has succeeded.
        LCDBTable::PackLoad(packer);
        // An empty table has no first cell to check.
        if (m_nRecords)
            (*this)[0u][0u].GetValueAsU32();
    }
};

class AppDataTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vesk_appdbt_XXXXXX";
        // The name is completed in place, hence the writable array.
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_sys = tmpl;
        m_dir = m_sys;
        for (char& c : m_dir)
            if (c == '/')
                c = '\\';
    }
    void TearDown() override
    {
        const std::string cmd = "rm -rf '" + m_sys + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    LCAppDataCom Com(const std::string& name) const
    {
        LCAppDataCom com;
        com.SetFilePath(m_dir + "\\" + name);
        return com;
    }
    std::string m_sys, m_dir;
    const GUID m_shc = LCCompressorSHC::ClassID;
};

}  // namespace

TEST_F(AppDataTableTest, TablesSaveRawOrCompressedAndLoadBack)
{
    SCOutChannelsParamDBT table;
    FillChannels(table);
    const std::string packed = Packed(table);
    LCAppData data;
    ASSERT_EQ(data.SaveDBTableCompress(table, Com("OutChannels.tbl"), GUID_NULL), LCAPPDATA_OK)
        << data.GetLastErrorText();
    ASSERT_EQ(data.SaveDBTableCompress(table, Com("RAS.dbc"), m_shc), LCAPPDATA_OK) << data.GetLastErrorText();
    EXPECT_EQ(ReadFile(m_sys + "/OutChannels.tbl"), packed);
    EXPECT_EQ(ReadFile(m_sys + "/RAS.dbc"), Compressed(packed));

    // Both files are loaded by the same call: GUID_NULL with an output accepts either form, and
    // the output must name the compressor for RAS.dbc only.
    for (const char* name : {"OutChannels.tbl", "RAS.dbc"}) {
        SCOutChannelsParamDBT back;
        GUID found;
        ASSERT_EQ(data.LoadDBTableCompress(back, Com(name), GUID_NULL, &found), LCAPPDATA_OK)
            << data.GetLastErrorText();
        EXPECT_EQ(IsEqualGUID(found, m_shc), std::string(name) == "RAS.dbc");
        ASSERT_EQ(back.m_nRecords, 2u);
        EXPECT_STREQ(back[1u][0u].GetValueAsSZ(), "Сирена");
        EXPECT_EQ(back[1u][3u].GetValueAsU32(), 30u);
        // Packing the loaded table again must give the same bytes, which covers the cells not
        // compared above.
        EXPECT_EQ(Packed(back), packed);
    }
    SCOutChannelsParamDBT back;
    EXPECT_EQ(data.LoadDBTableCompress(back, Com("Missing.dbc"), m_shc, nullptr), LCAPPDATA_NOT_FOUND);
    // The missing file is noticed at the lowest level, and each method on the way out adds its
    // name to the text.
    EXPECT_TRUE(Contains(data.GetLastErrorText(), " > LCAppData::LoadMemCompress() > LCAppData::LoadDBTableCompress()"));
    // The file exists but is raw, while the compressor is demanded.
    EXPECT_EQ(data.LoadDBTableCompress(back, Com("OutChannels.tbl"), m_shc, nullptr), LCAPPDATA_ERROR);
}

TEST_F(AppDataTableTest, DamagedTableGivesAnErrorAndKeepsTheTable)
{
    SCOutChannelsParamDBT table;
    FillChannels(table);
    std::string packed = Packed(table);
    // The byte is changed before compression, so the file decompresses without error and only the
    // unpacker can notice the damage.
    packed[8] = '\x7F';  // inside the header's block
    WriteFile(m_sys + "/RAS.dbc", Compressed(packed));
    LCAppData data;
    SCOutChannelsParamDBT target;
    // This row must still be there after the failed load, so a caller keeps its current table when
    // the file is damaged.
    target.AddSegmentRecord("Оставить");
    GUID found;
    EXPECT_EQ(data.LoadDBTableCompress(target, Com("RAS.dbc"), m_shc, &found), LCAPPDATA_ERROR);
    EXPECT_TRUE(Contains(data.GetLastErrorText(), "LCAppData::LoadDBTableCompress():"));
    EXPECT_TRUE(Contains(data.GetLastErrorText(), "Описание ошибки: Ошибка загрузки компонента.\nLCPackerException"))
        << data.GetLastErrorText();
    ASSERT_EQ(target.m_nRecords, 1u);
    EXPECT_STREQ(target[0u][0u].GetValueAsSZ(), "Оставить");
}

TEST_F(AppDataTableTest, AnyFoundationExceptionWhileUnpackingIsAnError)
{
    SCOutChannelsParamDBT other;  // a sound table of the wrong shape: its first cell is a string
    // The file is valid at every level, so the load gets as far as the cell check in CheckedDBT,
    // which throws because the cell holds text.
    FillChannels(other);
    LCAppData data;
    ASSERT_EQ(data.SaveDBTableCompress(other, Com("Adjust.tbl"), m_shc), LCAPPDATA_OK);
    CheckedDBT checked;
    // Starts at a value that differs from the expected code, so the comparison below cannot pass
    // if the call throws before assigning.
    int rc = -1;
    EXPECT_NO_THROW(rc = data.LoadDBTableCompress(checked, Com("Adjust.tbl"), m_shc, nullptr));
    EXPECT_EQ(rc, LCAPPDATA_ERROR);
    EXPECT_TRUE(Contains(data.GetLastErrorText(),
                         "Описание ошибки: Ошибка загрузки компонента.\nИсключительная ситуация при работе с таблицей"))
        << data.GetLastErrorText();
}

TEST_F(AppDataTableTest, CreatedFoldersAreRecordedForTheComponent)
{
    LCAppData data;
    // A reference to the table owned by data, so what the save below records is visible through
    // it.
    LCAppDataComDBT& components = data.GetComponents();
    EXPECT_EQ(components.m_nRecords, 0u);
    EXPECT_STREQ(components.GetFieldDesc(8), "Созданные папки/ключи реестра");
    LCAppDataCom com = Com("a\\b\\RAS.dbc");
    com.m_strID = "RAS";
    const DWORD r = components.AddRecord();
    // Cell 0 holds the component's ID. GetComponentIndex finds the row by it, and without such a
    // row nothing can be recorded.
    components[r][0u].SetValueAsSZ("RAS");
    EXPECT_EQ(components.GetComponentIndex(com), r);
    LCASTR list;
    EXPECT_TRUE(components.ReadComponentCreatedLocations(com, list));  // no value yet: empty list
    EXPECT_EQ(list.GetCount(), 0u);

    LCMemBlock block(FALSE, TRUE);
    ASSERT_TRUE(block.SetSize(1));
    ASSERT_EQ(data.SaveMemCompress(GUID_NULL, block, com), LCAPPDATA_OK) << data.GetLastErrorText();
    ASSERT_TRUE(components.ReadComponentCreatedLocations(com, list));
    // Only a and a\b are listed, outer folder first. The temporary folder existed before the save
    // and is left out.
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(std::string(list.GetStr(0)), m_dir + "\\a");
    EXPECT_EQ(std::string(list.GetStr(1)), m_dir + "\\a\\b");

    // The cast selects the constructor that takes a string list; null gives an empty array.
    LCASTR again(static_cast<const char*>(nullptr));
    again.InsStr(0, (m_dir + "\\a").c_str(), 1);
    again.InsStr(1, "HKEY_CURRENT_USER\\Software\\X", 1);
    EXPECT_TRUE(components.WriteComponentCreatedLocations(again, com));
    ASSERT_TRUE(components.ReadComponentCreatedLocations(com, list));
    // Writing merges with the recorded list: 2 old entries and 2 new ones, of which "a" is already
    // there, make 3.
    EXPECT_EQ(list.GetCount(), 3u);  // the folder already listed is not repeated

    LCAppDataCom stranger = com;
    // No row carries this ID, so the lookup, the write and the read must all report failure.
    stranger.m_strID = "";
    EXPECT_EQ(components.GetComponentIndex(stranger), LCDB_NOT_FOUND);
    EXPECT_FALSE(components.WriteComponentCreatedLocations(again, stranger));
    EXPECT_FALSE(components.ReadComponentCreatedLocations(stranger, list));
}
