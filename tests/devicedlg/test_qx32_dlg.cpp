// The QX32 dialog against a simulated module: the channel block of each type and channel, the
// channel type write and the block switching after the poll that reports the new type, the
// refresh of a type change run after the poll's notice, the channel test frame, the parameter
// writes of the four-channel set with their archive texts, the auto-tune codes and end, and the
// images of both block shapes.
#include <gtest/gtest.h>

#include <QDir>
#include <QWidget>

#include "tests/devicedlg/TesmorinQX3xDlgKit.h"

using namespace dlgtest;

namespace {

using QX32 = SCPTPIP_Tesmorin_M_QX32_Dlg;
using QX3x = SCPTPIP_Tesmorin_M_QX3x_Dlg;

// A state answer handed to the dialog directly, as the state poll would.
struct PollAnswer : LCPTPIPCommand {
    LCPTPIPFrameRepeat frame{16};
    explicit PollAnswer(BYTE status0) : LCPTPIPCommand(1)
    {
        frame.SetRequest(kQX32Address, 0x8C, 0);
        frame.GetReplyPacket()[2] = 0x9C;
        frame.GetReplyPacket()[3] = status0;
        AddFrame(&frame);
    }
};

class QX32Test : public TesmorinQX3xDlgTest {
protected:
    QX32& Dlg() { return static_cast<QX32&>(*dlg); }
    void SetTypes(BYTE types)
    {
        qx32->Edit([&](sim::DeviceState& s) {
            for (unsigned k = 0; k < 4; ++k)
                s.pollPayload[2 * k] = static_cast<BYTE>((s.pollPayload[2 * k] & 0x7F) | (((types >> k) & 1) << 7));
        });
    }
    void OpenQX32(const char* segment = "Пост: QX32", bool show = false)
    {
        qx32->Edit([](sim::DeviceState& s) {
            for (unsigned k = 0; k < 4; ++k) {
                s.regs[0x04 + k] = 30 + k;
                s.regs[0x28 + k] = 10 + k;
                s.regs[0x40 + k] = 20;
                s.regs[0x18 + k] = 15;
                s.regs[0x3C + k] = 5;
            }
            s.regs[0x80] = 1234;
            s.regs[0x81] = 18;
        });
        Make<QX32>();
        Open(segment, show);
    }
    bool Shown(UINT id) { return !dlg->FindItem(id)->GetWidget()->isHidden(); }
    bool Enabled(UINT id) { return dlg->FindItem(id)->IsWindowEnabled() != FALSE; }
    // Selects channel c from the list and waits until its block stands.
    void Choose(int c, bool dvi)
    {
        Pick(dlg->GetChanelList(), c);
        ASSERT_TRUE(bustest::PumpUntil([&] {
            return dlg->GetPendingAction() == SCDeviceDlg::PendingNone && Dlg().GetChanel() == c &&
                   Dlg().m_Type.GetDevice() == dvi && Shown(QX3x::IdAutoTune) == dvi &&
                   Dlg().m_ModeL.GetDevice() == 10 + c && Dlg().m_ResetTimeList.GetCurSel() >= 0;
        })) << c;
    }
    std::vector<sim::Bytes> QX32Writes() const { return Writes(*conv2, kQX32Address); }
};

TEST_F(QX32Test, ChannelBlockFollowsTheTypeAndTheChannel)
{
    SetTypes(0x05);  // channels 1 and 3 "ДВИ"
    OpenQX32("Пост: QX32 вход 5");  // the fifth input is never shown
    EXPECT_EQ(dlg->GetRecord().index, 0);
    EXPECT_EQ(dlg->GetChanelList().GetCount(), 4);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdDeviceNumber), "A1B50032");
    struct Case {
        int chanel;
        bool dvi, gain;
        const char* twoUnits;  // the attention time item of value 20
    };
    for (const Case& c : {Case{0, true, true, "   2 мин."}, Case{1, false, false, "   2 сек."},
                          Case{2, true, false, "   2 мин."}, Case{3, false, false, "   2 сек."}}) {
        Choose(c.chanel, c.dvi);
        const UINT onlyDvi[] = {QX3x::IdModeLP, QX3x::IdModeH, QX3x::IdModeHP, QX3x::IdModeH + 1, QX32::IdModeHLabel};
        for (UINT id : onlyDvi)
            EXPECT_EQ(Shown(id), c.dvi) << c.chanel << " " << id;
        EXPECT_TRUE(Shown(QX3x::IdModeL));
        EXPECT_EQ(Enabled(QX3x::IdModeOnFilter), c.dvi) << c.chanel;
        EXPECT_EQ(Enabled(QX3x::IdModeGain), c.gain) << c.chanel;
        EXPECT_EQ(Enabled(QX3x::IdModeGainFilter), c.gain) << c.chanel;
        EXPECT_TRUE(Enabled(QX3x::IdModeOn));
        EXPECT_EQ(Dlg().m_ResetTimeList.GetLBText(Dlg().m_ResetTimeList.GetCurSel()), c.twoUnits) << c.chanel;
        EXPECT_EQ(Dlg().m_TypeList.GetCurSel(), c.dvi ? 1 : 0);
        EXPECT_EQ(Dlg().m_ResetTimeList.GetCount(), 20);
    }
}

TEST_F(QX32Test, TypeWriteSwitchesTheBlockAfterThePoll)
{
    OpenQX32();
    Choose(1, false);
    Pick(Dlg().m_TypeList, 1);
    AdvanceTimerClock(2000);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdAction), "Изменение типа канала");
    ASSERT_TRUE(bustest::PumpUntil([&] { return !host->archive.empty(); }));
    EXPECT_EQ(QX32Writes(), (std::vector<sim::Bytes>{{0x83, 0x09, 0x01, 0x00, 0x00}}));
    EXPECT_EQ(host->archive[0].text, "регулировка (Тип=ДВИ)");
    EXPECT_EQ(host->archive[0].segment, "Пост: QX32 вход 2");
    // The module reports the new type in its next answers; the block follows, its reset time shown
    // once read again.
    ASSERT_TRUE(bustest::PumpUntil([&] {
        return Shown(QX3x::IdModeHP) && dlg->GetPendingAction() == SCDeviceDlg::PendingNone &&
               Dlg().m_ResetTimeList.GetCurSel() >= 0;
    }));
    EXPECT_EQ(qx32Device->m_btChanelTypes, 0x02);
    EXPECT_EQ(Dlg().m_ResetTimeList.GetLBText(Dlg().m_ResetTimeList.GetCurSel()), "   2 мин.");
    EXPECT_EQ(QX32Writes().size(), 1u);
}

TEST_F(QX32Test, TypeChangeOfAPollAnswerRefreshesAfterTheNotice)
{
    OpenQX32();
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_ModeL.GetDevice() == 10; }));
    ASSERT_NE(dlg->GetBoundStatePoll(), nullptr);
    ASSERT_FALSE(Shown(QX3x::IdAutoTune));
    // The module turns "ДВИ" and the frame has decoded it; the dialog hears the answer.
    SetTypes(0x01);
    qx32Device->m_btChanelTypes = 0x01;
    PollAnswer answer(0x80);
    dlg->OnDeviceStateOK(&answer);
    // Inside the notice nothing is refreshed: the poll stays bound and nothing waits.
    EXPECT_EQ(Dlg().m_Type.GetDevice(), 1);
    EXPECT_NE(dlg->GetBoundStatePoll(), nullptr);
    EXPECT_EQ(dlg->GetPendingAction(), SCDeviceDlg::PendingNone);
    EXPECT_FALSE(Shown(QX3x::IdAutoTune));
    ASSERT_TRUE(bustest::PumpUntil([&] { return Shown(QX3x::IdAutoTune) && dlg->GetPendingAction() == SCDeviceDlg::PendingNone; }));
}

TEST_F(QX32Test, ChannelTestAndTheWritesOfTheFourChannelSet)
{
    SetTypes(0x08);
    OpenQX32();
    Choose(3, true);
    Click(QX32::IdTest);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdAction), "Тест канала");
    ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->GetItemText(SCDeviceDlg::IdActionState) == "Выполнено"; }));
    bool seen = false;
    for (const auto& s : conv2->Requests())
        if (s.frame.size() >= 7 && s.frame[0] == kQX32Address && s.frame[2] == 0x01)
            seen = sim::Bytes(s.frame.begin() + 2, s.frame.begin() + 7) == sim::Bytes{0x01, 0x7F, 0x00, 0x00, 0x00};
    EXPECT_TRUE(seen);
    EXPECT_EQ(qx32->State().regs.at(sim::kRegTests), 1u);

    const std::vector<WriteCase> cases = {
        {[&] { Type(Dlg().m_PorogEdit, "42"); }, {0x83, 0x07, 42, 0, 0}, "регулировка (П=42)"},
        {[&] { Type(Dlg().m_ModeHPEdit, "7"); }, {0x83, 0x37, 7, 0, 0}, "регулировка (H.=7)"},
        {[&] { Pick(Dlg().m_ResetTimeList, 9); }, {0x83, 0x43, 50, 0, 0}, "регулировка (T=5 мин.)"},
        {[&] { Click(QX3x::IdModeOnFilter); }, {0x83, 0x03, 5, 0, 0}, "Режим: включен(фильтр)"},
    };
    ExpectWrites(cases, kQX32Address, "Пост: QX32 вход 4");
    // The module reports the mode it took in its state answers.
    EXPECT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Mode.GetDevice() == 5 && SCDevIsChecked(dlg->FindItem(QX3x::IdModeOnFilter)); }));
}

TEST_F(QX32Test, AutoTuneCodesAndEnd)
{
    SetTypes(0x01);
    OpenQX32();
    Choose(0, true);
    boxes.SetAnswer(IDYES);
    Click(QX3x::IdAutoTune);
    ASSERT_TRUE(bustest::PumpUntil([&] { return !QX32Writes().empty() && !SCDevIsQueued(Dlg().m_WrAuto); }));
    EXPECT_EQ(QX32Writes().back(), (sim::Bytes{0x83, 0x60, 0x11, 0x00, 0x00}));
    struct Phase {
        BYTE code;
        const char* text;
    };
    SetPollByte(*qx32, 3, 0x97);
    for (const Phase& p : {Phase{17, "измерение шума"}, Phase{2, "изм. перекус"}, Phase{3, "изм. ударов"}, Phase{1, "измерение шума"}}) {
        qx32->Edit([&](sim::DeviceState& s) { s.regs[0x60] = p.code; });
        ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->GetItemText(SCDeviceDlg::IdChanelState) == p.text; })) << int(p.code);
    }
    EXPECT_EQ(dlg->GetItemText(QX3x::IdAutoTune), "Отмена изм.");
    // The answer 0 ends the read and puts the channel's state and the action texts back.
    dlg->SetItemText(SCDeviceDlg::IdAction, "Регулировка режима L");
    qx32->Edit([](sim::DeviceState& s) { s.regs[0x60] = 0; });
    ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->GetItemText(SCDeviceDlg::IdAction) == "Нет действий"; }));
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdChanelState),
              qx32Device->GetChanel(LCPTPIPDevice::KindInput, 0)->GetState());
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdActionState), "");
}

TEST_F(QX32Test, ImagesOfBothShapes)
{
    SkipImagesUnderTsan();
    SetTypes(0x01);
    SetPollByte(*qx32, 3, 0x90);
    SetPollByte(*qx32, 4, 0x40);
    SetPollByte(*qx32, 11, 0x10);
    SetPollByte(*qx32, 13, 0x39);
    OpenQX32("Пост: QX32", true);
    ASSERT_TRUE(bustest::PumpUntil([&] { return Shown(QX3x::IdAutoTune) && dlg->GetPendingAction() == SCDeviceDlg::PendingNone &&
                                                 Dlg().m_ModeL.GetDevice() == 10 && Dlg().m_Intensity.m_dwMask == 9; }));
    FrameShot("devicedlg_qx32_dvi.png");
    Choose(1, false);
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Intensity.m_dwMask == 3; }));
    FrameShot("devicedlg_qx32_di.png");
}

}  // namespace
