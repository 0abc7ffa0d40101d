// The QX41 and QX61 panels against simulated modules: the common fields with the serial number,
// the state fields that follow only the selected input, the device-state poll, a dialog that is
// always idle, and their images.
#include <gtest/gtest.h>

#include <QDir>

#include "tests/devicedlg/DetectorDlgKit.h"

using namespace dlgtest;

namespace {

// Drives the QX41 and QX61 panels against simulated modules. Each test makes a dialog, opens it on
// a named segment, and then either pushes states straight into the bound device or sends the
// window the messages an operator's action would cause. State texts are checked right after the
// change with no pumping between, so the path from channel to field has to deliver synchronously.
// Device() dereferences the dialog's record, so the tests call it only after Open.
class PanelTest : public DetectorDlgTest {
protected:
    LCPTPIPDevice& Device() { return *dlg->GetRecord().device; }
    size_t Polls(BYTE address) const { return Count(*conv2, address, 0x8C); }
};

TEST_F(PanelTest, BothPanelsShowTheCommonFields)
{
    struct Case {
        std::function<void()> make;
        const char* segment;
        const char* type;
        BYTE address;
        int inputs;
    };
    const Case cases[] = {
        {[&] { Make<SCPTPIP_Tesmorin_M_QX41_Dlg>(); }, "КПП: QX41", "Тесморин-М QX41", kQX41Address, 1},
        {[&] { Make<SCPTPIP_Tesmorin_M_QX61_Dlg>(); }, "КПП: QX61 вход 3", "Тесморин-М QX61", kQX61Address, 4},
    };
    // Drop ends each round, so the second panel is made with no dialog left over from the first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        c.make();
        Open(c.segment);
        EXPECT_EQ(dlg->GetWindowText(), c.type);
        EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdDeviceNumber), "00ABCDEF");
        EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdSegmentName), c.segment);
        EXPECT_EQ(dlg->GetChanelList().GetCount(), c.inputs);
        EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdAction), "Нет действий");
        EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdActionState), "");
        // The framework's poll runs; the panel waits for nothing when it refreshes or closes.
        ASSERT_TRUE(bustest::PumpUntil([&] { return Polls(c.address) >= 2; }));
        // Polls were already counted on the bus at this point, so the state poll does not make the
        // panel busy. Refresh therefore leaves no pending action, and the close below takes effect
        // inside SendMessage, with no wait for a command to finish.
        EXPECT_TRUE(dlg->IsIdle());
        dlg->Refresh();
        EXPECT_EQ(dlg->GetPendingAction(), SCDeviceDlg::PendingNone);
        SendMessage(dlg->GetSafeHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_FALSE(dlg->GetSafeHwnd() && IsWindow(dlg->GetSafeHwnd()));
        Drop();
    }
    // The device number of the QX41 is "%08X" of the serial.
    Make<SCPTPIP_Tesmorin_M_QX41_Dlg>();
    EXPECT_EQ(dlg->FormatSerial(0x1A2B3C), "001A2B3C");
}

TEST_F(PanelTest, StateFieldsFollowTheSelectedInputOnly)
{
    Make<SCPTPIP_Tesmorin_M_QX61_Dlg>();
    Open("КПП: QX61 вход 1");
    ASSERT_EQ(dlg->GetRecord().index, 0);
    // Expected texts come from the channel itself, so the test checks the routing to the fields
    // and not the wording of the states.
    auto stateName = [&](DWORD kind, DWORD index) { return Device().GetChanel(kind, index)->GetState(); };
    Device().SetChanelState(LCPTPIPDevice::KindDevice, 0, 1);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdDeviceState), stateName(LCPTPIPDevice::KindDevice, 0));
    Device().SetChanelState(LCPTPIPDevice::KindInput, 0, 3);
    const std::string alarm = stateName(LCPTPIPDevice::KindInput, 0);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdChanelState), alarm);

    // The operator picks input 3: its state shows, and input 1 no longer reaches the field.
    dlg->GetChanelList().SetCurSel(2);
    // SetCurSel does not send CBN_SELCHANGE, so the notification is sent by hand to make the
    // dialog rebind.
    SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(SCDeviceDlg::IdChanel, CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(dlg->GetChanelList().GetSafeHwnd()));
    ASSERT_EQ(dlg->GetRecord().index, 2);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdSegmentName), "КПП: QX61 вход 3");
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdChanelState), stateName(LCPTPIPDevice::KindInput, 2));
    Device().SetChanelState(LCPTPIPDevice::KindInput, 2, 2);
    const std::string normal = stateName(LCPTPIPDevice::KindInput, 2);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdChanelState), normal);
    // Input 1 goes through 2 and ends on 3, while the selected input 3 holds 2. A stray update
    // would thus leave input 1's alarm text in the field instead of the normal one.
    Device().SetChanelState(LCPTPIPDevice::KindInput, 0, 2);
    Device().SetChanelState(LCPTPIPDevice::KindInput, 0, 3);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdChanelState), normal);
    // No subscriber remains on input 1: the dialog must detach from the old channel, not merely
    // ignore its notices.
    EXPECT_EQ(Device().GetChanel(LCPTPIPDevice::KindInput, 0)->GetSubscribers().GetCount(), 0u);

    // Input 2 has no segment.
    dlg->GetChanelList().SetCurSel(1);
    SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(SCDeviceDlg::IdChanel, CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(dlg->GetChanelList().GetSafeHwnd()));
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdSegmentName), SCDeviceDlg::kNoSegment);
}

TEST_F(PanelTest, Images)
{
    SkipImagesUnderTsan();
    Make<SCPTPIP_Tesmorin_M_QX41_Dlg>();
    Open("КПП: QX41", true);
    FrameShot("devicedlg_qx41.png");
    Drop();
    Make<SCPTPIP_Tesmorin_M_QX61_Dlg>();
    Open("КПП: QX61 вход 3", true);
    Device().SetChanelState(LCPTPIPDevice::KindDevice, 0, 1);
    Device().SetChanelState(LCPTPIPDevice::KindInput, 2, 3);
    FrameShot("devicedlg_qx61.png");
}

}  // namespace
