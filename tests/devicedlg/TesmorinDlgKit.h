// The Tesmorin module dialogs on the sample installation with extra modules behind the second
// simulated converter: a QX21 with heater (serial A1B4....), a QX22 with three inputs, a QX51 and a
// QX23, each with a segment on its first input, and the frame faked (DevDlgTestKit.h).
#pragma once

#include <gmock/gmock.h>

#include <algorithm>

#include "devicedlg/SCPTPIP_Tesmorin_M_QX21_Dlg.h"
#include "devicedlg/SCPTPIP_Tesmorin_M_QX51_Dlg.h"
#include "tests/common/TextFit.h"
#include "tests/devicedlg/DevDlgTestKit.h"
#include "tests/sim/SimCommandSets.h"
#include "tests/sim/SimQX51.h"

namespace dlgtest {

constexpr DWORD kQX21Serial = 0x0001A001;  // the sample's, on the first converter
constexpr DWORD kHeaterSerial = 0xA1B40021;
constexpr DWORD kQX22Serial = 0x00220022;
constexpr DWORD kQX51Serial = 0x12345151;
constexpr DWORD kQX23Serial = 0x00002323;

// The images are looked at in the plain build; under ThreadSanitizer the painting runs on Qt's
// pool threads, which it cannot follow.
#if defined(__SANITIZE_THREAD__)
#define SkipImagesUnderTsan() GTEST_SKIP() << "images are taken in the plain build"
#else
#define SkipImagesUnderTsan() (void)0
#endif

// The device answers its state polls with these reply bytes (n from 3, the CRC payload) set.
inline void SetPollBytes(sim::Device& d, std::initializer_list<std::pair<unsigned, BYTE>> bytes)
{
    d.Edit([&](sim::DeviceState& s) {
        for (const auto& [n, value] : bytes)
            if (n >= 3 && n - 3 < s.pollPayload.size())
                s.pollPayload[n - 3] = value;
    });
}

class TesmorinDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        sim::Hub::Get().Reset();
        AddModules(sim::Hub::Get());
        bus.SetNotifyWindow(wnd.GetSafeHwnd(), bustest::kPortMessage);
        wnd.bus = &bus;
        ASSERT_TRUE(bus.LoadPorts(inst.PortList()));
        inst.LoadModel(bus);
        host = std::make_unique<FakeHost>(bus);
        UseManualTimerClock(true);
    }
    void TearDown() override
    {
        CloseAll(dlg, bus);
        wnd.bus = nullptr;  // the window lets go of the bus before it goes
    }

    // The simulated converters with their modules, and the installation's extra device types,
    // devices and segments.
    virtual void AddModules(sim::Hub& hub)
    {
        sim::Converter& c1 = hub.AddConverter(1);
        qx21 = &c1.AddDevice(0x01, kQX21Serial, 38400, sim::Sum::Crc);
        sim::InstallQX21(*qx21);
        c1.Plug();
        conv1 = &c1;
        sim::Converter& c2 = hub.AddConverter(2);
        heater = &c2.AddDevice(0x06, kHeaterSerial, 38400, sim::Sum::Crc);
        sim::InstallQX21(*heater);
        qx22 = &c2.AddDevice(0x07, kQX22Serial, 38400, sim::Sum::Crc);
        sim::InstallQX21(*qx22);
        qx51 = &c2.AddDevice(0x08, kQX51Serial, 19200, sim::Sum::Byte);
        sim::InstallQX51(*qx51);
        qx23 = &c2.AddDevice(0x09, kQX23Serial, 19200, sim::Sum::Byte);
        sim::InstallQX51(*qx23);
        conv2 = &c2;
        AddDevices();
        c2.Plug();

        AddType("QX22.ini", "Тесморин-М QX22", 3);
        AddType("QX51.ini", "Тесморин-М QX51", 2);
        AddType("QX23.ini", "Тесморин-М QX23", 2);
        inst.AddDevice("Тесморин-М QX21", 2, "A1B40021", "06h", 38400);
        inst.AddDevice("Тесморин-М QX22", 2, "00220022", "07h", 38400);
        inst.AddDevice("Тесморин-М QX51", 2, "12345151", "08h", 19200);
        inst.AddDevice("Тесморин-М QX23", 2, "00002323", "09h", 19200);
        std::vector<std::string> segments = {
            ptpiptest::SegmentLine("Склад: подогрев", "Тесморин-М QX21", "Вход", "Вход 1", "A1B40021"),
            ptpiptest::SegmentLine("Склад: подогрев 2", "Тесморин-М QX21", "Вход", "Вход 2", "A1B40021"),
            ptpiptest::SegmentLine("Склад: QX22", "Тесморин-М QX22", "Вход", "Вход 1", "00220022"),
            ptpiptest::SegmentLine("Склад: QX22 вход 3", "Тесморин-М QX22", "Вход", "Вход 3", "00220022"),
            ptpiptest::SegmentLine("Ворота: QX51", "Тесморин-М QX51", "Вход", "Вход 1", "12345151"),
            ptpiptest::SegmentLine("Ворота: QX51 вход 2", "Тесморин-М QX51", "Вход", "Вход 2", "12345151"),
            ptpiptest::SegmentLine("Ворота: QX23", "Тесморин-М QX23", "Вход", "Вход 1", "00002323")};
        AddSegments(segments);
        inst.AddSegments(segments);
    }
    // A suite's further devices behind the second converter (conv2), with their types and device
    // files in the installation, and their segment lines, before the bus loads.
    virtual void AddDevices() {}
    virtual void AddSegments(std::vector<std::string>& /*lines*/) {}

    void AddType(const char* file, const char* name, int inputs)
    {
        std::string text = std::string(name) + "\r\n1\r\n" + std::to_string(inputs) + "\r\n0\r\nDev.ini\r\n";
        for (int i = 1; i <= inputs; ++i)
            text += "In" + std::to_string(i) + ".ini\r\n";
        inst.copy.Write(std::string("Data/Devices/") + file, text);
        std::string list = inst.copy.Read("Data/Devices/Devices.ini");
        if (list.find(std::string(file) + "\r\n") != std::string::npos)
            return;  // a type of the sample's own
        if (!list.empty() && list.back() != '\n')
            list += "\r\n";
        inst.copy.Write("Data/Devices/Devices.ini", list + file + "\r\n");
    }

    template <class Dlg>
    Dlg& Make()
    {
        auto d = std::make_unique<Dlg>();
        Dlg& ref = *d;
        dlg = std::move(d);
        dlg->SetHost(host.get());
        dlg->SetBus(&bus);
        return ref;
    }
    // The panel stays hidden unless a test takes its image: Qt paints these larger dialogs on its
    // own pool threads, whose locks ThreadSanitizer cannot see.
    void Open(const char* segment, bool show = false) { OpenPanel(*dlg, *host, bus, segment, show); }
    // Requests of code 0x83 the converter saw, bytes 2..6.
    static std::vector<sim::Bytes> Writes(const sim::Converter& conv, BYTE address)
    {
        std::vector<sim::Bytes> out;
        for (const auto& s : conv.Requests())
            if (s.frame.size() >= 7 && s.frame[2] == 0x83 && s.frame[0] == address)
                out.push_back(sim::Bytes(s.frame.begin() + 2, s.frame.begin() + 7));
        return out;
    }
    static size_t Count(const sim::Converter& conv, BYTE address, BYTE code)
    {
        size_t n = 0;
        for (const auto& s : conv.Requests())
            if (s.frame.size() >= 3 && s.frame[0] == address && s.frame[2] == code)
                ++n;
        return n;
    }
    void Type(CEdit& edit, const char* text) { TypeInto(*dlg, edit, text); }
    // Saves an image of the dialog into the screenshot folder, at the size the frame gives a panel (its
    // template's, at least 332 x 639); every text of it fits its control.
    void Shot(const char* name)
    {
        dlg->ShowWindow(SW_SHOW);
        QWidget* w = dlg->GetWidget();
        w->resize(std::max(w->width(), 332), std::max(w->height(), 639));
        EXPECT_THAT(textfit::CutTexts(w), ::testing::IsEmpty()) << name;
        QDir().mkpath(VESK_SCREENSHOT_DIR);
        ASSERT_TRUE(w->grab().save(QString(VESK_SCREENSHOT_DIR) + "/" + name));
    }

    MsgBoxRecorder boxes;
    ptpiptest::Installation inst;
    ptpiptest::BusWnd wnd;
    LCPTPIP bus;
    sim::Converter* conv1 = nullptr;
    sim::Converter* conv2 = nullptr;
    sim::Device* qx21 = nullptr;
    sim::Device* heater = nullptr;
    sim::Device* qx22 = nullptr;
    sim::Device* qx51 = nullptr;
    sim::Device* qx23 = nullptr;
    std::unique_ptr<FakeHost> host;
    std::unique_ptr<SCDevicePTPIPDlg> dlg;
};

}  // namespace dlgtest
