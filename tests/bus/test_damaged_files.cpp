// Damaged installation files: a device file, the type list, a type with its channel and state
// files, the segment table, a port file and the output-channel table are each cut at every length
// and changed at every position. Every load ends with a clean refusal or sound objects, never a
// crash, a hang or a read out of bounds (run under the sanitizers).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bus/core/LCPTPIP.h"
#include "bus/core/LCPTPIPDevices.h"
#include "bus/core/LCPTPIPPort.h"
#include "bus/core/LCPTPIPSegment.h"
#include "tests/bus/BusTestKit.h"
#include "tests/bus/SegmentTableText.h"
#include "tests/bus/test_devices_kit.h"
#include "tests/bus/test_ptpip_kit.h"
#include "tests/common/MsgBoxRecorder.h"
#include "tests/common/RetypedTables.h"

namespace {

// Every cut of the bytes; at the start of every value a number too big for 32 bits put in; every
// byte replaced by each of `values`.
void ForEachDamaged(const std::string& good, const std::string& values,
                    const std::function<void(const std::string&)>& each)
{
    for (size_t n = 0; n < good.size(); ++n)
        each(good.substr(0, n));
    for (size_t i = 0; i < good.size(); ++i) {
        if (i == 0 || std::strchr("|\n", good[i - 1]) || good[i - 1] == '\0') {
            std::string huge = good;
            huge.insert(i, "99999999999");
            each(huge);
        }
        for (char v : values) {
            if (good[i] == v)
                continue;
            std::string b = good;
            b[i] = v;
            each(b);
        }
    }
}

// Replacement bytes for text files: line ends, NUL, a digit, a high byte (and the separators of
// the file at hand).
const std::string kLineValues = std::string("\0\r9\xFF", 4);

// Packed forms: flipped bytes and a huge u32 written from each position.
void ForEachDamagedPacked(const std::string& good, const std::function<void(const std::string&)>& each)
{
    for (size_t n = 0; n < good.size(); ++n)
        each(good.substr(0, n));
    for (size_t i = 0; i < good.size(); ++i) {
        std::string b = good;
        b[i] = static_cast<char>(b[i] ^ 0xFF);
        each(b);
        b = good;
        for (size_t k = 0; k < 4 && i + k < b.size(); ++k)
            b[i + k] = k == 3 ? '\x7F' : '\xFF';
        each(b);
    }
}

// Reads everything a loaded device offers.
void ReadDevice(LCPTPIPDevice& d)
{
    for (DWORD row = 0; row < 3; ++row)
        for (DWORD i = 0; i < d.GetChanelCount(row); ++i) {
            LCPTPIPDeviceChanel* c = d.GetChanel(row, i);
            ASSERT_NE(c, nullptr);
            (void)c->GetName().size();
            (void)c->GetState().size();
            c->GetStates().GetCount();
        }
}

class DamagedFiles : public ::testing::Test {
protected:
    void SetUp() override { bustest::App(); }
    void TearDown() override { bustest::Drain(); }
    devtest::SampleCopy copy;
    MsgBoxRecorder boxes;
};

}  // namespace

TEST_F(DamagedFiles, DeviceFileAndIndex)
{
    copy.Write("Object/Data/Devices/DeviceItm.ini", "Device000.ini\r\nDevice001.ini\r\n");
    LCPTPIPDevices list;
    ASSERT_TRUE(list.Load(copy.TypeList(), nullptr, copy.DeviceTemplate()));
    const DWORD all = list.GetCount();
    const auto before = copy.DeviceFolder();
    for (const std::string name : {"Device000.ini", "DeviceItm.ini"}) {
        SCOPED_TRACE(name);
        const std::string good = copy.Read("Object/Data/Devices/" + name);
        ASSERT_FALSE(good.empty());
        int refused = 0;
        ForEachDamaged(good, std::string("\0\r9\xFF", 4), [&](const std::string& bytes) {
            copy.Write("Object/Data/Devices/" + name, bytes);
            list.DelAll();
            const bool ok = list.LoadFromFiles();
            EXPECT_LE(list.GetCount(), all);
            for (DWORD i = 0; i < list.GetCount(); ++i)
                ReadDevice(*list.GetDevice(i));
            if (!ok) {
                ++refused;
                // A load that was not whole saves nothing: the other files are kept.
                for (const auto& [file, content] : before) {
                    if (file != name) {
                        EXPECT_EQ(copy.Read("Object/Data/Devices/" + file), content) << file;
                    }
                }
            } else {
                for (const auto& [file, content] : before)  // a whole load may renumber and save
                    copy.Write("Object/Data/Devices/" + file, content);
            }
        });
        EXPECT_GT(refused, 0);
        copy.Write("Object/Data/Devices/" + name, good);  // the next file is damaged alone
    }
    for (const auto& [file, content] : before)
        copy.Write("Object/Data/Devices/" + file, content);
}

TEST_F(DamagedFiles, TypeListTypeChanelAndStateFiles)
{
    copy.Write("Data/Devices/Devices.ini", "QX21.ini\r\nQX42.ini\r\n");
    for (const std::string rel : {"Data/Devices/Devices.ini", "Data/Devices/QX21.ini", "Data/Devices/In1.ini",
                                  "Data/Devices/States/InStates.ini", "Data/Devices/States/In1.ini"}) {
        SCOPED_TRACE(rel);
        const std::string good = copy.Read(rel);
        ASSERT_FALSE(good.empty());
        ForEachDamaged(good, kLineValues, [&](const std::string& bytes) {
            copy.Write(rel, bytes);
            LCPTPIPDevices list;
            list.Load(copy.TypeList(), nullptr, copy.Win("Object/Data/Devices/None.ini"));
            LCPTPIPDevice* d = new LCPTPIPDevice(nullptr, 1, 1, 0x100, 38400, "Тесморин-М QX21");
            list.AddElem(d);
            ReadDevice(*d);
        });
        copy.Write(rel, good);
    }
}

TEST_F(DamagedFiles, SegmentTable)
{
    LCPTPIPDevices devices;
    ASSERT_TRUE(devices.Load(copy.TypeList(), nullptr, copy.DeviceTemplate()));
    const std::string good =
        "|1|10|3|6|Участки\r\n|0|0|0|0|A01|0\r\n|Имя|Тип|Вид|Канал|Номер|Станция\r\n;\r\n|Участки\r\n"
        "|Пост-1|10|0|30|CE\r\n;\r\n|Станции\r\n|Пост 2|post2.local\r\n;\r\n"
        "|Север: зона 1|Тесморин-М QX21|Вход|Вход 1|0001A001\r\n"
        "|Ворота: сирена|Тесморин-М QX42|Выход|Выход 1|00004201\r\n"
        "|Пост 2: зона 1|Тесморин-М QX21 NET|Вход|Вход 1|0|Пост 2\r\n";
    int loaded = 0;
    ForEachDamaged(good, kLineValues + "|", [&](const std::string& bytes) {
        copy.Write("test.table", bytes);
        LCPTPIPSegments segments;
        const bool ok = segments.Load(copy.Win("test.table"), &devices);
        if (!ok) {
            EXPECT_EQ(segments.GetCount(), 0u);
            return;
        }
        ++loaded;
        EXPECT_LE(segments.GetCount(), bytes.size());
        for (DWORD i = 0; i < segments.GetCount(); ++i) {
            LCPTPIPSegment* s = segments.GetSegment(i);
            ASSERT_NE(s, nullptr);
            (void)s->GetName().size();
            (void)s->GetRemoteStation().size();
            segments.GetRemoteStation(i);
        }
    });
    EXPECT_GT(loaded, 0);
}

// A table of many header lines with an alias list, announcing many more records than it holds: each
// damaged form loads in time linear in its cells (the alias list is gathered once per load).
TEST_F(DamagedFiles, SegmentTableWithManyHeaderLines)
{
    {
        copy.Write("test.table", bustest::ManyHeaderLinesTable(12, 2));
        LCPTPIPSegments segments;
        ASSERT_TRUE(segments.Load(copy.Win("test.table"), nullptr));
        ASSERT_EQ(segments.GetCount(), 2u);
        EXPECT_EQ(segments.GetSegment(0)->GetRemoteStation(), "host7");
        EXPECT_EQ(segments.GetSegment(1)->GetRemoteStation(), "Пост");
    }
    // Announcing more records than it holds, the table is cut short: a load error that says so.
    const std::string good = bustest::ManyHeaderLinesTable(12, 30);
    {
        copy.Write("test.table", good);
        LCPTPIPSegments segments;
        EXPECT_FALSE(segments.Load(copy.Win("test.table"), nullptr));
        EXPECT_EQ(segments.GetCount(), 0u);
        EXPECT_EQ(segments.GetLoadError(), "файл содержит 2 записей из 30, указанных в заголовке");
    }
    int loaded = 0;
    ForEachDamaged(good, "\r9|", [&](const std::string& bytes) {
        copy.Write("test.table", bytes);
        LCPTPIPSegments segments;
        if (!segments.Load(copy.Win("test.table"), nullptr))
            return;
        ++loaded;
        for (DWORD i = 0; i < segments.GetCount(); ++i)
            (void)segments.GetSegment(i)->GetRemoteStation().size();
    });
    EXPECT_GT(loaded, 0);
}

TEST_F(DamagedFiles, PortFileAndList)
{
    const std::string good = copy.Read("Object/Data/PTPIP/Port0001.ini");
    ASSERT_FALSE(good.empty());
    ForEachDamaged(good, kLineValues + "-", [&](const std::string& bytes) {
        copy.Write("Object/Data/PTPIP/PTPIP.ini", "Port0001.ini\r\n");
        copy.Write("Object/Data/PTPIP/Port0001.ini", bytes);
        LCPTPIP bus;
        ASSERT_TRUE(bus.LoadPorts(copy.Win("Object/Data/PTPIP/PTPIP.ini")));
        ASSERT_LE(bus.GetPortCount(), 1u);
        if (bus.GetPortCount()) {
            const LCPTPIPPort* port = bus.GetPort(0);
            EXPECT_GE(port->GetReplyTimeout(), 0);
        }
    });

    // The list of port files.
    const std::string list = "Port0001.ini\r\nPort0002.ini\r\n";
    ForEachDamaged(list, kLineValues + "\\", [&](const std::string& bytes) {
        copy.Write("Object/Data/PTPIP/PTPIP.ini", bytes);
        copy.Write("Object/Data/PTPIP/Port0001.ini", good);
        copy.Write("Object/Data/PTPIP/Port0002.ini", "2\r\n19200\r\n02h\r\nfalse\r\n100\r\n");
        LCPTPIP bus;
        ASSERT_TRUE(bus.LoadPorts(copy.Win("Object/Data/PTPIP/PTPIP.ini")));
        ASSERT_LE(bus.GetPortCount(), 2u);
        for (DWORD i = 0; i < bus.GetPortCount(); ++i)
            EXPECT_TRUE(bus.GetPort(i)->GetNumber() == 1 || bus.GetPort(i)->GetNumber() == 2);
    });
}

TEST_F(DamagedFiles, OutputChannelTable)
{
    ptpiptest::Installation inst;
    ptpiptest::WriteOutChannels(inst.OutChannelsNative(), {{"Ворота: сирена", false, true, 5, {"Ворота: калитка"}}});
    const std::string good = inst.copy.Read("Object/Data/Settings/OutChannels.tbl");
    LCPTPIP bus;
    inst.LoadModel(bus);
    const std::vector<ptpiptest::OutRow> sound = ptpiptest::ReadOutChannels(bus.GetOutChannels());
    ASSERT_EQ(sound.size(), 2u);
    int refused = 0;
    ForEachDamagedPacked(good, [&](const std::string& bytes) {
        inst.copy.Write("Object/Data/Settings/OutChannels.tbl", bytes);
        boxes.Clear();
        bus.LoadOutChannels(inst.OutChannels());
        const std::vector<ptpiptest::OutRow> rows = ptpiptest::ReadOutChannels(bus.GetOutChannels());
        // One record per output segment whatever the file held; a refused file is reported.
        ASSERT_EQ(rows.size(), sound.size());
        if (boxes.Count()) {
            ++refused;
            EXPECT_EQ(rows[0], (ptpiptest::OutRow{"Ворота: сирена", true, true, 0, {}}));
        }
    });
    EXPECT_GT(refused, 0);
}

// Output-channel settings whose cells (of the table, its header or the root) hold other types: a
// column or a cell that cannot be read drops the file with one message; every output segment keeps
// its record either way.
TEST_F(DamagedFiles, OutputChannelTableWithRetypedCells)
{
    ptpiptest::Installation inst;
    ptpiptest::WriteOutChannels(inst.OutChannelsNative(), {{"Ворота: сирена", false, true, 5, {"Ворота: калитка"}}});
    SCOutChannelsParamDBT good;
    good.PackLoadFile(inst.OutChannels());
    LCPTPIP bus;
    inst.LoadModel(bus);
    const size_t outputs = ptpiptest::ReadOutChannels(bus.GetOutChannels()).size();
    int refused = 0;
    for (const retyped::Form& f : retyped::Forms(good)) {
        SCOPED_TRACE(f.what);
        inst.copy.Write("Object/Data/Settings/OutChannels.tbl", f.bytes);
        boxes.Clear();
        bus.LoadOutChannels(inst.OutChannels());
        const std::vector<ptpiptest::OutRow> rows = ptpiptest::ReadOutChannels(bus.GetOutChannels());
        ASSERT_EQ(rows.size(), outputs);
        if (f.level == 1 && f.cell % 3 == 0) {
            EXPECT_EQ(boxes.Count(), 1u);
        }
        if (boxes.Count()) {
            ++refused;
            EXPECT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(rows[0], (ptpiptest::OutRow{"Ворота: сирена", true, true, 0, {}}));
        }
    }
    EXPECT_GT(refused, 0);
}
