// Every decoding row end to end: a simulated device of each type reports an alarm on an input in
// its state-poll reply, and the workstation turns it into the segment's state, an alarm record, the
// pen and an archive row.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "bus/core/LCPTPIPDeviceChanel.h"
#include "bus/core/LCPTPIPDevices.h"
#include "platform/Format.h"
#include "tests/sim/SimPollReports.h"
#include "tests/workstation/app/SegmentTestKit.h"

using namespace apptest;

namespace {

struct TypeRow {
    const char* type;
    const char* file;
    int inputs;
    uint32_t serial;
    int alarmInput;  // the input whose segment the row drives
};

// One device per decoding row beside the sample's QX21 (row 8) and byte-sum QX42.
const TypeRow kTypes[] = {
    {"Зебин-МИ", "ZebinMI.ini", 1, 0x00030001, 0},
    {"Толвек-40", "Tolvek40.ini", 1, 0x00040001, 0},
    {"Тесморин-М QX61", "QX61.ini", 4, 0x00050001, 2},
    {"Тесморин-М QX31", "QX31.ini", 3, 0xA1B30001, 1},
    {"Тесморин-М QX32", "QX32.ini", 5, 0xA1B50001, 3},
    {"Тесморин-М QX42", "QX42crc.ini", 4, 0xA1B80001, 1},
    {"Омбрекс 24-40", "Ombrex2440.ini", 1, 0x00060001, 0},
    {"Тесморин-М QX41", "QX41.ini", 1, 0x00070001, 0},
    {"Тесморин-М QX22", "QX22.ini", 3, 0xA1B40001, 2},
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string SegmentName(const TypeRow& row) { return std::string(row.type) + ": зона"; }

class PollEndToEnd : public SegmentTest {
protected:
    // Adds a type file, a device file and a segment per row to the installation copy.
    void AddTypes()
    {
        const std::string root = inst.Root();
        std::string types = ReadFile(root + "/Data/Devices/Devices.ini");
        std::string items = ReadFile(root + "/Object/Data/Devices/DeviceItm.ini");
        std::string segments = ReadFile(root + "/Object/Data/Segments/Segments.table");
        int number = static_cast<int>(std::count(items.begin(), items.end(), '\n'));
        for (const TypeRow& row : kTypes) {
            std::string typeFile = std::string(row.type) + "\r\n1\r\n" + std::to_string(row.inputs) + "\r\n0\r\nDev.ini\r\n";
            for (int k = 0; k < row.inputs; ++k)
                typeFile += StrFormat("In%d.ini\r\n", k < 4 ? k + 1 : 4);
            inst.Write(std::string("Data/Devices/") + row.file, typeFile);
            if (types.find(std::string(row.file) + "\r\n") == std::string::npos)
                types += std::string(row.file) + "\r\n";
            const std::string serial = StrFormat("%08X", row.serial);
            const std::string device = std::string(row.type) + '\0' + std::to_string(number + 1) + '\0' + "1" + '\0' + serial +
                                       '\0' + StrFormat("%02Xh", number + 1) + '\0' + "38400" + '\0';
            const std::string name = StrFormat("Device%03d.ini", number);
            inst.Write("Object/Data/Devices/" + name, device);
            items += name + "\r\n";
            segments += "|" + SegmentName(row) + "|" + row.type + "|Вход|" + StrFormat("Вход %d", row.alarmInput + 1) + "|" +
                        serial + "\r\n";
            ++number;
        }
        ASSERT_TRUE(CountMoreSegments(segments, static_cast<int>(std::size(kTypes))));
        inst.Write("Data/Devices/Devices.ini", types);
        inst.Write("Object/Data/Devices/DeviceItm.ini", items);
        inst.Write("Object/Data/Segments/Segments.table", segments);
    }
};

TEST_F(PollEndToEnd, EveryRowReachesTheSegmentTheAlarmThePenAndTheArchive)
{
    AddTypes();
    Start();
    // The simulated devices behind the first converter, at the addresses the load gave them.
    sim::Converter* c1 = sim::Hub::Get().Find(L"0001");
    std::vector<std::pair<const TypeRow*, sim::Device*>> devices;
    for (const TypeRow& row : kTypes) {
        LCPTPIPSegment* seg = Seg(SegmentName(row).c_str());
        ASSERT_NE(seg, nullptr) << SegmentName(row);
        ASSERT_NE(seg->GetDevice(), nullptr) << SegmentName(row);
        ASSERT_EQ(seg->GetIndex(), row.alarmInput);
        devices.emplace_back(&row, &c1->AddDevice(seg->GetDevice()->GetAddress(), row.serial, 38400, sim::Sum::Crc));
    }
    // Everything normal first, then one alarm per device; the sample's QX21 and byte-sum QX42 too.
    for (auto [row, dev] : devices)
        sim::SetPollReport(*dev, sim::AlarmReport(row->type, row->serial, -1));
    ASSERT_TRUE(PumpUntil([&] {
        for (auto [row, dev] : devices)
            if (StateOf(SegmentName(*row).c_str()) != 2)
                return false;
        return true;
    }));
    ClearAlarms();
    for (auto [row, dev] : devices)
        sim::SetPollReport(*dev, sim::AlarmReport(row->type, row->serial, row->alarmInput));
    sim::SetPollReport(*SampleDevices().at(0x01), sim::AlarmReport("Тесморин-М QX21", 0x0001A001, 1));
    sim::SetPollReport(*SampleDevices().at(0x02), sim::AlarmReport("Тесморин-М QX42", 0x00004201, 0));

    std::vector<std::string> names;
    for (const TypeRow& row : kTypes)
        names.push_back(SegmentName(row));
    names.push_back("Север: зона 2");
    names.push_back("Ворота: калитка");
    for (const std::string& name : names) {
        EXPECT_TRUE(PumpUntil([&] { return StateOf(name.c_str()) == 3; })) << name << " " << StateOf(name.c_str());
        EXPECT_EQ(PenPosition(name.c_str()), 3) << name;
        bool alarmed = false;
        for (const PCAlarmMsgData& a : Alarms())
            alarmed = alarmed || (a.m_strSource == name && a.m_nState == 3);
        EXPECT_TRUE(alarmed) << name;
    }
    // Only the driven input of each device went to alarm.
    for (auto [row, dev] : devices) {
        for (int k = 0; k < row->inputs; ++k) {
            if (k != row->alarmInput) {
                EXPECT_NE(Seg(SegmentName(*row).c_str())->GetDevice()->GetChanel(1, static_cast<DWORD>(k))->m_dwState, 3u)
                    << row->type << " " << k;
            }
        }
    }
    const std::vector<ArchRow> rows = Archived(names.size(), [&](const ArchRow& r) {
        for (const std::string& name : names)
            if (r.first == name && r.second == Seg(name.c_str())->GetChanel()->GetState())
                return true;
        return false;
    });
    for (const std::string& name : names) {
        const std::string alarm = Seg(name.c_str())->GetChanel()->GetState();
        bool found = false;
        for (const ArchRow& r : rows)
            found = found || (r.first == name && r.second == alarm);
        EXPECT_TRUE(found) << name;
    }
    Stop();
}

}  // namespace

namespace {

TEST_F(PollEndToEnd, TuningEventsAreArchivedUnderTheSegmentAndNeverWithoutOne)
{
    AddTypes();
    Start();
    sim::Converter* c1 = sim::Hub::Get().Find(L"0001");
    const TypeRow& qx31 = kTypes[3];
    const TypeRow& qx22 = kTypes[8];
    LCPTPIPDevice* d31 = Seg(SegmentName(qx31).c_str())->GetDevice();
    LCPTPIPDevice* d22 = Seg(SegmentName(qx22).c_str())->GetDevice();
    sim::Device& s31 = c1->AddDevice(d31->GetAddress(), qx31.serial, 38400, sim::Sum::Crc);
    sim::Device& s22 = c1->AddDevice(d22->GetAddress(), qx22.serial, 38400, sim::Sum::Crc);
    ASSERT_TRUE(PumpUntil([&] { return StateOf(SegmentName(qx31).c_str()) == 2 && StateOf(SegmentName(qx22).c_str()) == 2; }));
    // Tuning on both QX31 inputs (only input 1 has a segment); attention on the QX22's input 0,
    // which has none.
    s31.Edit([](sim::DeviceState& s) {
        s.pollPayload[0] = 0x07;
        s.pollPayload[2] = 0x07;
    });
    s22.Edit([](sim::DeviceState& s) { s.pollPayload[0] = 0x20; });
    ASSERT_TRUE(PumpUntil([&] { return (d31->m_dwDecodeState & 0x30000u) == 0x30000u && (d22->m_dwDecodeState & 1u); }));
    // The tuning row is queued in the same pass as the flag; wait for the writer to store it.
    const std::vector<ArchRow> rows = Archived(1, [](const ArchRow& r) { return r.second == "автонастройка"; });
    int tuning = 0;
    for (const ArchRow& r : rows) {
        EXPECT_FALSE(r.first.empty()) << r.second;
        if (r.second == "автонастройка") {
            EXPECT_EQ(r.first, SegmentName(qx31));
            ++tuning;
        }
        EXPECT_NE(r.second, "Внимание");
    }
    EXPECT_EQ(tuning, 1);
    Stop();
}

}  // namespace
