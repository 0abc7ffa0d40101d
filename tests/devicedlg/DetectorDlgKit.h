// The Ombrex dialogs and the QX41 and QX61 panels on the Tesmorin suite's installation, with one
// simulated detector of each Ombrex model, a QX41 and a four-input QX61 behind the second
// converter, and the operator's clicks and list choices.
#pragma once

#include "devicedlg/SCPTPIP_Ombrex_Dlg.h"
#include "devicedlg/SCPTPIP_Tesmorin_M_QX41_Dlg.h"
#include "tests/devicedlg/TesmorinDlgKit.h"
#include "tests/sim/SimOmbrex.h"

namespace dlgtest {

struct OmbrexUnit {
    const char* type;
    const char* file;
    BYTE address;
    DWORD serial;
    const char* segment;
};

inline constexpr OmbrexUnit kOmbrexUnits[] = {
    {"Омбрекс 24-40", "Ombrex2440.ini", 0x0A, 0x00062440, "Периметр: 24-40"},
    {"Омбрекс 24-80", "Ombrex2480.ini", 0x0B, 0x00062480, "Периметр: 24-80"},
    {"Омбрекс 5.8-20", "Ombrex5820.ini", 0x0C, 0x00065820, "Периметр: 5.8-20"},
    {"Омбрекс 5.8-40", "Ombrex5840.ini", 0x0D, 0x00065840, "Периметр: 5.8-40"},
};
constexpr DWORD kPanelSerial = 0x00ABCDEF;
constexpr BYTE kQX41Address = 0x0E;
constexpr BYTE kQX61Address = 0x0F;

class DetectorDlgTest : public TesmorinDlgTest {
protected:
    void AddDevices() override
    {
        for (size_t i = 0; i < std::size(kOmbrexUnits); ++i) {
            const OmbrexUnit& u = kOmbrexUnits[i];
            ombrex[i] = &conv2->AddDevice(u.address, u.serial, 38400, sim::Sum::Crc);
            sim::InstallOmbrex(*ombrex[i]);
            AddType(u.file, u.type, 1);
            char address[8];
            std::snprintf(address, sizeof address, "%02Xh", u.address);
            inst.AddDevice(u.type, 2, StrFormat("%08X", static_cast<unsigned>(u.serial)).c_str(), address, 38400);
        }
        ombrex[1]->Edit([](sim::DeviceState& s) { s.regs[0x23] = 60; });
        ombrex[2]->Edit([](sim::DeviceState& s) { s.regs[0x23] = 75; });
        ombrex[3]->Edit([](sim::DeviceState& s) {
            s.regs[0x00] = 2;
            s.regs[0x23] = 15;
        });
        qx41 = &conv2->AddDevice(kQX41Address, kPanelSerial, 38400, sim::Sum::Crc);
        qx61 = &conv2->AddDevice(kQX61Address, kPanelSerial, 38400, sim::Sum::Crc);
        AddType("QX41.ini", "Тесморин-М QX41", 1);
        AddType("QX61.ini", "Тесморин-М QX61", 4);
        inst.AddDevice("Тесморин-М QX41", 2, "00ABCDEF", "0Eh", 38400);
        inst.AddDevice("Тесморин-М QX61", 2, "00ABCDEF", "0Fh", 38400);
    }
    void AddSegments(std::vector<std::string>& lines) override
    {
        for (const OmbrexUnit& u : kOmbrexUnits)
            lines.push_back(ptpiptest::SegmentLine(u.segment, u.type, "Вход", "Вход 1",
                                                   StrFormat("%08X", static_cast<unsigned>(u.serial))));
        lines.push_back(ptpiptest::SegmentLine("КПП: QX41", "Тесморин-М QX41", "Вход", "Вход 1", "00ABCDEF"));
        lines.push_back(ptpiptest::SegmentLine("КПП: QX61 вход 1", "Тесморин-М QX61", "Вход", "Вход 1", "00ABCDEF"));
        lines.push_back(ptpiptest::SegmentLine("КПП: QX61 вход 3", "Тесморин-М QX61", "Вход", "Вход 3", "00ABCDEF"));
    }

    // A radio button clicked by the operator.
    void Click(UINT id)
    {
        CWndWidget* b = dlg->FindItem(id);
        ASSERT_NE(b, nullptr) << id;
        SCDevSetChecked(b, true);
        SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                    reinterpret_cast<LPARAM>(b->GetSafeHwnd()));
    }
    // An item chosen from a drop-down list: opened, selected, closed.
    void Choose(CComboBox& list, int index)
    {
        const auto notify = [&](WORD code) {
            SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(list.GetDlgCtrlID()), code),
                        reinterpret_cast<LPARAM>(list.GetSafeHwnd()));
        };
        notify(CBN_DROPDOWN);
        list.SetCurSel(index);
        notify(CBN_SELCHANGE);
        notify(CBN_CLOSEUP);
    }
    // The dialog closed and gone, the bus still running for the next one.
    void Drop()
    {
        ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->AbortCommands(); }));
        dlg->DestroyWindow();
        dlg.reset();
    }
    // As the frame shows a panel: at least 332 by 639 pixels.
    void FrameShot(const char* name)
    {
        dlg->ShowWindow(SW_SHOW);
        QWidget* w = dlg->GetWidget();
        w->resize(std::max(w->width(), 332), std::max(w->height(), 639));
        Shot(name);
    }

    sim::Device* ombrex[4] = {};
    sim::Device* qx41 = nullptr;
    sim::Device* qx61 = nullptr;
};

}  // namespace dlgtest
