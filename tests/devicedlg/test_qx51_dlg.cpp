// The QX51 and QX23 dialogs against simulated modules: the short device number, the corridor
// centre's conversion and its two-frame write, the sensitivity write with its archive text, the
// indicator code and the three-line text of a read, a second input kept, the QX23 lock, and the
// images with a live graph.
#include <gtest/gtest.h>

#include <QDir>

#include "devicedlg/SCDeviceDlgClasses.h"
#include "devicedlg/SCTesmorinDlgFactory.h"
#include "tests/devicedlg/TesmorinDlgKit.h"

using namespace dlgtest;

namespace {

using QX51 = SCPTPIP_Tesmorin_M_QX51_Dlg;

// Exercises the QX51 and QX23 dialogs from the conversion helpers up to the frames on the bus.
// SetCorridor preloads a simulated module's registers; the dialog's reads then carry them to the
// indicator, the text and the parameter controls, which the tests await by pumping. Writes go the
// other way, from an edit through a delay timer to register frames and an archive entry. The
// corridor is edited as its centre but stored as two bounds 16 below and above it, and most
// expected numbers follow from that.
void SetCorridor(sim::Device& d, BYTE lower, BYTE upper, BYTE signal, int chanel = 0)
{
    d.Edit([&](sim::DeviceState& s) {
        // Sensitivity has one register per input. The values differ, 30 and 31, so a read of the
        // wrong input's register shows up in the tests.
        s.regs[0x18] = 30;
        s.regs[0x19] = 31;
        s.regs[0x1C + chanel] = lower;
        s.regs[0x1E + chanel] = upper;
        s.regs[sim::kRegQX51Signal + chanel] = signal;
    });
}

class QX51Test : public TesmorinDlgTest {
protected:
    QX51& Dlg() { return static_cast<QX51&>(*dlg); }
    // The position is the indicator's place, not the code from CorridorCode: code 7 stands at
    // position 5 and code 4 at position 2.
    bool WaitIndicator(int position)
    {
        return bustest::PumpUntil([&] { return Dlg().m_Indicator.GetPosition() == position; });
    }
};

// Inside the corridor the code rises from 4 at the lower bound through 7 in the middle to 10 at
// the upper bound, both bounds included. One step outside, 95 or 129, gives 1 or 13. A corridor of
// zero width gives the middle code 7, and a lower bound above the upper one gives 255 whatever the
// signal is.
TEST(QX51Corridor, CodeOfARead)
{
    struct Case {
        BYTE lo, hi, s;
        unsigned code;
    };
    const Case cases[] = {{96, 128, 112, 7}, {96, 128, 128, 10}, {96, 128, 95, 1}, {96, 128, 129, 13},
                          {96, 128, 96, 4},  {100, 100, 100, 7}, {129, 128, 112, 255}};
    for (const Case& c : cases) {
        SCPTPIP_Tesmorin_M_QX51_CmdRdBound read;
        read.m_abValue = {c.lo, c.hi, c.s};
        EXPECT_EQ(QX51::CorridorCode(read), c.code) << int(c.lo) << " " << int(c.hi) << " " << int(c.s);
    }
}

TEST(QX51Corridor, TextPutsTheControlSignalInItsPlace)
{
    // The lines run from the highest value to the lowest, so the signal's line moves: 112 lies
    // between the bounds, 200 goes first and 3 goes last.
    EXPECT_EQ(QX51::CorridorText(96, 128, 112), "Верхний порог:\t128\r\nСигнал контроля:\t112\r\nНижний порог:\t96");
    EXPECT_EQ(QX51::CorridorText(96, 128, 200), "Сигнал контроля:\t200\r\nВерхний порог:\t128\r\nНижний порог:\t96");
    EXPECT_EQ(QX51::CorridorText(96, 128, 3), "Верхний порог:\t128\r\nНижний порог:\t96\r\nСигнал контроля:\t3");
}

TEST(QX51Corridor, CentreAndLowerBoundConvertInRange)
{
    // Raw is the lower bound and the value is the centre, 16 higher. The range 16 to 239 keeps
    // both bounds within a byte: centre 16 gives 0 and 32, centre 239 gives 223 and 255.
    SCDevParCorridor b;
    EXPECT_EQ(b.ValueToRaw(128), 112);
    EXPECT_EQ(b.ValueToRaw(16), 0);
    EXPECT_EQ(b.ValueToRaw(239), 223);
    EXPECT_EQ(b.RawToValue(112), 128);
    EXPECT_EQ(b.RawToValue(223), 239);
    // 240 + 16 is 256, which would become 0 in a byte, so the result is held at 239.
    EXPECT_EQ(b.RawToValue(240), 239);  // a lower bound above 223 does not wrap to 0
    EXPECT_EQ(b.RawToValue(255), 239);
    EXPECT_EQ(b.GetDevice(), 128);
}

TEST_F(QX51Test, RefreshReadsTheCorridorAndTheIndicatorFollows)
{
    SetCorridor(*qx51, 96, 128, 112);
    Make<QX51>();
    Open("Ворота: QX51");
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdDeviceNumber), "5151");
    EXPECT_EQ(dlg->GetWindowText(), "Тесморин-М QX51");
    EXPECT_EQ(dlg->GetChanelList().GetCount(), 2);
    EXPECT_EQ(dlg->GetItemText(QX51::IdBoundMin), "16");
    EXPECT_EQ(dlg->GetItemText(QX51::IdBoundMax), "239");
    ASSERT_TRUE(WaitIndicator(5));  // code 7
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Bound.GetDevice() == 112 && Dlg().m_Level.GetDevice() == 30; }));
    EXPECT_EQ(Dlg().m_BoundEdit.GetWindowText(), "112");
    // The edit shows the lines ended by "\n".
    EXPECT_EQ(dlg->GetItemText(QX51::IdText), "Верхний порог:\t128\nСигнал контроля:\t112\nНижний порог:\t96");
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdAction), "Нет действий");
    // Only the module changes here, with no refresh asked for, so the indicator and text must
    // follow from the dialog's own repeated reads. At 140 the signal is above 128 and its line
    // moves to the top.
    SetCorridor(*qx51, 96, 128, 140);
    ASSERT_TRUE(WaitIndicator(9));  // above
    ASSERT_TRUE(bustest::PumpUntil([&] { return dlg->GetItemText(QX51::IdText).rfind("Сигнал контроля:\t140", 0) == 0; }));
    // The lower bound 250 is above the upper bound 128, so the code is 255. The centre is still
    // taken from the lower bound alone, and 250 + 16 is held at 239.
    SetCorridor(*qx51, 250, 128, 140);
    ASSERT_TRUE(WaitIndicator(10));  // invalid corridor
    EXPECT_EQ(Dlg().m_Bound.GetDevice(), 239);
}

TEST_F(QX51Test, CorridorAndSensitivityWrites)
{
    SetCorridor(*qx51, 96, 128, 112);
    Make<QX51>();
    Open("Ворота: QX51");
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Bound.GetDevice() == 112; }));
    Type(Dlg().m_BoundEdit, "128");
    // An edited value is not sent at once; moving the timer clock on by 2000 lets the delayed
    // write start. The action texts are read before any pumping, while the write is still in
    // progress.
    AdvanceTimerClock(2000);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdAction), "Регулировка центра коридора исправности");
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdActionState), "Выполняется");
    ASSERT_TRUE(bustest::PumpUntil([&] { return host->archive.size() >= 1; }));
    // Centre 128 gives the lower bound 112 (0x70) for register 0x1C and the upper bound 144 (0x90)
    // for 0x1E. The lower bound goes first, and the two frames make a single archive entry.
    EXPECT_EQ(Writes(*conv2, 0x08), (std::vector<sim::Bytes>{{0x83, 0x1C, 0x70, 0x00, 0x00}, {0x83, 0x1E, 0x90, 0x00, 0x00}}));
    EXPECT_EQ(host->archive[0].text, "регулировка (F=128)");
    EXPECT_EQ(Dlg().m_Bound.GetDevice(), 128);

    Type(Dlg().m_LevelEdit, "42");
    AdvanceTimerClock(2000);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdAction), "Регулировка чувствительности");
    ASSERT_TRUE(bustest::PumpUntil([&] { return host->archive.size() >= 2; }));
    // The earlier corridor frames are still in the list, so just the last write is compared: 42 is
    // 0x2A, sent to the first input's register 0x18.
    EXPECT_EQ(Writes(*conv2, 0x08).back(), (sim::Bytes{0x83, 0x18, 0x2A, 0x00, 0x00}));
    EXPECT_EQ(host->archive[1].text, "регулировка (L=42)");
    EXPECT_EQ(host->archive[1].segment, "Ворота: QX51");
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdActionState), "Выполнено");
}

TEST_F(QX51Test, CorridorWritesAtTheEndsOfTheRange)
{
    Make<QX51>();
    QX51& d = Dlg();
    SCDevParamRow* row = d.FindParameter(2);
    ASSERT_NE(row, nullptr);
    struct Case {
        int centre;
        BYTE lower, upper;
    };
    for (const Case& c : {Case{128, 112, 144}, Case{16, 0, 32}, Case{239, 223, 255}}) {
        // The fill function is called directly, with no window open, for channel index 1, hence
        // registers 0x1D and 0x1F. Each argument holds the value in its high byte and the register
        // in its low byte: centre 239 gives 0xDF1D and 0xFF1F.
        row->m_Write.fill(d.m_Bound.ValueToRaw(static_cast<unsigned char>(c.centre)), 1);
        EXPECT_EQ(d.m_WrBound.GetArgument(0), static_cast<DWORD>(c.lower) << 8 | 0x1D) << c.centre;
        EXPECT_EQ(d.m_WrBound.GetArgument(1), static_cast<DWORD>(c.upper) << 8 | 0x1F) << c.centre;
    }
}

TEST_F(QX51Test, SecondInputStaysSelected)
{
    // The signal 41 is one above the lower bound 40 and still gets the lowest inside code. The
    // centre expected below is 40 + 16 = 56, and the sensitivity 31 comes from the second input's
    // register.
    SetCorridor(*qx51, 40, 72, 41, 1);
    Make<QX51>();
    Open("Ворота: QX51 вход 2");
    EXPECT_EQ(dlg->GetRecord().index, 1);
    EXPECT_EQ(dlg->GetChanelList().GetCurSel(), 1);
    ASSERT_TRUE(WaitIndicator(2));  // lowest place inside: code 4
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Bound.GetDevice() == 56 && Dlg().m_Level.GetDevice() == 31; }));
}

TEST_F(QX51Test, Qx23LocksTheCorridorButFollowsIt)
{
    SetCorridor(*qx23, 96, 128, 90);
    Make<SCPTPIP_Tesmorin_M_QX23_Dlg>();
    EXPECT_TRUE(dlg->IsForDeviceType("Тесморин-М QX23"));
    EXPECT_EQ(dlg->GetTemplateID(), 701);
    Open("Ворота: QX23");
    // Disabling covers the edit, spin, slider and both range labels, yet reads must keep updating
    // them: the centre still arrives as 96 + 16 = 112. The sensitivity stays editable.
    for (UINT id : {QX51::IdBound, QX51::IdBoundSpin, QX51::IdBoundSlider, QX51::IdBoundMin, QX51::IdBoundMax})
        EXPECT_FALSE(dlg->FindItem(id)->IsWindowEnabled()) << id;
    EXPECT_TRUE(dlg->FindItem(QX51::IdLevel)->IsWindowEnabled());
    ASSERT_TRUE(WaitIndicator(1));  // below
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Bound.GetDevice() == 112; }));
}

TEST_F(QX51Test, LostSamplesReachTheGraphAsSkipped)
{
    SetCorridor(*qx51, 96, 128, 118);
    qx51->Edit([](sim::DeviceState& s) { s.regs[sim::kRegQX51AnalogBatch] = 6; });  // two lost per batch
    Make<QX51>();
    Open("Ворота: QX51");
    auto count = [&](DWORD state) {
        DWORD n = 0;
        for (DWORD i = 0; i < Dlg().m_Graph.m_aStates.GetCount(); ++i)
            n += Dlg().m_Graph.m_aStates[i] == state;
        return n;
    };
    ASSERT_TRUE(bustest::PumpUntil([&] { return count(LCGRAPH_SKIPPED) >= 10; }));
    // With two of six samples lost, four values arrive for every two skipped, a ratio of two to
    // one. The allowance of 4 covers a batch that is only partly in the graph when the wait ends:
    // 10 skipped samples need at least 16 values.
    EXPECT_GE(count(LCGRAPH_VALUE), 2 * count(LCGRAPH_SKIPPED) - 4);
}

TEST_F(QX51Test, ImagesWithALiveGraph)
{
    SkipImagesUnderTsan();
    for (sim::Device* d : {qx51, qx23}) {
        SetCorridor(*d, 96, 128, 118);
        d->Edit([](sim::DeviceState& s) { s.regs[sim::kRegQX51AnalogBatch] = 4; });
    }
    const char* segments[] = {"Ворота: QX51", "Ворота: QX23"};
    const char* files[] = {"devicedlg_qx51.png", "devicedlg_qx23.png"};
    for (int i = 0; i < 2; ++i) {
        if (i == 0)
            Make<QX51>();
        else {
            // The QX51 dialog is still open in the second round, so its commands are stopped and
            // its window destroyed before the QX23 dialog takes its place.
            bustest::PumpUntil([&] { return dlg->AbortCommands(); });
            dlg->DestroyWindow();
            Make<SCPTPIP_Tesmorin_M_QX23_Dlg>();
        }
        Open(segments[i], true);
        // The shot waits until the graph holds at least 150 samples and the indicator has settled.
        // Signal 118 is slightly above the centre 112, so the place is 6, one above the middle.
        ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Graph.m_dwFill >= 150 && Dlg().m_Indicator.GetPosition() == 6; }));
        Shot(files[i]);
    }
}

}  // namespace

TEST(TesmorinDlgFactory, EveryClassMakesTheDialogOfItsType)
{
    dlgtest::App();
    const char* types[] = {"Тесморин-М QX51", "Тесморин-М QX23", "Тесморин-М QX21", "Тесморин-М QX22"};
    // The types array must keep the order of kSCTesmorinDlgClasses, as both are read by the same
    // index. The first two classes use template 701, the other two 703.
    for (size_t i = 0; i < 4; ++i) {
        std::unique_ptr<SCDeviceDlg> d = SCCreateTesmorinDlg(kSCTesmorinDlgClasses[i]);
        ASSERT_NE(d, nullptr) << kSCTesmorinDlgClasses[i];
        EXPECT_TRUE(d->IsForDeviceType(types[i]));
        EXPECT_EQ(d->GetTemplateID(), i < 2 ? 701 : 703);
        EXPECT_NE(FindDlgTemplate(d->GetTemplateID()), nullptr);
    }
    // A class name outside this family yields null, so a caller can tell that the factory does not
    // handle it.
    EXPECT_EQ(SCCreateTesmorinDlg("SCPTPIP_Sirvel_200_Dlg"), nullptr);
    // The library's class table offers them to the frame's dialog table.
    size_t listed = 0;
    // Each match is also created once, so a row with an empty or failing creator is not counted.
    // One missing or repeated row moves the total away from 4.
    for (const SCDeviceDlgClass& c : SCDeviceDlgClasses())
        for (const char* name : kSCTesmorinDlgClasses)
            if (std::string(c.className) == name && c.create && c.create())
                ++listed;
    EXPECT_EQ(listed, 4u);
}
