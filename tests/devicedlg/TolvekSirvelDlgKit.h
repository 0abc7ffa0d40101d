// The detector dialogs against simulated detectors behind the second converter: the sample's
// Sirvel-200 and a Tolvek-40, a Zebin-MI, a Sirvel-600, a Kadmor-200 and a Kadmor-600, each with a
// segment on its input (the Sirvel-600's input has two), and the frame faked (DevDlgTestKit.h).
#pragma once

#include "devicedlg/SCPTPIP_Sirvel_200_Dlg.h"
#include "devicedlg/SCPTPIP_Tolvek_40_Dlg.h"
#include "devicedlg/SCPTPIP_Zebin_MI_Dlg.h"
#include "tests/devicedlg/TesmorinDlgKit.h"
#include "tests/sim/SimSirvel.h"
#include "tests/sim/SimTolvek40.h"
#include "tests/sim/SimZebinMI.h"

namespace dlgtest {

// Puts six simulated detectors on the bus from one table and lets dialog tests drive and inspect
// them. The base SetUp calls AddModules before the bus loads its ports and the model, so the rows
// of kDetectors are in place by then. Detector values index both that table and dev. A test shapes
// replies with SetState, SetRegs or Silence, acts with Click or Drag, and reads the outcome from
// Writes, the controls or the host's archive. The dialog helpers use dlg, so Make has to come
// first.
struct DetectorRow {
    const char* type;
    const char* file;
    DWORD serial;
    // The digits of serial as text for the device and segment lines; the two must agree, as
    // 0x00400A01 and "00400A01" do.
    const char* serialText;
    BYTE address;
    const char* segment;
};

// The sample's Sirvel-200 first.
inline constexpr DetectorRow kDetectors[] = {
    {"Сирвел-200", nullptr, kSirvelSerial, "00020001", kSirvelAddress, "Юг: зона 1"},
    {"Толвек-40", "Tolvek40.ini", 0x00400A01, "00400A01", 0x0A, "Запад: Толвек"},
    {"Зебин-МИ", "ZebinMI.ini", 0x00B10001, "00B10001", 0x0B, "Запад: Зебин"},
    {"Сирвел-600", "Sirvel600.ini", 0x00060001, "00060001", 0x0C, "Запад: Сирвел-600"},
    {"Кадмор-200", "Kadmor200.ini", 0x00D20001, "00D20001", 0x0D, "Запад: Кадмор-200"},
    {"Кадмор-600", "Kadmor600.ini", 0x00D60001, "00D60001", 0x0E, "Запад: Кадмор-600"},
};
// Keeps the order of the kDetectors rows, so a new detector needs the same place in both;
// DetectorCount sizes dev and ends the loops.
enum Detector : size_t { Sirvel200, Tolvek, Zebin, Sirvel600, Kadmor200, Kadmor600, DetectorCount };

class TolvekSirvelDlgTest : public TesmorinDlgTest {
protected:
    // Replaces the base version without calling it, so conv1 and the base's module pointers stay
    // null here.
    void AddModules(sim::Hub& hub) override
    {
        hub.AddConverter(1).Plug();
        sim::Converter& c2 = hub.AddConverter(2);
        for (size_t i = 0; i < DetectorCount; ++i) {
            const DetectorRow& d = kDetectors[i];
            dev[i] = &c2.AddDevice(d.address, d.serial, 38400, sim::Sum::Crc);
            if (i == Tolvek)
                sim::InstallTolvek40(*dev[i]);
            else if (i == Zebin)
                sim::InstallZebinMI(*dev[i]);
            else
                sim::InstallSirvel(*dev[i]);
        }
        c2.Plug();
        conv2 = &c2;
        std::vector<std::string> segments;
        // Skips index 0: the sample already has that detector, and its null file must not reach
        // AddType, which builds a string from it.
        for (size_t i = Tolvek; i < DetectorCount; ++i) {
            const DetectorRow& d = kDetectors[i];
            AddType(d.file, d.type, 1);
            // An address of 0x0A becomes "0Ah", three characters and the terminator.
            char address[8];
            std::snprintf(address, sizeof address, "%02Xh", d.address);
            inst.AddDevice(d.type, 2, d.serialText, address, 38400);
            segments.push_back(ptpiptest::SegmentLine(d.segment, d.type, "Вход", "Вход 1", d.serialText));
        }
        segments.push_back(ptpiptest::SegmentLine("Запад: Сирвел-600 (дубль)", "Сирвел-600", "Вход", "Вход 1", "00060001"));
        inst.AddSegments(segments);
    }

    // The state poll reply's bytes 3 and 4.
    void SetState(Detector d, BYTE r3, BYTE r4) { SetPollBytes(*dev[d], {{3, r3}, {4, r4}}); }
    void SetRegs(Detector d, std::initializer_list<std::pair<uint32_t, uint32_t>> regs)
    {
        dev[d]->Edit([&](sim::DeviceState& s) {
            for (const auto& [key, value] : regs)
                s.regs[key] = value;
        });
    }
    // The detector stops answering parameter reads and writes.
    void Silence(Detector d)
    {
        // An empty optional means no reply; handlers of other codes stay as they were.
        for (BYTE code : {0x82, 0x83})
            dev[d]->SetHandler(code, [](sim::DeviceState&, const sim::Bytes&, size_t) { return std::optional<sim::Bytes>(); });
    }
    // Hides the base's static Writes, hence the qualified call; each entry is five bytes starting
    // with 0x83.
    std::vector<sim::Bytes> Writes(Detector d) const { return TesmorinDlgTest::Writes(*conv2, kDetectors[d].address); }
    bool Enabled(UINT id) const { return dlg->FindItem(id)->IsWindowEnabled() != FALSE; }
    bool Checked(UINT id) const { return SCDevIsChecked(dlg->FindItem(id)); }
    void Click(UINT id)
    {
        CWndWidget* b = dlg->FindItem(id);
        SCDevSetChecked(b, true);
        SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                    reinterpret_cast<LPARAM>(b->GetSafeHwnd()));
    }
    // Moves a slider as the operator drags it.
    void Drag(LCSliderCtrl& slider, int position)
    {
        // The message carries position 0, so the slider itself must already hold the new value
        // when the dialog hears of it.
        slider.SetValue(position);
        SendMessage(dlg->GetSafeHwnd(), WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 0),
                    reinterpret_cast<LPARAM>(slider.GetSafeHwnd()));
    }
    std::vector<std::string> ArchiveTexts() const
    {
        std::vector<std::string> out;
        for (const ArchiveRow& r : host->archive)
            out.push_back(r.text);
        return out;
    }

    sim::Device* dev[DetectorCount] = {};
};

}  // namespace dlgtest
