// Segments: the sample's segment table, channel-kind keywords, binding to devices with the
// missing-device question, remote stations and their aliases, damaged tables.
#include "bus/core/LCPTPIPLoadReport.h"
#include "bus/core/LCPTPIPPort.h"
#include "platform/Format.h"
#include "tests/bus/BusTestKit.h"
#include "tests/bus/test_devices_kit.h"
#include "tests/common/MsgBoxRecorder.h"
#include "tests/sim/SimConverter.h"

using namespace devtest;

namespace {

class SegmentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bustest::App();
        ASSERT_TRUE(devices.Load(sample.TypeList(), nullptr, sample.DeviceTemplate()));
    }
    // Loads a table written into the copy (CP1251 source bytes).
    bool LoadTable(const std::string& text)
    {
        sample.Write("test.table", text);
        return segments.Load(sample.Win("test.table"), &devices);
    }

    SampleCopy sample;
    MsgBoxRecorder boxes;
    LCPTPIPDevices devices;
    LCPTPIPSegments segments;
};

const char* kHead5 = "|1|3|%u|5|Участки\r\n|0|0|0|0|A01\r\n|\r\n";

std::string Head5(unsigned records)
{
    return StrFormat(kHead5, records);
}

}  // namespace

TEST_F(SegmentsTest, SampleTableBindsEverySegment)
{
    ASSERT_TRUE(segments.Load(sample.SegmentTable(), &devices));
    EXPECT_EQ(boxes.Count(), 0u);
    ASSERT_EQ(segments.GetCount(), 11u);

    struct Row {
        const char* name;
        LONG kind, index;
        int device;  // index in the device list, -1 none
        const char* remote;
    };
    const std::vector<Row> rows = {
        {"Север: устройство", 0, 0, 0, ""}, {"Север: зона 1", 1, 0, 0, ""},  {"Север: зона 2", 1, 1, 0, ""},
        {"Ворота: калитка", 1, 0, 1, ""},   {"Ворота: сирена", 2, 0, 1, ""}, {"Прожектор", 2, 0, 2, ""},
        {"Юг: зона 1", 1, 0, 3, ""},        {"Восток: зона 1", 1, 0, 4, ""}, {"Пост 2: зона 1", 1, 0, -1, "post2.local"},
        {"Склад: периметр", 1, 0, 5, ""},   {"Котельная: зона 1", 1, 0, 6, ""},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const LCPTPIPSegment* s = segments.GetSegment(static_cast<DWORD>(i));
        EXPECT_EQ(s->GetName(), rows[i].name);
        EXPECT_EQ(s->GetKind(), rows[i].kind);
        EXPECT_EQ(s->GetIndex(), rows[i].index);
        EXPECT_EQ(s->GetDevice(), rows[i].device < 0 ? nullptr : devices.GetDevice(rows[i].device));
        EXPECT_EQ(s->GetRemoteStation(), rows[i].remote);
        if (rows[i].device >= 0) {
            EXPECT_EQ(s->GetChanel(), devices.GetDevice(rows[i].device)->GetChanel(rows[i].kind, rows[i].index));
            EXPECT_EQ(*segments.FindSegmentName(s->GetDevice(), s->GetKind(), s->GetIndex()), s->GetName());
        }
    }
    EXPECT_EQ(segments.GetSegment(0)->GetSerial(), 0x0001A001u);
    EXPECT_EQ(segments.GetSegment(8)->GetSerial(), 0u);
    EXPECT_EQ(segments.FindSegment("Прожектор"), 5);
    EXPECT_EQ(segments.FindSegment("прожектор"), -1);
    EXPECT_EQ(segments.FindSegment(nullptr), -1);
    EXPECT_EQ(segments.FindSegmentName(devices.GetDevice(1), 2, 3), nullptr);
    // The station's identity lines stay readable for the workstation.
    const LCFileTableCell* id = segments.GetTable().FindHeaderCell(6, 1);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->GetText(), "ПОСТ-1");
}

TEST(LCPTPIPSegment, KindKeywords)
{
    struct Case {
        const char* keyword;
        LONG kind;
    };
    for (const Case& c : std::vector<Case>{{"CHANEL_TYPE_DEV", 0}, {"Устройство", 0}, {"CHANEL_TYPE_IN", 1},
                                           {"Вход", 1}, {"CHANEL_TYPE_OUT", 2}, {"Выход", 2},
                                           {"вход", -1}, {"ВХОД", -1}, {"chanel_type_in", -1}, {"Вход ", -1},
                                           {"", -1}, {"CHANNEL_TYPE_IN", -1}})
        EXPECT_EQ(LCPTPIPSegment::KindFromKeyword(c.keyword), c.kind) << c.keyword;
}

TEST_F(SegmentsTest, ChanelNamesAndKinds)
{
    ASSERT_TRUE(LoadTable(Head5(5) +
                          "|Канал нет|Тесморин-М QX42|Вход|Вход 9|4201\r\n"
                          "|Вид нет|Тесморин-М QX42|вход|Вход 1|4201\r\n"
                          "|Тип нет|Сирвел-600|Вход|Вход 1|0\r\n"
                          "|Выход|Тесморин-М QX42|CHANEL_TYPE_OUT|Выход 4|4201\r\n"
                          "|Выход|Тесморин-М QX42|Выход|Выход 3|4201\r\n"));
    ASSERT_EQ(segments.GetCount(), 5u);
    // An unknown channel name: bound to the device but to no channel.
    EXPECT_EQ(segments.GetSegment(0)->GetDevice(), devices.GetDevice(1));
    EXPECT_EQ(segments.GetSegment(0)->GetIndex(), -1);
    EXPECT_EQ(segments.GetSegment(0)->GetChanel(), nullptr);
    EXPECT_EQ(segments.GetSegment(1)->GetKind(), -1);
    EXPECT_EQ(segments.GetSegment(1)->GetChanel(), nullptr);
    EXPECT_EQ(segments.GetSegment(2)->GetIndex(), -1);
    EXPECT_EQ(segments.GetSegment(3)->GetIndex(), 3);
    EXPECT_EQ(segments.FindSegment("Выход"), 3);  // the first of two
    EXPECT_EQ(boxes.Count(), 0u);

    // A new device type resets the binding; a new kind resets the index.
    LCPTPIPSegment& s = *segments.GetSegment(3);
    s.SetChanelType("Вход");
    EXPECT_EQ(s.GetIndex(), -1);
    s.FindChanelIndex("Вход 2");
    EXPECT_EQ(s.GetIndex(), 1);
    s.SetDeviceType("Тесморин-М QX42");
    EXPECT_EQ(s.GetDevice(), devices.GetDevice(1));
    s.SetDeviceType("Тесморин-М QX21");
    EXPECT_EQ(s.GetKind(), -1);
    EXPECT_EQ(s.GetIndex(), -1);
    EXPECT_EQ(s.GetSerial(), 0u);
    EXPECT_EQ(s.GetDevice(), nullptr);
}

TEST_F(SegmentsTest, MissingDeviceQuestion)
{
    const std::string table = Head5(3) +
                              "|Без номера|Тесморин-М QX42|Вход|Вход 1|0\r\n"
                              "|Потерянный|Тесморин-М QX42|Вход|Вход 1|ABCDEF\r\n"
                              "|Чужой тип|Сирвел-200|Вход|Вход 1|4201\r\n";
    boxes.SetAnswer(IDYES);
    ASSERT_TRUE(LoadTable(table));
    ASSERT_EQ(boxes.Count(), 2u);  // serial 0 asks nothing
    const MessageBoxCall call = boxes.Calls()[0];
    EXPECT_EQ(call.text,
              "Устройство типа \"Тесморин-М QX42\" с номером 00ABCDEF не найдено в списке оборудования.\n\nПродолжить ?");
    EXPECT_EQ(call.caption, "Предупреждение об ошибке в конфигурации системы");
    EXPECT_EQ(call.type, static_cast<UINT>(MB_YESNO | MB_ICONWARNING));
    EXPECT_EQ(call.owner, nullptr);
    EXPECT_NE(boxes.Calls()[1].text.find("\"Сирвел-200\" с номером 00004201"), std::string::npos);
    ASSERT_EQ(segments.GetCount(), 3u);
    EXPECT_EQ(segments.GetSegment(1)->GetDevice(), nullptr);
    EXPECT_EQ(segments.GetSegment(1)->GetSerial(), 0xABCDEFu);

    // A device with that serial added later binds the waiting segment; removing it unbinds.
    devices.AddElem(new LCPTPIPDevice(nullptr, 1, 9, 0xABCDEF, 38400, "Тесморин-М QX42"));
    const DWORD added = devices.GetCount() - 1;
    EXPECT_EQ(segments.GetSegment(1)->GetDevice(), devices.GetDevice(added));
    EXPECT_EQ(segments.GetSegment(1)->GetChanel(), devices.GetDevice(added)->GetChanel(1, 0));
    devices.DelElem(added);
    EXPECT_EQ(segments.GetSegment(1)->GetDevice(), nullptr);
    EXPECT_EQ(segments.GetSegment(1)->GetChanel(), nullptr);
    // A device of another type with a segment's serial binds nothing and asks nothing again.
    devices.AddElem(new LCPTPIPDevice(nullptr, 1, 9, 0xABCDEF, 38400, "Сирвел-200"));
    EXPECT_EQ(segments.GetSegment(1)->GetDevice(), nullptr);
    EXPECT_EQ(boxes.Count(), 2u);
}

// The look-ups by name, by binding and by channel agree with the list, also after a binding changed
// once they had been used.
TEST_F(SegmentsTest, LookupsFollowTheBindings)
{
    boxes.SetAnswer(IDYES);
    ASSERT_TRUE(LoadTable(Head5(5) +
                          "|Зона|Тесморин-М QX42|Вход|Вход 1|4201\r\n"
                          "|Зона|Тесморин-М QX42|Вход|Вход 2|4201\r\n"
                          "|Дубль|Тесморин-М QX42|Вход|Вход 1|4201\r\n"
                          "|Потерянный|Тесморин-М QX42|Вход|Вход 1|ABCDEF\r\n"
                          "|Без канала|Тесморин-М QX42|Вход|Вход 9|4201\r\n"));
    ASSERT_EQ(segments.GetCount(), 5u);
    LCPTPIPDevice* qx42 = devices.GetDevice(1);
    EXPECT_EQ(segments.FindSegment("Зона"), 0);  // the first of two
    EXPECT_EQ(segments.FindSegment("Дубль"), 2);
    EXPECT_EQ(segments.FindSegment("зона"), -1);
    EXPECT_EQ(segments.FindSegment(nullptr), -1);
    ASSERT_NE(segments.FindSegmentName(qx42, 1, 1), nullptr);
    EXPECT_EQ(*segments.FindSegmentName(qx42, 1, 1), "Зона");
    EXPECT_EQ(*segments.FindSegmentName(qx42, 1, 0), "Зона");  // the first bound there
    EXPECT_EQ(segments.FindSegmentName(qx42, 2, 0), nullptr);
    EXPECT_EQ(segments.FindSegmentName(nullptr, 1, -1), nullptr);
    EXPECT_EQ(segments.FindBoundSegments(qx42->GetChanel(1, 0)), (std::vector<DWORD>{0, 2}));
    EXPECT_EQ(segments.FindBoundSegments(qx42->GetChanel(1, 1)), (std::vector<DWORD>{1}));
    EXPECT_TRUE(segments.FindBoundSegments(nullptr).empty());

    // The waiting segment's device comes and goes.
    devices.AddElem(new LCPTPIPDevice(nullptr, 1, 9, 0xABCDEF, 38400, "Тесморин-М QX42"));
    LCPTPIPDevice* late = devices.GetDevice(devices.GetCount() - 1);
    ASSERT_NE(segments.FindSegmentName(late, 1, 0), nullptr);
    EXPECT_EQ(*segments.FindSegmentName(late, 1, 0), "Потерянный");
    EXPECT_EQ(segments.FindBoundSegments(late->GetChanel(1, 0)), (std::vector<DWORD>{3}));
    devices.DelElem(devices.GetCount() - 1);
    EXPECT_EQ(segments.GetSegment(3)->GetDevice(), nullptr);
    EXPECT_EQ(segments.FindSegmentName(late, 1, 0), nullptr);
    for (DWORD i = 0; i < segments.GetCount(); ++i)
        EXPECT_EQ(segments.GetSegment(i)->GetDevice() == nullptr, i == 3) << i;

    // A segment moved to another channel is found there and no longer at the old one.
    segments.GetSegment(2)->FindChanelIndex("Вход 2");
    EXPECT_EQ(segments.FindBoundSegments(qx42->GetChanel(1, 0)), (std::vector<DWORD>{0}));
    EXPECT_EQ(segments.FindBoundSegments(qx42->GetChanel(1, 1)), (std::vector<DWORD>{1, 2}));
    segments.GetSegment(0)->SetDeviceType("Тесморин-М QX21");
    EXPECT_EQ(segments.FindSegmentName(qx42, 1, 0), nullptr);
    EXPECT_TRUE(segments.FindBoundSegments(qx42->GetChanel(1, 0)).empty());
    EXPECT_EQ(segments.FindSegment("Зона"), 0);
}

TEST_F(SegmentsTest, SegmentsGoBeforeTheirDevices)
{
    // The bus frees its segments before its devices: the devices must not reach the gone list.
    auto list = std::make_unique<LCPTPIPSegments>();
    ASSERT_TRUE(list->Load(sample.SegmentTable(), &devices));
    EXPECT_EQ(devices.GetSegments(), list.get());
    list.reset();
    EXPECT_EQ(devices.GetSegments(), nullptr);
    devices.GetDevice(0)->SetChanelState(0, 0, 1);
    devices.DelAll();
}

namespace {
std::vector<int> g_exitCodes;
void RecordExit(int code)
{
    g_exitCodes.push_back(code);
}
}  // namespace

TEST_F(SegmentsTest, AnswerNoStopsThePortsBeforeExit)
{
    // A running port of the bus: its threads must be stopped and joined before the program ends.
    sim::Hub::Get().Reset();
    sim::Hub::Get().AddConverter(1).Plug();
    bustest::PortWnd wnd;
    LCPTPIPPort port(1, wnd.GetSafeHwnd(), bustest::kPortMessage);
    wnd.port = &port;
    ASSERT_EQ(port.StartThreads(), 0);
    ASSERT_TRUE(port.HasThreads());
    LCPPtr ports(2);
    ports.AddElem(&port);
    devices.SetPorts(&ports);

    g_exitCodes.clear();
    const auto previous = LCPTPIPDevices::SetExitFunction(RecordExit);
    boxes.SetAnswer(IDNO);
    EXPECT_FALSE(LoadTable(Head5(2) +
                           "|Потерянный|Тесморин-М QX42|Вход|Вход 1|ABCDEF\r\n"
                           "|Следующий|Тесморин-М QX42|Вход|Вход 1|123456\r\n"));
    LCPTPIPDevices::SetExitFunction(previous);
    EXPECT_EQ(g_exitCodes, std::vector<int>{1});  // a supervisor sees the failure
    EXPECT_FALSE(port.HasThreads());
    EXPECT_EQ(boxes.Count(), 1u);  // nothing after the No
    EXPECT_EQ(segments.GetCount(), 0u);
    bustest::Drain();
    wnd.port = nullptr;
    sim::Hub::Get().Reset();
}

TEST_F(SegmentsTest, RemoteStationsAndAliases)
{
    // Records name stations in field 5; the header lines after "Название удалённого компьютера"
    // map aliases to hosts; an alias line with an empty column 1 handles empty and absent fields.
    const std::string table =
        "|1|9|6|6|Участки\r\n|0|0|0|0|A01|0\r\n|\r\n"
        "|Сетевой идентификатор\r\n|ПОСТ-1|1|0|30|CE\r\n"
        "|Название удалённого компьютера\r\n"
        "|Пост 2|host2\r\n"
        "|Пост 3\r\n"
        "||default-host\r\n"
        "|А|Тесморин-М QX21 NET|Вход|Вход 1|0|Пост 2\r\n"
        "|Б|Тесморин-М QX21 NET|Вход|Вход 1|0|Пост 9\r\n"
        "|В|Тесморин-М QX21 NET|Вход|Вход 1|0|Пост 3\r\n"
        "|Г|Тесморин-М QX21 NET|Вход|Вход 1|0|\r\n"
        "|Д|Тесморин-М QX21 NET|Вход|Вход 1|0\r\n"
        "|Е|Тесморин-М QX21|Вход|Вход 1|0001A001|\r\n";
    ASSERT_TRUE(LoadTable(table));
    struct Case {
        DWORD record;
        std::optional<std::string> remote;
    };
    const std::vector<Case> cases = {
        {0, "host2"},          // alias
        {1, "Пост 9"},         // not in the list: its own text
        {2, "Пост 3"},         // alias without a host: on to the empty line, which keeps the text
        {3, "default-host"},   // empty field: the empty line's host
        {4, std::nullopt},     // no field at all
        {5, "default-host"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(segments.GetRemoteStation(c.record), c.remote) << c.record;
    EXPECT_EQ(segments.GetSegment(0)->GetRemoteStation(), "host2");
    EXPECT_EQ(segments.GetSegment(4)->GetRemoteStation(), "");
    EXPECT_EQ(segments.GetSegment(0)->GetIndex(), 0);  // the NET type is in the type list

    // Five fields: every segment is local; no alias list: the text itself.
    ASSERT_TRUE(LoadTable(Head5(1) + "|А|Тесморин-М QX21|Вход|Вход 1|0001A001|Пост 2\r\n"));
    EXPECT_EQ(segments.GetRemoteStation(0), std::nullopt);
    EXPECT_EQ(segments.GetSegment(0)->GetRemoteStation(), "");
    ASSERT_TRUE(LoadTable("|1|3|1|6|Участки\r\n|0|0|0|0|A01|0\r\n|\r\n|А|Тесморин-М QX21|Вход|Вход 1|0001A001|Пост 2\r\n"));
    EXPECT_EQ(segments.GetRemoteStation(0), "Пост 2");
}

TEST_F(SegmentsTest, DamagedTables)
{
    struct Case {
        const char* what;
        std::string text;
        size_t boxes;
    };
    const std::vector<Case> cases = {
        {"four fields", "|1|3|2|4|Участки\r\n|0|0|0|0\r\n|\r\n|А|Тесморин-М QX21|Вход|Вход 1\r\n|Б|Тесморин-М QX21|Вход|Вход 2\r\n", 1},
        {"no mark", "|0|3|1|5|\r\n|0|0|0|0|A01\r\n|\r\n|А|Тесморин-М QX21|Вход|Вход 1|1\r\n", 0},
        {"missing type word", "|1|3|1|5|\r\n|0|0|0\r\n|\r\n|А|Тесморин-М QX21|Вход|Вход 1|1\r\n", 0},
        {"binary bytes", std::string("\x00\xFF\r\n\x7C\x7C\x7C\r\n", 8), 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.Clear();
        EXPECT_FALSE(LoadTable(c.text));
        EXPECT_EQ(segments.GetCount(), 0u);
        ASSERT_EQ(boxes.Count(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(boxes.Last().caption, "Сообщение об ошибке");
            EXPECT_NE(boxes.Last().text.find("Таблица участков повреждена"), std::string::npos);
        }
    }
    // A missing table: false and empty.
    EXPECT_FALSE(segments.Load(sample.Win("nothing.table"), &devices));
    EXPECT_EQ(segments.GetCount(), 0u);

    // Records announced beyond the lines, or a record line cut before its fifth field: the table
    // was cut short, a load error with its text (no empty segments, no question).
    const struct {
        std::string text;
        const char* error;
    } cut[] = {
        {Head5(3) + "|А|Тесморин-М QX21|Вход|Вход 1|0001A001\r\n", "файл содержит 1 записей из 3, указанных в заголовке"},
        {Head5(2) + "|А|Тесморин-М QX21|Вход|Вход 1|0001A001\r\n|Б|Тесморин-М QX21|Вх", "запись 2 (строка 5) неполна"},
    };
    for (const auto& c : cut) {
        boxes.Clear();
        EXPECT_FALSE(LoadTable(c.text));
        EXPECT_EQ(segments.GetCount(), 0u);
        EXPECT_EQ(segments.GetLoadError(), c.error);
        EXPECT_EQ(boxes.Count(), 0u);
    }
}

// A row written twice is loaded once and does not push the header's last record out; a name over
// 255 bytes is cut; record lines beyond the count stay unread. Each names the file once, with the
// lines; a table that reads as its header says names nothing.
TEST_F(SegmentsTest, RowsWrittenTwiceLongNamesAndRowsBeyondTheCountAreNamed)
{
    const std::string a = "|А|Тесморин-М QX42|Вход|Вход 1|4201\r\n";
    const std::string b = "|Б|Тесморин-М QX42|Вход|Вход 2|4201\r\n";
    const std::string c = "|В|Тесморин-М QX42|Выход|Выход 1|4201\r\n";
    const std::string longName(300, 'Ж');
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> names;
        std::vector<std::string> named;  // parts of the box; none: no box
    };
    const std::vector<Case> cases = {
        {"as counted", Head5(3) + a + b + c, {"А", "Б", "В"}, {}},
        {"a row twice", Head5(3) + a + a + b + c, {"А", "Б", "В"}, {"строка 5 повторяет строку 4, участок \"А\" загружен один раз"}},
        {"the last row twice", Head5(3) + a + b + c + c, {"А", "Б", "В"}, {"строка 7 повторяет строку 6"}},
        {"twice, the count taking it in", Head5(4) + a + b + b + c, {"А", "Б", "В"}, {"строка 6 повторяет строку 5"}},
        {"twice apart, comments between", Head5(3) + a + ";\r\n" + b + "\r\n" + a + c, {"А", "Б", "В"},
         {"строка 8 повторяет строку 4"}},
        {"a trailing tab reads the same", Head5(2) + a + "|А|Тесморин-М QX42|Вход|Вход 1|4201\t\r\n" + b, {"А", "Б"},
         {"строка 5 повторяет строку 4"}},
        {"one name, another channel", Head5(2) + a + "|А|Тесморин-М QX42|Вход|Вход 2|4201\r\n", {"А", "А"}, {}},
        {"a row twice, the next cut", Head5(2) + a + a + "|Б|Тесморин-М QX42|Вх\r\n" + c, {"А", "В"},
         {"строка 5 повторяет строку 4", "строка 6 неполна, участок не загружен"}},
        {"more rows than counted", Head5(2) + a + b + ";\r\n" + c, {"А", "Б"},
         {"записей больше, чем указано в заголовке (2): строка 7 и следующие не прочитаны"}},
        {"a long name", Head5(2) + "|" + longName + "|Тесморин-М QX42|Вход|Вход 1|4201\r\n" + b,
         {std::string(255, 'Ж'), "Б"}, {"строка 4: название участка длиной 300 байт сокращено до 255"}},
        {"a header counting every line", "|1|4294967295|0|5|Участки\r\n|0|0|0|0|A01\r\n" + a, {}, {}},
        {"255 bytes", Head5(1) + "|" + std::string(255, 'Ж') + "|Тесморин-М QX42|Вход|Вход 1|4201\r\n",
         {std::string(255, 'Ж')}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        boxes.Clear();
        ASSERT_TRUE(LoadTable(k.text)) << segments.GetLoadError();
        std::vector<std::string> names;
        for (DWORD i = 0; i < segments.GetCount(); ++i)
            names.push_back(segments.GetSegment(i)->GetName());
        EXPECT_EQ(names, k.names);
        if (k.named.empty()) {
            EXPECT_EQ(boxes.Count(), 0u);
            continue;
        }
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_NE(boxes.Last().text.find("Таблица участков прочитана не полностью:\n\"" + sample.Root() + "/test.table\""),
                  std::string::npos)
            << boxes.Last().text;
        for (const std::string& part : k.named)
            EXPECT_NE(boxes.Last().text.find(part), std::string::npos) << part << "\n" << boxes.Last().text;
        EXPECT_EQ(boxes.Last().text.find(longName), std::string::npos);
    }
    // The row written twice is bound once: its device's question is asked once.
    boxes.Clear();
    boxes.SetAnswer(IDYES);
    const std::string lost = "|Потерянный|Тесморин-М QX42|Вход|Вход 1|ABCDEF\r\n";
    ASSERT_TRUE(LoadTable(Head5(2) + lost + lost + a));
    EXPECT_EQ(segments.GetCount(), 2u);
    EXPECT_EQ(boxes.Count(), 2u);  // the question and the file
    EXPECT_EQ(segments.FindSegment("А"), 1);

    // Under an open report the file is named there once, with every cause, and no box is shown.
    boxes.Clear();
    {
        LCPTPIPLoadReport report;
        ASSERT_TRUE(LoadTable(Head5(3) + "|" + longName + "|Тесморин-М QX42|Вход|Вход 1|4201\r\n" + a + a + b));
        ASSERT_EQ(report.GetFiles().size(), 1u);
        EXPECT_EQ(report.GetFiles()[0].path, sample.Path("test.table"));
        EXPECT_EQ(report.GetFiles()[0].cause,
                  "строка 6 повторяет строку 5, участок \"А\" загружен один раз; строка 4: название участка длиной "
                  "300 байт сокращено до 255");
    }
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(segments.GetCount(), 3u);

    // Many rows written twice are listed by the first few.
    std::string many = Head5(2) + a;
    for (int i = 0; i < 20; ++i)
        many += a;
    many += b;
    boxes.Clear();
    ASSERT_TRUE(LoadTable(many));
    EXPECT_EQ(segments.GetCount(), 2u);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.find("строка 7 повторяет строку 4, участок \"А\" загружен один раз; и ещё 17 повторённых строк"),
              std::string::npos)
        << boxes.Last().text;
}

// A segment's device number reads as its table reads it ("%lx" of a 32-bit long: blanks, a sign, a
// 0x prefix, the digits kept modulo 2^32). One that reads only in part, past 32 bits or not at all is
// named with its line and what was taken, and no one is asked of a device by a number the file does
// not hold as written.
TEST_F(SegmentsTest, ADeviceNumberThatDoesNotReadAsWrittenIsNamedWithWhatWasTaken)
{
    const struct {
        const char* number;
        bool bound;         // to the QX42 device 00004201
        const char* named;  // part of the box; null: no box
    } cases[] = {
        {"4201", true, nullptr},
        {" 0x4201", true, nullptr},
        {"00004201", true, nullptr},
        {"10000004201", true, "строка 4: серийный номер \"10000004201\" больше 32 бит, принят 00004201."},
        {"4201x", true, "строка 4: серийный номер \"4201x\" прочитан как 00004201."},
        {"ABCDEFx", false, "строка 4: серийный номер \"ABCDEFx\" прочитан как 00ABCDEF, участок \"А\" не контролируется."},
        {"4201ABCDEF0123456789", false, "больше 32 бит, принят 23456789, участок \"А\" не контролируется."},
        {"z4201", false, "строка 4: серийный номер \"z4201\" не является шестнадцатеричным числом, участок \"А\" не "
                         "контролируется."},
        // Text after a blank was not written by the system; blanks alone were.
        {"4201 x", true, "строка 4: серийный номер \"4201 x\" прочитан как 00004201."},
        {"ABCDEF x", false, "строка 4: серийный номер \"ABCDEF x\" прочитан как 00ABCDEF, участок \"А\" не контролируется."},
        {"4201  ", true, nullptr},
        // No number at all: no device will ever take the segment.
        {"", false, "строка 4: номер устройства не указан, участок \"А\" не контролируется."},
        {" ", false, "строка 4: номер устройства не указан, участок \"А\" не контролируется."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        boxes.Clear();
        boxes.SetAnswer(IDYES);
        ASSERT_TRUE(LoadTable(Head5(1) + "|А|Тесморин-М QX42|Вход|Вход 1|" + c.number + "\r\n"));
        ASSERT_EQ(segments.GetCount(), 1u);
        const LCPTPIPDevice* device = segments.GetSegment(0)->GetDevice();
        EXPECT_EQ(device != nullptr, c.bound);
        if (device) {
            EXPECT_EQ(device->GetSerial(), 0x4201u);
        }
        if (!c.named) {
            EXPECT_EQ(boxes.Count(), 0u);
            continue;
        }
        ASSERT_EQ(boxes.Count(), 1u) << boxes.Last().text;
        EXPECT_NE(boxes.Last().text.find("Таблица участков прочитана не полностью:\n\"" + sample.Root() + "/test.table\""),
                  std::string::npos)
            << boxes.Last().text;
        EXPECT_NE(boxes.Last().text.find(c.named), std::string::npos) << boxes.Last().text;
    }
}

// Line 2 gives the fields' type words. One that does not read as written is named with the line; a
// device number field that is not numeric leaves every segment unbound, which names the file too,
// and no one is asked of a device. A segment of another station needs no number.
TEST_F(SegmentsTest, ATypeLineThatDoesNotReadIsNamedWithItsLine)
{
    const std::string row = "|А|Тесморин-М QX42|Вход|Вход 1|4201\r\n";
    const struct {
        const char* types;
        bool bound;
        const char* named;  // null: no box
    } cases[] = {
        {"|0|0|0|0|A01", true, nullptr},
        {"|0|0|0|0|0xA01", true, nullptr},
        {"|0|0|0|0|0\xF5" "A01", true, nullptr},
        {"|0|0|0|0|A01x", true, "строка 2: тип поля 5 \"A01x\" прочитан как A01."},
        {"|0|0|0|0|A01 0", true, "строка 2: тип поля 5 \"A01 0\" прочитан как A01."},
        // The sample's line 2 deleted: its line 3 (the field titles) takes its place.
        {"|Название|Тип|Канал|Вход|Номер", false,
         "строка 2: тип поля 1 \"Название\" не является шестнадцатеричным числом, тип поля 2 \"Тип\" не является "
         "шестнадцатеричным числом, тип поля 3 \"Канал\" не является шестнадцатеричным числом, поле 5 (номер "
         "устройства) не числовое, номера устройств не прочитаны: участки не контролируются."},
        {"|0|0|0|0|0", false, "строка 2: поле 5 (номер устройства) не числовое"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.types);
        boxes.Clear();
        boxes.SetAnswer(IDYES);
        ASSERT_TRUE(LoadTable(std::string("|1|3|1|5|Участки\r\n") + c.types + "\r\n|\r\n" + row));
        ASSERT_EQ(segments.GetCount(), 1u);
        EXPECT_EQ(segments.GetSegment(0)->GetDevice() != nullptr, c.bound);
        if (!c.named) {
            EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().text;
            continue;
        }
        ASSERT_EQ(boxes.Count(), 1u) << boxes.Last().text;
        EXPECT_NE(boxes.Last().text.find("Таблица участков прочитана не полностью"), std::string::npos);
        EXPECT_NE(boxes.Last().text.find(c.named), std::string::npos) << boxes.Last().text;
    }
}

// The operator is asked of a missing device once, not once per segment; a device list that did not
// read whole is why devices are missing, and the one question names its files first. A device
// file whose serial is one character apart from the table's, of a device no segment uses, is
// named in the question and to the load report.
TEST_F(SegmentsTest, MissingDevicesAreAskedOfOnceAndTheFileThatLostThemIsNamed)
{
    const std::string table = Head5(4) +
                              "|А|Тесморин-М QX42|Вход|Вход 1|ABCDEF\r\n"
                              "|Б|Тесморин-М QX42|Выход|Выход 1|ABCDEF\r\n"
                              "|В|Тесморин-М QX42|Вход|Вход 1|4201\r\n"
                              "|Г|Сирвел-200|Вход|Вход 1|20001\r\n";
    boxes.SetAnswer(IDYES);
    ASSERT_TRUE(LoadTable(table));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text,
              "Устройство типа \"Тесморин-М QX42\" с номером 00ABCDEF не найдено в списке оборудования.\n\nПродолжить ?");

    // Device001.ini (the QX42, 00004201) holding 00004211: no segment takes it.
    sample.Write("Object/Data/Devices/Device001.ini", DeviceFile("Тесморин-М QX42", 2, 1, "00004211", "02h", 19200));
    {
        LCPTPIPDevices changed;
        ASSERT_TRUE(changed.Load(sample.TypeList(), nullptr, sample.DeviceTemplate()));
        LCPTPIPLoadReport report;
        LCPTPIPSegments loaded;
        boxes.Clear();
        ASSERT_TRUE(loaded.Load(sample.SegmentTable(), &changed));
        ASSERT_EQ(boxes.Count(), 1u);
        const std::string file = sample.Root() + "/Object/Data/Devices/Device001.ini";
        const std::string cause =
            "серийный номер 00004211 отличается одним знаком от номера 00004201 в таблице участков, устройство не "
            "используется участками";
        EXPECT_EQ(boxes.Calls()[0].text,
                  "Устройство типа \"Тесморин-М QX42\" с номером 00004201 не найдено в списке оборудования.\n\nФайл "
                  "устройства \"" + file + "\": " + cause + ".\n\nПродолжить ?");
        ASSERT_EQ(report.GetFiles().size(), 1u);
        EXPECT_EQ(report.GetFiles()[0].path, sample.Native("Object/Data/Devices/Device001.ini"));
        EXPECT_EQ(report.GetFiles()[0].cause, "файл устройства повреждён: " + cause);
    }

    // Device003.ini (the Sirvel-200, 00020001) of another type: its file is named in the question.
    sample.Write("Object/Data/Devices/Device001.ini", DeviceFile("Тесморин-М QX42", 2, 1, "00004201", "02h", 19200));
    sample.Write("Object/Data/Devices/Device003.ini", DeviceFile("Толвек-40", 4, 2, "00020001", "04h", 38400));
    {
        LCPTPIPDevices changed;
        ASSERT_TRUE(changed.Load(sample.TypeList(), nullptr, sample.DeviceTemplate()));
        LCPTPIPSegments loaded;
        boxes.Clear();
        ASSERT_TRUE(loaded.Load(sample.SegmentTable(), &changed));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_NE(boxes.Calls()[0].text.find("\n\nФайл устройства \"" + sample.Root() +
                                             "/Object/Data/Devices/Device003.ini\": тип \"Толвек-40\" вместо типа "
                                             "\"Сирвел-200\" участков с номером 00020001, устройство не используется "
                                             "участками.\n\nПродолжить ?"),
                  std::string::npos)
            << boxes.Calls()[0].text;
    }

    // No device index: one question for the whole table, naming the index, and No ends the program.
    fs::remove(sample.Native("Object/Data/Devices/DeviceItm.ini"));
    static int exits = 0;
    exits = 0;
    const LCPTPIPDevices::ExitFn old = LCPTPIPDevices::SetExitFunction([](int) { ++exits; });
    LCPTPIPDevices none;
    EXPECT_FALSE(none.Load(sample.TypeList(), nullptr, sample.DeviceTemplate()));
    boxes.Clear();
    boxes.SetAnswer(IDNO);
    LCPTPIPSegments unbound;
    EXPECT_FALSE(unbound.Load(sample.SegmentTable(), &none));
    LCPTPIPDevices::SetExitFunction(old);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(unbound.GetCount(), 0u);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text,
              "Список оборудования прочитан не полностью:\n\"" + sample.Root() +
                  "/Object/Data/Devices/DeviceItm.ini\": файл не найден: устройства не загружены\n\nУчастков, "
                  "устройства которых не найдены в списке оборудования: 10 (\"Север: устройство\", \"Север: зона 1\", "
                  "\"Север: зона 2\" и ещё 7).\n\nПродолжить ?");
    EXPECT_EQ(boxes.Calls()[0].caption, "Предупреждение об ошибке в конфигурации системы");
}
