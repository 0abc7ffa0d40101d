// The Tolvek-40 dialog against a simulated detector: the writes of mode, threshold and range with
// their request bytes and archive texts, the save, the state poll's warning and locks, a range the
// list does not offer, the lost link, and the graph after a reopen with its image.
#include <gtest/gtest.h>

#include <QDir>

#include "tests/devicedlg/TolvekSirvelDlgKit.h"

using namespace dlgtest;

namespace {

using TolvekDlg = SCPTPIP_Tolvek_40_Dlg;

// Fixture for a single detector model, with helpers that load known register values and imitate a
// choice in the range list.
class TolvekTest : public TolvekSirvelDlgTest {
protected:
    TolvekDlg& Dlg() { return static_cast<TolvekDlg&>(*dlg); }
    void OpenTolvek(bool show = false)
    {
        // Mode 0, threshold 0xFE, which is -2 as a signed byte, range 20 and signal 3.
        SetRegs(Tolvek, {{0x00, 0}, {0x13, 0xFE}, {0x23, 20}, {0x33, 0x03}});
        Make<TolvekDlg>();
        Open("Запад: Толвек", show);
        ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Length.GetDevice() == 20 && Dlg().m_Bound.GetDevice() == -2; }));
    }
    void SelectLength(int index)
    {
        // SetCurSel changes the selection without notifying the parent window, so the
        // CBN_SELCHANGE an operator's choice would cause is sent by hand. Without it the dialog
        // would never learn of the new range.
        Dlg().m_LengthList.SetCurSel(index);
        SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(TolvekDlg::IdLength, CBN_SELCHANGE),
                    reinterpret_cast<LPARAM>(Dlg().m_LengthList.GetSafeHwnd()));
    }
    bool WaitArchive(size_t n)
    {
        return bustest::PumpUntil([&] { return host->archive.size() >= n; });
    }
};

TEST_F(TolvekTest, RefreshShowsTheDetectorsValues)
{
    OpenTolvek();
    EXPECT_EQ(dlg->GetWindowText(), "Толвек-40");
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdDeviceNumber), "00400A01");
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdAction), "Нет действий");
    // OpenTolvek waits for the range and the threshold only, so the signal needs a wait of its
    // own.
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_SignalEdit.GetWindowText() == "3 Дб."; }));
    EXPECT_EQ(Dlg().m_BoundEdit.GetWindowText(), "-2");
    EXPECT_EQ(dlg->GetItemText(TolvekDlg::IdBoundMin), "-6");
    EXPECT_EQ(dlg->GetItemText(TolvekDlg::IdBoundMax), "6");
    EXPECT_EQ(Dlg().m_LengthList.GetCount(), 13);
    EXPECT_EQ(Dlg().m_LengthList.GetCurSel(), 5);  // "20 м."
    EXPECT_TRUE(Checked(TolvekDlg::IdCurtain));
    EXPECT_EQ(Dlg().m_Graph.m_strYName, "дБ");
    EXPECT_EQ(Dlg().m_Graph.m_nXMajorStep, 100);
    // A range the list does not offer leaves it without a selection.
    SetRegs(Tolvek, {{0x23, 30}});
    // The device value becomes 30 all the same; only the list has nothing to select and reports
    // -1.
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Length.GetDevice() == 30; }));
    EXPECT_EQ(Dlg().m_LengthList.GetCurSel(), -1);
}

TEST_F(TolvekTest, WritesAndSaveWithTheirBytesAndTexts)
{
    OpenTolvek();
    SelectLength(10);  // "32 м."
    // A range choice is held for 500 ms: nothing may be written after 400, and the next 100
    // release the write.
    AdvanceTimerClock(400);
    EXPECT_TRUE(Writes(Tolvek).empty());
    AdvanceTimerClock(100);
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdAction), "Регулировка дальности");
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdActionState), "Выполняется");
    // Each change waits for its archive record before the next one is made, so the frames and
    // texts below have a fixed order.
    ASSERT_TRUE(WaitArchive(1));
    Click(TolvekDlg::IdArea);
    AdvanceTimerClock(100);
    ASSERT_TRUE(WaitArchive(2));
    TypeInto(*dlg, Dlg().m_BoundEdit, "4");
    AdvanceTimerClock(2000);
    ASSERT_TRUE(WaitArchive(3));

    // The save button waits for a state poll that allows it.
    ASSERT_TRUE(bustest::PumpUntil([&] { return Enabled(TolvekDlg::IdSave); }));
    SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(TolvekDlg::IdSave, BN_CLICKED), 0);
    EXPECT_FALSE(Enabled(TolvekDlg::IdSave));
    EXPECT_EQ(dlg->GetItemText(SCDeviceDlg::IdAction), "Сохранение параметров");
    ASSERT_TRUE(WaitArchive(4));
    // The range 32 appears as 0x20 in the frame; it is the same number in hexadecimal, not a range
    // of 20.
    EXPECT_EQ(Writes(Tolvek), (std::vector<sim::Bytes>{{0x83, 0x23, 0x20, 0x00, 0x00},
                                                       {0x83, 0x00, 0x01, 0x00, 0x00},
                                                       {0x83, 0x13, 0x04, 0x00, 0x00},
                                                       {0x83, 0x50, 0x00, 0x00, 0x00}}));
    EXPECT_EQ(ArchiveTexts(), (std::vector<std::string>{"регулировка (Д=32)", "регулировка (Р=Площадь)",
                                                        "регулировка (П=4)", "регулировка"}));
    EXPECT_EQ(host->archive[0].segment, "Запад: Толвек");
    // The simulated detector keeps saved values apart from the working registers. Finding 32 there
    // shows that the save took the range written earlier in this test.
    EXPECT_EQ(dev[Tolvek]->State().regs.at(sim::kRegSavedBase + 0x23), 32u);
    EXPECT_EQ(Dlg().m_Length.GetDevice(), 32);
    EXPECT_EQ(Dlg().m_Mode.GetDevice(), 1);
}

TEST_F(TolvekTest, StatePollWarnsAndLocks)
{
    OpenTolvek();
    struct Case {
        // Bit 0x02 of r3 raises the warning. In r4 bit 0 locks the controls and bit 1 the save, so
        // 0x03 locks both, while the warning alone locks nothing.
        BYTE r3, r4;
        const char* warning;
        bool controls, save;
    };
    const Case cases[] = {{0x02, 0x00, "Помеха", true, true},
                          {0x00, 0x02, "", true, false},
                          {0x00, 0x01, "", false, true},
                          {0x02, 0x03, "Помеха", false, false}};
    const UINT controls[] = {TolvekDlg::IdCurtain, TolvekDlg::IdArea, TolvekDlg::IdBoundSlider,
                             TolvekDlg::IdBound,   TolvekDlg::IdBoundSpin, TolvekDlg::IdLength};
    for (const Case& c : cases) {
        SetState(Tolvek, c.r3, c.r4);
        // The warning, the save button and one control are awaited together; the other controls
        // must have followed in the same update and are checked at once.
        ASSERT_TRUE(bustest::PumpUntil([&] {
            return dlg->GetItemText(TolvekDlg::IdWarning) == c.warning && Enabled(TolvekDlg::IdSave) == c.save &&
                   Enabled(TolvekDlg::IdCurtain) == c.controls;
        })) << int(c.r3) << " " << int(c.r4);
        for (UINT id : controls)
            EXPECT_EQ(Enabled(id), c.controls) << id;
    }
}

TEST_F(TolvekTest, LostLinkMakesTheValuesUndefined)
{
    OpenTolvek();
    // A precondition: while the link counts as down, a streaming read that gets no data reports
    // the device as undefined, which is what the silence below relies on.
    ASSERT_TRUE(dlg->GetRecord().device->IsLinkDown());
    Silence(Tolvek);
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_SignalEdit.GetWindowText() == "неопр."; }));
    EXPECT_TRUE(Dlg().m_Length.IsUndefined());
    EXPECT_TRUE(Dlg().m_Mode.IsUndefined());
    // An undefined threshold does not keep the last value read, -2, but falls back to the lower
    // end of its range, -6.
    EXPECT_EQ(Dlg().m_Bound.GetDevice(), -6);
}

TEST_F(TolvekTest, GraphStartsEmptyAfterAReopenAndImage)
{
    SkipImagesUnderTsan();
    SetRegs(Tolvek, {{sim::kRegAnalogBatch, 6}});
    OpenTolvek(true);
    ASSERT_TRUE(bustest::PumpUntil([&] { return Dlg().m_Graph.m_dwFill >= 40; }));
    // The close is posted and handled while the next line pumps. It destroys the window but not
    // the dialog object, so the test can still look at the graph and later call Open without
    // another Make.
    PostMessage(dlg->GetSafeHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(bustest::PumpUntil([&] { return !dlg->GetSafeHwnd(); }));
    // The samples are gone as soon as the window is closed, and the reopened graph must not bring
    // them back.
    EXPECT_EQ(Dlg().m_Graph.m_dwFill, 0u);
    Open("Запад: Толвек", true);
    EXPECT_EQ(Dlg().m_Graph.m_dwFill, 0u);
    EXPECT_EQ(Dlg().m_Graph.GetCapacity(), 1001u);
    SetState(Tolvek, 0x02, 0x00);
    // At least 60 new samples and the warning have to arrive before the image is taken.
    ASSERT_TRUE(bustest::PumpUntil([&] {
        return Dlg().m_Graph.m_dwFill >= 60 && dlg->GetItemText(TolvekDlg::IdWarning) == "Помеха";
    }));
    Shot("devicedlg_tolvek40.png");
}

}  // namespace
