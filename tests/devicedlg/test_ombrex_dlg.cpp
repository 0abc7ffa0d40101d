// The Ombrex dialogs against simulated detectors: the seven values of the cyclic read, each
// write's request bytes and archive text, the models' ranges, speed captions and archive texts,
// the even-threshold rule, the interference warning, the lock and the range-zone line from the
// state poll, and the images of the four models.
#include <gtest/gtest.h>

#include <QDir>

#include "devicedlg/SCDevDlgCommon710.h"
#include "devicedlg/SCDeviceDlgClasses.h"
#include "tests/devicedlg/DetectorDlgKit.h"

using namespace dlgtest;

namespace {

using Ombrex = SCPTPIP_Ombrex_Dlg;

// The state poll reply's bytes 3, 4, 6 and 7.
void SetPoll(sim::Device& d, BYTE r3, BYTE r4, BYTE r6, BYTE r7)
{
    // From the tests below, bit 0x02 of r3 brings the interference warning and bit 0x01 of r4 the
    // lock. r6 holds the lit zones and r7 the zones with interference, one bit per entry of the
    // range list; the dialog cuts both to the selected range.
    SetPollBytes(d, {{3, r3}, {4, r4}, {6, r6}, {7, r7}});
}

// Index i means the same detector in ombrex[i], in kOmbrexUnits[i] and in the unit argument of
// OpenModel, so the model class given to OpenModel must be the one of that index. The requests of
// these detectors are looked up on conv2.
class OmbrexTest : public DetectorDlgTest {
protected:
    // The cast is unchecked, so dlg must already hold one of the Ombrex models when this is
    // called.
    Ombrex& Dlg() { return static_cast<Ombrex&>(*dlg); }
    // Opens the model's dialog on its detector and waits for the first read.
    template <class D>
    void OpenModel(size_t unit, bool show = false)
    {
        // Make comes first, as Open works on the dialog it creates. An ASSERT that fails in here
        // leaves this helper but not the calling test, which then goes on with a dialog that has
        // no values.
        Make<D>();
        Open(kOmbrexUnits[unit].segment, show);
        // -6 is the threshold the simulated units start with. A test that needs another value in
        // register 0x40 has to set it after this call, or the wait runs out.
        ASSERT_TRUE(bustest::PumpUntil([&] { return !Dlg().m_Bound.IsUndefined() && Dlg().m_Bound.GetDevice() == -6; }));
    }
    bool WaitWrite(LCPTPIPCommand& write, size_t archived)
    {
        // The archived argument is the total number of lines expected in the host's archive, not
        // the number of new ones. Both conditions are needed: the line must be there and the
        // command must have left the queue, so that the caller can start another write.
        return bustest::PumpUntil([&] { return host->archive.size() >= archived && !SCDevIsQueued(write); });
    }
};

TEST_F(OmbrexTest, ReadShowsTheSevenValuesAndFollowsTheDevice)
{
    Make<SCPTPIP_Ombrex2440_Dlg>();
    Open(kOmbrexUnits[0].segment);
    // This has to stand before the pump, while no reply has been shown yet; the next line lets the
    // first values in.
    EXPECT_EQ(Dlg().m_SignalEdit.GetWindowText(), "неопр.");
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Bound.GetDevice() == -6 && !Dlg().m_Signal.IsUndefined(); }));
    EXPECT_EQ(dlg->GetWindowText(), "Омбрекс 24-40");
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdSegmentName), "Периметр: 24-40");
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdDeviceNumber), "00062440");
    EXPECT_TRUE(SCDevIsChecked(dlg->FindItem(Ombrex::IdSpeedHigh)));
    EXPECT_FALSE(SCDevIsChecked(dlg->FindItem(Ombrex::IdSpeedLow)));
    EXPECT_EQ(Dlg().m_RangeList.GetCount(), 7);
    // In the 24-40 list the entries 0, 2 and 4 stand for 10, 20 and 30 m, so for these the index
    // is (metres - 10) / 5, here (30 - 10) / 5 = 4.
    EXPECT_EQ(Dlg().m_RangeList.GetCurSel(), 4);  // 30 m
    EXPECT_EQ(Dlg().m_AntibirdList.GetCurSel(), 2);
    EXPECT_EQ(Dlg().m_SignalEdit.GetWindowText(), "3 Дб.");
    EXPECT_TRUE(Dlg().m_SignalEdit.GetStyle() & ES_READONLY);
    EXPECT_EQ(Dlg().m_BoundEdit.GetWindowText(), "-6");
    EXPECT_EQ(Dlg().m_BoundSlider.GetValue(), -6);
    EXPECT_EQ(dlg->GetItemText(Ombrex::IdBoundMin), "-12");
    EXPECT_EQ(dlg->GetItemText(Ombrex::IdBoundMax), "12");
    EXPECT_TRUE(SCDevIsChecked(dlg->FindItem(Ombrex::IdSabotageOn)));
    EXPECT_TRUE(SCDevIsChecked(dlg->FindItem(Ombrex::IdHFFaultOff)));
    // The read's result shows in the action fields; it repeats and follows the device.
    ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->GetItemText(SCDeviceDlg::IdActionState) == "Выполнено"; }));
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdAction), "Чтение параметров");
    // The register holds a signed byte: 0xF6 is 246, and 246 - 256 = -10. Two registers change at
    // once but are awaited one by one, so the test doesn't depend on both showing in the same
    // step.
    ombrex[0]->Edit([](sim::DeviceState& s) {
        s.regs[0x33] = 0xF6;  // -10 dB
        s.regs[0x47] = 3;
    });
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_SignalEdit.GetWindowText() == "-10 Дб."; }));
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_AntibirdList.GetCurSel() == 3; }));
    // Many reads have passed by now, and none of them may leave a line in the archive; lines come
    // from writes.
    EXPECT_TRUE(host->archive.empty());
}

TEST_F(OmbrexTest, EachWriteSendsItsRegisterAndLogsItsText)
{
    OpenModel<SCPTPIP_Ombrex2440_Dlg>(0);
    // The command is held as a reference to a member of the open dialog. The table can therefore
    // be built after OpenModel and used as long as that dialog lives.
    struct Case {
        const char* what;
        std::function<void()> act;
        LCPTPIPCommand& command;
        sim::Bytes request;
        const char* action;
        const char* archived;
    };
    // Each request is 0x83, the register, the value and two zero bytes. A negative threshold goes
    // out as a two's complement byte: -12 becomes 256 - 12 = 244 = 0xF4. The typed 5 is sent and
    // logged as 6 because of the even rule. Each row must differ from what the device holds at
    // that point, such as 4 m/s against the initial high speed, so that there is something to
    // write.
    const Case cases[] = {
        {"threshold 5", [&] { Type(Dlg().m_BoundEdit, "5"); }, Dlg().m_WrBound, {0x83, 0x40, 0x06, 0, 0},
         "Регулировка порога", "регулировка (П=6 Дб)"},
        {"threshold -12", [&] { Type(Dlg().m_BoundEdit, "-12"); }, Dlg().m_WrBound, {0x83, 0x40, 0xF4, 0, 0},
         "Регулировка порога", "регулировка (П=-12 Дб)"},
        {"speed 4", [&] { Click(Ombrex::IdSpeedLow); }, Dlg().m_WrSpeed, {0x83, 0x00, 0x04, 0, 0},
         "Изменение скорости", "регулировка (С=4 м/с)"},
        {"range 20 m", [&] { Choose(Dlg().m_RangeList, 2); }, Dlg().m_WrRange, {0x83, 0x23, 20, 0, 0},
         "Регулировка дальности", "регулировка (Д=20 м)"},
        {"anti-bird", [&] { Choose(Dlg().m_AntibirdList, 1); }, Dlg().m_WrAntibird, {0x83, 0x47, 0x01, 0, 0},
         "Регулировка антиптица", "регулировка (АП=Мин.)"},
        {"sabotage off", [&] { Click(Ombrex::IdSabotageOff); }, Dlg().m_WrSabotage, {0x83, 0x46, 0x00, 0, 0},
         "Изменение саботажа", "регулировка (С=Выкл)"},
        {"HF fault on", [&] { Click(Ombrex::IdHFFaultOn); }, Dlg().m_WrHFFault, {0x83, 0x48, 0x01, 0, 0},
         "Изменение ошибки СВЧ", "регулировка (СВЧ=Вкл)"},
    };
    // All rows run on one dialog and one detector, so each row starts from what the earlier rows
    // wrote. The values checked after the loop depend on this order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both counts are taken before the action, so that exactly one new request and one new
        // archive line can be told from those of earlier rows.
        const size_t before = Writes(*conv2, kOmbrexUnits[0].address).size();
        const size_t archived = host->archive.size();
        c.act();
        // The controls don't send at once; the write starts when the timer clock moves on. One
        // step of 2100 serves every control in the table, while other tests here get by with 200
        // for the speed and 700 for the range.
        AdvanceTimerClock(2100);
        EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdAction), c.action);
        ASSERT_TRUE(WaitWrite(c.command, archived + 1));
        const std::vector<sim::Bytes> writes = Writes(*conv2, kOmbrexUnits[0].address);
        // This is an ASSERT because back() on an empty vector is undefined. It also catches a
        // write that was sent twice.
        ASSERT_EQ(writes.size(), before + 1);
        EXPECT_EQ(writes.back(), c.request);
        EXPECT_EQ(host->archive.back().text, c.archived);
        EXPECT_EQ(host->archive.back().segment, "Периметр: 24-40");
        EXPECT_EQ(host->archive.back().kind, SCDeviceDlgHost::kAdjustmentEvent);
        // Waiting for the end state here keeps the next row from starting while the action fields
        // still belong to this one.
        ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->GetItemText(SCDeviceDlg::IdActionState) == "Выполнено"; }));
    }
    // A finished write becomes the device value: -12 comes from the second threshold row and 20
    // from the range row.
    EXPECT_EQ(Dlg().m_Bound.GetDevice(), -12);
    EXPECT_EQ(Dlg().m_Range.GetDevice(), 20);
}

TEST_F(OmbrexTest, ThresholdTakesEvenValuesOnly)
{
    OpenModel<SCPTPIP_Ombrex2440_Dlg>(0);
    struct Case {
        const char* typed;
        int wanted;
    };
    // Odd values go up to the next even one, not away from zero: -11 gives -10 and 11 gives 12. 13
    // lies above the maximum and ends at 12, not 14. -12 is even and at the minimum, so it stays.
    for (const Case& c : {Case{"-11", -10}, Case{"11", 12}, Case{"7", 8}, Case{"-12", -12}, Case{"13", 12}}) {
        Type(Dlg().m_BoundEdit, c.typed);
        EXPECT_EQ(Dlg().m_Bound.GetWanted(), c.wanted) << c.typed;
    }
    // The last typed value, 12, is still waiting to be written. Without dropping it, the clock
    // step further down would send it and the check for no writes would fail.
    Dlg().m_Bound.DropPending();
    // An odd device value stays the device's; the controls show the next even one and nothing is
    // written until the operator changes the threshold.
    ombrex[0]->Edit([](sim::DeviceState& s) { s.regs[0x40] = 0xF9; });  // -7
    // 0xF9 is 249 - 256 = -7. The device value keeps the odd number while the wanted value and the
    // controls move up to -6, so the two differ here without any operator action.
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Bound.GetDevice() == -7; }));
    EXPECT_EQ(Dlg().m_Bound.GetWanted(), -6);
    EXPECT_EQ(Dlg().m_BoundEdit.GetWindowText(), "-6");
    EXPECT_EQ(Dlg().m_BoundSlider.GetValue(), -6);
    AdvanceTimerClock(5000);
    // The predicate can't become true, so this pumps for the full 300 and gives a wrongly queued
    // write time to reach the converter. The result is ignored on purpose.
    bustest::PumpUntil([&] { return false; }, 300);
    EXPECT_TRUE(Writes(*conv2, kOmbrexUnits[0].address).empty());
    // The spin steps by 2 and the slider follows.
    ombrex[0]->Edit([](sim::DeviceState& s) { s.regs[0x40] = 0xF4; });  // -12
    // The step below starts from the shown value, so the -12 must have arrived first; from the
    // earlier -6 the spin would not end at -10.
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_BoundEdit.GetWindowText() == "-12"; }));
    Dlg().m_BoundSpin.Step(true);
    EXPECT_EQ(Dlg().m_BoundEdit.GetWindowText(), "-10");
    EXPECT_EQ(Dlg().m_Bound.GetWanted(), -10);
    EXPECT_EQ(Dlg().m_BoundSlider.GetValue(), -10);
    // The notice is the dialog's only while it is bound.
    dlg->Unbind();
    EXPECT_EQ(Dlg().m_Bound.GetWantedListeners().GetCount(), 0u);
}

TEST_F(OmbrexTest, QueuedWriteKeepsItsValueFromTheRead)
{
    OpenModel<SCPTPIP_Ombrex2440_Dlg>(0);
    // The range must be 30 before the flag is set, as the later check that it is still 30 proves
    // nothing otherwise.
    ASSERT_EQ(Dlg().m_Range.GetDevice(), 30);
    // While the range write waits in the queue, a read takes the signal but not the range.
    Dlg().m_WrRange.SetFlags(LCPTPIPCommand::FlagQueued);
    // Both registers change in one edit. Once the signal shows 5, the new range 10 was there to be
    // read too, so a range still at 30 means that the dialog passed it over and not that the read
    // came too early.
    ombrex[0]->Edit([](sim::DeviceState& s) {
        s.regs[0x23] = 10;
        s.regs[0x33] = 5;
    });
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Signal.GetDevice() == 5; }));
    EXPECT_EQ(Dlg().m_Range.GetDevice(), 30);
    // The flag was set by hand and no command is really on its way, so nothing else would clear
    // it. From then on the next read takes the range again: 10 m, the first entry.
    Dlg().m_WrRange.ClearFlags(LCPTPIPCommand::FlagQueued);
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Range.GetDevice() == 10; }));
    EXPECT_EQ(Dlg().m_RangeList.GetCurSel(), 0);
}

TEST_F(OmbrexTest, FailedReadWithTheLinkDownLeavesAllUndefined)
{
    OpenModel<SCPTPIP_Ombrex2440_Dlg>(0);
    // This is the precondition of the whole test: the values are expected to be dropped for a
    // failed read together with a link that is down.
    ASSERT_TRUE(dlg->GetRecord().device->IsLinkDown());  // no frame decodes the polls here
    // An empty optional means the simulated detector sends no reply. Only code 0x82, the reads, is
    // silenced; the registers keep their contents, so putting the normal handler back is enough to
    // see 3 dB again.
    ombrex[0]->SetHandler(0x82, [](sim::DeviceState&, const sim::Bytes&, size_t) { return std::optional<sim::Bytes>(); });
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Signal.IsUndefined(); }));
    EXPECT_EQ(Dlg().m_SignalEdit.GetWindowText(), "неопр.");
    // The other six are checked without pumping again, so they must have become undefined together
    // with the signal.
    EXPECT_TRUE(Dlg().m_Bound.IsUndefined() && Dlg().m_Speed.IsUndefined() && Dlg().m_Range.IsUndefined() && Dlg().m_Antibird.IsUndefined() &&
                Dlg().m_Sabotage.IsUndefined() && Dlg().m_HFFault.IsUndefined());
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdActionState), "Отсутствие приёма");
    // The next good read brings them back.
    ombrex[0]->SetHandler(0x82, sim::OmbrexHandler(0x82));
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_SignalEdit.GetWindowText() == "3 Дб."; }));
    EXPECT_FALSE(Dlg().m_Bound.IsUndefined());
}

TEST_F(OmbrexTest, ModelsDifferInRangesSpeedAndTheirTexts)
{
    struct Case {
        std::function<std::unique_ptr<Ombrex>()> make;
        int ranges;
        const char* first;
        int selected;  // of the detector's range
        const char* caption;
        const char* low;
        // The numbers are register values, and their unit depends on the model: metres for the
        // 24-40, 24-80 and 5.8-40, tenths of a metre for the 5.8-20, where 25 is 2,5 m and 175 is
        // 17,5 m.
        std::vector<std::pair<int, std::string>> rangeTexts;
        std::pair<int, std::string> speedText;
    };
    // The rows must stand in the order of kOmbrexUnits, because one index picks both the class and
    // the detector it is opened on.
    const Case cases[] = {
        {[] { return std::make_unique<SCPTPIP_Ombrex2440_Dlg>(); }, 7, "10 м.", 4, "Скорость:", "4 м/с",
         {{10, "регулировка (Д=10 м)"}, {40, "регулировка (Д=40 м)"}}, {8, "регулировка (С=8 м/с)"}},
        {[] { return std::make_unique<SCPTPIP_Ombrex2480_Dlg>(); }, 8, "10 м.", 5, "Скорость:", "4 м/с",
         {{80, "регулировка (Д=80 м)"}}, {4, "регулировка (С=4 м/с)"}},
        {[] { return std::make_unique<SCPTPIP_Ombrex5820_Dlg>(); }, 8, "2,5 м.", 2, "Скорость:", "4 м/с",
         {{25, "регулировка (Д=2,5 м)"}, {100, "регулировка (Д=10 м)"}, {175, "регулировка (Д=17,5 м)"}},
         {8, "регулировка (С=8 м/с)"}},
        {[] { return std::make_unique<SCPTPIP_Ombrex5840_Dlg>(); }, 8, " 5 м.", 2, "Перемещение", "1 м",
         {{5, "регулировка (Д=5 м)"}}, {2, "регулировка (Перемещение=2 м)"}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(kOmbrexUnits[i].type);
        // The class is chosen at run time through the factory, so the host and the bus are set
        // here by hand, before Open.
        dlg = c.make();
        dlg->SetHost(host.get());
        dlg->SetBus(&bus);
        EXPECT_TRUE(dlg->IsForDeviceType(kOmbrexUnits[i].type));
        Open(kOmbrexUnits[i].segment);
        ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_RangeList.GetCurSel() == c.selected; }));
        EXPECT_EQ(Dlg().m_RangeList.GetCount(), c.ranges);
        EXPECT_EQ(Dlg().m_RangeList.GetLBText(0), c.first);
        // There is one zone light per list entry; that is what lets the list index serve as the
        // highest zone bit in RangeMask.
        EXPECT_EQ(Dlg().m_Leds.GetCount(), c.ranges);
        EXPECT_EQ(dlg->GetItemText(Ombrex::IdSpeedCaption), c.caption);
        EXPECT_EQ(dlg->GetItemText(Ombrex::IdSpeedLow), c.low);
        for (const auto& [value, text] : c.rangeTexts)
            EXPECT_EQ(Dlg().RangeLogText(value), text);
        EXPECT_EQ(Dlg().SpeedLogText(c.speedText.first), c.speedText.second);
        Drop();
    }
}

TEST_F(OmbrexTest, MovementOfThe58_40WritesOneOrTwo)
{
    OpenModel<SCPTPIP_Ombrex5840_Dlg>(3);
    // The detector starts at 2, the high button, so the click on the low one is a real change.
    // Both values go through register 0x00, the one that holds 4 or 8 m/s on the 24 GHz models.
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Speed.GetDevice() == 2; }));
    EXPECT_TRUE(SCDevIsChecked(dlg->FindItem(Ombrex::IdSpeedHigh)));
    Click(Ombrex::IdSpeedLow);
    AdvanceTimerClock(200);
    ASSERT_TRUE(WaitWrite(Dlg().m_WrSpeed, 1));
    EXPECT_EQ(Writes(*conv2, kOmbrexUnits[3].address).back(), (sim::Bytes{0x83, 0x00, 0x01, 0, 0}));
    EXPECT_EQ(host->archive.back().text, "регулировка (Перемещение=1 м)");
    // The 5.8-20 logs its range write in metres.
    Drop();
    OpenModel<SCPTPIP_Ombrex5820_Dlg>(2);
    Choose(Dlg().m_RangeList, 0);
    AdvanceTimerClock(700);
    // The host and its archive outlive the first dialog, so the line of the movement write still
    // counts and the total to wait for is 2.
    ASSERT_TRUE(WaitWrite(Dlg().m_WrRange, 2));
    EXPECT_EQ(Writes(*conv2, kOmbrexUnits[2].address).back(), (sim::Bytes{0x83, 0x23, 25, 0, 0}));
    EXPECT_EQ(host->archive.back().text, "регулировка (Д=2,5 м)");
}

TEST_F(OmbrexTest, PollGivesInterferenceZonesAndTheLock)
{
    SetPoll(*ombrex[0], 0x02, 0x00, 0xFF, 0x3C);
    OpenModel<SCPTPIP_Ombrex2440_Dlg>(0);
    ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->GetItemText(kSCDevWarningText) == "Помеха"; }));
    // The colour belongs to the warning line alone; the device state line must keep its own even
    // while the warning is shown.
    EXPECT_EQ(SCDevGetTextColour(dlg->FindItem(kSCDevWarningText)), kSCDevWarningColour);
    EXPECT_NE(SCDevGetTextColour(dlg->FindItem(SCDeviceDlg::IdDeviceState)), kSCDevWarningColour);
    // The range 30 m (index 4) lets bits 0..4 through.
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Leds.m_dwMask == 0x1F; }));
    // The interference bits are cut by the same mask as the zones: 0x3C & 0x1F = 0x1C.
    EXPECT_EQ(Dlg().m_Leds.m_dwInterference, 0x1Cu);
    // "20 м." (index 2): bits 0..2; no selection: none at all.
    Dlg().m_RangeList.SetCurSel(2);
    // Changing the selection is enough to change the mask. Index 2 gives bits 0 to 2, 0x07, and
    // 0x3C & 0x07 leaves 0x04.
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Leds.m_dwMask == 0x07; }));
    EXPECT_EQ(Dlg().m_Leds.m_dwInterference, 0x04u);
    Dlg().m_RangeList.SetCurSel(-1);
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Leds.m_dwMask == 0 && Dlg().m_Leds.m_dwInterference == 0; }));
    EXPECT_EQ(Ombrex::RangeMask(-1), 0u);
    // Index 31 needs all 32 bits. A plain 1 << (index + 1) would shift a 32-bit value by 32 here,
    // which is undefined in C++, so this end of the range has its own check.
    EXPECT_EQ(Ombrex::RangeMask(31), 0xFFFFFFFFu);

    // The lock disables exactly the parameter controls.
    SetPoll(*ombrex[0], 0x00, 0x01, 0x00, 0x00);
    // The wait watches a single control; the loop below then checks the full list at once, so the
    // controls have to be switched together.
    ASSERT_TRUE(bustest::PumpUntil([&] { return !dlg->FindItem(Ombrex::IdBound)->IsWindowEnabled(); }));
    EXPECT_EQ(dlg->GetItemText(kSCDevWarningText), "");
    for (UINT id : Ombrex::kLockedControls)
        EXPECT_FALSE(dlg->FindItem(id)->IsWindowEnabled()) << id;
    // These fields show the state of the link and of the running action, and they must stay
    // enabled under the lock.
    for (UINT id : std::initializer_list<UINT>{SCDeviceDlg::IdChanel, SCDeviceDlg::IdAction, SCDeviceDlg::IdActionState,
                                               SCDeviceDlg::IdCommandsPerSec, SCDeviceDlg::IdChanelState, Ombrex::IdLeds})
        EXPECT_TRUE(dlg->FindItem(id)->IsWindowEnabled()) << id;
    SetPoll(*ombrex[0], 0x00, 0x00, 0x00, 0x00);
    ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->FindItem(Ombrex::IdBound)->IsWindowEnabled(); }));
    for (UINT id : Ombrex::kLockedControls)
        EXPECT_TRUE(dlg->FindItem(id)->IsWindowEnabled()) << id;
}

TEST_F(OmbrexTest, LostDeviceClearsTheZonesAndTheWarning)
{
    SetPoll(*ombrex[0], 0x02, 0x00, 0x03, 0x04);
    OpenModel<SCPTPIP_Ombrex2440_Dlg>(0);
    // Zones and warning must be showing before the loss, or the checks for empty ones would pass
    // without anything having been cleared.
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Leds.m_dwMask == 0x03 && dlg->GetItemText(kSCDevWarningText) == "Помеха"; }));
    // The loss is called directly and checked with no pumping in between: the simulated detector
    // still answers, and its next poll could light everything again.
    Dlg().OnDeviceStateLost(nullptr);
    EXPECT_EQ(Dlg().m_Leds.m_dwMask, 0u);
    EXPECT_EQ(Dlg().m_Leds.m_dwInterference, 0u);
    EXPECT_EQ(dlg->GetItemText(kSCDevWarningText), "");
}

TEST_F(OmbrexTest, ImagesOfTheFourModels)
{
    SkipImagesUnderTsan();
    const char* files[] = {"devicedlg_ombrex2440.png", "devicedlg_ombrex2480.png", "devicedlg_ombrex5820.png",
                           "devicedlg_ombrex5840.png"};
    for (size_t i = 0; i < 4; ++i) {
        // The first model gets the warning and the last one the lock. With the ranges selected in
        // the models test, 0x0F and 0x30 give zones 0x0F with interference 0x10 at index 4 and
        // 0x30 at index 5; at index 2 they give zones 0x07 and no interference.
        SetPoll(*ombrex[i], i == 0 ? 0x02 : 0x00, i == 3 ? 0x01 : 0x00, 0x0F, 0x30);
        // OpenModel takes the dialog class as a template argument, so the loop index has to be
        // turned into a type by hand.
        switch (i) {
        case 0: OpenModel<SCPTPIP_Ombrex2440_Dlg>(i, true); break;
        case 1: OpenModel<SCPTPIP_Ombrex2480_Dlg>(i, true); break;
        case 2: OpenModel<SCPTPIP_Ombrex5820_Dlg>(i, true); break;
        default: OpenModel<SCPTPIP_Ombrex5840_Dlg>(i, true); break;
        }
        ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Leds.m_dwMask != 0; }));
        FrameShot(files[i]);
        Drop();
    }
}

}  // namespace

TEST(DeviceDlgClasses, EveryDetectorClassMakesTheDialogOfItsType)
{
    // This is a plain TEST without the fixture, so it has to bring up the application itself
    // before any dialog is created.
    dlgtest::App();
    const std::pair<const char*, const char*> rows[] = {
        {"SCPTPIP_Ombrex2440_Dlg", "Омбрекс 24-40"},        {"SCPTPIP_Ombrex2480_Dlg", "Омбрекс 24-80"},
        {"SCPTPIP_Ombrex5820_Dlg", "Омбрекс 5.8-20"},       {"SCPTPIP_Ombrex5840_Dlg", "Омбрекс 5.8-40"},
        {"SCPTPIP_Tesmorin_M_QX41_Dlg", "Тесморин-М QX41"}, {"SCPTPIP_Tesmorin_M_QX61_Dlg", "Тесморин-М QX61"},
        {"SCPTPIP_Zebin_MI_Dlg", "Зебин-МИ"},               {"SCPTPIP_Tolvek_40_Dlg", "Толвек-40"},
        {"SCPTPIP_Sirvel_200_Dlg", "Сирвел-200"},           {"SCPTPIP_Sirvel_600_Dlg", "Сирвел-600"},
        {"SCPTPIP_Kadmor_200_Dlg", "Кадмор-200"},           {"SCPTPIP_Kadmor_600_Dlg", "Кадмор-600"},
    };
    // Matched to rows by index. The four Ombrex models share template 710, the two 200 models
    // share 706 and the two 600 models 707.
    const WORD templates[] = {710, 710, 710, 710, 711, 708, 704, 705, 706, 707, 706, 707};
    for (size_t i = 0; i < std::size(rows); ++i) {
        // The inner loop doesn't stop at a match, so a class listed twice gives 2 and fails just
        // like a missing one with 0.
        size_t found = 0;
        for (const SCDeviceDlgClass& c : SCDeviceDlgClasses()) {
            if (std::string(c.className) != rows[i].first)
                continue;
            ++found;
            std::unique_ptr<SCDeviceDlg> d = c.create();
            ASSERT_NE(d, nullptr);
            EXPECT_TRUE(d->IsForDeviceType(rows[i].second)) << rows[i].first;
            EXPECT_EQ(d->GetTemplateID(), templates[i]);
            EXPECT_NE(FindDlgTemplate(templates[i]), nullptr);
            // The class name in the table must match the runtime class of the created object; this
            // catches a row whose create function makes another dialog.
            EXPECT_STREQ(d->GetRuntimeClass()->m_lpszClassName, rows[i].first);
        }
        EXPECT_EQ(found, 1u) << rows[i].first;
    }
}
