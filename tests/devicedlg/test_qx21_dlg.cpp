// The QX21 and QX22 dialogs against simulated modules: the common fields, the channel list
// without the last input, reads that leave the action fields alone and repeat, the level and
// mode-F lines and the heater from the state poll of either channel, the heater read of an A1B4
// module, a mode write with its request bytes and archive text, the failure rules of the writes,
// and the images with a live graph.
#include <gtest/gtest.h>

#include <QDir>

#include "tests/devicedlg/TesmorinDlgKit.h"

using namespace dlgtest;

namespace {

using QX21 = SCPTPIP_Tesmorin_M_QX21_Dlg;

// The state poll reply's bytes 7..10 (CRC payload from byte 3).
void SetPoll(sim::Device& d, BYTE r7, BYTE r8, BYTE r9, BYTE r10)
{
    SetPollBytes(d, {{7, r7}, {8, r8}, {9, r9}, {10, r10}});
}

void SetParams(sim::Device& d)
{
    d.Edit([](sim::DeviceState& s) {
        s.regs[0x00] = 7;
        s.regs[0x01] = 9;
        s.regs[0x90] = 0xFB;  // -5 °C
        s.regs[0x50] = 33;
        s.regs[0x51] = 40;
        s.regs[0x30] = 1;
        s.regs[0x31] = 3;
        s.regs[0x40] = 2;
        s.regs[0x41] = 1;
    });
}

class QX21Test : public TesmorinDlgTest {
protected:
    QX21& Dlg() { return static_cast<QX21&>(*dlg); }
    bool WaitValues(int level)
    {
        return bustest::PumpUntil([&] { return !Dlg().m_Level.IsUndefined() && Dlg().m_Level.GetDevice() == level; });
    }
    size_t HeaterReads(const sim::Converter& conv, BYTE address) const
    {
        size_t n = 0;
        for (const auto& s : conv.Requests())
            if (s.frame.size() >= 4 && s.frame[0] == address && s.frame[2] == 0x82 && s.frame[3] == 0xE0)
                ++n;
        return n;
    }
};

TEST_F(QX21Test, RefreshFillsTheFieldsAndTheReadsRepeat)
{
    SetParams(*qx21);
    Make<QX21>();
    Open("Север: устройство");  // a device-channel segment returns to input 0
    EXPECT_EQ(dlg->GetRecord().kind, 1);
    EXPECT_EQ(dlg->GetRecord().index, 0);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdSegmentName), "Север: зона 1");
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdDeviceNumber), "0001A001");
    EXPECT_EQ(dlg->GetWindowText(), "Тесморин-М QX21");
    EXPECT_EQ(dlg->GetChanelList().GetCount(), 2);  // three inputs: the last one is not offered
    EXPECT_EQ(dlg->GetItemText(QX21::IdHeater), "отсутствует");
    EXPECT_EQ(Dlg().m_TemperatureEdit.GetWindowText(), "неопределено");
    ASSERT_TRUE(WaitValues(7));
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_TemperatureEdit.GetWindowText() == "-5 °C"; }));
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_ModeF.GetDevice() == 33 && Dlg().m_ModeH.GetDevice() == 2; }));
    EXPECT_EQ(Dlg().m_ModeA.GetDevice(), 1);
    EXPECT_EQ(Dlg().m_LevelEdit.GetWindowText(), "7");
    // The reads show nothing in the action fields and follow the device.
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdAction), "Нет действий");
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdActionState), "");
    qx21->Edit([](sim::DeviceState& s) { s.regs[0x00] = 11; });
    ASSERT_TRUE(WaitValues(11));
    EXPECT_EQ(HeaterReads(*conv1, 0x01), 0u);
}

TEST_F(QX21Test, PollGivesLevelAndModeFOfEitherChannel)
{
    SetParams(*heater);
    SetPoll(*heater, 0x5A, 0, 0x03, 0xC0);
    Make<QX21>();
    Open("Склад: подогрев");
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_LevelLeds.m_dwMask == 0xE0; }));  // level 3, low nibble of r9
    EXPECT_EQ(Dlg().m_ModeFLeds.GetPosition(), 8);                                       // code 10, low nibble of r7

    // Level 15 leaves the line; the mode-F code still follows.
    SetPoll(*heater, 0x54, 0, 0x0F, 0xC0);
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_ModeFLeds.GetPosition() == 2; }));
    EXPECT_EQ(Dlg().m_LevelLeds.m_dwMask, 0xE0u);
    SetPoll(*heater, 0x5D, 0, 0x00, 0xC0);
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_ModeFLeds.GetPosition() == 9; }));
    EXPECT_EQ(Dlg().m_LevelLeds.m_dwMask, 0u);

    // Channel 2: high nibbles of r7 and r10.
    ASSERT_TRUE(dlg->SelectChannel(1));
    dlg->Refresh();
    bustest::PumpUntil([&] { return dlg->GetPendingAction() == SCDeviceDlg::PendingNone; });
    ASSERT_EQ(dlg->GetRecord().index, 1);
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_LevelLeds.m_dwMask == 0xFF; }));  // 12: all eight
    EXPECT_EQ(Dlg().m_ModeFLeds.GetPosition(), 3);                                       // code 5

    EXPECT_EQ(QX21::LevelMask(0), 0u);
    EXPECT_EQ(QX21::LevelMask(1), 0x80u);
    EXPECT_EQ(QX21::LevelMask(8), 0xFFu);
}

TEST_F(QX21Test, HeaterOfAnA1B4Module)
{
    SetParams(*heater);
    heater->Edit([](sim::DeviceState& s) { s.regs[0xE0] = 1; });
    SetPoll(*heater, 0x07, 0x10, 0x01, 0);
    Make<QX21>();
    Open("Склад: подогрев");
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdDeviceNumber), "A1B40021");
    ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->GetItemText(QX21::IdHeater) == "включен"; }));
    EXPECT_GE(HeaterReads(*conv2, 0x06), 1u);
    SetPoll(*heater, 0x07, 0x00, 0x01, 0);
    ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->GetItemText(QX21::IdHeater) == "выключен"; }));
    // A module without the heater fitted says so.
    heater->Edit([](sim::DeviceState& s) { s.regs[0xE0] = 0; });
    dlg->Refresh();
    ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->GetItemText(QX21::IdHeater) == "отсутствует"; }));
}

TEST_F(QX21Test, ModeAWriteOfChannel2IsLogged)
{
    SetParams(*heater);
    Make<QX21>();
    Open("Склад: подогрев");
    ASSERT_TRUE(dlg->SelectChannel(1));
    dlg->Refresh();
    ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->GetPendingAction() == SCDeviceDlg::PendingNone && Dlg().m_ModeA.GetDevice() == 3; }));
    Type(Dlg().m_ModeAEdit, "2");
    AdvanceTimerClock(2000);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdAction), "Регулировка режима A");
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdActionState), "Выполняется");
    ASSERT_TRUE(bustest::PumpUntil([&] { return !host->archive.empty(); }));
    EXPECT_EQ(Writes(*conv2, 0x06), (std::vector<sim::Bytes>{{0x83, 0x31, 0x02, 0x00, 0x00}}));
    ASSERT_EQ(host->archive.size(), 1u);
    EXPECT_EQ(host->archive[0].segment, "Склад: подогрев 2");
    EXPECT_EQ(host->archive[0].text, "регулировка (A=2)");
    EXPECT_EQ(host->archive[0].kind, 9u);
    EXPECT_EQ(Dlg().m_ModeA.GetDevice(), 2);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdActionState), "Выполнено");
}

TEST_F(QX21Test, FailedWritesWithTheLinkUp)
{
    SetParams(*heater);
    Make<QX21>();
    Open("Склад: подогрев");
    ASSERT_TRUE(WaitValues(7));
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_ModeF.GetDevice() == 33; }));
    // Nothing is answered any more while the device's link stays up: the failed reads keep the
    // values, the failed mode-F write does not, the failed level write does.
    dlg->GetRecord().device->SetChanelState(0, 0, 1);
    ASSERT_FALSE(dlg->GetRecord().device->IsLinkDown());
    for (BYTE code : {0x82, 0x83})
        heater->SetHandler(code, [](sim::DeviceState&, const sim::Bytes&, size_t) { return std::optional<sim::Bytes>(); });
    Type(Dlg().m_ModeFEdit, "20");
    Type(Dlg().m_LevelEdit, "5");
    AdvanceTimerClock(2000);
    ASSERT_TRUE(SCDevIsQueued(Dlg().m_WrModeF));
    ASSERT_TRUE(bustest::PumpUntil([&] { return !SCDevIsQueued(Dlg().m_WrModeF) && !SCDevIsQueued(Dlg().m_WrLevel); }));
    EXPECT_TRUE(Dlg().m_ModeF.IsUndefined());
    EXPECT_FALSE(Dlg().m_Level.IsUndefined());
    EXPECT_EQ(Dlg().m_Level.GetDevice(), 7);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdActionState), "Отсутствие приёма");
    EXPECT_TRUE(host->archive.empty());
}

TEST_F(QX21Test, Qx22ShowsTheHeaterPresentAndTwoOfThreeInputs)
{
    SetParams(*qx22);
    Make<SCPTPIP_Tesmorin_M_QX22_Dlg>();
    EXPECT_TRUE(dlg->IsForDeviceType("Тесморин-М QX22"));
    Open("Склад: QX22 вход 3");  // the third input is never shown
    EXPECT_EQ(dlg->GetRecord().index, 0);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdSegmentName), "Склад: QX22");
    EXPECT_EQ(dlg->GetChanelList().GetCount(), 2);
    EXPECT_EQ(dlg->GetItemText(QX21::IdHeater), "присутствует");
    EXPECT_EQ(HeaterReads(*conv2, 0x07), 0u);
    ASSERT_TRUE(WaitValues(7));
}

TEST_F(QX21Test, NothingReadShowsNoValues)
{
    SkipImagesUnderTsan();
    // A module that answers nothing: the panel's values stay unread.
    for (BYTE code : {0x82, 0x83})
        heater->SetHandler(code, [](sim::DeviceState&, const sim::Bytes&, size_t) { return std::optional<sim::Bytes>(); });
    Make<QX21>();
    Open("Склад: подогрев", true);
    EXPECT_EQ(Dlg().m_LevelEdit.GetWindowText(), "");
    EXPECT_EQ(Dlg().m_ModeFEdit.GetWindowText(), "");
    EXPECT_EQ(dlg->GetItemText(1130), "неопределено");
    Shot("devicedlg_qx21_unread.png");
}

TEST_F(QX21Test, ImagesWithALiveGraph)
{
    SkipImagesUnderTsan();
    SetParams(*qx22);
    SetPoll(*qx22, 0x07, 0x10, 0x05, 0);
    Make<SCPTPIP_Tesmorin_M_QX22_Dlg>();
    Open("Склад: QX22", true);
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Graph.m_dwFill >= 150 && Dlg().m_LevelLeds.m_dwMask == 0xF8; }));
    Shot("devicedlg_qx22.png");
}

}  // namespace
