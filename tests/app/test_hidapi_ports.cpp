// The bus ports on the real hidapi with no converter plugged: eight ports trying their converters
// again and again side by side (hidapi's set-up, listing and open run for each attempt and share
// one error text in the library), bare and inside the program on the sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPPort.h"
#include "platform/Format.h"
#include "tests/bus/BusTestKit.h"
#include "tests/bus/PortsWnd.h"
#include "tests/workstation/app/AppTestKit.h"

using namespace apptest;

namespace {

constexpr DWORD kPorts = 8;
constexpr int kAttempts = 40;  // open attempts each port makes
constexpr int kDeadlineMs = 120000;
const char* const kType = "Тесморин-М QX21";

// Counts the open attempts of the ports and permits the next one at once, as a converter's arrival
// does; true when every port made kAttempts.
class Attempts {
public:
    explicit Attempts(size_t ports) : m_counts(ports, 0) {}
    bool Step(const std::vector<LCPTPIPPort*>& ports)
    {
        for (size_t i = 0; i < ports.size(); ++i) {
            EXPECT_FALSE(ports[i]->IsOpen()) << ports[i]->GetPortText();
            if (ports[i]->GetOpenPermission() == 0) {
                ++m_counts[i];
                ports[i]->GrantOpen();
            }
        }
        return *std::min_element(m_counts.begin(), m_counts.end()) >= kAttempts;
    }

private:
    std::vector<int> m_counts;
};

void AppendLine(const std::string& path, const std::string& line)
{
    std::ofstream(path, std::ios::binary | std::ios::app) << line << "\r\n";
}

// Ports 3 to 8 join the sample's two, each with a device of its own, so that every port is polled.
void AddPorts(const Installation& inst)
{
    for (DWORD port = 3; port <= kPorts; ++port) {
        const std::string name = StrFormat("Port%04u.ini", static_cast<unsigned>(port));
        inst.Write("Object/Data/PTPIP/" + name, StrFormat("%u\r\n38400\r\nFFh\r\nfalse\r\n100\r\n", static_cast<unsigned>(port)));
        AppendLine(inst.Root() + "/Object/Data/PTPIP/PTPIP.ini", name);
        const unsigned number = port + 3;  // the sample's devices are 1 to 5
        const std::string file = StrFormat("Device%03u.ini", number - 1);
        const std::string fields[] = {kType, std::to_string(number), std::to_string(port),
                                      StrFormat("0001B%03u", number), "01h", "38400"};
        std::string bytes;
        for (const std::string& f : fields)
            bytes += f + '\0';
        inst.Write("Object/Data/Devices/" + file, bytes);
        AppendLine(inst.Root() + "/Object/Data/Devices/DeviceItm.ini", file);
    }
}

}  // namespace

TEST(HidapiPortsTest, EightPortsTryTheirMissingConvertersSideBySide)
{
    App();  // the program's Qt application and resources, which the next test needs
    bustest::PortsWnd wnd(bustest::kPortMessage);
    std::vector<std::unique_ptr<LCPTPIPPort>> owned;
    std::vector<std::unique_ptr<LCPTPIPDevice>> devices;
    std::vector<std::unique_ptr<bustest::TestCommand>> polls;
    for (DWORD n = 1; n <= kPorts; ++n) {
        owned.push_back(std::make_unique<LCPTPIPPort>(n, wnd.GetSafeHwnd(), bustest::kPortMessage));
        LCPTPIPPort* port = owned.back().get();
        wnd.ports.push_back(port);
        ASSERT_EQ(port->StartThreads(), 0);
        devices.push_back(std::make_unique<LCPTPIPDevice>(nullptr, n, 0x01, 0x1000 + n, 38400, kType));
        polls.push_back(std::make_unique<bustest::TestCommand>(1));
        devices.back()->AddCommand(polls.back().get());
        ASSERT_TRUE(polls.back()->Start(port, 3));  // cyclic: the writer tries the converter before each frame
    }
    Attempts attempts(kPorts);
    EXPECT_TRUE(bustest::PumpUntil([&] { return attempts.Step(wnd.ports); }, kDeadlineMs));

    for (auto& poll : polls)
        poll->RequestAbort();
    EXPECT_TRUE(bustest::PumpUntil([&] {
        return std::none_of(polls.begin(), polls.end(), [](const auto& p) { return p->IsLinked(); });
    }));
    for (auto& port : owned)
        port->StopThreads();
    bustest::Drain();
}

using HidapiProgramTest = ProgramTest;

TEST_F(HidapiProgramTest, TheProgramRunsAndClosesWithEightPortsAndNoConverter)
{
    AddPorts(inst);
    TestApp app;
    ASSERT_TRUE(app.InitInstance()) << (boxes.Count() ? boxes.Last().caption + ": " + boxes.Last().text : "");
    CMainFrame* frame = app.Frame();
    LCPTPIP& bus = frame->GetBus();
    ASSERT_EQ(bus.GetPortCount(), kPorts);
    std::vector<LCPTPIPPort*> ports;
    for (DWORD i = 0; i < bus.GetPortCount(); ++i)
        ports.push_back(bus.GetPort(i));
    Attempts attempts(kPorts);
    EXPECT_TRUE(PumpUntil([&] { return attempts.Step(ports); }, kDeadlineMs));
    EXPECT_TRUE(CloseWorkstation(app));
    app.ExitInstance();
}
