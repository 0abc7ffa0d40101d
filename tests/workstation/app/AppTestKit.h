// Helpers of the workstation program's tests: the Qt application, a copy of the sample installation
// with the program's folder Bin/ inside it, the simulated converters of the sample's devices, a
// power service that records, and an application object whose rights a test may replace.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/AppPath.h"
#include "platform/DisplayAwake.h"
#include "platform/Sound.h"
#include "platform/Power.h"
#include "platform/SingleInstance.h"
#include "platform/SystemMetrics.h"
#include "platform/UserName.h"
#include "platform/Window.h"
#include "resources/VeskResources.h"
#include "tests/bus/BusTestKit.h"
#include "tests/common/HeldPort.h"
#include "tests/common/MsgBoxRecorder.h"
#include "tests/sim/SimCommandSets.h"
#include "tests/sim/SimConverter.h"
#include "tests/sim/SimOmbrex.h"
#include "tests/sim/SimQX31.h"
#include "tests/sim/SimSirvel.h"
#include "ui/QtMessageBox.h"
#include "workstation/MainFrm.h"
#include "workstation/VESKSys.h"

namespace apptest {

namespace fs = std::filesystem;

inline QApplication* App()
{
    static int argc = 1;
    static char name[] = "workstation_app_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        new QApplication(argc, argv);
        LoadVeskResources();
        InstallQtScreenSizeSource();
    }
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

using bustest::PumpUntil;

// A loopback address of this process's own for the station link (127.0.0.0/8 is all loopback), so
// that test runs in parallel never listen on the same address and port: station 0, 1 or 2.
inline std::string StationAddressOfTest(unsigned station = 0)
{
    const unsigned pid = static_cast<unsigned>(::getpid()) & 0x3FFFFF;
    return "127." + std::to_string((station << 6) | (pid >> 16)) + "." + std::to_string((pid >> 8) & 0xFF) + "." +
           std::to_string(pid & 0xFF);
}

// The station port of this process's tests: one below the system's range of ephemeral ports, held
// for the process's life on every address, so that no other process takes it (a workstation running
// on this machine keeps 7998). The installations of the kit name it in their settings, so that both
// stations of a test use it; they listen on it beside the held socket.
inline WORD StationPortOfTest()
{
    static const std::unique_ptr<testport::HeldPort> held = [] {
        const unsigned first = static_cast<unsigned>(::getpid()) % 10000;
        std::unique_ptr<testport::HeldPort> h;
        for (unsigned n = 0; n < 10000 && (!h || h->Port() == 0); ++n)
            h = std::make_unique<testport::HeldPort>(static_cast<WORD>(20000 + (first + n) % 10000));
        return h;
    }();
    return held->Port();
}

// The sample installation in a fresh folder; the program's module path points into its Bin/. Its
// station listens on the process's own address (StationAddressOfTest) and port (StationPortOfTest).
class Installation {
public:
    Installation()
    {
        char templ[] = "/tmp/vesk_appXXXXXX";
        if (!::mkdtemp(templ))
            std::abort();
        m_root = templ;
        fs::copy(VESK_SAMPLE_DIR, m_root, fs::copy_options::recursive);
        fs::create_directories(m_root + "/Bin");
        std::ifstream sample(m_root + "/" + kSettings, std::ios::binary);
        m_sampleSettings.assign(std::istreambuf_iterator<char>(sample), std::istreambuf_iterator<char>());
        WriteSettings("");
        // The sample's other station by an address: no name lookup on Qt's own threads, which the
        // thread checks cannot see into (nobody listens there, so its connection is refused).
        std::ifstream table(m_root + "/" + kSegments, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(table)), std::istreambuf_iterator<char>());
        table.close();
        if (const size_t at = text.find(kSampleHost); at != std::string::npos) {
            text.replace(at, std::string(kSampleHost).size(), StationAddressOfTest(2));
            Write(kSegments, text);
        }
        ::mkdir((m_root + "/lock").c_str(), 0700);
        // The rights file of the sample is read unless a test removes it.
        const std::string module = m_root + "/Bin/VESKSys";
        AppSetModulePathOverride(module.c_str());
        SetInstanceLockFolder(m_root + "/lock");
    }
    ~Installation()
    {
        AppSetModulePathOverride(nullptr);
        SetInstanceLockFolder("");
        fs::remove_all(m_root);
    }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    void Write(const std::string& rel, const std::string& bytes) const
    {
        std::ofstream(m_root + "/" + rel, std::ios::binary) << bytes;
    }
    // Workstation.ini: the sample's lines, the station address and the lines given.
    void WriteSettings(const std::string& lines, unsigned station = 0) const
    {
        Write(kSettings, m_sampleSettings + "StationAddress=" + StationAddressOfTest(station) + "\r\nStationPort=" +
                             std::to_string(StationPortOfTest()) + "\r\n" + lines);
    }
    const std::string& Root() const { return m_root; }

private:
    static constexpr const char* kSettings = "Object/Data/Settings/Workstation.ini";
    static constexpr const char* kSegments = "Object/Data/Segments/Segments.table";
    static constexpr const char* kSampleHost = "post2.local";
    std::string m_root;
    std::string m_sampleSettings;
};

// "segment|message" of every archive record of the installation at `root`, in order.
inline std::vector<std::string> ArchiveRecords(const std::string& root)
{
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((root + "/Object/Data/Arch/Arch.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT segment, message FROM Arch ORDER BY id;", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + "|" +
                              reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// Counts n more records in a segment table's parameter line "|1|10|<records>|6|" at its start;
// false when the table does not start with one.
inline bool CountMoreSegments(std::string& table, int n)
{
    const std::string head = "|1|10|";
    const size_t end = table.rfind(head, 0) == 0 ? table.find('|', head.size()) : std::string::npos;
    if (end == std::string::npos)
        return false;
    const int records = std::atoi(table.c_str() + head.size());
    table.replace(head.size(), end - head.size(), std::to_string(records + n));
    return true;
}

// The simulated devices of the sample by bus address (1, 2, 4, 5, 0x10, 0x11), until the hub is reset.
inline std::map<uint8_t, sim::Device*>& SampleDevices()
{
    static std::map<uint8_t, sim::Device*> devices;
    return devices;
}

// The sample's converters and the devices behind them, each answering its panel's reads, plugged.
inline void PlugSampleConverters()
{
    sim::Hub& hub = sim::Hub::Get();
    hub.Reset();
    sim::Converter& c1 = hub.AddConverter(1);
    sim::Converter& c2 = hub.AddConverter(2);
    std::map<uint8_t, sim::Device*>& devices = SampleDevices();
    devices.clear();
    devices[0x01] = &c1.AddDevice(0x01, 0x0001A001, 38400, sim::Sum::Crc);
    sim::InstallQX21(*devices[0x01]);
    devices[0x02] = &c1.AddDevice(0x02, 0x00004201, 19200, sim::Sum::Byte);
    sim::InstallQX42(*devices[0x02]);
    devices[0x04] = &c2.AddDevice(0x04, 0x00020001, 38400, sim::Sum::Crc);
    sim::InstallSirvel(*devices[0x04]);
    devices[0x05] = &c2.AddDevice(0x05, 0x0001A002, 38400, sim::Sum::Crc);
    sim::InstallQX21(*devices[0x05]);
    devices[0x10] = &c2.AddDevice(0x10, 0x00062401, 38400, sim::Sum::Crc);
    sim::InstallOmbrex(*devices[0x10]);
    devices[0x11] = &c2.AddDevice(0x11, 0xA1B30101, 38400, sim::Sum::Crc);
    sim::InstallQX31(*devices[0x11]);
    c1.Plug();
    c2.Plug();
}

class RecordingPower : public PowerService {
public:
    RecordingPower() { m_previous = SetPowerService(this); }
    ~RecordingPower() override { SetPowerService(m_previous); }
    DWORD CheckShutdownPrivilege() override { return ERROR_SUCCESS; }
    DWORD PowerOff(bool) override
    {
        ++powerOffs;
        return ERROR_SUCCESS;
    }
    int powerOffs = 0;

private:
    PowerService* m_previous = nullptr;
};

// An application object whose rights answers a test may choose.
class TestApp : public CVESKSysApp {
public:
    void SetRights(std::function<bool(int)> has) { m_rights = std::move(has); }
    CMainFrame* Frame() const { return dynamic_cast<CMainFrame*>(m_pMainWnd); }

protected:
    bool QueryRight(int right) override { return m_rights ? m_rights(right) : CVESKSysApp::QueryRight(right); }

private:
    std::function<bool(int)> m_rights;
};

// A test on a fresh copy of the sample with the message boxes recorded; its converters are what the
// hidapi linked in finds.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        m_prevSound = SetSoundService(&sounds);
        m_prevDisplay = SetDisplayAwakeService(&display);
    }
    void TearDown() override
    {
        SetDisplayAwakeService(m_prevDisplay);
        SetSoundService(m_prevSound);
        CMainFrame::SetModemTableLoader(nullptr);
        SetUserNameOverride(nullptr);
    }

    // Closes the running frame with the confirmation answered Yes and deletes it; true when its
    // window went, every port ended idle and the bus was closing.
    bool CloseWorkstation(TestApp& app)
    {
        CMainFrame* frame = app.Frame();
        if (!frame)
            return false;
        frame->m_bAutoDelete = false;
        const HWND hwnd = frame->GetSafeHwnd();
        boxes.SetAnswer(IDYES);
        ::SendMessage(hwnd, WM_CLOSE, 0, 0);
        const bool done = PumpUntil([&] { return !IsWindow(hwnd); }) && frame->GetBus().AllPortsIdle() &&
                          frame->GetBus().IsClosing() && app.m_pMainWnd == nullptr;
        delete frame;
        return done;
    }

    Installation inst;
    MsgBoxRecorder boxes;
    // The alarm sounds and the display calls of the workstation.
    SoundRecorder sounds;
    DisplayAwakeRecorder display;

private:
    SoundService* m_prevSound = nullptr;
    DisplayAwakeService* m_prevDisplay = nullptr;
};

// A test on a fresh copy of the sample with its simulated converters plugged.
class WorkstationTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        PlugSampleConverters();
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        sim::Hub::Get().Reset();
    }
};

}  // namespace apptest
