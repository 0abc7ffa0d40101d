// The disarmed-segment list file: its bytes, the round trip with the table engine, deletion of an
// empty list and the errors of damaged files; the workstation's save keeps the names it does not
// apply.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPDeviceChanel.h"
#include "bus/core/LCPTPIPSegment.h"
#include "foundation/LCDBCell.h"
#include "foundation/LCFileIO.h"
#include "foundation/LCPackerFile.h"
#include "tests/common/RetypedTables.h"
#include "tests/workstation/app/AppTestKit.h"
#include "workstation/SCUncheckedDBT.h"

namespace {

namespace fs = std::filesystem;

class UncheckedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/vesk_uncheckedXXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        dir = templ;
        path = dir + "/Unchecked.tbl";
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Bytes(const std::string& p) const
    {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void WriteBytes(const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }
    // A table written by the engine itself, with the given columns and rows.
    void WriteTable(const std::string& p, const std::vector<std::pair<const char*, DWORD>>& fields,
                    const std::vector<std::string>& rows) const
    {
        LCDBTable t;
        t.InternalInit();
        for (const auto& f : fields)
            t.AddField(f.first, f.second, "Участок снятый с охраны");
        for (const std::string& r : rows)
            t[t.AddRecord()][0u].SetValueAsSZ(r.c_str());
        LCFileIOWin file(p, LCFILEIO_WRITE | LCFILEIO_OPENALWAYS);
        LCPackerFile packer(&file);
        t.PackSave(packer);
        packer.Complete();
    }

    std::string dir;
    std::string path;
    std::vector<std::string> names;
    std::string error;
    DWORD code = 0;
};

}  // namespace

TEST_F(UncheckedTest, TwoRowsRoundTripByteForByteWithTheTableEngine)
{
    SCUncheckedDBT::Save(path, {"Зона 1", "Периметр"});
    WriteTable(dir + "/engine.tbl", {{"USeg", LCDB_SZ}}, {"Зона 1", "Периметр"});
    const std::string bytes = Bytes(path);
    EXPECT_EQ(bytes, Bytes(dir + "/engine.tbl"));
    std::string hex;
    for (unsigned char c : bytes) {
        char b[4];
        std::snprintf(b, sizeof b, "%02X", c);
        hex += b;
    }
    // The header table (Name, Type, Desc), the column "USeg" of type 11 and the two records.
    EXPECT_EQ(hex,
              "8B01000033010000C2000000B600000030000000240000000D0000001500000026000000330000003B0000004C000000"
              "59000000610000007200000009000000FFFFFFFF7E000000720000004B010000050000004E616D6500010100004B0000"
              "004B01000009000000C8ECFF20EFEEEBFF004B01000005000000547970650001010000010000004B01000009000000D2"
              "E8EF20EFEEEBFF004B010000050000004465736300010100004B0000004B01000009000000CEEFE8F1E0EDE8E5000900"
              "0000FFFFFFFF030000000300000061000000180000000C0000000D000000150000003500000003000000FFFFFFFF4100"
              "000035000000CB010000050000005553656700810100004B000000CB01000018000000D3F7E0F1F2EEEA20F1EDFFF2FB"
              "E920F120EEF5F0E0EDFB0003000000FFFFFFFF03000000010000004800000014000000080000000F0000002000000002"
              "000000FFFFFFFF2C00000020000000CB01000007000000C7EEEDE0203100CB01000009000000CFE5F0E8ECE5F2F00002"
              "000000FFFFFFFF0100000002000000");

    ASSERT_TRUE(SCUncheckedDBT::Load(path, names, error, code)) << error;
    EXPECT_EQ(names, (std::vector<std::string>{"Зона 1", "Периметр"}));
}

TEST_F(UncheckedTest, AnEmptyListDeletesTheFileAndAMissingFileIsCodeTwo)
{
    SCUncheckedDBT::Save(path, {"Зона 1"});
    ASSERT_TRUE(fs::exists(path));
    SCUncheckedDBT::Save(path, {});
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(SCUncheckedDBT::Load(path, names, error, code));
    EXPECT_EQ(code, 2u) << error;
    EXPECT_TRUE(names.empty());
}

TEST_F(UncheckedTest, DamagedFilesAreErrorsWithTheirText)
{
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"no USeg column", [&] { WriteTable(path, {{"Name", LCDB_SZ}}, {"Зона 1"}); }},
        {"USeg not a string", [&] { WriteTable(path, {{"USeg", LCDB_U32}}, {}); }},
        {"garbage", [&] { WriteBytes("not a table at all"); }},
        {"truncated", [&] {
             SCUncheckedDBT::Save(path, {"Зона 1", "Периметр"});
             const std::string b = Bytes(path);
             WriteBytes(b.substr(0, b.size() / 2));
         }},
        {"empty file", [&] { WriteBytes(""); }},
    };
    for (const Case& c : cases) {
        c.make();
        names = {"stale"};
        EXPECT_FALSE(SCUncheckedDBT::Load(path, names, error, code)) << c.what;
        EXPECT_NE(code, 2u) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(names.empty()) << c.what;
    }
}

TEST_F(UncheckedTest, AFailedSaveThrowsItsText)
{
    auto saveFails = [&](const std::string& p) {
        try {
            SCUncheckedDBT::Save(p, {"Зона 2"});
        } catch (LCPackerException* e) {
            const bool hasText = !e->GetErrorText().empty();
            e->Delete();
            return hasText;
        }
        return false;
    };
    EXPECT_TRUE(saveFails(dir + "/missing/Unchecked.tbl"));
    EXPECT_FALSE(fs::exists(dir + "/missing"));
}

// A list whose cells (of the table, its header or the root) hold other types: a column name or type
// that cannot be read, or a name cell of another kind, is an error with its text and no names.
TEST_F(UncheckedTest, RetypedCellsAreErrorsWithTheirText)
{
    SCUncheckedDBT good;
    for (const char* name : {"Зона 1", "Периметр"})
        good[good.AddRecord()][0u].SetValueAsSZ(name);
    int refused = 0;
    for (const retyped::Form& f : retyped::Forms(good)) {
        SCOPED_TRACE(f.what);
        WriteBytes(f.bytes);
        names = {"stale"};
        const bool ok = SCUncheckedDBT::Load(path, names, error, code);
        if ((f.level == 1 && f.cell % 3 != 2) || f.level == 0) {
            EXPECT_FALSE(ok);
        }
        if (!ok) {
            ++refused;
            EXPECT_FALSE(error.empty());
            EXPECT_TRUE(names.empty());
        } else {
            EXPECT_EQ(names, (std::vector<std::string>{"Зона 1", "Периметр"}));
        }
    }
    EXPECT_GT(refused, 0);
}

namespace {

using UncheckedSaveTest = apptest::WorkstationTest;

std::vector<std::string> ListOf(const std::string& path)
{
    std::vector<std::string> out;
    std::string error;
    DWORD code = 0;
    SCUncheckedDBT::Load(path, out, error, code);
    return out;
}

void SetInput(CMainFrame* frame, const char* name, DWORD state)
{
    LCPTPIPSegments& segments = frame->GetBus().GetSegments();
    const int at = segments.FindSegment(name);
    ASSERT_GE(at, 0) << name;
    LCPTPIPSegment* seg = segments.GetSegment(static_cast<DWORD>(at));
    seg->GetDevice()->SetChanelState(LCPTPIPDevice::KindInput, static_cast<DWORD>(seg->GetIndex()), state);
}

}  // namespace

// Names that match no local input (another station's segment, an output, a name of no segment) are
// left alone: a save keeps them after the local inputs, as read, at every close; only a list of
// local inputs alone goes when none is disarmed.
TEST_F(UncheckedSaveTest, NamesOfNoLocalInputStayInTheListAcrossSaves)
{
    const std::string path = inst.Root() + "/Object/Data/Settings/Unchecked.tbl";
    SCUncheckedDBT::Save(path, {"Пост 3: зона 7", "Север: зона 1", "Пост 2: зона 1", "Ворота: сирена", "Пост 3: зона 7"});
    const auto run = [&](const std::function<void(CMainFrame*)>& act) {
        apptest::TestApp app;
        ASSERT_TRUE(app.InitInstance());
        CMainFrame* frame = app.Frame();
        ASSERT_TRUE(apptest::PumpUntil([&] { return frame->IsUncheckedLoaded(); }));
        act(frame);
        EXPECT_TRUE(CloseWorkstation(app));
        app.ExitInstance();
    };
    run([](CMainFrame* frame) {
        SetInput(frame, "Север: зона 1", 2);
        SetInput(frame, "Восток: зона 1", 1);
    });
    const std::vector<std::string> kept = {"Восток: зона 1", "Пост 3: зона 7", "Пост 2: зона 1", "Ворота: сирена"};
    EXPECT_EQ(ListOf(path), kept);
    run([](CMainFrame*) {});
    EXPECT_EQ(ListOf(path), kept);

    // Local inputs only, none disarmed at the close: the file goes.
    SCUncheckedDBT::Save(path, {"Север: зона 1"});
    run([](CMainFrame* frame) { SetInput(frame, "Север: зона 1", 2); });
    EXPECT_FALSE(fs::exists(path));
}
