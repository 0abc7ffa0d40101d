// The Sirvel and Kadmor dialogs against simulated detectors: every write with its request bytes and
// archive text on the 200 and 600 models, the save logged per segment, the third litera and the
// locks of the four variants, the threshold line that follows the slider, the graph's signal and
// level views with the 600 setting mode, and the images.
#include <gtest/gtest.h>

#include <QDir>

#include "tests/devicedlg/TolvekSirvelDlgKit.h"

using namespace dlgtest;

namespace {

using Sirvel = SCPTPIP_Sirvel_200_Dlg;

// The tests drive the four variants through this one fixture. Dlg() casts to the 200 class
// whatever OpenSirvel created, so each variant has to derive from that class for the shared
// members and control ids to hold.
class SirvelTest : public TolvekSirvelDlgTest {
protected:
    Sirvel& Dlg() { return static_cast<Sirvel&>(*dlg); }
    // Litera 2, mode 0, threshold -6, justify 0, signal -4, level 30; signal samples.
    void OpenSirvel(Detector d, bool show = false)
    {
        // Registers hold raw bytes and negative values are two's complement: 0xFA is 250 - 256 =
        // -6 and 0xFC is -4. They are set before the dialog is opened, so its first read already
        // finds them.
        SetRegs(d, {{0x00, 2}, {0x13, 0}, {0x23, 0}, {0x40, 0xFA}, {0x46, 0}, {0x33, 0xFC}, {0x45, 30},
                    {sim::kRegAnalogStatus, 1}});
        switch (d) {
        case Sirvel200: Make<SCPTPIP_Sirvel_200_Dlg>(); break;
        case Sirvel600: Make<SCPTPIP_Sirvel_600_Dlg>(); break;
        case Kadmor200: Make<SCPTPIP_Kadmor_200_Dlg>(); break;
        default: Make<SCPTPIP_Kadmor_600_Dlg>(); break;
        }
        Open(kDetectors[d].segment, show);
        // Opening does not wait for the first reads. Pumping until both the threshold and the
        // level have arrived gives the tests known device values to start from.
        ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Bound.GetDevice() == -6 && Dlg().m_Level.GetDevice() == 30; }));
    }
    // The dialog goes as the frame's shutdown takes it, so that another can be opened.
    void Drop()
    {
        // AbortCommands is called again and again while messages are pumped, until it returns
        // true. After that the window is destroyed first and the object that owns it is freed
        // last.
        bustest::PumpUntil([&] { return dlg->AbortCommands(); });
        dlg->DestroyWindow();
        dlg.reset();
    }
    bool WaitArchive(size_t n)
    {
        // Here n is the total since the test began, not the number of new records. A test that has
        // already waited for 2 waits for 4 to see two more.
        return bustest::PumpUntil([&] { return host->archive.size() >= n; });
    }
    // SendMessage returns only after the dialog has handled the click, so a test can check the
    // button's new state on the next line.
    void Save() { SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(Sirvel::IdSave, BN_CLICKED), 0); }
    const SCStaticGraphLevel& Line() { return Dlg().m_Graph.m_aLevels[0]; }
};

TEST_F(SirvelTest, EveryWriteOfThe200ModelWithItsBytesAndText)
{
    OpenSirvel(Sirvel200);
    EXPECT_EQ(dlg->GetWindowText(), "Сирвел-200");
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdDeviceNumber), "00020001");
    EXPECT_EQ(Dlg().m_SignalEdit.GetWindowText(), "-4 Дб.");
    EXPECT_EQ(Dlg().m_LevelEdit.GetWindowText(), "30 Дб.");
    EXPECT_EQ(dlg->GetItemText(Sirvel::IdBoundMin), "-10");
    EXPECT_EQ(dlg->GetItemText(Sirvel::IdBoundMax), "-3");
    EXPECT_TRUE(Checked(Sirvel::IdLitera2));
    struct Step {
        // A step is an operator's change, the timer delay in milliseconds after which it goes out,
        // and the action text expected then. Typed text waits 2000, a radio button 100, and the
        // save goes at once.
        std::function<void()> change;
        uint64_t delay;
        const char* action;
    };
    const Step steps[] = {
        {[&] { TypeInto(*dlg, Dlg().m_BoundEdit, "-5"); }, 2000, "Регулировка порога"},
        {[&] { Click(Sirvel::IdLitera1); }, 100, "Изменение частотной литеры"},
        {[&] { Click(Sirvel::IdMode1); }, 100, "Изменение режима применения"},
        {[&] { Click(Sirvel::IdJustify1); }, 100, "Изменение режима юстировки"},
        {[&] { Save(); }, 0, "Сохранение параметров"},
    };
    // The last step saves, so the steps start only when the save button is enabled.
    ASSERT_TRUE(bustest::PumpUntil([&] { return Enabled(Sirvel::IdSave); }));
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].change();
        // The action text is checked straight after the clock moves, before any waiting. The wait
        // for record i + 1 then lets each command finish before the next change, which keeps the
        // frames in the order of the steps.
        AdvanceTimerClock(steps[i].delay);
        EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdAction), steps[i].action);
        ASSERT_TRUE(WaitArchive(i + 1)) << steps[i].action;
    }
    // Each frame is 0x83, the register, then the value with its low byte first. The threshold -5
    // goes out as 0xFB, and the save is a write of 0 to register 0x50.
    EXPECT_EQ(Writes(Sirvel200), (std::vector<sim::Bytes>{{0x83, 0x40, 0xFB, 0x00, 0x00},
                                                          {0x83, 0x00, 0x01, 0x00, 0x00},
                                                          {0x83, 0x13, 0x01, 0x00, 0x00},
                                                          {0x83, 0x46, 0x01, 0x00, 0x00},
                                                          {0x83, 0x50, 0x00, 0x00, 0x00}}));
    EXPECT_EQ(ArchiveTexts(), (std::vector<std::string>{"регулировка (П=-5)", "регулировка (Л=1)",
                                                        "регулировка (Р=Козырек)", "регулировка (Ю=Вкл)",
                                                        "регулировка"}));
    EXPECT_EQ(Dlg().m_Bound.GetDevice(), -5);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdActionState), "Выполнено");
}

TEST_F(SirvelTest, The600ModelWritesItsSettingModeAndLogsPerSegment)
{
    OpenSirvel(Sirvel600);
    EXPECT_EQ(dlg->GetTemplateID(), 707);
    EXPECT_EQ(dlg->GetItemText(Sirvel::IdMode1), "Автоматический");
    // With 0x13 at 1 and 0x23 still at 0, a dialog that read the wrong register would already show
    // mode 1. The click must therefore count as a change and be written to 0x23.
    SetRegs(Sirvel600, {{0x13, 1}});  // the application mode is not the 600's
    Click(Sirvel::IdMode1);
    AdvanceTimerClock(100);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdAction), "Изменение режима настройки");
    // This detector belongs to two segments, so one write on the wire gives two archive records.
    // The two writes of this test end with four records but only two frames.
    ASSERT_TRUE(WaitArchive(2));
    ASSERT_TRUE(bustest::PumpUntil([&] { return Enabled(Sirvel::IdSave); }));
    Save();
    EXPECT_FALSE(Enabled(Sirvel::IdSave));  // until the next state poll
    ASSERT_TRUE(WaitArchive(4));
    EXPECT_EQ(Writes(Sirvel600), (std::vector<sim::Bytes>{{0x83, 0x23, 0x01, 0x00, 0x00}, {0x83, 0x50, 0x00, 0x00, 0x00}}));
    EXPECT_EQ(ArchiveTexts(), (std::vector<std::string>{"регулировка (Р=Автоматический)", "регулировка (Р=Автоматический)",
                                                        "регулировка", "регулировка"}));
    EXPECT_EQ(host->archive[0].segment, "Запад: Сирвел-600");
    EXPECT_EQ(host->archive[1].segment, "Запад: Сирвел-600 (дубль)");
    // The 600 read takes the setting mode, not the application mode.
    AdvanceTimerClock(1000);
    // Register 0x13 still holds 1 from the start of the test, so a mode of 0 can only have been
    // read from 0x23.
    SetRegs(Sirvel600, {{0x23, 0}});
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Mode.GetDevice() == 0; }));
}

TEST_F(SirvelTest, ThirdLiteraAndLocksOfTheFourVariants)
{
    struct Case {
        Detector d;
        // Tells whether the operator may choose the third litera on this variant; the two Kadmor
        // models offer it.
        bool third;
    };
    const Case cases[] = {{Sirvel200, false}, {Kadmor200, true}, {Sirvel600, false}, {Kadmor600, true}};
    const UINT controls[] = {Sirvel::IdLitera1, Sirvel::IdLitera2, Sirvel::IdMode0,     Sirvel::IdMode1,
                             Sirvel::IdBoundSlider, Sirvel::IdBound, Sirvel::IdBoundSpin, Sirvel::IdJustify0,
                             Sirvel::IdJustify1};
    for (const Case& c : cases) {
        SetRegs(c.d, {{0x00, 3}});
        OpenSirvel(c.d);
        // OpenSirvel puts litera 2 into register 0x00, so the 3 has to be set again once the
        // dialog is open.
        SetRegs(c.d, {{0x00, 3}});
        EXPECT_TRUE(dlg->IsForDeviceType(kDetectors[c.d].type));
        ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Litera.GetDevice() == 3; }));
        // The button shows the device's litera even on the Sirvel models, where it stays disabled
        // and cannot be chosen.
        EXPECT_TRUE(Checked(Sirvel::IdLitera3));
        // Bit 0 of r4 locks the controls and bit 1 locks the save, independently: 0x01 leaves the
        // save enabled and 0x02 leaves the controls enabled. The closing 0x00 proves that the save
        // comes back after its lock.
        for (BYTE r4 : {0x00, 0x01, 0x02, 0x00}) {
            SetState(c.d, 0, r4);
            const bool locked = r4 & 1;
            // One control and the save button stand for the whole poll. The remaining controls are
            // then checked without waiting, so they have to change in the same update.
            ASSERT_TRUE(bustest::PumpUntil([&] {
                return Enabled(Sirvel::IdLitera1) == !locked && Enabled(Sirvel::IdSave) == !(r4 & 2);
            })) << kDetectors[c.d].type << " " << int(r4);
            for (UINT id : controls)
                EXPECT_EQ(Enabled(id), !locked) << id;
            // The third litera is kept out of the list above because it needs both an unlocked
            // device and a variant that offers it.
            EXPECT_EQ(Enabled(Sirvel::IdLitera3), c.third && !locked) << kDetectors[c.d].type << " " << int(r4);
        }
        Drop();
    }
}

TEST_F(SirvelTest, ThresholdLineFollowsTheSliderAndTheGraphView)
{
    OpenSirvel(Sirvel200);
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Graph.m_dwFill > 0; }));
    EXPECT_EQ(Dlg().GetGraphMode(), Sirvel::GraphSignal);
    EXPECT_FALSE(Line().m_bHidden);
    EXPECT_EQ(Line().m_nValue, -6);
    // The line moves with the slider; the write follows a second after the last move.
    Drag(Dlg().m_BoundSlider, -4);
    // The line has moved although no time has passed and nothing has been written.
    EXPECT_EQ(Line().m_nValue, -4);
    // 900 ms must send nothing; the next 100 complete the slider's 1000 ms delay and the write
    // goes out with 0xFC, which is -4.
    AdvanceTimerClock(900);
    EXPECT_TRUE(Writes(Sirvel200).empty());
    AdvanceTimerClock(100);
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Bound.GetDevice() == -4; }));
    EXPECT_EQ(Writes(Sirvel200), (std::vector<sim::Bytes>{{0x83, 0x40, 0xFC, 0x00, 0x00}}));

    // Level samples: the level view without the line; signal samples bring both back.
    SetRegs(Sirvel200, {{sim::kRegAnalogStatus, 0}});
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().GetGraphMode() == Sirvel::GraphLevel; }));
    EXPECT_EQ(Dlg().m_Graph.GetWindowText(), "Уровень:");
    EXPECT_EQ(Dlg().m_Graph.m_nMin, 0);
    EXPECT_EQ(Dlg().m_Graph.m_nMax, 70);
    EXPECT_TRUE(Line().m_bHidden);
    SetRegs(Sirvel200, {{sim::kRegAnalogStatus, 1}});
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().GetGraphMode() == Sirvel::GraphSignal; }));
    EXPECT_EQ(Dlg().m_Graph.GetWindowText(), "Сигнал:");
    EXPECT_EQ(Dlg().m_Graph.m_nMin, -10);
    EXPECT_EQ(Dlg().m_Graph.m_nMax, 3);
    EXPECT_FALSE(Line().m_bHidden);
}

TEST_F(SirvelTest, The600LineShowsOnlyInManualMode)
{
    OpenSirvel(Sirvel600);
    EXPECT_FALSE(Line().m_bHidden);
    // Setting mode 1 is automatic. The line disappears while the samples are still signal samples,
    // so the view itself must not change.
    SetRegs(Sirvel600, {{0x23, 1}});
    ASSERT_TRUE(bustest::PumpUntil([&] { return Line().m_bHidden; }));
    EXPECT_EQ(Dlg().GetGraphMode(), Sirvel::GraphSignal);
    // An operator's choice alone does not move the line: the device's setting mode does.
    Click(Sirvel::IdMode0);
    EXPECT_TRUE(Line().m_bHidden);
    // This releases the delayed write of mode 0. The line returns only when a later read brings
    // that 0 back from the device.
    AdvanceTimerClock(100);
    ASSERT_TRUE(bustest::PumpUntil([&] { return !Line().m_bHidden; }));
    EXPECT_EQ(Writes(Sirvel600), (std::vector<sim::Bytes>{{0x83, 0x23, 0x00, 0x00, 0x00}}));
}

TEST_F(SirvelTest, Images)
{
    SkipImagesUnderTsan();
    struct Case {
        Detector d;
        uint32_t samples;  // 0 level, 1 signal
        const char* file;
    };
    const Case cases[] = {{Sirvel200, 1, "devicedlg_sirvel200.png"},
                          {Sirvel600, 0, "devicedlg_sirvel600.png"},
                          {Kadmor200, 1, "devicedlg_kadmor200.png"},
                          {Kadmor600, 1, "devicedlg_kadmor600.png"}};
    for (const Case& c : cases) {
        // Bit 0x02 of the first state byte raises the warning text that the wait below looks for.
        SetState(c.d, 0x02, 0x00);
        OpenSirvel(c.d, true);
        // Set after opening, because OpenSirvel itself selects signal samples. 0xF6 is -10 as a
        // signed byte, the bottom of the signal scale, while 20 lies within the level scale of 0
        // to 70.
        SetRegs(c.d, {{sim::kRegAnalogStatus, c.samples}, {sim::kRegAnalogNext, c.samples ? 0xF6 : 20},
                      {sim::kRegAnalogBatch, 1}});
        // The view, at least 40 samples and the warning must all be there at once, otherwise the
        // image could catch a half-updated dialog.
        ASSERT_TRUE(bustest::PumpUntil([&] {
            return Dlg().GetGraphMode() == (c.samples ? Sirvel::GraphSignal : Sirvel::GraphLevel) &&
                   Dlg().m_Graph.m_dwFill >= 40 && dlg->GetItemText(Sirvel::IdWarning) == "Помеха";
        })) << c.file;
        Shot(c.file);
        Drop();
    }
}

}  // namespace
