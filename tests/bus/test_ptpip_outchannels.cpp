// The output-channel table of the bus: built from "OutChannels.tbl" for every output segment with
// a device serial; a file that does not load whole gives the defaults.
#include <gtest/gtest.h>

#include "foundation/LCDBTNamedValues.h"
#include "tests/bus/test_ptpip_kit.h"
#include "tests/common/MsgBoxRecorder.h"

using ptpiptest::OutRow;

namespace {

const std::string kSiren = "Ворота: сирена";
const std::string kLight = "Прожектор";
// Compared with the tail of the box text, so the part before it may vary but has to be there.
const std::string kLoadError = "\n\nОшибка загрузки файла настроек выходных каналов.";

// The bus is declared after the installation, so it is destroyed first, while the installation it
// was loaded from still exists.
class PtpipOutChannelsTest : public ::testing::Test {
protected:
    // The rows are a snapshot taken here. A test that later calls LoadOutChannels directly has to
    // read the bus again, as the old rows stay.
    void Load()
    {
        inst.LoadModel(bus);
        rows = ptpiptest::ReadOutChannels(bus.GetOutChannels());
    }
    // Holds for the sample's two output segments, in table order. A test that adds segments has to
    // spell out its rows.
    std::vector<OutRow> Defaults() const { return {{kSiren, true, true, 0, {}}, {kLight, true, true, 0, {}}}; }

    ptpiptest::Installation inst;
    LCPTPIP bus;
    MsgBoxRecorder boxes;
    std::vector<OutRow> rows;
};

}  // namespace

TEST_F(PtpipOutChannelsTest, SampleFileGivesItsRecordsWithControllingListsOfExistingSegments)
{
    Load();
    EXPECT_EQ(rows, (std::vector<OutRow>{{kSiren, false, true, 5, {"Ворота: калитка"}},
                                         {kLight, true, true, 30, {"Север: зона 1", "Север: зона 2"}}}));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(PtpipOutChannelsTest, OnlyOutputSegmentsWithASerialGetOneRecordEach)
{
    // The first segment has serial "0" and gets no record; the second repeats the name of an
    // existing one and adds no second row; the third gives its type as "CHANEL_TYPE_OUT" and still
    // counts as an output.
    inst.AddSegments({ptpiptest::SegmentLine("Без номера", "Тесморин-М QX42", "Выход", "Выход 2", "0"),
                      ptpiptest::SegmentLine(kLight, "Тесморин-М QX72", "Выход", "Выход 2", "00007201"),
                      ptpiptest::SegmentLine("Ворота: лампа", "Тесморин-М QX42", "CHANEL_TYPE_OUT", "Выход 3", "00004201")});
    // The siren and the light have no record in this file, so they come out with defaults. The
    // lamp has two: the values 7 and false are kept, 1 and true are dropped.
    ptpiptest::WriteOutChannels(inst.OutChannelsNative(), {{"Без номера", false, false, 9, {}},
                                                           {"Ворота: лампа", false, false, 7, {kSiren, kSiren}},
                                                           {"Ворота: лампа", true, true, 1, {}}});
    Load();
    // The first record of a name counts; names of existing segments stay in the list as given.
    EXPECT_EQ(rows, (std::vector<OutRow>{{kSiren, true, true, 0, {}},
                                         {kLight, true, true, 0, {}},
                                         {"Ворота: лампа", false, false, 7, {kSiren, kSiren}}}));
}

TEST_F(PtpipOutChannelsTest, MissingFileIsSilentAndGivesTheDefaults)
{
    std::filesystem::remove(inst.OutChannelsNative());
    Load();
    EXPECT_EQ(rows, Defaults());
    EXPECT_EQ(boxes.Count(), 0u);

    // A folder that is missing altogether is just as silent.
    bus.LoadOutChannels(inst.copy.Win("Object/Data/NoSettings/OutChannels.tbl"));
    EXPECT_EQ(ptpiptest::ReadOutChannels(bus.GetOutChannels()), Defaults());
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(PtpipOutChannelsTest, FileThatDoesNotLoadWholeIsReportedAndDroppedWhole)
{
    const std::string good = inst.copy.Read("Object/Data/Settings/OutChannels.tbl");
    // Keeps the cuts and the write to offset 8 below within the data.
    ASSERT_GT(good.size(), 100u);
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string flipped = good;
    flipped[8] = static_cast<char>(0xFF);  // a block length inside the table
    std::vector<Case> cases = {
        {"cut in the middle", good.substr(0, good.size() / 2)},
        {"cut before the last record ends", good.substr(0, good.size() - 3)},
        {"three bytes", good.substr(0, 3)},
        {"damaged block length", flipped},
    };
    // A sound packed table of another kind is not an output-channel table.
    {
        LCDBTNamedValues other;
        const std::string path = inst.copy.Native("Object/Data/Settings/Other.tbl");
        LCFileIOWin file(path, LCFILEIO_READ | LCFILEIO_WRITE | LCFILEIO_OPENALWAYS);
        // Complete comes before the bytes are read back, since the packer and the file are both
        // still alive at that point.
        LCPackerFile packer(&file);
        other.PackSave(packer);
        packer.Complete();
        cases.push_back({"another table", inst.copy.Read("Object/Data/Settings/Other.tbl")});
    }
    // A list whose count promises more names than it holds.
    {
        ptpiptest::WriteOutChannels(inst.OutChannelsNative(), {{kSiren, false, true, 5, {"Ворота: калитка"}}});
        std::string bytes = inst.copy.Read("Object/Data/Settings/OutChannels.tbl");
        // The count is four bytes, low byte first, right before the name. The explicit length 4
        // keeps the zero bytes in the search string, which would otherwise end after \x01.
        const size_t at = bytes.find(std::string("\x01\0\0\0", 4) + "Ворота: калитка");
        ASSERT_NE(at, std::string::npos);
        // The count goes from 1 to 5 while the list still holds one name.
        bytes[at] = 5;
        cases.push_back({"damaged list", bytes});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        inst.copy.Write("Object/Data/Settings/OutChannels.tbl", c.bytes);
        // The recorder is shared by the cases; without clearing, the second case would count two
        // boxes.
        boxes.Clear();
        Load();
        EXPECT_EQ(rows, Defaults());
        ASSERT_EQ(boxes.Count(), 1u);
        const MessageBoxCall box = boxes.Last();
        EXPECT_EQ(box.caption, "Сообщение об ошибке");
        EXPECT_EQ(box.type, static_cast<UINT>(MB_TOPMOST | MB_TASKMODAL | MB_ICONWARNING));
        // Also keeps the subtraction below from wrapping round when the text is shorter than the
        // tail.
        ASSERT_GT(box.text.size(), kLoadError.size());
        EXPECT_EQ(box.text.substr(box.text.size() - kLoadError.size()), kLoadError);
    }
}

TEST_F(PtpipOutChannelsTest, ReloadReplacesTheTable)
{
    Load();
    ASSERT_EQ(rows.size(), 2u);
    // No segment bears the listed name, so the light's list comes out empty. The siren has no
    // record now and falls back to the defaults, keeping neither its 5 nor its list from the first
    // load.
    ptpiptest::WriteOutChannels(inst.OutChannelsNative(), {{kLight, false, false, 3, {"Нет такого"}}});
    bus.LoadOutChannels(inst.OutChannels());
    EXPECT_EQ(ptpiptest::ReadOutChannels(bus.GetOutChannels()),
              (std::vector<OutRow>{{kSiren, true, true, 0, {}}, {kLight, false, false, 3, {}}}));
}
