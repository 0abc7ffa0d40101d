// The bus object's ports: the port list and the port files (read, defaults, written back), the
// open-port box, routing commands and events by port number.
#include <gtest/gtest.h>

#include "bus/core/LCPTPIPLoadReport.h"
#include "tests/bus/test_ptpip_kit.h"
#include "tests/common/MsgBoxRecorder.h"

using bustest::PumpUntil;
using bustest::SubWnd;
using ptpiptest::BusWnd;

namespace {

class PtpipPortsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bustest::App();
        sim::Hub::Get().Reset();
        copy.Write("Object/Data/PTPIP/PTPIP.ini", "");
    }
    void TearDown() override
    {
        wnd.beforeEvent = nullptr;  // it may refer to the test body's locals
        ResetBus();
    }
    // The window lets go of the bus before the bus goes: the events its ports posted last (the
    // reader's idle event may come after the pass that dequeued the last command) reach nothing.
    void ResetBus()
    {
        wnd.bus = nullptr;
        bus.reset();
        bustest::Drain();
    }
    std::string List() const { return copy.Win("Object/Data/PTPIP/PTPIP.ini"); }
    std::string Read(const std::string& name) const { return copy.Read("Object/Data/PTPIP/" + name); }
    void Write(const std::string& name, const std::string& bytes) const { copy.Write("Object/Data/PTPIP/" + name, bytes); }
    // Port 7 alone, loaded, on a converter whose device 01h answers register reads.
    sim::Converter& AnsweringPort()
    {
        sim::Converter& conv = sim::Hub::Get().AddConverter(7);
        conv.Plug();
        conv.AddDevice(0x01, 0x1234, 38400, sim::Sum::Crc).SetHandler(0x82, bustest::RegisterRead());
        Write("PTPIP.ini", "Port0007.ini\r\n");
        Write("Port0007.ini", "7\r\n38400\r\nFFh\r\nfalse\r\n100\r\n");
        EXPECT_TRUE(Bus().LoadPorts(List()));
        return conv;
    }
    LCPTPIP& Bus()
    {
        if (!bus) {
            bus = std::make_unique<LCPTPIP>();
            bus->SetNotifyWindow(wnd.GetSafeHwnd(), bustest::kPortMessage);
            wnd.bus = bus.get();
        }
        return *bus;
    }

    devtest::SampleCopy copy;
    BusWnd wnd;
    std::unique_ptr<LCPTPIP> bus;
};

}  // namespace

TEST_F(PtpipPortsTest, PortFilesAreReadWithDefaultsAndWrittenBackExactly)
{
    struct Case {
        const char* file;
        DWORD lineByte;
        LONG timeout;
        const char* written;  // nullptr: the file is left as it was
    };
    const std::vector<Case> cases = {
        {"7\r\n38400\r\n", 0xFF, 100, "7\r\n38400\r\nFFh\r\nfalse\r\n100\r\n"},
        {"7\r\n38400\r\n1Ah\r\ntrue\r\n250\r\n", 0x1A, 250, "7\r\n38400\r\n1Ah\r\nfalse\r\n250\r\n"},
        {"7\r\n38400\r\n05h\r\nfalse\r\n40\r\n", 0x05, 40, nullptr},
        {"7\r\n38400\r\n\r\nfalse\r\n40", 0xFF, 40, "7\r\n38400\r\nFFh\r\nfalse\r\n40\r\n"},
        {"7\r\n38400\r\n3h\r\nfalse\r\n\r\n", 0x03, 100, "7\r\n38400\r\n03h\r\nfalse\r\n100\r\n"},
        // A negative time-out would block the reader: the default is taken and written.
        {"7\r\n38400\r\nFFh\r\nfalse\r\n-1\r\n", 0xFF, 100, "7\r\n38400\r\nFFh\r\nfalse\r\n100\r\n"},
        {"7\r\n38400\r\nzz\r\nfalse\r\n100\r\n", 0xFF, 100, "7\r\n38400\r\nFFh\r\nfalse\r\n100\r\n"},
        // Numbers beyond their range do not read.
        {"7\r\n38400\r\n1FFh\r\nfalse\r\n99999999999999999999\r\n", 0xFF, 100,
         "7\r\n38400\r\nFFh\r\nfalse\r\n100\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Write("PTPIP.ini", "Port0007.ini\r\n");
        Write("Port0007.ini", c.file);
        ASSERT_TRUE(Bus().LoadPorts(List()));
        ASSERT_EQ(Bus().GetPortCount(), 1u);
        const LCPTPIPPort* port = Bus().GetPort(0);
        EXPECT_EQ(port->GetNumber(), 7u);
        EXPECT_EQ(port->GetSpeed(), 38400u);
        EXPECT_EQ(port->GetLineByte(), c.lineByte);
        EXPECT_EQ(port->GetReplyTimeout(), c.timeout);
        EXPECT_EQ(Read("Port0007.ini"), c.written ? c.written : c.file);
        EXPECT_EQ(Read("PTPIP.ini"), "Port0007.ini\r\n");
        EXPECT_EQ(Bus().GetLineByte(7), c.lineByte);
        EXPECT_EQ(Bus().GetLineByte(8), 0xFF);
        ResetBus();
    }
}

// The number and the speed read as "%u" reads them: leading blanks, a sign, the digits; what follows
// a blank is not read. A line that stops at anything else reads only in part: the port runs with
// what was read, the file is named with the line and kept as it is. A line without digits leaves
// the port out with a warning but keeps its name in the list. The other file's rewrite writes that
// file alone: the list and every other file keep their bytes.
TEST_F(PtpipPortsTest, NumberAndSpeedLinesReadAsDecimalNumbers)
{
    struct Case {
        const char* file;
        DWORD number;  // 0: no port was made
        bool named;    // read only in part (or not at all)
    };
    const std::vector<Case> cases = {
        {"7 \r\n38400\r\nFFh\r\nfalse\r\n100\r\n", 7, false},
        {"7\r\n38400 baud\r\nFFh\r\nfalse\r\n100\r\n", 7, false},
        {"  7\r\n\t38400\r\nFFh\r\nfalse\r\n100\r\n", 7, false},
        {"+7\r\n38400\r\nFFh\r\nfalse\r\n100\r\n", 7, false},
        {"-7\r\n38400\r\nFFh\r\nfalse\r\n100\r\n", 0xFFFFFFF9u, true},  // not the number its name says
        {"7;converter\r\n38400,8,N,1\r\nFFh\r\nfalse\r\n100\r\n", 7, true},
        {"port\r\n38400\r\nFFh\r\nfalse\r\n100\r\n", 0, true},
        {"7\r\n\r\nFFh\r\nfalse\r\n100\r\n", 0, true},
        {"-\r\n38400\r\nFFh\r\nfalse\r\n100\r\n", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        MsgBoxRecorder boxes;
        Write("PTPIP.ini", "Port0007.ini\r\nPort0001.ini\r\n");
        Write("Port0007.ini", c.file);
        Write("Port0001.ini", "1\r\n38400\r\nFFh\r\nfalse\r\n");  // no time-out: this file is written again
        ASSERT_TRUE(Bus().LoadPorts(List()));
        ASSERT_EQ(boxes.Count(), c.named ? 1u : 0u);
        if (c.named) {
            EXPECT_NE(boxes.Last().text.find("Port0007.ini"), std::string::npos);
            EXPECT_EQ(boxes.Last().type & 0xF0u, static_cast<UINT>(MB_ICONWARNING));
        }
        if (c.number) {
            ASSERT_EQ(Bus().GetPortCount(), 2u);
            EXPECT_EQ(Bus().GetPort(0)->GetNumber(), c.number);
            EXPECT_EQ(Bus().GetPort(0)->GetSpeed(), 38400u);
        } else {
            ASSERT_EQ(Bus().GetPortCount(), 1u);
            EXPECT_EQ(Bus().GetPort(0)->GetNumber(), 1u);
        }
        EXPECT_EQ(Read("PTPIP.ini"), "Port0007.ini\r\nPort0001.ini\r\n");
        EXPECT_EQ(Read("Port0007.ini"), c.file);
        EXPECT_EQ(Read("Port0001.ini"), "1\r\n38400\r\nFFh\r\nfalse\r\n100\r\n");
        ResetBus();
    }
}

// A port file line that reads only in part is named with its line and taken as read; a file whose
// lines are shifted (the line byte line gone or doubled) is named and its values are taken around
// "false"; a value replaced by its default is named with its line too. A file read only in part or
// shifted is never written again.
TEST_F(PtpipPortsTest, ALineReadOnlyInPartOrReplacedIsNamedWithItsLine)
{
    struct Case {
        const char* file;
        DWORD lineByte;
        LONG timeout;
        const char* cause;     // part of the file's cause
        const char* written;   // nullptr: kept as it was
    };
    const std::vector<Case> cases = {
        {"7\r\n38400\r\nfalse\r\n100\r\n", 0xFF, 100, "\"false\" в строке 3, а не в строке 4; байт линии не найден, принят FFh", nullptr},
        {"7\r\n38400\r\nFFh\r\nfalse\r\n100ms\r\n", 0xFF, 100, "строка 5: время ожидания", nullptr},
        {"7\r\n38400\r\n1Ah\r\ntrue\r\n250\r\n", 0x1A, 250, "строка 4: \"true\" вместо \"false\"",
         "7\r\n38400\r\n1Ah\r\nfalse\r\n250\r\n"},
        {"7\r\n38400\r\nzz\r\nfalse\r\n100\r\n", 0xFF, 100, "строка 3: байт линии \"zz\"",
         "7\r\n38400\r\nFFh\r\nfalse\r\n100\r\n"},
        {"7\r\n38400\r\nFFh\r\nfalse\r\n-1\r\n", 0xFF, 100, "строка 5: время ожидания ответа \"-1\"",
         "7\r\n38400\r\nFFh\r\nfalse\r\n100\r\n"},
        // Read in part: taken as read. Lines shifted: the values around "false", the file kept.
        {"7\r\n38400\r\nFFh\r\nfalse\r\n20ms\r\n", 0xFF, 20, "строка 5: время ожидания ответа \"20ms\" прочитано как 20 мс", nullptr},
        {"7\r\n38400\r\n1Ax\r\nfalse\r\n100\r\n", 0x1A, 100, "строка 3: байт линии \"1Ax\" прочитан как 1Ah", nullptr},
        {"7\r\n38400\r\nFFh\r\nFFh\r\nfalse\r\n250\r\n", 0xFF, 250,
         "строки смещены: \"false\" в строке 5, а не в строке 4; байт линии FFh из строки 4; время ожидания ответа 250 мс из строки 6", nullptr},
        {"7\r\n38400\r\n1Ah\r\nfalse\r\nfalse\r\n250\r\n", 0x1A, 250, "строки смещены: \"false\" в строках 4 и 5", nullptr},
        {"7\r\n38400\r\n1Ah\r\nfalse\r\n250\r\n40\r\n", 0x1A, 250, "строки смещены: строка 6 лишняя", nullptr},
        {"7\r\n38400\r\n1Ah\r\n250\r\n", 0x1A, 250, "в строке 4 число вместо \"false\"; время ожидания ответа 250 мс из строки 4", nullptr},
        // The time-out moved up to line 4 read in part, or with a blank line after it: still its own.
        {"7\r\n38400\r\n1Ah\r\n250ms\r\n", 0x1A, 250,
         "в строке 4 число вместо \"false\"; строка 4: время ожидания ответа \"250ms\" прочитано как 250 мс", nullptr},
        {"7\r\n38400\r\n1Ah\r\n250\r\n\r\n", 0x1A, 250, "время ожидания ответа 250 мс из строки 4", nullptr},
        // A speed the converter has no code for is stored as it is, and named.
        {"7\r\n99999999\r\nFFh\r\nfalse\r\n100\r\n", 0xFF, 100,
         "строка 2: скорость 99999999 не поддерживается преобразователем, сохранена как есть", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Write("PTPIP.ini", "Port0007.ini\r\n");
        Write("Port0007.ini", c.file);
        LCPTPIPLoadReport report;
        ASSERT_TRUE(Bus().LoadPorts(List()));
        ASSERT_EQ(Bus().GetPortCount(), 1u);
        EXPECT_EQ(Bus().GetPort(0)->GetLineByte(), c.lineByte);
        EXPECT_EQ(Bus().GetPort(0)->GetReplyTimeout(), c.timeout);
        ASSERT_EQ(report.GetFiles().size(), 1u);
        EXPECT_EQ(report.GetFiles()[0].path, copy.Native("Object/Data/PTPIP/Port0007.ini"));
        EXPECT_NE(report.GetFiles()[0].cause.find(c.cause), std::string::npos) << report.GetFiles()[0].cause;
        EXPECT_EQ(Read("Port0007.ini"), c.written ? c.written : c.file);
        EXPECT_EQ(Read("PTPIP.ini"), "Port0007.ini\r\n");
        ResetBus();
    }
}

TEST_F(PtpipPortsTest, OnlyAMissingPortFileLosesItsLine)
{
    Write("PTPIP.ini", "Port0001.ini\r\n\r\nMissing.ini\r\nShort.ini\r\nMyPort.ini\r\nCut.ini\r\nPort");
    Write("Port0001.ini", "1\r\n38400\r\nFFh\r\nfalse\r\n100\r\n");
    Write("Short.ini", "5\r\n");
    Write("MyPort.ini", "2\r\n19200\r\n02h\r\nfalse\r\n100\r\n");
    Write("Cut.ini", "3\r\n19200\r\n0");
    LCPTPIPLoadReport report;
    ASSERT_TRUE(Bus().LoadPorts(List()));
    ASSERT_EQ(Bus().GetPortCount(), 3u);
    EXPECT_EQ(Bus().GetPort(0)->GetNumber(), 1u);
    EXPECT_EQ(Bus().GetPort(1)->GetNumber(), 2u);
    EXPECT_EQ(Bus().GetPort(1)->GetSpeed(), 19200u);
    // A file cut short runs with the defaults of what it lacks.
    EXPECT_EQ(Bus().GetPort(2)->GetNumber(), 3u);
    EXPECT_EQ(Bus().GetPort(2)->GetLineByte(), 0x00);
    EXPECT_EQ(Bus().GetPort(2)->GetReplyTimeout(), 100);
    // The file that is gone lost its line; the short one (no port) and the last name of a list
    // cut short stay, and every damaged file keeps its bytes.
    EXPECT_EQ(Read("PTPIP.ini"), "Port0001.ini\r\n\r\nShort.ini\r\nMyPort.ini\r\nCut.ini\r\nPort");
    EXPECT_EQ(Read("Short.ini"), "5\r\n");
    EXPECT_EQ(Read("Cut.ini"), "3\r\n19200\r\n0");
    std::vector<std::string> named;
    for (const LCPTPIPLoadReport::File& f : report.GetFiles())
        named.push_back(f.path.substr(f.path.find_last_of('/') + 1));
    // The last name, cut short, names no file: the list is named for it, with its line in the list
    // as saved (the missing file's line went before it).
    EXPECT_EQ(named, (std::vector<std::string>{"Missing.ini", "Short.ini", "Cut.ini", "PTPIP.ini"}));
    EXPECT_EQ(report.GetFiles()[3].cause, "файл обрезан: строка 6 \"Port\" без конца строки не называет файла порта, "
                                          "порт не загружен");
    EXPECT_EQ(report.GetPortsLeftOut(), (std::vector<std::string>{"Missing.ini", "Short.ini", "Port"}));

    // Saved again, the list keeps its names in their order, and each port read whole is written
    // into its own file; the others keep their bytes.
    Write("MyPort.ini", "2\r\n19200\r\n02h\r\nfalse\r\n100");
    ASSERT_TRUE(Bus().SavePorts());
    EXPECT_EQ(Read("PTPIP.ini"), "Port0001.ini\r\nShort.ini\r\nMyPort.ini\r\nCut.ini\r\nPort\r\n");
    EXPECT_EQ(Read("MyPort.ini"), "2\r\n19200\r\n02h\r\nfalse\r\n100\r\n");
    EXPECT_EQ(Read("Port0002.ini"), "2\r\n38400\r\nFFh\r\nfalse\r\n100\r\n");  // unlisted: not port 2's file
    EXPECT_EQ(Read("Short.ini"), "5\r\n");
    EXPECT_EQ(Read("Cut.ini"), "3\r\n19200\r\n0");
    EXPECT_EQ(Bus().GetPortListPath(), List());
}

TEST_F(PtpipPortsTest, AListThatIsNoListIsNeitherUsedNorWritten)
{
    const std::string noise("\x01\x93\xff\r\nPort0001.ini\r\n\x98\x00x", 22);
    Write("PTPIP.ini", noise);
    Write("Port0001.ini", "1\r\n38400\r\n");
    LCPTPIPLoadReport report;
    ASSERT_TRUE(Bus().LoadPorts(List()));
    EXPECT_EQ(Bus().GetPortCount(), 0u);
    ASSERT_EQ(report.GetFiles().size(), 1u);
    EXPECT_FALSE(Bus().SavePorts());
    EXPECT_EQ(Read("PTPIP.ini"), noise);
}

// One damaged byte in the list is told, with its line, at every load, and never costs the line:
// a NUL or a control byte leaves the list unused; a name the system could not have written (a byte
// beyond ASCII) whose file is missing is left out but kept; a plain ASCII name still loses its line.
TEST_F(PtpipPortsTest, ADamagedLineOfTheListIsToldAtEveryLoadAndKept)
{
    Write("Port0001.ini", "1\r\n38400\r\nFFh\r\nfalse\r\n100\r\n");
    Write("Port0002.ini", "2\r\n38400\r\n02h\r\nfalse\r\n100\r\n");
    const struct {
        std::string list;
        DWORD ports;
        const char* cause;  // start of the list's cause
        std::vector<std::string> leftOut;
    } cases[] = {
        {std::string("Port0001.ini\r\n\0ort0002.ini\r\n", 28), 0, "файл повреждён: строка 2 ", {}},
        {std::string("Port0001.ini\r\nPort") + '\0' + "002.ini\r\n", 0, "файл повреждён: строка 2 ", {}},
        {"Port0001.ini\r\n\x1Bort0002.ini\r\n", 0, "файл повреждён: строка 2 ", {}},
        {"Port0001.ini\r\n\xAFort0002.ini\r\n", 1, "строка 2: файл \"\xAFort0002.ini\" не найден", {"\xAFort0002.ini"}},
        {"Port0001.ini\r\nPort0002.ini\r\n\xAFort0002.ini\r\n", 2, "строка 3: ", {"\xAFort0002.ini"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        Write("PTPIP.ini", c.list);
        for (int start = 0; start < 2; ++start) {
            LCPTPIPLoadReport report;
            ASSERT_TRUE(Bus().LoadPorts(List()));
            EXPECT_EQ(Bus().GetPortCount(), c.ports);
            ASSERT_FALSE(report.GetFiles().empty());
            EXPECT_EQ(report.GetFiles()[0].path, copy.Native("Object/Data/PTPIP/PTPIP.ini"));
            EXPECT_EQ(report.GetFiles()[0].cause.rfind(c.cause, 0), 0u) << report.GetFiles()[0].cause;
            EXPECT_EQ(report.GetPortsLeftOut(), c.leftOut);
            EXPECT_EQ(Read("PTPIP.ini"), c.list);
        }
    }
    // Saved again, the kept name stays in the list.
    ASSERT_TRUE(Bus().SavePorts());
    EXPECT_EQ(Read("PTPIP.ini"), "Port0001.ini\r\nPort0002.ini\r\n\xAFort0002.ini\r\n");

    Write("PTPIP.ini", "Port0001.ini\r\nQort0002.ini\r\n");
    ASSERT_TRUE(Bus().LoadPorts(List()));
    EXPECT_EQ(Read("PTPIP.ini"), "Port0001.ini\r\n");
}

// A list that gives no port for want of a name is itself named, never the devices behind it: empty,
// blank lines only, created in place of a missing one, or cut in the middle of its only name.
TEST_F(PtpipPortsTest, AListThatNamesNoPortFileIsNamedItself)
{
    Write("Port0001.ini", "1\r\n38400\r\nFFh\r\nfalse\r\n100\r\n");
    const struct {
        const char* list;  // nullptr: missing
        const char* cause;
    } cases[] = {
        {"", "список портов пуст, ни один порт не загружен"},
        {"\r\n\r\n", "список портов пуст, ни один порт не загружен"},
        {nullptr, "файл не найден и создан пустым, ни один порт не загружен"},
        {"Port00", "файл обрезан: строка 1 \"Port00\" без конца строки не называет файла порта, порт не загружен"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        if (c.list)
            Write("PTPIP.ini", c.list);
        else
            std::filesystem::remove(copy.Native("Object/Data/PTPIP/PTPIP.ini"));
        LCPTPIPLoadReport report;
        ASSERT_TRUE(Bus().LoadPorts(List()));
        EXPECT_EQ(Bus().GetPortCount(), 0u);
        ASSERT_EQ(report.GetFiles().size(), 1u);
        EXPECT_EQ(report.GetFiles()[0].path, copy.Native("Object/Data/PTPIP/PTPIP.ini"));
        EXPECT_EQ(report.GetFiles()[0].cause, c.cause);
        EXPECT_EQ(Read("PTPIP.ini"), c.list ? c.list : "");
        ResetBus();
    }
}

// Two files holding one port number would run two ports on one converter: the first in the list is
// opened, the second is named with the line of the first and kept as it is, in the list too. The
// rewrite of another file writes that file alone; saved, each port goes into the file it came from.
TEST_F(PtpipPortsTest, APortNumberHeldByTwoFilesIsOpenedOnce)
{
    Write("PTPIP.ini", "Port0001.ini\r\nPort0002.ini\r\nPort0003.ini\r\nPort0004.ini\r\n");
    Write("Port0001.ini", "1\r\n38400\r\nFFh\r\nfalse\r\n100\r\n");
    Write("Port0002.ini", "2\r\n38400\r\n02h\r\nfalse\r\n100\r\n");
    Write("Port0003.ini", "2\r\n19200\r\n03h\r\nfalse\r\n100\r\n");
    Write("Port0004.ini", "4\r\n38400\r\nFFh\r\nfalse\r\n");  // no time-out: the settings are written again
    LCPTPIPLoadReport report;
    ASSERT_TRUE(Bus().LoadPorts(List()));
    ASSERT_EQ(Bus().GetPortCount(), 3u);
    EXPECT_EQ(Bus().GetPort(1)->GetNumber(), 2u);
    EXPECT_EQ(Bus().GetPort(1)->GetLineByte(), 0x02);
    EXPECT_EQ(Bus().GetPort(2)->GetNumber(), 4u);
    ASSERT_EQ(report.GetFiles().size(), 1u);
    EXPECT_EQ(report.GetFiles()[0].path, copy.Native("Object/Data/PTPIP/Port0003.ini"));
    EXPECT_EQ(report.GetFiles()[0].cause,
              "строка 1: номер порта 2, а имя файла указывает порт 3; номер порта 2 уже открыт по строке 2 списка "
              "портов (\"Port0002.ini\"), порт открыт один раз, файл не изменён");
    EXPECT_TRUE(report.GetPortsLeftOut().empty());
    EXPECT_EQ(Read("Port0003.ini"), "2\r\n19200\r\n03h\r\nfalse\r\n100\r\n");
    EXPECT_EQ(Read("Port0004.ini"), "4\r\n38400\r\nFFh\r\nfalse\r\n100\r\n");
    EXPECT_EQ(Read("PTPIP.ini"), "Port0001.ini\r\nPort0002.ini\r\nPort0003.ini\r\nPort0004.ini\r\n");

    // The first file of the number under another name than "Port0001.ini": the file of that name,
    // said unchanged, keeps its bytes at the load and at every save.
    ResetBus();
    const std::string list = "Line.ini\r\nPort0001.ini\r\nPort0003.ini\r\n";
    const std::string line = "1\r\n38400\r\nFFh\r\nfalse\r\n100\r\n";
    const std::string second = "1\r\n19200\r\n05h\r\nfalse\r\n777\r\n";
    Write("PTPIP.ini", list);
    Write("Line.ini", line);
    Write("Port0001.ini", second);
    Write("Port0003.ini", "3\r\n38400\r\nFFh\r\nfalse\r\n");
    for (int start = 0; start < 2; ++start) {
        LCPTPIPLoadReport again;
        ASSERT_TRUE(Bus().LoadPorts(List()));
        ASSERT_EQ(Bus().GetPortCount(), 2u);
        EXPECT_EQ(Bus().GetPort(0)->GetReplyTimeout(), 100);
        ASSERT_EQ(again.GetFiles().size(), 1u);
        EXPECT_EQ(again.GetFiles()[0].path, copy.Native("Object/Data/PTPIP/Port0001.ini"));
        EXPECT_EQ(Read("PTPIP.ini"), list);
        EXPECT_EQ(Read("Line.ini"), line);
        EXPECT_EQ(Read("Port0001.ini"), second);
        EXPECT_EQ(Read("Port0003.ini"), "3\r\n38400\r\nFFh\r\nfalse\r\n100\r\n");
        ResetBus();
    }
    ASSERT_TRUE(Bus().LoadPorts(List()));
    Bus().GetPort(0)->SetReplyTimeout(250);
    ASSERT_TRUE(Bus().SavePorts());
    EXPECT_EQ(Read("PTPIP.ini"), list);
    EXPECT_EQ(Read("Line.ini"), "1\r\n38400\r\nFFh\r\nfalse\r\n250\r\n");
    EXPECT_EQ(Read("Port0001.ini"), second);
}

TEST_F(PtpipPortsTest, MissingPortListIsCreatedEmptyAndAnUnreachableOneGivesNoPorts)
{
    std::filesystem::remove(copy.Native("Object/Data/PTPIP/PTPIP.ini"));
    ASSERT_TRUE(Bus().LoadPorts(List()));
    EXPECT_EQ(Bus().GetPortCount(), 0u);
    EXPECT_TRUE(copy.Exists("Object/Data/PTPIP/PTPIP.ini"));
    EXPECT_EQ(Read("PTPIP.ini"), "");

    EXPECT_FALSE(Bus().LoadPorts(copy.Win("Object/NoSuchFolder/PTPIP.ini")));
    EXPECT_EQ(Bus().GetPortCount(), 0u);
    EXPECT_TRUE(Bus().GetPortListPath().empty());
    EXPECT_FALSE(Bus().SavePorts());
}

TEST_F(PtpipPortsTest, CommandsAndEventsFindTheirPortByNumber)
{
    sim::Converter& conv = sim::Hub::Get().AddConverter(7);
    conv.Plug();
    sim::Device& simDev = conv.AddDevice(0x01, 0x1234, 38400, sim::Sum::Crc);
    simDev.SetHandler(0x82, bustest::RegisterRead());
    Write("PTPIP.ini", "Port0007.ini\r\nPort0008.ini\r\n");
    Write("Port0007.ini", "7\r\n38400\r\n11h\r\nfalse\r\n100\r\n");
    Write("Port0008.ini", "8\r\n38400\r\nFFh\r\nfalse\r\n100\r\n");
    ASSERT_TRUE(Bus().LoadPorts(List()));
    ASSERT_EQ(Bus().GetPortCount(), 2u);
    EXPECT_EQ(Bus().GetPort(0)->GetConverterSerial(), L"0007");

    SubWnd sub;
    bustest::Subscriptions subs;
    LCPTPIPDevice device(&Bus(), 7, 0x01, 0x1234, 38400, "Сирвел-200");
    EXPECT_EQ(device.GetLineByte(), 0x11);
    bustest::TestCommand cmd(1);
    subs.Add(cmd.GetSubscribers(), sub.GetSafeHwnd(), bustest::kCommandMessage);
    device.AddCommand(&cmd);
    EXPECT_FALSE(Bus().QueueCommand(12, &cmd, 2));
    EXPECT_TRUE(sub.notes.empty());
    EXPECT_EQ(Bus().OnPortEvent(12u << 8 | 2u), 0);

    ASSERT_TRUE(Bus().QueueCommand(7, &cmd, 2));
    ASSERT_TRUE(PumpUntil([&] { return sub.Count(6, &cmd) == 1; }));
    EXPECT_EQ(sub.Codes(&cmd), (std::vector<WPARAM>{5, 0, 6}));
    EXPECT_EQ(conv.Requests().back().frame[1], 0x11);  // the port's line byte
    // The pass that left the bus idle: the idle event may come after the pass that dequeued.
    EXPECT_TRUE(PumpUntil([&] { return wnd.Count(LCPTPIP::kAllIdle) == 1; }));

    // Closing refuses every command without a word to its subscribers.
    sub.notes.clear();
    device.AddCommand(&cmd);
    Bus().SetClosing(true);
    EXPECT_FALSE(Bus().QueueCommand(7, &cmd, 2));
    EXPECT_TRUE(sub.notes.empty());
    device.RemoveCommand(&cmd);
}

TEST_F(PtpipPortsTest, NotifyWindowReachesEveryPort)
{
    Write("PTPIP.ini", "Port0001.ini\r\n");
    Write("Port0001.ini", "1\r\n38400\r\nFFh\r\nfalse\r\n100\r\n");
    // The ports are loaded before the bus has a window.
    bus = std::make_unique<LCPTPIP>();
    ASSERT_TRUE(bus->LoadPorts(List()));
    sim::Converter& conv = sim::Hub::Get().AddConverter(1);
    conv.Plug();
    conv.AddDevice(0x01, 0x1234, 38400, sim::Sum::Crc).SetHandler(0x82, bustest::RegisterRead());
    bus->SetNotifyWindow(wnd.GetSafeHwnd(), bustest::kPortMessage);
    wnd.bus = bus.get();
    bus->GetPort(0)->GrantOpen();
    LCPTPIPDevice device(bus.get(), 1, 0x01, 0x1234, 38400, "Сирвел-200");
    bustest::TestCommand cmd(1);
    device.AddCommand(&cmd);
    ASSERT_TRUE(bus->QueueCommand(1, &cmd, 2));
    ASSERT_TRUE(PumpUntil([&] { return !cmd.IsLinked(); }));
    EXPECT_FALSE(wnd.results.empty());
}

TEST_F(PtpipPortsTest, EveryPassThatLeavesNoPortBusyEndsTheShutdown)
{
    sim::Converter& conv = sim::Hub::Get().AddConverter(7);
    conv.Plug();
    conv.AddDevice(0x01, 0x1234, 38400, sim::Sum::Crc).SetHandler(0x82, bustest::RegisterRead());
    Write("PTPIP.ini", "Port0007.ini\r\nPort0008.ini\r\n");
    Write("Port0007.ini", "7\r\n38400\r\nFFh\r\nfalse\r\n100\r\n");
    Write("Port0008.ini", "8\r\n38400\r\nFFh\r\nfalse\r\n100\r\n");
    ASSERT_TRUE(Bus().LoadPorts(List()));
    wnd.bus = nullptr;  // the test hands the events over itself

    // Idle ports: the pass of each event but 1 reports the whole bus idle, a failed write (3) too.
    for (DWORD event : {2u, 3u, 4u, 5u, 9u}) {
        SCOPED_TRACE(event);
        EXPECT_EQ(Bus().OnPortEvent(8u << 8 | event), LCPTPIP::kAllIdle);
    }

    // A port with a transfer in flight keeps the bus busy.
    conv.SetGate(true);
    LCPTPIPDevice device(&Bus(), 7, 0x01, 0x1234, 38400, "Сирвел-200");
    bustest::TestCommand cmd(1);
    device.AddCommand(&cmd);
    ASSERT_TRUE(Bus().QueueCommand(7, &cmd, 2));
    EXPECT_FALSE(Bus().AllPortsIdle());
    EXPECT_EQ(Bus().OnPortEvent(8u << 8 | 3u), 3);
    EXPECT_EQ(Bus().OnPortEvent(8u << 8 | 2u), 2);

    // Shutdown waits for it; once its command is through, its pass reports the bus idle.
    wnd.bus = &Bus();
    wnd.results.clear();
    EXPECT_FALSE(Bus().BeginShutdown());
    EXPECT_TRUE(Bus().IsClosing());
    EXPECT_TRUE(Bus().FindPort(7)->IsStopRequested());
    EXPECT_FALSE(Bus().FindPort(8)->IsStopRequested());
    conv.SetGate(false);
    conv.Release();
    ASSERT_TRUE(PumpUntil([&] { return wnd.Count(LCPTPIP::kAllIdle) == 1; }));
    EXPECT_FALSE(cmd.IsLinked());
    EXPECT_TRUE(Bus().AllPortsIdle());
    EXPECT_TRUE(Bus().BeginShutdown());  // nothing left running
}

// The reader may post its idle event while the pass that dequeues the command is on its way (here
// the reply is let through just before that pass): the command has left, the pass that leaves the
// bus idle is still to come. A wait for the bus to be idle, and a shutdown begun while the command
// ran, end with that pass.
TEST_F(PtpipPortsTest, TheIdleEventAfterThePassThatDequeuedEndsTheWaitAndTheShutdown)
{
    sim::Converter& conv = AnsweringPort();
    ASSERT_EQ(Bus().GetPortCount(), 1u);
    Bus().FindPort(7)->SetReplyTimeout(bustest::kWaitLimitMs);  // the held reply does not time out

    SubWnd sub;
    bustest::Subscriptions subs;
    LCPTPIPDevice device(&Bus(), 7, 0x01, 0x1234, 38400, "Сирвел-200");
    bustest::TestCommand cmd(1);
    subs.Add(cmd.GetSubscribers(), sub.GetSafeHwnd(), bustest::kCommandMessage);
    bool released = false;
    std::vector<bool> idleBefore;  // the bus idle before each pass
    wnd.beforeEvent = [&](WPARAM event) {
        idleBefore.push_back(Bus().AllPortsIdle());
        if ((event & 0xFF) != LCPTPIPPort::EventContinue || released)
            return;
        // The first pass (posted once the request is written) waits for the reader's idle event.
        released = true;
        ASSERT_TRUE(bustest::WaitQuietly([&] { return conv.Held() > 0; }));
        const size_t posted = PostedMessageCount();
        conv.Release();
        ASSERT_TRUE(bustest::WaitPosted(posted + 1));
    };
    for (const bool shutdown : {false, true}) {
        SCOPED_TRACE(shutdown ? "shutdown" : "wait");
        released = false;
        idleBefore.clear();
        wnd.results.clear();
        sub.notes.clear();
        conv.SetGate(true);
        device.AddCommand(&cmd);
        ASSERT_TRUE(Bus().QueueCommand(7, &cmd, 2));
        if (shutdown) {
            EXPECT_FALSE(Bus().BeginShutdown());
        }
        ASSERT_TRUE(PumpUntil([&] { return sub.Count(6, &cmd) == 1; }));
        ASSERT_TRUE(PumpUntil([&] { return wnd.Count(LCPTPIP::kAllIdle) == 1; }));
        EXPECT_TRUE(released);
        // The pass that dequeued left the port running: only the idle pass ends the wait.
        EXPECT_EQ(wnd.results, (std::vector<int>{1, LCPTPIP::kAllIdle}));
        EXPECT_EQ(idleBefore, (std::vector<bool>{false, false}));
        EXPECT_TRUE(Bus().AllPortsIdle());
        if (shutdown) {
            EXPECT_TRUE(Bus().BeginShutdown());  // nothing left running
        }
    }
}

// Events a port posted last may still be queued when its bus goes: the window has let go of the
// bus by then, and they reach nothing.
TEST_F(PtpipPortsTest, EventsStillQueuedWhenTheBusGoesReachNoBus)
{
    AnsweringPort();
    ASSERT_EQ(Bus().GetPortCount(), 1u);
    LCPTPIPDevice device(&Bus(), 7, 0x01, 0x1234, 38400, "Сирвел-200");
    bustest::TestCommand cmd(1);
    device.AddCommand(&cmd);
    const size_t posted = PostedMessageCount();
    ASSERT_TRUE(Bus().QueueCommand(7, &cmd, 2));
    // Written and answered with no pass run: the writer's event 1 and the reader's idle event wait.
    ASSERT_TRUE(bustest::WaitPosted(posted + 2));
    ResetBus();
    EXPECT_TRUE(wnd.results.empty());
    device.RemoveCommand(&cmd);
}
