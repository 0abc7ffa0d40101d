// The QX31, QX32, QX42 and QX71 panels against simulated modules behind the second converter: a
// QX31 with the detailed heating line (serial A1B3....) and one without, a QX32, a QX42 with the
// long module number (A1B8....) and a QX71, each with segments on its inputs; the sample's QX42
// on the first converter. The frame's poll decoding of the QX32 channel types is played by the
// bus window, which hears the state poll before any dialog.
#pragma once

#include <QWidget>
#include <algorithm>
#include <functional>
#include <vector>

#include "devicedlg/SCPTPIP_Tesmorin_M_QX31_Dlg.h"
#include "devicedlg/SCPTPIP_Tesmorin_M_QX32_Dlg.h"
#include "devicedlg/SCPTPIP_Tesmorin_M_QX42_Dlg.h"
#include "tests/devicedlg/TesmorinDlgKit.h"
#include "tests/sim/SimQX31.h"

namespace dlgtest {

constexpr DWORD kQX31Serial = 0xA1B30031;
constexpr DWORD kQX31PlainSerial = 0x00310031;
constexpr DWORD kQX32Serial = 0xA1B50032;
constexpr DWORD kQX42LongSerial = 0xA1B80012;
constexpr DWORD kQX42SampleSerial = 0x00004201;
constexpr DWORD kQX71Serial = 0x00710034;
constexpr BYTE kQX31Address = 0x0A, kQX31PlainAddress = 0x0B, kQX32Address = 0x0C;

class TesmorinQX3xDlgTest : public TesmorinDlgTest {
protected:
    void SetUp() override
    {
        TesmorinDlgTest::SetUp();
        qx32Device = inst.Device(bus, kQX32Serial);
        DecodeChanelTypes(qx32Device);
    }
    void AddModules(sim::Hub& hub) override
    {
        sim::Converter& c1 = hub.AddConverter(1);
        qx42Sample = &c1.AddDevice(0x02, kQX42SampleSerial, 19200, sim::Sum::Byte);
        c1.Plug();
        conv1 = &c1;
        sim::Converter& c2 = hub.AddConverter(2);
        qx31 = &c2.AddDevice(kQX31Address, kQX31Serial, 38400, sim::Sum::Crc);
        sim::InstallQX31(*qx31);
        qx31Plain = &c2.AddDevice(kQX31PlainAddress, kQX31PlainSerial, 38400, sim::Sum::Crc);
        sim::InstallQX31(*qx31Plain);
        qx32 = &c2.AddDevice(kQX32Address, kQX32Serial, 38400, sim::Sum::Crc);
        sim::InstallQX32(*qx32);
        qx42 = &c2.AddDevice(0x0D, kQX42LongSerial, 38400, sim::Sum::Crc);
        qx71 = &c2.AddDevice(0x0E, kQX71Serial, 19200, sim::Sum::Byte);
        c2.Plug();
        conv2 = &c2;

        inst.copy.Write("Data/Devices/In5.ini", "Вход 5\r\nStates\\InStates.ini\r\n");
        AddType("QX31.ini", "Тесморин-М QX31", 3);
        AddType("QX32.ini", "Тесморин-М QX32", 5);
        AddType("QX71.ini", "Тесморин-М QX71", 2);
        inst.AddDevice("Тесморин-М QX31", 2, "A1B30031", "0Ah", 38400);
        inst.AddDevice("Тесморин-М QX31", 2, "00310031", "0Bh", 38400);
        inst.AddDevice("Тесморин-М QX32", 2, "A1B50032", "0Ch", 38400);
        inst.AddDevice("Тесморин-М QX42", 2, "A1B80012", "0Dh", 38400);
        inst.AddDevice("Тесморин-М QX71", 2, "00710034", "0Eh", 19200);
        inst.AddSegments({ptpiptest::SegmentLine("Пост: QX31", "Тесморин-М QX31", "Вход", "Вход 1", "A1B30031"),
                          ptpiptest::SegmentLine("Пост: QX31 вход 2", "Тесморин-М QX31", "Вход", "Вход 2", "A1B30031"),
                          ptpiptest::SegmentLine("Пост: QX31 вход 3", "Тесморин-М QX31", "Вход", "Вход 3", "A1B30031"),
                          ptpiptest::SegmentLine("Склад: QX31", "Тесморин-М QX31", "Вход", "Вход 1", "00310031"),
                          ptpiptest::SegmentLine("Пост: QX32", "Тесморин-М QX32", "Вход", "Вход 1", "A1B50032"),
                          ptpiptest::SegmentLine("Пост: QX32 вход 2", "Тесморин-М QX32", "Вход", "Вход 2", "A1B50032"),
                          ptpiptest::SegmentLine("Пост: QX32 вход 4", "Тесморин-М QX32", "Вход", "Вход 4", "A1B50032"),
                          ptpiptest::SegmentLine("Пост: QX32 вход 5", "Тесморин-М QX32", "Вход", "Вход 5", "A1B50032"),
                          ptpiptest::SegmentLine("Пост: QX42", "Тесморин-М QX42", "Вход", "Вход 1", "A1B80012"),
                          ptpiptest::SegmentLine("Пост: QX42 вход 2", "Тесморин-М QX42", "Вход", "Вход 2", "A1B80012"),
                          ptpiptest::SegmentLine("Пост: QX71", "Тесморин-М QX71", "Вход", "Вход 1", "00710034")});
    }

    // The frame's side of a QX32 poll answer: bit k of the type bits follows bit 7 of input k's
    // status byte.
    void DecodeChanelTypes(LCPTPIPDevice* device)
    {
        ASSERT_NE(device, nullptr);
        m_TypeRecord = LCHWNDMessage(wnd.GetSafeHwnd(), bustest::kCommandMessage, 0);
        device->GetStdCommand().GetSubscribers().AddElem(&m_TypeRecord);
        wnd.onCommand = [device](WPARAM code, LCPTPIPCommand* command) {
            if (code != LCPTPIPCommand::CodeDone || command != &device->GetStdCommand())
                return;
            for (DWORD i = 0; i < command->GetFrameCount(); ++i) {
                const LCPTPIPPacket& r = command->GetFrame(i)->GetReplyPacket();
                if (r.GetLength() < 16 || r[2] != 0x9C)
                    continue;
                BYTE types = 0;
                for (DWORD k = 0; k < 4; ++k)
                    types |= static_cast<BYTE>((r[3 + 2 * k] >> 7) << k);
                device->m_btChanelTypes = types;
            }
        };
    }
    void TearDown() override
    {
        TesmorinDlgTest::TearDown();
        wnd.onCommand = nullptr;
        if (!qx32Device)
            return;
        LCHWNDMessages& list = qx32Device->GetStdCommand().GetSubscribers();
        for (DWORD i = 0; i < list.GetCount(); ++i)
            if (list.GetRecord(i) == &m_TypeRecord)
                list.DelElem(i, 1);
    }

    // Reply byte n (3..14) of the module's state answer.
    static void SetPollByte(sim::Device& d, unsigned n, BYTE value)
    {
        d.Edit([&](sim::DeviceState& s) { s.pollPayload[n - 3] = value; });
    }
    // Sends a button click as the dialog hears it.
    void Click(UINT id)
    {
        CWndWidget* b = dlg->FindItem(id);
        ASSERT_NE(b, nullptr) << id;
        SCDevSetChecked(b, true);  // a radio button is checked before it notifies; a push button is not checkable
        SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                    reinterpret_cast<LPARAM>(b->GetSafeHwnd()));
    }
    // Picks a combo item as the operator does: open, select, close.
    void Pick(CComboBox& combo, int item)
    {
        const WPARAM id = static_cast<WORD>(combo.GetDlgCtrlID());
        const auto send = [&](WORD code) {
            SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(combo.GetSafeHwnd()));
        };
        send(CBN_DROPDOWN);
        combo.SetCurSel(item);
        send(CBN_SELCHANGE);
        send(CBN_CLOSEUP);
    }
    // One operator change of a parameter, the request it must send (bytes 2..6) and the text it
    // must log once written.
    struct WriteCase {
        std::function<void()> change;
        sim::Bytes request;
        const char* log;
    };
    void ExpectWrites(const std::vector<WriteCase>& cases, BYTE address, const char* segment)
    {
        for (const WriteCase& c : cases) {
            const size_t logged = host->archive.size();
            c.change();
            AdvanceTimerClock(2000);
            ASSERT_TRUE(bustest::PumpUntil([&] { return host->archive.size() > logged; })) << c.log;
            EXPECT_EQ(Writes(*conv2, address).back(), c.request) << c.log;
            EXPECT_EQ(host->archive.back().text, c.log);
            EXPECT_EQ(host->archive.back().segment, segment) << c.log;
            EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdActionState), "Выполнено") << c.log;
        }
    }
    // Waits for the dialog to finish a refresh it had to defer.
    bool WaitRefreshed()
    {
        return bustest::PumpUntil([&] { return dlg->GetPendingAction() == SCDeviceDlg::PendingNone; });
    }
    // The image at the size the frame gives a panel: its template's, at least 332 x 639.
    void FrameShot(const char* name)
    {
        const QSize own = dlg->GetWidget()->size();
        dlg->SetPositionLock(false);
        dlg->SetWindowPos(nullptr, 0, 0, std::max(own.width(), 332), std::max(own.height(), 639), SWP_NOZORDER | SWP_NOMOVE);
        dlg->SetPositionLock(true);
        Shot(name);
    }

    sim::Device* qx42Sample = nullptr;
    sim::Device* qx31 = nullptr;
    sim::Device* qx31Plain = nullptr;
    sim::Device* qx32 = nullptr;
    sim::Device* qx42 = nullptr;
    sim::Device* qx71 = nullptr;
    LCPTPIPDevice* qx32Device = nullptr;

private:
    LCHWNDMessage m_TypeRecord;
};

}  // namespace dlgtest
