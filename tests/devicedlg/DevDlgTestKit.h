// Helpers of the device dialog tests: the frame's side (a host over the bus's segment list that
// records archive events, a window that runs the port events), a small dialog on the Sirvel-200
// command set built on the engine's tables, and the sample installation on simulated converters.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include "bus/core/LCPTPIP.h"
#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPDeviceChanel.h"
#include "bus/core/LCPTPIPSegment.h"
#include "bus/devices/SCPTPIP_Sirvel_200.h"
#include "devicedlg/SCDevicePTPIPDlg.h"
#include "platform/WindowTimer.h"
#include "tests/bus/test_ptpip_kit.h"
#include "tests/common/MsgBoxRecorder.h"
#include "tests/ui/test_gdi_app.h"
#include "tests/sim/SimSirvel.h"
#include "ui/CFont.h"
#include "ui/DlgTemplate.h"
#include "ui/LCEditEx.h"

namespace dlgtest {

inline void App() { EnsureGdiTestApp(); }

// One event as PostArchiveEvent received it: segment is the record's source and text its message.
struct ArchiveRow {
    std::string segment;
    std::string text;
    DWORD kind;
    int64_t time;
};

// The main frame as the dialogs see it, over the bus's segment list.
class FakeHost : public SCDeviceDlgHost {
public:
    explicit FakeHost(LCPTPIP& bus) : m_bus(bus) { CreateApplicationFont(m_font); }

    // Finds every segment fed by one input of the device. Serial, type name, kind and index must
    // all match, so two segments on the same input are both returned, in list order. A null device
    // ends the loop before its first pass and gives an empty list.
    std::vector<DWORD> FindChannelSegments(const LCPTPIPDevice* device, LONG kind, LONG index) override
    {
        std::vector<DWORD> out;
        LCPTPIPSegments& segs = m_bus.GetSegments();
        for (DWORD i = 0; device && i < segs.GetCount(); ++i) {
            const LCPTPIPSegment* s = segs.GetSegment(i);
            if (s->GetSerial() == device->GetSerial() && s->GetDeviceType() == device->GetTypeName() &&
                s->GetKind() == kind && s->GetIndex() == index)
                out.push_back(i);
        }
        return out;
    }
    // Fills the record from the segment's present state and returns the state index, or -1 when
    // the segment has no channel. In that case the message keeps what the caller had in it. The
    // segment index goes into object, and it must be valid, as it is not checked here.
    LONG FillSegmentRecord(DWORD segment, SCDevSegmentRecord& r) override
    {
        const LCPTPIPSegment* s = m_bus.GetSegments().GetSegment(segment);
        r.device = s->GetDevice();
        r.kind = s->GetKind();
        r.index = s->GetIndex();
        r.object = static_cast<LONG>(segment);
        r.source = s->GetName();
        r.state = -1;
        const LCPTPIPDeviceChanel* c = s->GetChanel();
        if (!c)
            return -1;
        r.state = static_cast<LONG>(c->GetStateIndex());
        r.message = c->GetState();
        return r.state;
    }
    void PostArchiveEvent(const SCDevSegmentRecord& r, DWORD kind) override
    {
        archive.push_back({r.source, r.message, kind, r.time});
    }
    // The request is noted before the answer, so a test sees refused rights as well as granted
    // ones.
    bool CheckRight(DWORD right) override
    {
        rightsAsked.push_back(right);
        return allow;
    }
    const QFont* GetDialogFont() override { return &m_font.GetQFont(); }
    // A constant, so that times taken from the host are the same in every run.
    int64_t Now() override { return 1700000000; }

    std::vector<ArchiveRow> archive;
    std::vector<DWORD> rightsAsked;
    // A test sets this to false to have every right refused.
    bool allow = true;

private:
    // Only a reference: the bus must outlive the host.
    LCPTPIP& m_bus;
    CFont m_font;  // the program's application font
};

constexpr UINT kTemplate = 799;
enum : UINT {
    IdLitera = 1551,
    IdMode0 = 1549,
    IdMode1 = 1550,
    IdSignal = 1553,
    IdSlider = 1558,
    IdEdit = 1559,
    IdSpin = 1560,
    IdMin = 1562,
    IdMax = 1564,
    IdJustify0 = 1565,
    IdJustify1 = 1566,
};

// Builds the panel's layout in code and registers it under kTemplate, the id TestSirvelDlg passes
// to its base. This must happen before the dialog is created. Captions that nothing looks up have
// id 0; the other ids are those InitControls binds or the ones SCDeviceDlg declares.
inline void RegisterTestTemplate()
{
    DlgTemplate t;
    t.id = kTemplate;
    t.cx = 216;
    t.cy = 250;
    auto add = [&](DlgCtl kind, UINT id, const char* text, int x, int y, int cx, int cy, DWORD style = 0) {
        t.items.push_back(DlgItem{kind, id, text, x, y, cx, cy, style});
    };
    add(DlgCtl::Static, 0, "Название участка:", 5, 5, 68, 13);
    add(DlgCtl::Edit, SCDeviceDlg::IdSegmentName, "", 75, 5, 136, 12);
    add(DlgCtl::Static, 0, "Номер устройства:", 5, 25, 68, 13);
    add(DlgCtl::Edit, SCDeviceDlg::IdDeviceNumber, "", 75, 25, 50, 12);
    add(DlgCtl::Static, 0, "Канал:", 133, 25, 28, 13);
    add(DlgCtl::ComboBox, SCDeviceDlg::IdChanel, "", 161, 25, 50, 12);
    add(DlgCtl::Static, 0, "Состояние устройства:", 5, 45, 100, 13);
    add(DlgCtl::Edit, SCDeviceDlg::IdDeviceState, "", 5, 61, 100, 12);
    add(DlgCtl::Static, 0, "Состояние канала:", 111, 45, 100, 13);
    add(DlgCtl::Edit, SCDeviceDlg::IdChanelState, "", 111, 61, 100, 12);
    add(DlgCtl::Static, 0, "Режим:", 5, 90, 58, 8);
    // WS_GROUP on the first button opens a radio group, and the same style on the next caption
    // closes it. Without that the mode buttons and the adjustment buttons further down would form
    // one group.
    add(DlgCtl::RadioButton, IdMode0, "Охрана", 75, 90, 50, 10, WS_GROUP);
    add(DlgCtl::RadioButton, IdMode1, "Тест", 130, 90, 50, 10);
    add(DlgCtl::Static, 0, "Литера:", 5, 109, 40, 12, WS_GROUP);
    add(DlgCtl::ComboBox, IdLitera, "", 53, 109, 48, 12);
    add(DlgCtl::Static, 0, "Сигнал:", 109, 109, 40, 12);
    add(DlgCtl::Edit, IdSignal, "", 150, 109, 50, 12);
    add(DlgCtl::Slider, IdSlider, "", 18, 135, 138, 15);
    add(DlgCtl::Edit, IdEdit, "", 158, 136, 38, 12);
    add(DlgCtl::Spin, IdSpin, "", 199, 136, 11, 12, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS);
    add(DlgCtl::Static, IdMin, "-10", 18, 151, 16, 8);
    add(DlgCtl::Static, 0, "Порог, Дб", 52, 151, 70, 8);
    add(DlgCtl::Static, IdMax, "-3", 140, 151, 16, 8);
    add(DlgCtl::Static, 0, "Юстировка:", 5, 168, 80, 8);
    add(DlgCtl::RadioButton, IdJustify0, "Выключена", 90, 168, 50, 10, WS_GROUP);
    add(DlgCtl::RadioButton, IdJustify1, "Включена", 141, 168, 60, 10);
    add(DlgCtl::Static, 0, "Действие:", 5, 190, 45, 13, WS_GROUP);
    add(DlgCtl::Edit, SCDeviceDlg::IdAction, "", 51, 191, 160, 12);
    add(DlgCtl::Static, 0, "Состояние:", 5, 210, 45, 13);
    add(DlgCtl::Edit, SCDeviceDlg::IdActionState, "", 51, 211, 160, 12);
    add(DlgCtl::Static, 0, "Команд/сек:", 5, 230, 45, 13);
    add(DlgCtl::Edit, SCDeviceDlg::IdCommandsPerSec, "", 51, 231, 40, 12);
    add(DlgCtl::Static, 0, "Ошибок/сек:", 105, 230, 45, 13);
    add(DlgCtl::Edit, SCDeviceDlg::IdErrorsPerSec, "", 153, 231, 40, 12);
    RegisterDlgTemplate(t);
}

// Each entry pairs the text shown in the list with the value of the parameter: "Л3" stands for 2.
inline constexpr SCDevParItem kLiteras[] = {{"Л1", 0}, {"Л2", 1}, {"Л3", 2}, {"Л4", 3}};

// A small dialog on the engine's tables: four writable parameters (combo, radio group, edit with
// spin and slider, radio group) and one read-only display, one cyclic read.
class TestSirvelDlg : public SCDevicePTPIPDlg {
public:
    // Ties the read command to OnRead and each writable parameter to its own write command,
    // register and log format. The registers 0x00, 0x13, 0x40 and 0x46 are ones DialogTest::SetUp
    // fills. The rows AddParameter returns are kept, because OnRead hands the values to them.
    TestSirvelDlg() : SCDevicePTPIPDlg(kTemplate)
    {
        AddCommand(m_Read, 0x2406, [this](WPARAM code, LCPTPIPCommand* c) { OnRead(code, c); });
        m_pLitera = &AddParameter(m_Litera, SCDevRegisterWrite(m_WrLitera, 0x00, 0x2407, SCDevLogFormat("%s (Л=%u)")));
        m_pMode = &AddParameter(m_Mode, SCDevRegisterWrite(m_WrMode, 0x13, 0x2408, SCDevLogFormat("%s (Р=%u)")));
        m_pBound = &AddParameter(m_Bound, SCDevRegisterWrite(m_WrBound, 0x40, 0x2409, SCDevLogFormat("%s (П=%i)")));
        m_pJustify = &AddParameter(m_Justify, SCDevRegisterWrite(m_WrJustify, 0x46, 0x240A, SCDevLogFormat("%s (Ю=%u)")));
        // No register write is given, so this row only displays what the read brings.
        m_pSignal = &AddParameter(m_Signal);
    }
    WORD GetTemplateID() const override { return kTemplate; }
    const char* GetDeviceTypeName() const override { return "Сирвел-200"; }

    void InitControls() override
    {
        // The comma expression attaches the list object to its control first and then yields its
        // address, so the parameter is bound to a list that already has its window.
        m_Litera.BindComboBox(SCDevParTable(kLiteras), this, (m_LiteraList.SubclassDlgItem(IdLitera, this), &m_LiteraList));
        m_Mode.Bind(this);
        m_Mode.AddRadioButton(0, FindItem(IdMode0));
        m_Mode.AddRadioButton(1, FindItem(IdMode1));
        m_Mode.UpdateControls();
        m_Edit.SubclassDlgItem(IdEdit, this);
        m_Edit.SetAllowedChars("0123456789-");
        // Three characters are enough for the longest value in the range, "-12".
        m_Edit.SetLimitText(3);
        m_Spin.SubclassDlgItem(IdSpin, this);
        // One entry, valid from second 0 with a step of 2: the spin moves by 2 from the first
        // click and does not speed up while held.
        const UDACCEL accel{0, 2};
        m_Spin.SetAccel(&accel, 1);
        m_Slider.SubclassDlgItem(IdSlider, this);
        m_Bound.Bind(this);
        m_Bound.AttachEdit(&m_Edit);
        m_Bound.AttachSpin(&m_Spin);
        m_Bound.AttachSlider(&m_Slider);
        m_Bound.AttachMinMaxLabels(FindItem(IdMin), FindItem(IdMax));
        m_Bound.UpdateControls();
        m_Justify.Bind(this);
        m_Justify.AddRadioButton(0, FindItem(IdJustify0));
        m_Justify.AddRadioButton(1, FindItem(IdJustify1));
        m_Justify.UpdateControls();
        m_SignalEdit.SubclassDlgItem(IdSignal, this);
        m_Signal.Bind(this);
        m_Signal.AttachEdit(&m_SignalEdit);
        m_Signal.m_strUndefined = "неопр.";
        m_Signal.m_strDisplayFormat = "%i Дб.";
        // A printf-style format: a value of 3 is shown as "3 Дб.".
        m_Signal.SetFlag(SCDevParT<char>::FlagReadOnly, true);
        m_Signal.UpdateEnabled();
        m_Signal.UpdateControls();
    }
    void StartCommands() override
    {
        // The flag is set before the command is run; this one repeating read supplies all five
        // values.
        m_Read.SetFlags(LCPTPIPCommand::FlagCyclic);
        RunCommand(m_Read);
    }
    // Takes the outcome of the read. On success the writable parameters go through TakeReadValue,
    // while the signal is set directly, having no write of its own. Every outcome, good or bad, is
    // then shown and passed on to OnCommandMessage.
    void OnRead(WPARAM code, LCPTPIPCommand* c)
    {
        if (code == LCPTPIPCommand::CodeDone) {
            TakeReadValue(*m_pLitera, m_Read.GetLitera());
            TakeReadValue(*m_pMode, m_Read.GetMode());
            TakeReadValue(*m_pBound, m_Read.GetBound());
            TakeReadValue(*m_pJustify, m_Read.GetJustify());
            m_pSignal->SetDeviceRaw(m_Read.GetSignal());
        } else if (code >= LCPTPIPCommand::CodeSendError && code <= LCPTPIPCommand::CodeUndefined && IsDeviceLost(c)) {
            SetAllUndefined();
        }
        ShowCommandResult(code, c);
        OnCommandMessage(code, c);
    }

    // The commands are members of the dialog, so they must be off the bus before it is destroyed;
    // CloseAll waits for that.
    SCPTPIP_Sirvel_200_CmdRdPar m_Read;
    SCPTPIP_Sirvel_200_CmdWrLitera m_WrLitera;
    SCPTPIP_Sirvel_200_CmdWrMode m_WrMode;
    SCPTPIP_Sirvel_200_CmdWrBound m_WrBound;
    SCPTPIP_Sirvel_200_CmdWrJustify m_WrJustify;
    SCDevParT<unsigned char> m_Litera{0, 3, 1, 0, 3, 0};
    SCDevParT<unsigned char> m_Mode{0, 1, 2, 0, 1, 0};
    // A signed type, since the bound goes below zero: the register byte 0xFA is 250 - 256 = -6.
    SCDevParT<char> m_Bound{-12, 12, 3, -12, 12, -12};
    SCDevParT<unsigned char> m_Justify{0, 1, 4, 0, 1, 0};
    SCDevParT<char> m_Signal{-15, 15, 5, -15, 15, -15};
    SCDevParamRow* m_pLitera = nullptr;
    SCDevParamRow* m_pMode = nullptr;
    SCDevParamRow* m_pBound = nullptr;
    SCDevParamRow* m_pJustify = nullptr;
    SCDevParamRow* m_pSignal = nullptr;
    CComboBox m_LiteraList;
    LCEditEx m_Edit;
    LCEditEx m_SignalEdit;
    CSpinButtonCtrl m_Spin;
    LCSliderCtrl m_Slider;
};

// Opens the panel as the frame does: record of the segment, window (shown or not), refresh.
inline void OpenPanel(SCDeviceDlg& dlg, FakeHost& host, LCPTPIP& bus, const char* segment, bool show = true)
{
    SCDevSegmentRecord r;
    const int i = bus.GetSegments().FindSegment(segment);
    // A fatal assertion leaves only this function; the calling test goes on unless it checks for
    // the failure itself.
    ASSERT_GE(i, 0) << segment;
    host.FillSegmentRecord(static_cast<DWORD>(i), r);
    ASSERT_TRUE(dlg.SetSegmentAndCreate(r, nullptr));
    if (show)
        dlg.ShowWindow(SW_SHOW);
    dlg.SetPositionLock(true);
    dlg.Refresh();
}

// Types into an edit as the operator does: the text, then EN_CHANGE.
inline void TypeInto(SCDeviceDlg& dlg, CEdit& edit, const char* text)
{
    edit.SetWindowText(text);
    // SendMessage returns after the dialog has handled the notification, so the test can look at
    // the result straight away.
    SendMessage(dlg.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(edit.GetDlgCtrlID()), EN_CHANGE),
                reinterpret_cast<LPARAM>(edit.GetSafeHwnd()));
}

// The end of a test: the dialog's commands aborted, its window and object gone, the bus stopped.
template <class Dlg>
void CloseAll(std::unique_ptr<Dlg>& dlg, LCPTPIP& bus)
{
    // Undoes the manual clock that SetUp turned on, before anything is waited for, so that it does
    // not carry over into the next test.
    UseManualTimerClock(false);
    if (dlg) {
        // AbortCommands is called again on each turn until it reports true. The result of the wait
        // is not checked, so closing goes on either way.
        bustest::PumpUntil([&] { return dlg->AbortCommands(); });
        // A test that never opened the panel has a dialog without a window.
        if (dlg->GetSafeHwnd())
            dlg->DestroyWindow();
        dlg.reset();
    }
    // The bus stops last, after the dialog and its commands are gone, and the ports are pumped
    // until idle.
    bus.BeginShutdown();
    bustest::PumpUntil([&] { return bus.AllPortsIdle(); });
}

// The same number as the text "00020001" in the segment line SetUp adds.
constexpr DWORD kSirvelSerial = 0x00020001;
constexpr BYTE kSirvelAddress = 0x04;

// The sample installation on two simulated converters, a second segment on the Sirvel's input,
// the frame's window and host, and the test dialog opened on "Юг: зона 1".
class DialogTest : public ::testing::Test {
protected:
    // Order matters: the hub is shared by all tests and is reset first, the detector gets its
    // registers before its converter is plugged in, and the extra segment is added before the
    // model is loaded. A failed assertion leaves early with dlg still null; TearDown runs all the
    // same, and CloseAll accepts that.
    void SetUp() override
    {
        App();
        RegisterTestTemplate();
        sim::Hub& hub = sim::Hub::Get();
        hub.Reset();
        hub.AddConverter(1).Plug();
        sim::Converter& conv = hub.AddConverter(2);
        sirvel = &conv.AddDevice(kSirvelAddress, kSirvelSerial, 38400, sim::Sum::Crc);
        sim::InstallSirvel(*sirvel);
        sirvel->Edit([](sim::DeviceState& s) {
            s.regs[0x00] = 2;
            s.regs[0x13] = 1;
            s.regs[0x40] = 0xFA;  // -6
            s.regs[0x46] = 0;
            s.regs[0x33] = 3;
        });
        conv.Plug();
        conv2 = &conv;
        inst.AddSegments({ptpiptest::SegmentLine("Юг: зона 1 (дубль)", "Сирвел-200", "Вход", "Вход 1", "00020001")});
        // The window is set before the ports are loaded, so that it is there for their first
        // messages.
        bus.SetNotifyWindow(wnd.GetSafeHwnd(), bustest::kPortMessage);
        wnd.bus = &bus;
        ASSERT_TRUE(bus.LoadPorts(inst.PortList()));
        inst.LoadModel(bus);
        device = inst.Device(bus, kSirvelSerial);
        ASSERT_NE(device, nullptr);
        host = std::make_unique<FakeHost>(bus);
        dlg = std::make_unique<TestSirvelDlg>();
        dlg->SetHost(host.get());
        dlg->SetBus(&bus);
        UseManualTimerClock(true);
    }
    void TearDown() override
    {
        CloseAll(dlg, bus);
        wnd.bus = nullptr;  // the window lets go of the bus before it goes
    }

    // Opens the panel as the frame does: record of the segment, window, refresh.
    void Open(const char* segment = "Юг: зона 1") { OpenPanel(*dlg, *host, bus, segment); }
    // Runs the bus until the read has brought the device's values.
    void WaitRead()
    {
        // The undefined check comes first, as there is no device value before a read; -6 is what
        // SetUp put into register 0x40.
        ASSERT_TRUE(bustest::PumpUntil([&] { return !dlg->m_Bound.IsUndefined() && dlg->m_Bound.GetDevice() == -6; }));
    }
    // The 0x83 requests the converter saw, bytes 2..6.
    std::vector<sim::Bytes> Writes() const
    {
        std::vector<sim::Bytes> out;
        for (const auto& s : conv2->Requests())
            if (s.frame.size() >= 7 && s.frame[2] == 0x83)
                out.push_back(sim::Bytes(s.frame.begin() + 2, s.frame.begin() + 7));
        return out;
    }
    // Waits until at least n writes are in the converter's list and the bound's write has left the
    // queue. The count covers all writes held there, not just new ones: after two writes, wait for
    // 3 to see another.
    bool WaitWrites(size_t n)
    {
        return bustest::PumpUntil([&] { return Writes().size() >= n && !SCDevIsQueued(dlg->m_WrBound); });
    }
    void Click(UINT id)
    {
        CWndWidget* b = dlg->FindItem(id);
        // The button is checked before the click is sent, so the handler finds the new choice.
        SCDevSetChecked(b, true);
        SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                    reinterpret_cast<LPARAM>(b->GetSafeHwnd()));
    }
    void Type(CEdit& edit, const char* text) { TypeInto(*dlg, edit, text); }

    // Members are destroyed in reverse order: the dialog goes before the host it points to, the
    // host before the bus, and the recorder last, so it still answers boxes shown during the
    // clean-up.
    MsgBoxRecorder boxes;
    ptpiptest::Installation inst;
    ptpiptest::BusWnd wnd;
    LCPTPIP bus;
    // These three pointers own nothing: the simulated devices belong to the hub's side and the
    // device to the bus's.
    sim::Device* sirvel = nullptr;
    sim::Converter* conv2 = nullptr;
    LCPTPIPDevice* device = nullptr;
    std::unique_ptr<FakeHost> host;
    std::unique_ptr<TestSirvelDlg> dlg;
};

}  // namespace dlgtest
