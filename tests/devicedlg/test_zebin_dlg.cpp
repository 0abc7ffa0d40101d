// The Zebin-MI dialog against a simulated device: the three thresholds written in one frame, once
// per timer message and never into a queued command; the owner write; the level lines by the
// owner; version and voltage; the lost link; and the image.
#include <gtest/gtest.h>

#include <QDir>

#include "tests/devicedlg/TolvekSirvelDlgKit.h"

using namespace dlgtest;

namespace {

using ZebinDlg = SCPTPIP_Zebin_MI_Dlg;

class ZebinTest : public TolvekSirvelDlgTest {
protected:
    ZebinDlg& Dlg() { return static_cast<ZebinDlg&>(*dlg); }
    // Station thresholds 212, 160, 129; device thresholds 220, 170, 140; version 2.7.
    void OpenZebin(BYTE owner, bool show = false)
    {
        SetRegs(Zebin, {{0x10, 0x81A0D4}, {0x00, 0x8CAADC}, {0x81, owner}, {0x83, 0x0702}, {sim::kRegAnalogStatus, 255}});
        Make<ZebinDlg>();
        Open("Запад: Зебин", show);
        ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Small.GetDevice() == 160 && Dlg().m_DevBig.GetDevice() == 140; }));
    }
    std::vector<int> Lines()
    {
        std::vector<int> out;
        for (const SCStaticGraphLevel& l : Dlg().m_Graph.m_aLevels)
            out.push_back(l.m_nValue);
        return out;
    }
    bool WaitIdle() { return bustest::PumpUntil([&] { return !SCDevIsQueued(Dlg().m_WrLevel); }); }
};

TEST_F(ZebinTest, ThresholdsGoOutTogetherInOneFrame)
{
    OpenZebin(1);
    EXPECT_EQ(Lines(), (std::vector<int>{212, 160, 129}));  // the station's own
    TypeInto(*dlg, Dlg().m_LevelEdit[1], "170");
    AdvanceTimerClock(2000);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdAction), "Регулировка порогов");
    ASSERT_TRUE(bustest::PumpUntil([&] { return !host->archive.empty(); }));
    EXPECT_EQ(Writes(Zebin), (std::vector<sim::Bytes>{{0x83, 0x10, 0xD4, 0xAA, 0x81}}));
    EXPECT_EQ(ArchiveTexts(), (std::vector<std::string>{"регулировка (ЦС:П=212,М=170,Б=129)"}));
    EXPECT_EQ(Lines(), (std::vector<int>{212, 170, 129}));

    // Two thresholds due in the same timer message make one write.
    TypeInto(*dlg, Dlg().m_LevelEdit[0], "220");
    TypeInto(*dlg, Dlg().m_LevelEdit[2], "150");
    AdvanceTimerClock(2000);
    ASSERT_TRUE(WaitIdle());
    AdvanceTimerClock(2000);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Writes(Zebin).size(), 2u);
    EXPECT_EQ(Writes(Zebin).back(), (sim::Bytes{0x83, 0x10, 0xDC, 0xAA, 0x96}));
}

TEST_F(ZebinTest, AThresholdDueWhileTheWriteIsQueuedWaitsForIt)
{
    OpenZebin(1);
    TypeInto(*dlg, Dlg().m_LevelEdit[1], "170");
    AdvanceTimerClock(2000);
    ASSERT_TRUE(SCDevIsQueued(Dlg().m_WrLevel));
    // Due while the first write is queued: its frame is not touched, the change stays wanted.
    Drag(Dlg().m_LevelSlider[2], 160);
    AdvanceTimerClock(1000);
    EXPECT_EQ(Dlg().m_WrLevel.m_abLevel[2], 129);
    EXPECT_EQ(Dlg().m_Big.GetWanted(), 160);
    ASSERT_TRUE(bustest::PumpUntil([&] {
        AdvanceTimerClock(100);
        return Writes(Zebin).size() >= 2 && !SCDevIsQueued(Dlg().m_WrLevel);
    }));
    AdvanceTimerClock(3000);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Writes(Zebin), (std::vector<sim::Bytes>{{0x83, 0x10, 0xD4, 0xAA, 0x81}, {0x83, 0x10, 0xD4, 0xAA, 0xA0}}));
    EXPECT_EQ(Dlg().m_Big.GetDevice(), 160);
    EXPECT_EQ(Dlg().m_Small.GetDevice(), 170);
}

TEST_F(ZebinTest, OwnerWriteAndTheLinesFollowTheOwner)
{
    OpenZebin(0);
    EXPECT_TRUE(Checked(ZebinDlg::IdOwnerDevice));
    EXPECT_EQ(Lines(), (std::vector<int>{220, 170, 140}));  // the device's
    // With the device owning the thresholds a slider moves no line.
    Drag(Dlg().m_LevelSlider[0], 225);
    EXPECT_EQ(Dlg().m_Positive.GetWanted(), 225);
    EXPECT_EQ(Lines(), (std::vector<int>{220, 170, 140}));
    dlg->Refresh();  // drops the pending change
    ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->GetPendingAction() == SCDeviceDlg::PendingNone; }));
    Click(ZebinDlg::IdOwnerStation);
    AdvanceTimerClock(100);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdAction), "Изменение владельца порогами");
    ASSERT_TRUE(bustest::PumpUntil([&] { return !host->archive.empty(); }));
    EXPECT_EQ(Writes(Zebin), (std::vector<sim::Bytes>{{0x83, 0x81, 0x01, 0x00, 0x00}}));
    EXPECT_EQ(ArchiveTexts(), (std::vector<std::string>{"регулировка (ЦС:П=212,М=160,Б=129)"}));
    EXPECT_EQ(Lines(), (std::vector<int>{212, 160, 129}));
    // The station's thresholds: the next read puts a slider's value on its line before the write.
    Drag(Dlg().m_LevelSlider[0], 225);
    ASSERT_TRUE(bustest::PumpUntil([&] { return Lines()[0] == 225; }));
    EXPECT_EQ(Writes(Zebin).size(), 1u);
}

TEST_F(ZebinTest, VersionVoltageAndTheLostLink)
{
    OpenZebin(1);
    // The frame's poll decoding would bring the link up; while it is down a streaming read
    // reports its device undefined at every pass without data.
    LCPTPIPDevice* device = dlg->GetRecord().device;
    device->SetChanelState(0, 0, 1);
    ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->GetItemText(ZebinDlg::IdVoltage) == "5.00"; }));
    EXPECT_EQ(dlg->GetItemText(ZebinDlg::IdVersion), "2.7");
    EXPECT_EQ(Dlg().m_DevLevelEdit[0].GetWindowText(), "220");
    SetRegs(Zebin, {{sim::kRegAnalogStatus, 0}});
    ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->GetItemText(ZebinDlg::IdVoltage) == "0.00"; }));
    SetRegs(Zebin, {{sim::kRegAnalogStatus, 128}});
    ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->GetItemText(ZebinDlg::IdVoltage) == "2.51"; }));

    device->SetChanelState(0, 0, 0);
    ASSERT_TRUE(device->IsLinkDown());
    for (BYTE code : {0x82, 0x25})
        dev[Zebin]->SetHandler(code, [](sim::DeviceState&, const sim::Bytes&, size_t) { return std::optional<sim::Bytes>(); });
    ASSERT_TRUE(bustest::PumpUntil([&] {
        return dlg->GetItemText(ZebinDlg::IdVersion) == "неопр." && dlg->GetItemText(ZebinDlg::IdVoltage) == "неопр.";
    }));
    for (const LCEditEx& e : Dlg().m_DevLevelEdit)
        EXPECT_EQ(e.GetWindowText(), "неопр.");
    EXPECT_TRUE(Dlg().m_Owner.IsUndefined());
    EXPECT_EQ(Lines(), (std::vector<int>{212, 157, 129}));
}

TEST_F(ZebinTest, Image)
{
    SkipImagesUnderTsan();
    SetRegs(Zebin, {{sim::kRegAnalogNext, 150}, {sim::kRegAnalogBatch, 2}});
    OpenZebin(1, true);
    dlg->GetRecord().device->SetChanelState(0, 0, 1);
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Graph.m_dwFill >= 60 && dlg->GetItemText(ZebinDlg::IdVoltage) == "5.00"; }));
    Shot("devicedlg_zebin_mi.png");
}

}  // namespace
