// The QX31 dialog against simulated modules: the fields from the reads and the state poll, the
// hidden third input, the heating line of both kinds of module, the mode buttons of a reported
// mode, the writes of channel 2 with their request bytes and archive texts, the reset, the
// failure rules of the writes, the auto-tune question, progress and end, a close that waits for
// the auto-tune write, and the image.
#include <gtest/gtest.h>

#include <QDir>
#include <QWidget>

#include "tests/devicedlg/TesmorinQX3xDlgKit.h"

using namespace dlgtest;

namespace {

using QX31 = SCPTPIP_Tesmorin_M_QX31_Dlg;
using QX3x = SCPTPIP_Tesmorin_M_QX3x_Dlg;

// Where a parameter exists per channel, the lower register of the pair belongs to channel 1 and
// the next one to channel 2, as 4 and 5 for the threshold or 48 and 49 for mode U. The two values
// differ, so a read of the wrong channel shows up in the tests. Register numbers are partly
// decimal and partly hexadecimal.
void SetParams(sim::Device& d)
{
    d.Edit([](sim::DeviceState& s) {
        const std::pair<uint32_t, uint32_t> regs[] = {
            {4, 33}, {5, 44},  {24, 12}, {25, 13}, {56, 5},  {57, 6},  {60, 50}, {61, 20}, {0x81, 0xFB}, {0x80, 0x012345},
            {40, 11}, {42, 12}, {44, 13}, {46, 14}, {48, 15}, {41, 21}, {43, 22}, {45, 23}, {47, 24},   {49, 25},
        };
        for (const auto& [reg, value] : regs)
            s.regs[reg] = value;
    });
}

class QX31Test : public TesmorinQX3xDlgTest {
protected:
    QX31& Dlg() { return static_cast<QX31&>(*dlg); }
    void OpenQX31(const char* segment = "Пост: QX31", bool show = false)
    {
        // The registers are filled before the dialog opens, so that the first reads already bring
        // the values awaited below.
        SetParams(*qx31);
        Make<QX31>();
        Open(segment, show);
        // The expected numbers are those of SetParams: 33 and 15 for channel 1, 44 and 25 for
        // channel 2. Waiting for the threshold and mode U together avoids going on when just one
        // of them has arrived.
        ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Porog.GetDevice() == (Dlg().GetChanel() ? 44 : 33) &&
                                                     Dlg().m_ModeU.GetDevice() == (Dlg().GetChanel() ? 25 : 15); }));
    }
    void SelectSecond()
    {
        // Selecting the channel does not finish the change; Refresh has to run to its end before
        // the dialog reads the second channel. The wait for 44 and 25 then makes sure that no
        // value of channel 1 is left in the two fields.
        ASSERT_TRUE(dlg->SelectChannel(1));
        dlg->Refresh();
        ASSERT_TRUE(WaitRefreshed());
        ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Porog.GetDevice() == 44 && Dlg().m_ModeU.GetDevice() == 25; }));
    }
    // This covers all writes since the module was started, not those since the last call, so tests
    // compare sizes or look at the last element.
    std::vector<sim::Bytes> QX31Writes() const { return Writes(*conv2, kQX31Address); }
    std::string ChanelState(LONG index) const
    {
        // The text comes from the device object and not from the dialog, so it can serve as the
        // expected value for the dialog's channel state line.
        return dlg->GetRecord().device->GetChanel(LCPTPIPDevice::KindInput, static_cast<DWORD>(index))->GetState();
    }
};

TEST(QX31Decoding, HeatingLineAndChannelBytes)
{
    struct Heat {
        bool detailed;
        BYTE r11, r12;
        const char* text;
    };
    // With detail, bit 0x10 of r11 tells whether heating is activated and r12 whether it is on;
    // 0xEF has every bit except that one, so r12 no longer matters. Without detail the same bit
    // means on or off directly and r12 is ignored.
    for (const Heat& h : {Heat{true, 0x10, 0x01, "Активирован [Включен]"}, Heat{true, 0x10, 0x00, "Активирован [Выключен]"},
                          Heat{true, 0xEF, 0x01, "Не активирован"}, Heat{false, 0x10, 0x00, "Включен"},
                          Heat{false, 0x00, 0x01, "Выключен"}})
        EXPECT_EQ(QX3x::HeatingText(h.detailed, h.r11, h.r12), h.text) << h.detailed << " " << int(h.r11);

    // Bytes 3 to 12 hold their own index, so a returned status or attention names the byte it was
    // taken from.
    LCPTPIPPacket r(16);
    for (DWORD i = 3; i < 15; ++i)
        r[i] = static_cast<BYTE>(i);
    r[13] = 0xA5;
    r[14] = 0x3C;
    struct Bytes {
        LONG chanel;
        BYTE status, attention, intensity;
    };
    // For channel n the status is byte 3 + 2n and the attention byte 4 + 2n. The intensity is a
    // nibble of byte 13 for channels 0 and 1 and of byte 14 for 2 and 3, the low one for the even
    // channel: 0xA5 gives 5 and 0xA, 0x3C gives 0xC and 3.
    for (const Bytes& b : {Bytes{0, 3, 4, 0x5}, Bytes{1, 5, 6, 0xA}, Bytes{2, 7, 8, 0xC}, Bytes{3, 9, 10, 0x3}}) {
        const QX3x::ChanelBytes got = QX3x::ChanelBytesOf(r, b.chanel);
        EXPECT_EQ(got.status, b.status) << b.chanel;
        EXPECT_EQ(got.attention, b.attention) << b.chanel;
        EXPECT_EQ(got.intensity, b.intensity) << b.chanel;
    }
}

TEST_F(QX31Test, RefreshFillsTheFieldsFromTheReadsAndThePoll)
{
    SetPollByte(*qx31, 3, 0x10);   // mode 1
    SetPollByte(*qx31, 4, 0x30);   // attention 3
    SetPollByte(*qx31, 11, 0x10);  // heating
    SetPollByte(*qx31, 12, 0x01);
    SetPollByte(*qx31, 13, 0x65);  // intensity 5 (channel 1), 6 (channel 2)
    OpenQX31("Пост: QX31 вход 3");  // the third input is never shown
    EXPECT_EQ(dlg->GetRecord().index, 0);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdSegmentName), "Пост: QX31");
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdDeviceNumber), "A1B30031");
    EXPECT_EQ(dlg->GetWindowText(), "Тесморин-М QX31");
    EXPECT_EQ(dlg->GetChanelList().GetCount(), 2);
    // 0x012345 is 74565 in decimal, so the hour counter is wider than one byte or a 16-bit word.
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_HoursEdit.GetWindowText() == "74565 час."; }));
    EXPECT_EQ(Dlg().m_ResistanceEdit.GetWindowText(), "120 кОм");
    EXPECT_EQ(Dlg().m_TemperatureEdit.GetWindowText(), "-5 °C");
    EXPECT_EQ(Dlg().m_PorogEdit.GetWindowText(), "33");
    EXPECT_EQ(Dlg().m_PorogCutEdit.GetWindowText(), "5");
    // The register counts tenths of a minute, so the 50 in register 60 selects the 5 minute entry.
    EXPECT_EQ(Dlg().m_ResetTimeList.GetLBText(Dlg().m_ResetTimeList.GetCurSel()), "   5 мин.");
    EXPECT_EQ(Dlg().m_ModeLPEdit.GetWindowText(), "12");
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_AttentionEdit.GetWindowText() == "3"; }));
    EXPECT_EQ(dlg->GetItemText(QX3x::IdHeating), "Активирован [Включен]");
    // Channel 1 takes the low nibble of 0x65; a 6 here would mean the nibble of channel 2.
    EXPECT_EQ(Dlg().m_Intensity.m_dwMask, 5u);
    EXPECT_TRUE(SCDevIsChecked(dlg->FindItem(QX3x::IdModeOn)));
    // The reads leave the action fields alone and follow the device.
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdAction), "Нет действий");
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdActionState), "");
    qx31->Edit([](sim::DeviceState& s) { s.regs[4] = 60; });
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_PorogEdit.GetWindowText() == "60"; }));
    // A lost module clears what the poll showed.
    dlg->OnDeviceStateLost(nullptr);
    // These checks follow the call without pumping, as the module still answers and its next poll
    // would fill the fields again.
    EXPECT_EQ(Dlg().m_AttentionEdit.GetWindowText(), "неопределено");
    EXPECT_EQ(dlg->GetItemText(QX3x::IdHeating), "неопределено");
    EXPECT_EQ(Dlg().m_Intensity.m_dwMask, 0u);
}

TEST_F(QX31Test, ModeButtonsOfAReportedModeAndThePlainHeatingLine)
{
    // OpenQX31 can't be used here, since it fills and opens the other module, qx31. The heating
    // bit is set before opening so that the first poll carries it.
    SetPollByte(*qx31Plain, 11, 0x10);
    SetParams(*qx31Plain);
    Make<QX31>();
    Open("Склад: QX31");
    ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->GetItemText(QX3x::IdHeating) == "Включен"; }));
    const UINT buttons[] = {QX3x::IdModeOff, QX3x::IdModeOn, QX3x::IdModeGain, QX3x::IdModeOnFilter, QX3x::IdModeGainFilter};
    struct Case {
        BYTE mode;
        int checked;  // index into buttons, -1 none
    };
    // Modes 0, 1, 2, 5 and 6 have a button, 3 and 4 have none and must leave all five unchecked.
    // Both come right after a mode with a button, which proves that the old check mark is removed.
    // Each mode differs from the one before, so the wait below can't pass on an old value.
    for (const Case& c : {Case{2, 2}, Case{0, 0}, Case{3, -1}, Case{5, 3}, Case{4, -1}, Case{6, 4}, Case{1, 1}}) {
        // The mode is the high nibble of the status byte: mode 6 is sent as 0x60.
        SetPollByte(*qx31Plain, 3, static_cast<BYTE>(c.mode << 4));
        ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Mode.GetDevice() == c.mode; })) << int(c.mode);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(SCDevIsChecked(dlg->FindItem(buttons[i])), i == c.checked) << int(c.mode) << " " << i;
    }
    SetPollByte(*qx31Plain, 11, 0x00);
    ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->GetItemText(QX3x::IdHeating) == "Выключен"; }));
}

TEST_F(QX31Test, WritesOfTheSecondChannelAreLogged)
{
    OpenQX31();
    SelectSecond();
    // The registers are those of channel 2, the odd ones of each pair. The time list goes in steps
    // of half a minute, stored in tenths: entry 9 is (9 + 1) * 5 = 50 and entry 0 is 5. The filter
    // mode writes 5, the same number the poll reports for that button.
    const std::vector<WriteCase> cases = {
        {[&] { Type(Dlg().m_PorogEdit, "42"); }, {0x83, 0x05, 42, 0, 0}, "регулировка (b=42)"},
        {[&] { Type(Dlg().m_ModeLPEdit, "7"); }, {0x83, 43, 7, 0, 0}, "регулировка (L.=7)"},
        {[&] { Type(Dlg().m_ModeUEdit, "9"); }, {0x83, 49, 9, 0, 0}, "регулировка (U=9)"},
        {[&] { Type(Dlg().m_PorogCutEdit, "4"); }, {0x83, 57, 4, 0, 0}, "регулировка (P=4)"},
        {[&] { Pick(Dlg().m_ResetTimeList, 9); }, {0x83, 61, 50, 0, 0}, "регулировка (T=5 мин.)"},
        {[&] { Pick(Dlg().m_ResetTimeList, 0); }, {0x83, 61, 5, 0, 0}, "регулировка (T=0,5 мин. )"},
        {[&] { Click(QX3x::IdModeOnFilter); }, {0x83, 0x01, 5, 0, 0}, "Режим: включен(фильтр)"},
    };
    ExpectWrites(cases, kQX31Address, "Пост: QX31 вход 2");
    // The total also covers opening the dialog and changing the channel, so neither may have
    // written anything.
    EXPECT_EQ(QX31Writes().size(), cases.size());
}

TEST_F(QX31Test, ResetOfEitherChannelAsksNothing)
{
    OpenQX31();
    // 0x34 is the reset register of channel 1 and 0x35 that of channel 2, which is why the second
    // pass has to change the channel first.
    const BYTE registers[] = {0x34, 0x35};
    for (BYTE reg : registers) {
        if (reg == 0x35)
            SelectSecond();
        // The count is taken again in each pass, so the line of the first reset can't be mistaken
        // for that of the second.
        const size_t logged = host->archive.size();
        Click(QX31::IdReset);
        EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdAction), "Сброс <Внимание>");
        ASSERT_TRUE(bustest::PumpUntil([&] { return host->archive.size() > logged; }));
        EXPECT_EQ(QX31Writes().back(), (sim::Bytes{0x83, reg, 0x01, 0x00, 0x00}));
        EXPECT_EQ(host->archive.back().text, "Сброс перекусов");
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(QX31Test, FailedModeWritesLeaveTheirValueUndefined)
{
    OpenQX31();
    // The link is up but nothing is answered any more: the failed mode write marks its value, the
    // failed threshold write keeps it.
    dlg->GetRecord().device->SetChanelState(0, 0, 1);
    // Reads are silenced along with the writes. A read that still worked would bring the old mode
    // H value back and hide that the failed write had marked it.
    for (BYTE code : {0x82, 0x83})
        qx31->SetHandler(code, [](sim::DeviceState&, const sim::Bytes&, size_t) { return std::optional<sim::Bytes>(); });
    Type(Dlg().m_ModeHEdit, "20");
    Type(Dlg().m_PorogEdit, "5");
    AdvanceTimerClock(2000);
    ASSERT_TRUE(bustest::PumpUntil([&] { return !SCDevIsQueued(Dlg().m_WrModeH) && !SCDevIsQueued(Dlg().m_WrPorog); }));
    EXPECT_TRUE(Dlg().m_ModeH.IsUndefined());
    EXPECT_FALSE(Dlg().m_Porog.IsUndefined());
    // 33 is the value from before the typed 5: the threshold goes back to what the device last
    // reported.
    EXPECT_EQ(Dlg().m_Porog.GetDevice(), 33);
    EXPECT_TRUE(host->archive.empty());
}

TEST_F(QX31Test, AutoTuneAsksShowsItsProgressAndEnds)
{
    OpenQX31();
    // With the answer no, the command must not be queued and the action fields must stay as they
    // were.
    boxes.SetAnswer(IDNO);
    Click(QX3x::IdAutoTune);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Запустить процесс измерения шума?");
    EXPECT_EQ(boxes.Last().caption, "Внимание");
    EXPECT_FALSE(SCDevIsQueued(Dlg().m_WrAuto));
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdAction), "Нет действий");
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdActionState), "");

    boxes.SetAnswer(IDYES);
    Click(QX3x::IdAutoTune);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdAction), "Автонастройка");
    ASSERT_TRUE(bustest::PumpUntil([&] { return !QX31Writes().empty() && !SCDevIsQueued(Dlg().m_WrAuto); }));
    // Register 0x60 starts the measurement of channel 1 with 0x10; further down the same register
    // stops it with 0x00.
    EXPECT_EQ(QX31Writes().back(), (sim::Bytes{0x83, 0x60, 0x10, 0x00, 0x00}));

    // Only the selected channel's status counts.
    SetPollByte(*qx31, 5, 0x07);
    // Byte 5 is the status of channel 2 while channel 1 is selected. Two more polls are awaited,
    // since the first one counted may have been answered before the byte changed.
    const size_t polls = Count(*conv2, kQX31Address, 0x8C);
    ASSERT_TRUE(bustest::PumpUntil([&] { return Count(*conv2, kQX31Address, 0x8C) >= polls + 2; }));
    EXPECT_FALSE(Dlg().IsAutoTuneRunning());
    EXPECT_EQ(dlg->GetItemText(QX3x::IdAutoTune), "Автонастройка");

    // Register 96 is 0x60 again. The high nibble gives the stage and the low one the number shown:
    // 21 = 0x15 is noise, 5, and 34 = 0x22 is the cut, 2.
    qx31->Edit([](sim::DeviceState& s) { s.regs[96] = 21; });
    // In 0x17 the high nibble is still mode 1; the low nibble 7 reports the running auto-tune,
    // which switches the button to cancel.
    SetPollByte(*qx31, 3, 0x17);
    ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->GetItemText(SCDeviceDlg::IdChanelState) == "изм. шум(5)"; }));
    EXPECT_EQ(dlg->GetItemText(QX3x::IdAutoTune), "Отмена изм.");
    qx31->Edit([](sim::DeviceState& s) { s.regs[96] = 34; });
    ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->GetItemText(SCDeviceDlg::IdChanelState) == "изм. перекус(2)"; }));

    // Cancelling asks nothing.
    Click(QX3x::IdAutoTune);
    // The two boxes are the ones answered no and yes above, so the cancel click must not have
    // added a third.
    EXPECT_EQ(boxes.Count(), 2u);
    ASSERT_TRUE(bustest::PumpUntil([&] { return QX31Writes().size() == 2 && !SCDevIsQueued(Dlg().m_WrAuto); }));
    EXPECT_EQ(QX31Writes().back(), (sim::Bytes{0x83, 0x60, 0x00, 0x00, 0x00}));

    // The end: the button, the channel's own state, and the read stops.
    SetPollByte(*qx31, 3, 0x10);
    ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->GetItemText(QX3x::IdAutoTune) == "Автонастройка"; }));
    // The last progress read must have left the queue before the reads are counted, or it would
    // appear as a new one.
    ASSERT_TRUE(bustest::PumpUntil([&] { return !SCDevIsQueued(Dlg().m_RdAuto); }));
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdChanelState), ChanelState(0));
    const auto autoReads = [&] {
        size_t n = 0;
        for (const auto& s : conv2->Requests())
            n += s.frame.size() >= 4 && s.frame[0] == kQX31Address && s.frame[2] == 0x82 && s.frame[3] == 0x60;
        return n;
    };
    const size_t reads = autoReads();
    const size_t later = Count(*conv2, kQX31Address, 0x8C);
    // Three more polls show that the dialog is still working, so an unchanged number of progress
    // reads means that they stopped and not that the bus stood still.
    ASSERT_TRUE(bustest::PumpUntil([&] { return Count(*conv2, kQX31Address, 0x8C) >= later + 3; }));
    EXPECT_EQ(autoReads(), reads);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdChanelState), ChanelState(0));
    EXPECT_TRUE(host->archive.empty());  // the auto-tune write is not logged
}

TEST_F(QX31Test, CloseWaitsForTheAutoTuneWrite)
{
    OpenQX31();
    // The module takes its time over the auto-tune register: the write stays in flight.
    qx31->SetHandler(0x83, [write = sim::QX31Handler(0x83)](sim::DeviceState& s, const sim::Bytes& rq, size_t n) {
        // Only the auto-tune register gets no reply; all other writes go on to the normal handler
        // kept in the capture. The write then stays queued until it is given up for lack of an
        // answer.
        return rq[3] == 0x60 ? std::optional<sim::Bytes>() : write(s, rq, n);
    });
    boxes.SetAnswer(IDYES);
    Click(QX3x::IdAutoTune);
    ASSERT_TRUE(SCDevIsQueued(Dlg().m_WrAuto));
    SendMessage(dlg->GetSafeHwnd(), WM_CLOSE, 0, 0);
    // The close request is remembered and the window stays while the write is in flight. It goes
    // away once the write has ended, here without a reply.
    EXPECT_TRUE(dlg->IsCreated());
    EXPECT_EQ(dlg->GetPendingAction(), SCDeviceDlg::PendingClose);
    ASSERT_TRUE(bustest::PumpUntil([&] { return !dlg->IsCreated(); }));
    // The dialog object outlives its window, so its commands can still be asked: neither the write
    // nor the cyclic read may remain queued.
    EXPECT_FALSE(SCDevIsQueued(Dlg().m_WrAuto));
    EXPECT_FALSE(SCDevIsQueued(Dlg().m_RdPar));
}

TEST_F(QX31Test, Image)
{
    SkipImagesUnderTsan();
    // The state is set before opening: mode 1 with auto-tune running, attention 2, heating bit set
    // and intensity 6 for channel 1.
    SetPollByte(*qx31, 3, 0x17);
    SetPollByte(*qx31, 4, 0x20);
    SetPollByte(*qx31, 11, 0x10);
    SetPollByte(*qx31, 13, 0x06);
    qx31->Edit([](sim::DeviceState& s) { s.regs[96] = 21; });
    OpenQX31("Пост: QX31", true);
    // The picture is taken once both the progress text and the hours are there, so it holds
    // results from the poll and from the reads.
    ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->GetItemText(SCDeviceDlg::IdChanelState) == "изм. шум(5)" &&
                                                 Dlg().m_HoursEdit.GetWindowText() == "74565 час."; }));
    FrameShot("devicedlg_qx31.png");
}

}  // namespace
