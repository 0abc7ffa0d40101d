// The equipment model: device types and channels from the sample installation, the state rules of
// each row, the output rules, and the numbered device files.
#include <cstring>
#include <map>

#include "bus/core/LCPTPIPLoadReport.h"
#include "bus/core/LCPTPIPState.h"
#include "foundation/SCOutChannelsParamDBT.h"
#include "platform/PlatformFile.h"
#include "tests/bus/BusTestKit.h"
#include "tests/bus/test_devices_kit.h"
#include "tests/common/MsgBoxRecorder.h"

using namespace devtest;

namespace {

class DevicesTest : public ::testing::Test {
protected:
    void SetUp() override { bustest::App(); }

    // A device list over the sample's types, without device files.
    void LoadTypes()
    {
        devices.Load(sample.TypeList(), nullptr, sample.Win("Object/Data/Devices/None.ini"));
    }
    LCPTPIPDevice* Add(const char* type, DWORD serial, DWORD port = 1, BYTE address = 1)
    {
        devices.AddElem(new LCPTPIPDevice(nullptr, port, address, serial, 38400, type));
        return devices.GetDevice(devices.GetCount() - 1);
    }

    SampleCopy sample;
    MsgBoxRecorder boxes;
    LCPTPIPDevices devices;
};

// Every channel's state, row after row.
std::vector<DWORD> States(LCPTPIPDevice& d, DWORD row)
{
    std::vector<DWORD> out;
    for (DWORD i = 0; i < d.GetChanelCount(row); ++i)
        out.push_back(d.GetChanel(row, i)->GetStateIndex());
    return out;
}

}  // namespace

TEST_F(DevicesTest, SampleInstallationLoads)
{
    ASSERT_TRUE(devices.Load(sample.TypeList(), nullptr, sample.DeviceTemplate()));
    EXPECT_EQ(boxes.Count(), 0u);
    ASSERT_EQ(devices.GetCount(), 7u);

    struct Row {
        const char* type;  // compared with the bytes read from the CP1251 files
        DWORD serial, port, address, speed, dev, in, out;
        bool crc;
    };
    const std::vector<Row> rows = {
        {"Тесморин-М QX21", 0x0001A001, 1, 1, 38400, 1, 3, 0, true},
        {"Тесморин-М QX42", 0x00004201, 1, 2, 19200, 1, 4, 4, false},
        {"Тесморин-М QX72", 0x00007201, 1, 3, 38400, 1, 0, 4, true},
        {"Сирвел-200", 0x00020001, 2, 4, 38400, 1, 1, 0, true},
        {"Тесморин-М QX21", 0x0001A002, 2, 5, 38400, 1, 3, 0, true},
        {"Омбрекс 24-40", 0x00062401, 2, 0x10, 38400, 1, 1, 0, true},
        {"Тесморин-М QX31", 0xA1B30101, 2, 0x11, 38400, 1, 3, 0, true},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        LCPTPIPDevice* d = devices.GetDevice(static_cast<DWORD>(i));
        EXPECT_EQ(d->GetTypeName(), rows[i].type);
        EXPECT_TRUE(d->IsType(rows[i].type));
        EXPECT_EQ(d->GetSerial(), rows[i].serial);
        EXPECT_EQ(d->GetPort(), rows[i].port);
        EXPECT_EQ(d->GetAddress(), rows[i].address);
        EXPECT_EQ(d->GetSpeed(), rows[i].speed);
        EXPECT_EQ(d->GetChanelCount(0), rows[i].dev);
        EXPECT_EQ(d->GetChanelCount(1), rows[i].in);
        EXPECT_EQ(d->GetChanelCount(2), rows[i].out);
        EXPECT_EQ(d->UsesCRC(), rows[i].crc);
        EXPECT_EQ(d->GetDevices(), &devices);
        EXPECT_EQ(devices.FindByStdCommand(&d->GetStdCommand()), d);
    }
    LCPTPIPDevice& qx42 = *devices.GetDevice(1);
    EXPECT_EQ(qx42.GetChanel(0, 0)->GetName(), "Устройство");
    EXPECT_EQ(qx42.GetChanel(1, 3)->GetName(), "Вход 4");
    EXPECT_EQ(qx42.GetChanel(2, 0)->GetName(), "Выход 1");
    EXPECT_EQ(qx42.GetChanel(1, 0)->GetStates().GetCount(), 9u);
    EXPECT_EQ(qx42.GetChanel(1, 0)->GetState(), "неопределено");
    qx42.GetChanel(1, 0)->m_dwState = 3;
    EXPECT_EQ(qx42.GetChanel(1, 0)->GetState(), "тревога");
    // A number the state files do not name (a device may report anything) reads as a placeholder.
    qx42.GetChanel(1, 0)->m_dwState = 42;
    EXPECT_EQ(qx42.GetChanel(1, 0)->GetState(), "Состояние 42");

    EXPECT_TRUE(ThrowsBound([&] { qx42.GetChanel(3, 0); }));
    EXPECT_TRUE(ThrowsBound([&] { qx42.GetChanel(1, 4); }));
    EXPECT_EQ(qx42.GetChanelCount(3), 0u);
    EXPECT_FALSE(qx42.IsType(nullptr));

    // The relay commands the output-relay update fills: byte sum for this QX42.
    EXPECT_EQ(qx42.GetOutputControl().GetFrameCount(), 2u);
    EXPECT_EQ(qx42.GetExtOutputControl().GetFrameCount(), 1u);
    qx42.AddCommand(&qx42.GetOutputControl());
    EXPECT_EQ(qx42.GetOutputControl().GetFrame(1)->GetProtocol(), LCPTPIPFrame::ProtocolByteSum);
    qx42.RemoveCommand(&qx42.GetOutputControl());

    EXPECT_EQ(devices.FindTypeIndex("Сирвел-200"), 4);
    EXPECT_EQ(devices.FindTypeIndex("Сирвел-600"), -1);
    EXPECT_EQ(devices.FindDevice(nullptr, 0x0001A002), 4);
    EXPECT_EQ(devices.FindDevice("Тесморин-М QX42", 0x0001A002), -1);
    EXPECT_EQ(devices.FindDevice("Тесморин-М QX42", 0x00004201), 1);
}

TEST_F(DevicesTest, DeviceTypeNotListedHasNoChanels)
{
    LoadTypes();
    LCPTPIPDevice* d = Add("Тесморин-М QX99", 0x1234);
    EXPECT_EQ(d->GetChanelCount(0) + d->GetChanelCount(1) + d->GetChanelCount(2), 0u);
    EXPECT_TRUE(d->IsLinkDown());
}

TEST(LCPTPIPDevice, NetTypesAndAlarmStates)
{
    struct Net {
        const char* name;
        bool net;
    };
    for (const Net& c : std::vector<Net>{{" NET", true},
                                         {"Тесморин-М QX21 NET", true},
                                         {"Тесморин-М QX21NET", false},
                                         {"NET", false},
                                         {"NE", false},
                                         {"", false},
                                         {"X NET ", false},
                                         {"A NET", true}})
        EXPECT_EQ(LCPTPIPDevice::IsNetType(c.name), c.net) << c.name;

    // Alarm states per kind, states 0..9.
    const char* expected[] = {"1011111000", "1001111110", "1010000000", "0000000000"};
    for (DWORD kind = 0; kind < 4; ++kind) {
        std::string got;
        for (DWORD s = 0; s < 10; ++s)
            got += LCPTPIPDevice::IsAlarmState(kind, s) ? '1' : '0';
        EXPECT_EQ(got, expected[kind]) << "kind " << kind;
    }
}

TEST_F(DevicesTest, DeviceChanelLossResetsInputsAndOutputs)
{
    LoadTypes();
    LCPTPIPDevice& d = *Add("Тесморин-М QX42", 0x00004201);
    ChanelWnd wnd;
    ChanelSubscriptions subs;
    ASSERT_TRUE(d.SetChanelState(0, 0, 1));
    for (DWORD i = 0; i < 3; ++i)
        d.SetChanelState(1, i, std::vector<DWORD>{1, 2, 4}[i]);
    d.SetChanelState(2, 0, 2);
    d.SetChanelState(2, 1, 2);
    subs.SubscribeAll(d, wnd.GetSafeHwnd());
    for (DWORD i = 0; i < 3; ++i)
        d.GetChanel(1, i)->m_btChanged = 0;

    ASSERT_TRUE(d.SetChanelState(0, 0, 3));
    EXPECT_EQ(States(d, 1), (std::vector<DWORD>{1, 0, 0, 0}));
    EXPECT_EQ(States(d, 2), (std::vector<DWORD>{0, 0, 0, 0}));
    EXPECT_TRUE(d.IsLinkDown());
    // One notice per changed channel, the device channel first; quiet list: wParam 0, lParam the channel.
    const std::vector<LCPTPIPDeviceChanel*> order = {d.GetChanel(0, 0), d.GetChanel(1, 1), d.GetChanel(1, 2),
                                                     d.GetChanel(2, 0), d.GetChanel(2, 1)};
    EXPECT_EQ(wnd.chanels, order);
    EXPECT_EQ(wnd.codes, std::vector<WPARAM>(order.size(), 0));
    EXPECT_EQ(d.GetChanel(1, 0)->m_btChanged, 0);
    EXPECT_EQ(d.GetChanel(1, 1)->m_btChanged, 1);
    EXPECT_EQ(d.GetChanel(1, 1)->GetPrevState(), 2u);

    // While the device is lost: an alarm reads as undefined, a disarm is kept, outputs stay at 0.
    struct Step {
        DWORD row, index, requested, result;
        bool changed;
    };
    const std::vector<Step> steps = {
        {1, 1, 4, 0, false}, {1, 1, 1, 1, true}, {1, 1, 0, 0, true}, {2, 0, 2, 0, false},
        {0, 0, 3, 3, false},  // unchanged device channel: nothing
        {0, 0, 2, 2, true},  {1, 1, 4, 4, true}, {2, 2, 2, 2, true},
    };
    wnd.chanels.clear();
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.row << "/" << s.index << " <- " << s.requested);
        EXPECT_EQ(d.SetChanelState(s.row, s.index, s.requested), s.changed);
        EXPECT_EQ(d.GetChanel(s.row, s.index)->GetStateIndex(), s.result);
    }
    EXPECT_EQ(wnd.chanels.size(), 5u);
    EXPECT_TRUE(ThrowsBound([&] { d.SetChanelState(1, 9, 1); }));
}

TEST_F(DevicesTest, SerialZeroKeepsItsStates)
{
    LoadTypes();
    LCPTPIPDevice& d = *Add("Тесморин-М QX42", 0);
    d.SetChanelState(1, 0, 4);
    d.SetChanelState(2, 0, 2);
    EXPECT_TRUE(d.SetChanelState(0, 0, 3));
    EXPECT_EQ(d.GetChanel(1, 0)->GetStateIndex(), 4u);
    EXPECT_EQ(d.GetChanel(2, 0)->GetStateIndex(), 2u);
    EXPECT_TRUE(d.SetChanelState(1, 1, 3));
    EXPECT_TRUE(d.SetChanelState(2, 1, 2));
}

// Outputs driven by their controlling segments: a small site with a QX42 whose input 1 ("Калитка")
// controls output 1 ("Сирена", 30 s) and output 2 ("Свет", manual), and output 1 controls output 3.
class OutputRulesTest : public DevicesTest {
protected:
    void SetUp() override
    {
        DevicesTest::SetUp();
        LoadTypes();
        qx42 = Add("Тесморин-М QX42", 0x00004201);
        const std::string table =
            "|1|3|5|5|Участки\r\n|0|0|0|0|A01\r\n|\r\n"
            "|Калитка|Тесморин-М QX42|Вход|Вход 1|4201\r\n"
            "|Сирена|Тесморин-М QX42|Выход|Выход 1|4201\r\n"
            "|Свет|Тесморин-М QX42|Выход|Выход 2|4201\r\n"
            "|Маяк|Тесморин-М QX42|Выход|Выход 3|4201\r\n"
            "|Питание|Тесморин-М QX42|Устройство|Устройство|4201\r\n";
        sample.Write("site.table", table);
        ASSERT_TRUE(segments.Load(sample.Win("site.table"), &devices));
        ASSERT_EQ(devices.GetSegments(), &segments);
        AddRecord("Сирена", 30, {"Калитка"});
        AddRecord("Свет", 0, {"Калитка"});
        AddRecord("Маяк", 5, {"Сирена"});
        AddRecord("Калитка", 0, {});  // an input named in the table switches nothing
        devices.SetOutChannels(&table_);
        qx42->SetChanelState(0, 0, 1);
    }
    void AddRecord(const char* name, DWORD autoOff, const std::vector<std::string>& list)
    {
        const DWORD r = table_.AddSegmentRecord(name);
        const std::string bytes = NameList(list);
        table_.SetRecord(name, r, true, true, autoOff, bytes.data());
    }
    LCPTPIPDeviceChanel* Out(DWORD i) { return qx42->GetChanel(2, i); }

    LCPTPIPDevice* qx42 = nullptr;
    LCPTPIPSegments segments;
    SCOutChannelsParamDBT table_;
};

TEST_F(OutputRulesTest, AlarmSwitchesControlledOutputsOn)
{
    // The device came back: outputs with a segment are driven off; output 4 has none and stays 0.
    EXPECT_EQ(States(*qx42, 2), (std::vector<DWORD>{1, 1, 1, 0}));
    Out(1)->m_btManual = 1;
    qx42->SetChanelState(2, 1, 2);  // switched on by hand
    qx42->SetChanelState(2, 1, 1);  // ...and off: the manual byte goes
    EXPECT_EQ(Out(1)->m_btManual, 0);
    Out(1)->m_btManual = 1;
    qx42->SetChanelState(2, 1, 2);
    EXPECT_EQ(Out(1)->m_btManual, 1);

    qx42->SetChanelState(1, 0, 2);  // normal: no alarm
    EXPECT_EQ(States(*qx42, 2), (std::vector<DWORD>{1, 2, 1, 0}));

    ASSERT_TRUE(qx42->SetChanelState(1, 0, 3));
    // The siren goes on with its countdown and, through its own list, the beacon; the manual light
    // is left alone and keeps its manual byte.
    EXPECT_EQ(States(*qx42, 2), (std::vector<DWORD>{2, 2, 2, 0}));
    EXPECT_EQ(Out(0)->m_dwAutoOffCountdown, 30u);
    EXPECT_EQ(Out(2)->m_dwAutoOffCountdown, 5u);
    EXPECT_EQ(Out(1)->m_btManual, 1);

    // The alarm ending switches nothing off: the countdown does.
    qx42->SetChanelState(1, 0, 2);
    EXPECT_EQ(States(*qx42, 2), (std::vector<DWORD>{2, 2, 2, 0}));

    // Lost and back: outputs fall to 0 and come back on while their countdown runs; the siren
    // coming back on switches the beacon through its list again.
    qx42->SetChanelState(0, 0, 3);
    EXPECT_EQ(States(*qx42, 2), (std::vector<DWORD>{0, 0, 0, 0}));
    Out(2)->m_dwAutoOffCountdown = 0;
    qx42->SetChanelState(0, 0, 1);
    EXPECT_EQ(States(*qx42, 2), (std::vector<DWORD>{2, 1, 2, 0}));
    EXPECT_EQ(Out(2)->m_dwAutoOffCountdown, 5u);
    // A change between answering states leaves defined outputs as they are.
    qx42->SetChanelState(2, 2, 1);
    qx42->SetChanelState(0, 0, 5);
    EXPECT_EQ(States(*qx42, 2), (std::vector<DWORD>{2, 1, 1, 0}));
}

TEST_F(OutputRulesTest, DeviceAlarmControlsToo)
{
    // The device channel's own alarm states count for a segment listed as controlling.
    AddRecord("Сирена", 7, {"Питание"});
    qx42->SetChanelState(2, 0, 1);
    Out(0)->m_dwAutoOffCountdown = 0;
    ASSERT_TRUE(qx42->SetChanelState(0, 0, 2));  // fault: an alarm state, still answering
    EXPECT_EQ(Out(0)->GetStateIndex(), 2u);
    EXPECT_EQ(Out(0)->m_dwAutoOffCountdown, 7u);
}

TEST_F(DevicesTest, ConverterRelaysAreRestored)
{
    LoadTypes();
    LCPTPIPDevice& qx72 = *Add("Тесморин-М QX72", 0x00007201);
    qx72.SetChanelState(0, 0, 2);
    // Undefined outputs are driven to off when the converter first answers.
    EXPECT_EQ(States(qx72, 2), (std::vector<DWORD>{1, 1, 1, 1}));
    qx72.SetChanelState(2, 0, 2);
    qx72.SetChanelState(2, 2, 2);
    qx72.GetChanel(2, 3)->m_dwAutoOffCountdown = 4;

    ChanelWnd wnd;
    ChanelSubscriptions subs;
    subs.SubscribeAll(qx72, wnd.GetSafeHwnd());
    qx72.SetChanelState(0, 0, 3);
    EXPECT_EQ(States(qx72, 2), (std::vector<DWORD>{0, 0, 0, 0}));
    EXPECT_EQ(wnd.chanels.size(), 5u);
    qx72.SetChanelState(0, 0, 2);
    // Back: each output takes its state from before the loss.
    EXPECT_EQ(States(qx72, 2), (std::vector<DWORD>{2, 1, 2, 1}));

    // An output that was never defined comes back on while its countdown runs.
    LCPTPIPDevice& other = *Add("Тесморин-М QX72", 0x00007202);
    other.GetChanel(2, 1)->m_dwAutoOffCountdown = 3;
    other.SetChanelState(0, 0, 1);
    EXPECT_EQ(States(other, 2), (std::vector<DWORD>{1, 2, 1, 1}));
}

// ---- device files ----

TEST_F(DevicesTest, DeviceFilesExactBytesAndReadBack)
{
    LoadTypes();
    Add("Тесморин-М QX21", 0x0001A00F, 7, 0x0B);
    devices.AddElem(new LCPTPIPDevice(nullptr, 12, 0xFE, 0xA1B40001, 9600, "Сирвел-200"));
    ASSERT_TRUE(devices.SaveToFiles(sample.DeviceTemplate()));

    EXPECT_EQ(sample.Read("Object/Data/Devices/DeviceItm.ini"), "Device000.ini\r\nDevice001.ini\r\n");
    EXPECT_EQ(sample.Read("Object/Data/Devices/Device000.ini"),
              DeviceFile("Тесморин-М QX21", 1, 7, "0001A00F", "0Bh", 38400));
    EXPECT_EQ(sample.Read("Object/Data/Devices/Device001.ini"),
              DeviceFile("Сирвел-200", 2, 12, "A1B40001", "FEh", 9600));
    EXPECT_EQ(DeviceFile("A", 1, 2, "0000000B", "0Ch", 3), std::string("A\0" "1\0" "2\0" "0000000B\0" "0Ch\0" "3\0", 21));
    // The sample's three other device files went once the new index was written.
    EXPECT_FALSE(sample.Exists("Object/Data/Devices/Device002.ini"));
    EXPECT_FALSE(sample.Exists("Object/Data/Devices/Device004.ini"));

    LCPTPIPDevices again;
    ASSERT_TRUE(again.Load(sample.TypeList(), nullptr, sample.DeviceTemplate()));
    ASSERT_EQ(again.GetCount(), 2u);
    EXPECT_EQ(again.GetDevice(1)->GetTypeName(), "Сирвел-200");
    EXPECT_EQ(again.GetDevice(1)->GetPort(), 12u);
    EXPECT_EQ(again.GetDevice(1)->GetAddress(), 0xFE);
    EXPECT_EQ(again.GetDevice(1)->GetSerial(), 0xA1B40001u);
    EXPECT_EQ(again.GetDevice(1)->GetSpeed(), 9600u);
    EXPECT_EQ(again.GetDevice(0)->GetChanelCount(1), 3u);
    EXPECT_EQ(boxes.Count(), 0u);
}

// Device001.ini with its six values as given (NUL-separated).
std::string DeviceValues(const std::vector<std::string>& values)
{
    std::string out;
    for (const std::string& v : values)
        out += v + std::string(1, '\0');
    return out;
}

// Every value read as the loader's conversion reads it ("%u", "%x"): leading blanks, a sign, a "0x"
// prefix, what follows a blank or the address's "h", kept modulo 2^32; the number (value 1) is not
// read at all. Only a speed that reads nothing is named: it is taken as 38400.
TEST_F(DevicesTest, ValuesThatReadAsTheirConversionReadsThemLoad)
{
    struct Case {
        std::vector<std::string> values;
        DWORD port, serial, address, speed;
        bool named;
    };
    const Case cases[] = {
        {{"Тесморин-М QX42", "2", "1", "00004201", "02h", ""}, 1, 0x4201, 0x02, 38400, true},
        {{"Тесморин-М QX42", "2", "1", "4201", "2", "9600"}, 1, 0x4201, 0x02, 9600, false},
        {{"Тесморин-М QX42", "2", "1", "a1b2c3d4", "feH", "19200"}, 1, 0xA1B2C3D4, 0xFE, 19200, false},
        {{"Тесморин-М QX42", "2x", " 1", "  1a00f", " 0x04", "fast"}, 1, 0x1A00F, 0x04, 38400, true},
        {{"Тесморин-М QX42", "", "+1", " 0x4201", "0X04h", " 19200 "}, 1, 0x4201, 0x04, 19200, false},
        {{"Тесморин-М QX42", "x", "1 x", "000042010", "02hh", "9600\t"}, 1, 0x42010, 0x02, 9600, false},
        {{"Тесморин-М QX42", "2", "4294967297", " 4201", "102h", "-"}, 1, 0x4201, 0x02, 38400, true},
        {{"Тесморин-М QX42", "2", "-1", "-1", "-1", "+19200"}, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF, 19200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values[1] + "|" + c.values[2] + "|" + c.values[3] + "|" + c.values[4] + "|" + c.values[5]);
        sample.Write("Object/Data/Devices/Device001.ini", DeviceValues(c.values));
        const auto before = sample.DeviceFolder();
        LCPTPIPLoadReport report;
        LCPTPIPDevices loaded;
        ASSERT_TRUE(loaded.Load(sample.TypeList(), nullptr, sample.DeviceTemplate()));
        ASSERT_EQ(loaded.GetCount(), 7u);
        EXPECT_EQ(loaded.GetDevice(1)->GetPort(), c.port);
        EXPECT_EQ(loaded.GetDevice(1)->GetSerial(), c.serial);
        EXPECT_EQ(loaded.GetDevice(1)->GetAddress(), c.address);
        EXPECT_EQ(loaded.GetDevice(1)->GetSpeed(), c.speed);
        ASSERT_EQ(report.GetFiles().size(), c.named ? 1u : 0u);
        if (c.named) {
            EXPECT_EQ(report.GetFiles()[0].path, sample.Native("Object/Data/Devices/Device001.ini"));
            EXPECT_NE(report.GetFiles()[0].cause.find("принята скорость 38400"), std::string::npos);
        }
        EXPECT_EQ(sample.DeviceFolder(), before);
    }
}

// A value that its conversion does not read (and that has no default) is damage: the file is named,
// its device left out, and nothing is renumbered or saved, although a device with a serial of 4 or
// less would have the list renumbered. The devices after it load.
TEST_F(DevicesTest, AValueThatIsNoNumberOfItsFormLeavesTheDeviceOutAndTheFilesAsTheyAre)
{
    const std::vector<std::string> good = {"Тесморин-М QX42", "2", "1", "00004201", "02h", "19200"};
    const struct {
        size_t value;
        std::string text;
    } cases[] = {
        {0, ""},
        {0, "Тесморин-М\x01QX42"},
        {2, ""},
        {2, "-"},
        {3, ""},
        {4, "h"},
    };
    // Device003 with serial 3 asks for the renumbering.
    sample.Write("Object/Data/Devices/Device003.ini", DeviceValues({"Сирвел-200", "4", "2", "00000003", "04h", "38400"}));
    for (const auto& c : cases) {
        std::vector<std::string> values = good;
        values[c.value] = c.text;
        SCOPED_TRACE(std::to_string(c.value) + ": " + c.text);
        sample.Write("Object/Data/Devices/Device001.ini", DeviceValues(values));
        const auto before = sample.DeviceFolder();
        LCPTPIPLoadReport report;
        LCPTPIPDevices loaded;
        EXPECT_FALSE(loaded.Load(sample.TypeList(), nullptr, sample.DeviceTemplate()));
        EXPECT_EQ(loaded.GetCount(), 5u);
        EXPECT_EQ(loaded.FindDevice(nullptr, 0x4201), -1);
        EXPECT_NE(loaded.FindDevice(nullptr, 0x00062401), -1);  // the devices after it
        ASSERT_EQ(report.GetFiles().size(), 1u);
        EXPECT_EQ(report.GetFiles()[0].path, sample.Native("Object/Data/Devices/Device001.ini"));
        EXPECT_EQ(sample.DeviceFolder(), before);
    }
}

// A type one byte apart from a type file's name: the type file is named when no device uses its
// name, the device file when others do.
TEST_F(DevicesTest, ATypeOneByteApartNamesTheFileThatWasDamaged)
{
    const struct {
        const char* rel;
        std::string from, to;
        const char* named;
        const char* cause;
    } cases[] = {
        {"Data/Devices/Sirvel200.ini", "Сирвел-200", "Сирвел-2\xCF" "0", "Data/Devices/Sirvel200.ini",
         "файл повреждён: название типа"},
        // The list gives QX72.ini for the QX72 device: the type file is the damaged one, alone.
        {"Data/Devices/QX72.ini", "QX72", "QX73", "Data/Devices/QX72.ini",
         "файл повреждён: название типа \"Тесморин-М QX73\" не соответствует строке 4 \"QX72.ini\" списка типов, "
         "устройства типа \"Тесморин-М QX72\" без каналов: Device002.ini"},
        {"Data/Devices/QX72.ini", "Тесморин-М QX72", "\x98", "Data/Devices/QX72.ini",
         "файл повреждён: нет названия типа, устройства этого типа без каналов; устройства типа \"Тесморин-М QX72\" "
         "без каналов: Device002.ini"},
        // A slip in a device file towards a type no other device uses is offered as the fix.
        {"Object/Data/Devices/Device002.ini", "QX72", "QX7\xCE", "Object/Data/Devices/Device002.ini",
         "файл устройства повреждён: тип \"Тесморин-М QX7\xCE\" отличается одним знаком от типа \"Тесморин-М QX72\""},
        // Never towards a type other devices use: the device file is named without a fix.
        {"Object/Data/Devices/Device004.ini", "QX21", "QX2\xCE", "Object/Data/Devices/Device004.ini",
         "тип устройства \"Тесморин-М QX2\xCE\" не найден в файлах типов, устройство без каналов"},
        // A type file whose name agrees with its own line at least as well is intact, however its line
        // ends like the type: "Омбрекс 24-40" in Ombrex2440.ini against "Толвек-40", "Тесморин-М QX21"
        // in QX21.ini against "Тесморин-М X21".
        {"Object/Data/Devices/Device003.ini", "Сирвел-200", "Толвек-40", "Object/Data/Devices/Device003.ini",
         "тип устройства \"Толвек-40\" не найден в файлах типов, устройство без каналов"},
        {"Object/Data/Devices/Device004.ini", "QX21", "X21", "Object/Data/Devices/Device004.ini",
         "тип устройства \"Тесморин-М X21\" не найден в файлах типов, устройство без каналов"},
        // A name that only ends like its line agrees with it less than the type does: the file is named.
        {"Data/Devices/QX72.ini", "QX72", "X72", "Data/Devices/QX72.ini",
         "файл повреждён: название типа \"Тесморин-М X72\" не соответствует строке 4 \"QX72.ini\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel);
        SampleCopy copy;
        std::string bytes = copy.Read(c.rel);
        const size_t at = bytes.find(c.from);
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, c.from.size(), c.to);
        copy.Write(c.rel, bytes);
        LCPTPIPLoadReport report;
        LCPTPIPDevices loaded;
        ASSERT_TRUE(loaded.Load(copy.TypeList(), nullptr, copy.DeviceTemplate()));
        EXPECT_EQ(loaded.GetCount(), 7u);
        ASSERT_EQ(report.GetFiles().size(), 1u);
        EXPECT_EQ(report.GetFiles()[0].path, copy.Native(c.named));
        EXPECT_EQ(report.GetFiles()[0].cause.rfind(c.cause, 0), 0u) << report.GetFiles()[0].cause;
    }
}

// Ports with line bytes for the renumbering.
class PortsFixture {
public:
    void Add(DWORD number, BYTE lineByte)
    {
        m_ports.push_back(std::make_unique<LCPTPIPPort>(number, nullptr, 0));
        m_ports.back()->SetLineByte(lineByte);
        list.AddElem(m_ports.back().get());
    }
    LCPPtr list{2};

private:
    std::vector<std::unique_ptr<LCPTPIPPort>> m_ports;
};

TEST_F(DevicesTest, DroppedFileRenumbersAndSaves)
{
    // Device 001 gets serial 3: it is dropped and the other six are renumbered around the line
    // bytes 01 and 02 of the two ports, then saved under new numbers.
    sample.Write("Object/Data/Devices/Device001.ini", DeviceFile("Тесморин-М QX42", 2, 1, "00000003", "02h", 19200));
    PortsFixture ports;
    ports.Add(1, 0x01);
    ports.Add(2, 0x02);
    devices.SetPorts(&ports.list);
    ASSERT_TRUE(devices.Load(sample.TypeList(), nullptr, sample.DeviceTemplate()));
    ASSERT_EQ(devices.GetCount(), 6u);
    std::vector<unsigned> addresses;
    for (DWORD i = 0; i < 6; ++i)
        addresses.push_back(devices.GetDevice(i)->GetAddress());
    EXPECT_EQ(addresses, (std::vector<unsigned>{3, 4, 5, 6, 7, 8}));

    EXPECT_EQ(sample.Read("Object/Data/Devices/DeviceItm.ini"),
              "Device000.ini\r\nDevice001.ini\r\nDevice002.ini\r\nDevice003.ini\r\nDevice004.ini\r\nDevice005.ini\r\n");
    EXPECT_EQ(sample.Read("Object/Data/Devices/Device001.ini"),
              DeviceFile("Тесморин-М QX72", 2, 1, "00007201", "04h", 38400));
    EXPECT_FALSE(sample.Exists("Object/Data/Devices/Device006.ini"));
    EXPECT_EQ(boxes.Count(), 0u);

    // A device file named for a type no type file holds is kept, and so nothing is renumbered or saved.
    SampleCopy named;
    named.Write("Object/Data/Devices/Device001.ini", DeviceFile("Тесморин-М QX42", 2, 1, "00000003", "02h", 19200));
    named.Write("Object/Data/Devices/Device003.ini", DeviceFile("Толвек-40", 4, 2, "00020001", "04h", 38400));
    const auto before = named.DeviceFolder();
    LCPTPIPDevices again;
    again.SetPorts(&ports.list);
    LCPTPIPLoadReport report;
    ASSERT_TRUE(again.Load(named.TypeList(), nullptr, named.DeviceTemplate()));
    EXPECT_EQ(again.GetCount(), 6u);
    ASSERT_FALSE(report.GetFiles().empty());
    EXPECT_EQ(report.GetFiles()[0].path, named.Native("Object/Data/Devices/Device003.ini"));
    EXPECT_EQ(named.DeviceFolder(), before);
}

TEST_F(DevicesTest, RenumberingStaysWithinOneToTwoFiftyFive)
{
    LoadTypes();
    PortsFixture ports;
    for (DWORD p = 1; p <= 12; ++p)
        ports.Add(p, static_cast<BYTE>(p));  // line bytes 1..12 are not addresses
    devices.SetPorts(&ports.list);
    for (DWORD i = 0; i < LCPTPIPDevices::kSharedAddressLimit; ++i)
        Add("-", 100 + i, 1, 0x77);
    devices.Renumber();
    EXPECT_EQ(devices.GetDevice(0)->GetAddress(), 13);
    EXPECT_EQ(devices.GetDevice(242)->GetAddress(), 255);
    // No address is left for the last three: they keep theirs.
    EXPECT_EQ(devices.GetDevice(243)->GetAddress(), 0x77);
    EXPECT_EQ(devices.GetDevice(245)->GetAddress(), 0x77);

    // Over the limit each of the first four ports counts alone; other ports keep their addresses.
    for (DWORD i = 0; i < 300; ++i)
        Add("-", 1000 + i, 1 + i % 5, 0x77);
    devices.Renumber();
    std::vector<int> seen(6, 0);
    for (DWORD i = 0; i < devices.GetCount(); ++i) {
        const LCPTPIPDevice* d = devices.GetDevice(i);
        ASSERT_NE(d->GetAddress(), 0);
        if (d->GetPort() == 5) {
            EXPECT_EQ(d->GetAddress(), 0x77);
            continue;
        }
        const int expected = ++seen[d->GetPort()] + (seen[d->GetPort()] >= static_cast<int>(d->GetPort()) ? 1 : 0);
        if (expected <= 255)
            EXPECT_EQ(d->GetAddress(), expected) << "device " << i;
        else
            EXPECT_EQ(d->GetAddress(), 0x77) << "device " << i;
    }
}

// ---- damaged device file sets: nothing on disk is lost ----

TEST_F(DevicesTest, DamagedDeviceFilesLoseNothing)
{
    struct Case {
        const char* what;
        std::function<void(SampleCopy&)> damage;
        DWORD loaded;   // devices in memory afterwards
        size_t boxes;   // warnings shown
        bool result;
    };
    const std::vector<Case> cases = {
        {"missing listed file",
         [](SampleCopy& s) { std::filesystem::remove(s.Native("Object/Data/Devices/Device002.ini")); }, 5, 1, false},
        // A file with fewer than six values costs its own device only.
        {"short file", [](SampleCopy& s) { s.Write("Object/Data/Devices/Device002.ini", std::string("Тесморин-М QX72\0" "3\0" "1\0", 21)); }, 5, 1, false},
        {"empty file", [](SampleCopy& s) { s.Write("Object/Data/Devices/Device003.ini", ""); }, 5, 1, false},
        {"name outside the folder",
         [](SampleCopy& s) {
             s.Write("Object/Data/Devices/DeviceItm.ini",
                     "Device000.ini\r\n..\\PTPIP\\Port0001.ini\r\nDevice001.ini\r\n/etc/passwd\r\n");
         },
         0, 1, false},  // an index with lines that are no file names is not trusted at all
        {"index with empty lines and no final line end",  // read, told as cut, and not saved again
         [](SampleCopy& s) { s.Write("Object/Data/Devices/DeviceItm.ini", "\r\nDevice000.ini\r\n\r\nDevice004.ini"); }, 1, 1, false},
        {"index with a NUL byte in a name",
         [](SampleCopy& s) { s.Write("Object/Data/Devices/DeviceItm.ini", std::string("Device000.ini\0x\r\nDevice001.ini\r\n", 32)); },
         0, 1, false},
        {"garbage index", [](SampleCopy& s) { s.Write("Object/Data/Devices/DeviceItm.ini", std::string("\0\xFF\r\n\x01", 5)); }, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleCopy copy;
        // A dropped device asks for the renumber-and-save that must not follow a damaged load.
        copy.Write("Object/Data/Devices/Device000.ini", DeviceFile("Тесморин-М QX21", 1, 1, "00000002", "01h", 38400));
        c.damage(copy);
        const auto before = copy.DeviceFolder();
        MsgBoxRecorder rec;
        LCPTPIPDevices list;
        const bool ok = list.Load(copy.TypeList(), nullptr, copy.DeviceTemplate());
        EXPECT_EQ(ok, c.result);
        EXPECT_EQ(list.GetCount(), c.loaded);
        EXPECT_EQ(rec.Count(), c.boxes);
        for (const MessageBoxCall& call : rec.Calls()) {
            EXPECT_EQ(call.caption, "Сообщение об ошибке");
            EXPECT_EQ(call.type, static_cast<UINT>(MB_TOPMOST | MB_TASKMODAL | MB_ICONWARNING));
        }
        if (!c.result) {
            EXPECT_EQ(copy.DeviceFolder(), before);
        }
    }
}

TEST_F(DevicesTest, MissingIndexGivesNoDevices)
{
    std::filesystem::remove(sample.Native("Object/Data/Devices/DeviceItm.ini"));
    EXPECT_FALSE(devices.Load(sample.TypeList(), nullptr, sample.DeviceTemplate()));
    EXPECT_EQ(devices.GetCount(), 0u);
    EXPECT_EQ(boxes.Count(), 0u);
}

namespace {
int g_failWritesAfter = -1;
int FailWrites(PlatformFileOp op, size_t*)
{
    if (op != PlatformFileOp::Rename || g_failWritesAfter < 0)
        return 0;
    return g_failWritesAfter-- == 0 ? ENOSPC : 0;
}
}  // namespace

TEST_F(DevicesTest, FailedSaveRemovesNothing)
{
    ASSERT_TRUE(devices.Load(sample.TypeList(), nullptr, sample.DeviceTemplate()));
    devices.DelElem(1);  // QX42 goes: its file would become obsolete
    const auto before = sample.DeviceFolder();

    // The second device file cannot be written: the index lists only what was written and no
    // old file is removed.
    g_failWritesAfter = 1;
    PlatformSetFileFaultHook(FailWrites);
    EXPECT_FALSE(devices.SaveToFiles(sample.DeviceTemplate()));
    PlatformSetFileFaultHook(nullptr);
    g_failWritesAfter = -1;
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.find("Невозможно сохранить файл:\n\""), std::string::npos);
    EXPECT_NE(boxes.Last().text.find("Device001.ini\"\n\nОшибка: 112 - "), std::string::npos);
    EXPECT_EQ(sample.Read("Object/Data/Devices/DeviceItm.ini"),
              "Device000.ini\r\nDevice002.ini\r\nDevice003.ini\r\nDevice004.ini\r\nDevice005.ini\r\n");
    for (const char* name : {"Device001.ini", "Device004.ini"})
        EXPECT_TRUE(sample.Exists(std::string("Object/Data/Devices/") + name)) << name;
    EXPECT_EQ(sample.Read("Object/Data/Devices/Device001.ini"), before[1].second);

    // The index itself cannot be written: it stays as it was, and so does every file it names.
    boxes.Clear();
    const std::string index = sample.Read("Object/Data/Devices/DeviceItm.ini");
    g_failWritesAfter = 6;  // after the six device files
    PlatformSetFileFaultHook(FailWrites);
    EXPECT_FALSE(devices.SaveToFiles(sample.DeviceTemplate()));
    PlatformSetFileFaultHook(nullptr);
    g_failWritesAfter = -1;
    EXPECT_EQ(sample.Read("Object/Data/Devices/DeviceItm.ini"), index);
    EXPECT_TRUE(sample.Exists("Object/Data/Devices/Device004.ini"));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.find("DeviceItm.ini"), std::string::npos);
}

TEST_F(DevicesTest, DamagedTypeChanelAndStateFiles)
{
    // Counts beyond the lines, a count that would wrap, empty names, a missing channel file, a
    // one-line channel file and a state list naming a missing state file.
    sample.Write("Data/Devices/Devices.ini", "A.ini\r\nB.ini\r\nMissing.ini\r\nC.ini\r\n");
    sample.Write("Data/Devices/A.ini", "Тип А\r\n1\r\n9\r\n1\r\nDev.ini\r\nIn1.ini\r\n\r\nIn2.ini\r\n");
    sample.Write("Data/Devices/B.ini", "Тип Б\r\n4294967295\r\n4294967295\r\n3\r\nDev.ini\r\n");
    sample.Write("Data/Devices/C.ini",
                 "Тип В\r\n1\r\n3\r\n0\r\nDev.ini\r\nGone.ini\r\nOneLine.ini\r\nIn3.ini\r\n");
    sample.Write("Data/Devices/OneLine.ini", "Вход без списка");
    sample.Write("Data/Devices/States/InStates.ini", "In0.ini\r\nNoSuchState.ini\r\nIn2.ini\r\n");
    LoadTypes();
    EXPECT_EQ(devices.FindTypeIndex("Тип В"), 3);

    LCPTPIPDevice& a = *Add("Тип А", 0x100);
    EXPECT_EQ(a.GetChanelCount(0), 1u);
    EXPECT_EQ(a.GetChanelCount(1), 2u);  // the empty name is skipped, the list ends with the file
    EXPECT_EQ(a.GetChanelCount(2), 0u);
    EXPECT_EQ(a.GetChanel(1, 1)->GetName(), "Вход 2");
    // The unreadable state file keeps its number.
    EXPECT_EQ(a.GetChanel(1, 0)->GetStates().GetCount(), 3u);
    EXPECT_EQ(a.GetChanel(1, 0)->GetStates().GetName(1), "Состояние 1");
    EXPECT_EQ(a.GetChanel(1, 0)->GetStates().GetName(2), "норма");

    LCPTPIPDevice& b = *Add("Тип Б", 0x101);
    EXPECT_EQ(b.GetChanelCount(0), 1u);
    EXPECT_EQ(b.GetChanelCount(1) + b.GetChanelCount(2), 0u);

    boxes.Clear();
    LCPTPIPDevice& c = *Add("Тип В", 0x102);
    // The channels that could not be read keep their places, so "Вход 3" stays input 2.
    ASSERT_EQ(c.GetChanelCount(1), 3u);
    EXPECT_EQ(c.GetChanel(1, 0)->GetName(), "");
    EXPECT_EQ(c.GetChanel(1, 1)->GetName(), "");
    EXPECT_EQ(c.GetChanel(1, 2)->GetName(), "Вход 3");
    EXPECT_EQ(c.GetChanel(1, 0)->GetState(), "Состояние 0");
    // The missing file, the type file with the line that names it, and the one-line file.
    ASSERT_EQ(boxes.Count(), 3u);
    EXPECT_NE(boxes.Calls()[1].text.find("C.ini\": строка 6: файл канала \"Gone.ini\" не прочитан"), std::string::npos)
        << boxes.Calls()[1].text;
    c.SetChanelState(0, 0, 1);
    EXPECT_TRUE(c.SetChanelState(1, 0, 2));
}

// A state file or list not read whole (a NUL byte, a byte that is no text, no final line end) is
// named to the load report; a name that did not read whole never names a state.
TEST_F(DevicesTest, StateFilesNotReadWholeAreNamed)
{
    struct Case {
        const char* what;
        std::string list;   // InStates.ini
        std::string state;  // In1.ini, state 1
        const char* name;   // of state 1
        const char* cause;  // of the file named first, or null: none is
    };
    const Case cases[] = {
        {"whole", "In0.ini\r\nIn1.ini\r\n", "снято\r\n", "снято", nullptr},
        {"a NUL byte in the name", "In0.ini\r\nIn1.ini\r\n", std::string("сн\0ято\r\n", 8), "Состояние 1",
         "файл повреждён: вместо названия состояния \"Состояние 1\""},
        {"no final line end", "In0.ini\r\nIn1.ini\r\n", "сня", "сня",
         "файл прочитан не полностью, название состояния \"сня\" может быть неполным"},
        {"a second line that is no text", "In0.ini\r\nIn1.ini\r\n", "снято\r\n\x01\x02\r\n", "снято",
         "файл прочитан не полностью, название состояния \"снято\""},
        {"a list cut short", "In0.ini\r\nIn1.ini", "снято\r\n", "снято",
         "файл прочитан не полностью, состояния с номера 1 могут быть без названий"},
        {"a NUL byte in the list", std::string("In0.ini\r\nIn1.ini\0x\r\n", 20), "снято\r\n", "Состояние 1",
         "файл повреждён: состояния каналов без названий"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sample.Write("Data/Devices/States/InStates.ini", c.list);
        sample.Write("Data/Devices/States/In1.ini", c.state);
        LCPTPIPLoadReport report;
        LCPTPIPStates states;
        EXPECT_EQ(states.Load(sample.Win("Data/Devices/States/InStates.ini")), c.cause == nullptr);
        EXPECT_EQ(states.GetName(1), c.name);
        if (!c.cause) {
            EXPECT_TRUE(report.GetFiles().empty());
            continue;
        }
        ASSERT_FALSE(report.GetFiles().empty());
        EXPECT_EQ(report.GetFiles()[0].cause, c.cause);
    }
}

// ---- files that do not match what they count, files with LF line ends, long names ----

namespace {

// The report's files by their path inside the sample, each with its causes.
std::map<std::string, std::string> Named(const LCPTPIPLoadReport& report, const SampleCopy& sample)
{
    std::map<std::string, std::string> out;
    for (const LCPTPIPLoadReport::File& f : report.GetFiles())
        out[f.path.substr(sample.Native("").size())] = f.cause;
    return out;
}

std::string Lf(std::string text)
{
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    return text;
}

}  // namespace

// Each case: the sample with a few files changed, the devices and channels that load, and the files
// named with a part of their cause. Files saved with LF line ends read as the system's own.
TEST_F(DevicesTest, ListsAndTypeFilesReadAsWrittenAndWhatDoesNotMatchIsNamed)
{
    const std::string qx21 = "Тесморин-М QX21\r\n1\r\n3\r\n0\r\nDev.ini\r\nIn1.ini\r\nIn2.ini\r\nIn3.ini\r\n";
    const std::string items = sample.Read("Object/Data/Devices/DeviceItm.ini");
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // written before the load
        DWORD devices;
        DWORD qx21Inputs;  // inputs of the first device
        std::map<std::string, std::string> named;  // path inside the sample: part of its cause
    };
    const Case cases[] = {
        {"LF line ends",
         {{"Object/Data/Devices/DeviceItm.ini", Lf(items)},
          {"Data/Devices/Devices.ini", Lf(sample.Read("Data/Devices/Devices.ini"))},
          {"Data/Devices/QX21.ini", Lf(qx21)},
          {"Data/Devices/In1.ini", Lf(sample.Read("Data/Devices/In1.ini"))},
          {"Data/Devices/States/InStates.ini", Lf(sample.Read("Data/Devices/States/InStates.ini"))}},
         7, 3, {}},
        {"a count followed by a blank", {{"Data/Devices/QX21.ini", "Тесморин-М QX21\r\n1 \r\n 3\r\n0\t\r\nDev.ini\r\nIn1.ini\r\nIn2.ini\r\nIn3.ini\r\n"}}, 7, 3, {}},
        {"a doubled line of the index",
         {{"Object/Data/Devices/DeviceItm.ini", "Device000.ini\r\nDevice001.ini\r\nDevice000.ini\r\n" + items.substr(items.find("Device001.ini\r\n") + 15)}},
         7, 3, {{"Object/Data/Devices/DeviceItm.ini", "строка 3 повторяет имя \"Device000.ini\""}}},
        {"a doubled name line of a type file",
         {{"Data/Devices/QX21.ini", "Тесморин-М QX21\r\n1\r\n3\r\n0\r\nDev.ini\r\nIn1.ini\r\nIn1.ini\r\nIn2.ini\r\nIn3.ini\r\n"}},
         7, 3, {{"Data/Devices/QX21.ini", "строк с именами файлов каналов 5 при числе каналов 4"}}},
        {"a name line too few",
         {{"Data/Devices/QX21.ini", "Тесморин-М QX21\r\n1\r\n3\r\n0\r\nDev.ini\r\nIn1.ini\r\nIn2.ini\r\n"}},
         7, 2, {{"Data/Devices/QX21.ini", "строк с именами файлов каналов 3 при числе каналов 4"}}},
        {"an empty line among the names",
         {{"Data/Devices/QX21.ini", "Тесморин-М QX21\r\n1\r\n3\r\n0\r\nDev.ini\r\n\r\nIn2.ini\r\nIn3.ini\r\nIn1.ini\r\n"}},
         7, 2, {{"Data/Devices/QX21.ini", "пустая строка среди имён файлов каналов"}}},
        {"a channel file listed twice",
         {{"Data/Devices/QX21.ini", "Тесморин-М QX21\r\n1\r\n3\r\n0\r\nDev.ini\r\nIn1.ini\r\nIn1.ini\r\nIn3.ini\r\n"}},
         7, 3, {{"Data/Devices/QX21.ini", "строка 7 повторяет файл канала \"In1.ini\" строки 6, второй из этих каналов не виден"}}},
        {"a count that stops at a letter",
         {{"Data/Devices/QX21.ini", "Тесморин-М QX21\r\n1\r\n3x\r\n0\r\nDev.ini\r\nIn1.ini\r\nIn2.ini\r\nIn3.ini\r\n"}},
         7, 3, {{"Data/Devices/QX21.ini", "число каналов не прочитано"}}},
        {"a garbled channel file name",
         {{"Data/Devices/QX21.ini", "Тесморин-М QX21\r\n1\r\n3\r\n0\r\nDev.ini\r\nIn1.ini\r\nIn\xCA.ini\r\nIn3.ini\r\n"}},
         7, 3,
         {{"Data/Devices/In\xCA.ini", "ошибка 2"},
          {"Data/Devices/QX21.ini", "строка 7: файл канала \"In\xCA.ini\" не прочитан (ошибка 2"}}},
        {"a garbled state list path",
         {{"Data/Devices/In1.ini", "Вход 1\r\nStat\xC5s\\InStates.ini\r\n"}},
         7, 3,
         {{"Data/Devices/Stat\xC5s/InStates.ini", "ошибка 3"},
          {"Data/Devices/In1.ini", "строка 2: файл списка состояний \""}}},
        {"a garbled state file name",
         {{"Data/Devices/States/InStates.ini", "In0.ini\r\n\r\nIn\xD1.ini\r\nIn2.ini\r\n"}},
         7, 3,
         {{"Data/Devices/States/In\xD1.ini", "ошибка 2"},
          {"Data/Devices/States/InStates.ini", "строка 3: файл состояния \"In\xD1.ini\" не прочитан"}}},
        {"a state list that is a folder",
         {{"Data/Devices/In1.ini", "Вход 1\r\nStates\r\n"}},
         7, 3,
         {{"Data/Devices/States", "это папка, а не файл"}, {"Data/Devices/In1.ini", "это папка, а не файл"}}},
        {"names longer than 255 bytes",
         {{"Data/Devices/States/In1.ini", std::string(1 << 20, 'N') + "\r\n"},
          {"Data/Devices/In2.ini", std::string(300, 'C') + "\r\nStates\\InStates.ini\r\n"},
          {"Data/Devices/QX72.ini", std::string(256, 'T') + "\r\n1\r\n0\r\n4\r\nDev.ini\r\nOut1.ini\r\nOut2.ini\r\nOut3.ini\r\nOut4.ini\r\n"},
          {"Object/Data/Devices/Device002.ini", DeviceFile(std::string(256, 'T'), 3, 1, "00007201", "03h", 38400)}},
         7, 3,
         {{"Data/Devices/States/In1.ini", "название состояния длиной 1048576 байт сокращено до 255"},
          {"Data/Devices/In2.ini", "название канала длиной 300 байт сокращено до 255"},
          {"Data/Devices/QX72.ini", "название типа длиной 256 байт сокращено до 255"},
          {"Object/Data/Devices/Device002.ini", "название типа длиной 256 байт сокращено до 255"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleCopy copy;
        for (const auto& [rel, bytes] : c.files)
            copy.Write(rel, bytes);
        const auto before = copy.DeviceFolder();
        LCPTPIPLoadReport report;
        LCPTPIPDevices loaded;
        loaded.Load(copy.TypeList(), nullptr, copy.DeviceTemplate());
        ASSERT_EQ(loaded.GetCount(), c.devices);
        // The converter's relays keep their channels under a type name cut short.
        EXPECT_EQ(loaded.GetDevice(2)->GetChanelCount(2), 4u);
        LCPTPIPDevice* first = loaded.GetDevice(0);
        EXPECT_EQ(first->GetChanelCount(1), c.qx21Inputs);
        for (DWORD row = 0; row < LCPTPIPDevice::RowCount; ++row)
            for (DWORD i = 0; i < first->GetChanelCount(row); ++i) {
                const LCPTPIPDeviceChanel* chanel = first->GetChanel(row, i);
                EXPECT_LE(chanel->GetName().size(), 255u);
                for (DWORD s = 0; s < chanel->GetStates().GetCount(); ++s)
                    EXPECT_LE(chanel->GetStates().GetName(s).size(), 255u);
            }
        std::map<std::string, std::string> named = Named(report, copy);
        for (auto& [rel, cause] : named)
            if (cause.size() > 300)
                cause = cause.substr(0, 300);
        EXPECT_EQ(named.size(), c.named.size()) << [&] {
            std::string all;
            for (const auto& [rel, cause] : named)
                all += rel + ": " + cause + "\n";
            return all;
        }();
        for (const auto& [rel, part] : c.named) {
            ASSERT_TRUE(named.count(rel)) << rel;
            EXPECT_NE(named[rel].find(part), std::string::npos) << rel << ": " << named[rel];
        }
        // Nothing is written from what was read.
        EXPECT_EQ(copy.DeviceFolder(), before);
        for (const auto& [rel, bytes] : c.files)
            if (copy.Exists(rel) && !fs::is_directory(copy.Native(rel))) {
                EXPECT_EQ(copy.Read(rel), bytes) << rel;
            }
    }
}

// A device whose port the bus does not run is named with its port; the others are not.
TEST_F(DevicesTest, DevicesOnAPortThatIsNotLoadedAreNamed)
{
    LCPTPIPPort port1(1, nullptr, 0);
    LCPPtr ports(2);
    ports.AddElem(&port1);
    LCPTPIPLoadReport report;
    LCPTPIPDevices loaded;
    loaded.SetPorts(&ports);
    loaded.Load(sample.TypeList(), nullptr, sample.DeviceTemplate());
    ASSERT_EQ(loaded.GetCount(), 7u);
    std::vector<std::string> named;
    for (const LCPTPIPLoadReport::File& f : report.GetFiles()) {
        named.push_back(f.path.substr(f.path.find_last_of('/') + 1));
        EXPECT_EQ(f.cause, "порт 0002 не загружен, устройство не опрашивается");
    }
    EXPECT_EQ(named, (std::vector<std::string>{"Device003.ini", "Device004.ini", "Device005.ini", "Device006.ini"}));
    loaded.SetPorts(nullptr);
}

// A value its conversion reads only in part, or one cut to its size (an address past a byte, a
// number past 32 bits), is taken as read: the file is named with what was taken and the device
// polled with it; nothing is renumbered or saved. A serial read as 4 or less drops its device.
TEST_F(DevicesTest, AValueReadOnlyInPartOrCutIsTakenAsReadAndNamed)
{
    const std::vector<std::string> good = {"Тесморин-М QX42", "2", "1", "00004201", "02h", "19200"};
    const struct {
        size_t value;
        std::string text;
        DWORD port, serial, address, speed;  // serial 0: the device is not loaded
        const char* cause;
    } cases[] = {
        {2, "12x", 12, 0x4201, 0x02, 19200, "номер порта \"12x\" прочитан как 12"},
        {2, "1\xCF", 1, 0x4201, 0x02, 19200, "прочитан как 1"},
        {2, "4294967297", 1, 0x4201, 0x02, 19200, "номер порта \"4294967297\" больше 32 бит, принят 1"},
        {3, "4201h", 1, 0x4201, 0x02, 19200, "серийный номер \"4201h\" прочитан как 00004201"},
        {3, "00\xCF" "04201", 1, 0, 0, 0, "прочитан как 00000000, устройство не загружено"},
        {3, "0x", 1, 0, 0, 0, "устройство не загружено"},
        {4, "0Gh", 1, 0x4201, 0x00, 19200, "адрес \"0Gh\" прочитан как 00h"},
        {4, "02g", 1, 0x4201, 0x02, 19200, "адрес \"02g\" прочитан как 02h"},
        {4, "100h", 1, 0x4201, 0x00, 19200, "адрес \"100h\" больше FFh, принят 00h"},
        {4, "1FFh", 1, 0x4201, 0xFF, 19200, "адрес \"1FFh\" больше FFh, принят FFh"},
        {4, "1FFFFFFFFh", 1, 0x4201, 0xFF, 19200, "адрес \"1FFFFFFFFh\" больше FFh, принят FFh"},
        {4, "-100", 1, 0x4201, 0x00, 19200, "больше FFh, принят 00h"},
        // Only a sign keeps -1 whole: FFFFFFFF is a number past a byte.
        {4, "FFFFFFFF", 1, 0x4201, 0xFF, 19200, "адрес \"FFFFFFFF\" больше FFh, принят FFh"},
        {4, " FFFFFF80h", 1, 0x4201, 0x80, 19200, "больше FFh, принят 80h"},
        {5, "38400x", 1, 0x4201, 0x02, 38400, "скорость \"38400x\" прочитана как 38400"},
        {5, "384\xCF" "0", 1, 0x4201, 0x02, 384, "скорость 384 не поддерживается"},
    };
    // Device003 with serial 3 asks for the renumbering.
    sample.Write("Object/Data/Devices/Device003.ini", DeviceValues({"Сирвел-200", "4", "2", "00000003", "04h", "38400"}));
    for (const auto& c : cases) {
        std::vector<std::string> values = good;
        values[c.value] = c.text;
        SCOPED_TRACE(std::to_string(c.value) + ": " + c.text);
        sample.Write("Object/Data/Devices/Device001.ini", DeviceValues(values));
        const auto before = sample.DeviceFolder();
        LCPTPIPLoadReport report;
        LCPTPIPDevices loaded;
        EXPECT_TRUE(loaded.Load(sample.TypeList(), nullptr, sample.DeviceTemplate()));
        EXPECT_NE(loaded.FindDevice(nullptr, 0x00062401), -1);  // the devices after it
        if (c.serial) {
            ASSERT_EQ(loaded.GetCount(), 6u);
            const int at = loaded.FindDevice(nullptr, c.serial);
            ASSERT_EQ(at, 1);
            const LCPTPIPDevice* d = loaded.GetDevice(1);
            EXPECT_EQ(d->GetPort(), c.port);
            EXPECT_EQ(d->GetAddress(), c.address);
            EXPECT_EQ(d->GetSpeed(), c.speed);
        } else {
            EXPECT_EQ(loaded.GetCount(), 5u);
        }
        ASSERT_EQ(report.GetFiles().size(), 1u);
        EXPECT_EQ(report.GetFiles()[0].path, sample.Native("Object/Data/Devices/Device001.ini"));
        EXPECT_NE(report.GetFiles()[0].cause.find(c.cause), std::string::npos) << report.GetFiles()[0].cause;
        EXPECT_EQ(sample.DeviceFolder(), before);
    }
}
