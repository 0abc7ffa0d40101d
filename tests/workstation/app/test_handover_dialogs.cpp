// The handover's windows on the running workstation: the question with its countdown (given on
// "Отдать управление" or when nobody answers, refused and remembered on "Отказать"), the notice
// window shown when control arrives here, and the control pane of the status bar.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QWidget>

#include <filesystem>
#include <string>

#include "platform/WindowTimer.h"
#include "tests/workstation/app/AppTestKit.h"
#include "workstation/MainFrmNet.h"
#include "workstation/PCHandoverDlgTemplates.h"

using namespace apptest;

namespace {

// Runs each test against a fully started workstation whose timers follow a hand-driven clock, so a
// thirty-second countdown takes no real time. The fixture holds the program, while the tests reach
// the question and notice windows through the frame's station parts.
class HandoverDialogs : public WorkstationTest {
protected:
    void SetUp() override
    {
        // Order matters: the manual clock is switched on before InitInstance, so timers the frame
        // starts during creation already follow it. A failed ASSERT here makes googletest skip the
        // test body, yet TearDown still runs.
        WorkstationTest::SetUp();
        UseManualTimerClock(true);
        ASSERT_TRUE(app.InitInstance());
        frame = app.Frame();
        handover = frame->GetHandover();
        ASSERT_NE(handover, nullptr);
    }
    void TearDown() override
    {
        // The workstation closes while the manual clock is still on; the real clock returns only
        // after the program has ended, so no later test inherits the manual one.
        EXPECT_TRUE(CloseWorkstation(app));
        app.ExitInstance();
        UseManualTimerClock(false);
        WorkstationTest::TearDown();
    }
    // Seconds on the frame's clock, the event loop served after each.
    static void Seconds(int n)
    {
        // Moves in one-second steps instead of one jump of n seconds, so the work of each tick is
        // served before the clock moves again.
        for (int i = 0; i < n; ++i) {
            AdvanceTimerClock(1000);
            QCoreApplication::processEvents();
        }
    }
    static void Click(CDialogEx& dlg, UINT id)
    {
        // The dialog's window must exist and hold this id, because GetDlgItem's result is
        // dereferenced before the check below. That ASSERT leaves only this helper, not the
        // calling test.
        auto* button = qobject_cast<QPushButton*>(dlg.GetDlgItem(id)->GetWidget());
        ASSERT_NE(button, nullptr);
        button->click();
        QCoreApplication::processEvents();
    }
    std::string ControlPane() { return frame->GetStatusBar().GetPaneText(5); }
    static void Shot(CDialogEx& dlg, const char* name)
    {
        std::filesystem::create_directories(VESK_SCREENSHOT_DIR);
        EXPECT_TRUE(dlg.GetWidget()->grab().save(QString(VESK_SCREENSHOT_DIR "/") + name));
    }

    TestApp app;
    // Both pointers are borrowed from the running program and are set anew in SetUp; the fixture
    // never deletes them.
    CMainFrame* frame = nullptr;
    SCHandover* handover = nullptr;
};

// Builds the complete expected text, so one comparison checks the station's name and the seconds
// left together.
std::string Question(const char* station, unsigned seconds)
{
    return std::string("Поступил запрос от станции ") + station +
           "\nна получение прав управления.\nДо принятия решения осталось " + std::to_string(seconds) + " сек.";
}

}  // namespace

TEST_F(HandoverDialogs, TheQuestionCountsDownAndGivesControlWhenNobodyAnswers)
{
    EXPECT_EQ(ControlPane(), "Управление не установлено");
    ASSERT_TRUE(frame->AskForControl(SCNetIdentity("Пост 2", "5")));
    PCTryMasterDlg& dlg = frame->GetStationParts()->question;
    ASSERT_TRUE(dlg.IsWindowVisible());
    EXPECT_EQ(dlg.GetWindowText(), "");
    EXPECT_EQ(dlg.m_stText.GetWindowText(), Question("Пост 2", 30));
    EXPECT_TRUE(dlg.GetWidget()->windowFlags() & Qt::WindowStaysOnTopHint);
    // Centred over the frame, 100 pixels below its top.
    RECT own, parent;
    dlg.GetWindowRect(&own);
    frame->GetWindowRect(&parent);
    EXPECT_EQ(own.top, parent.top + 100);
    // Compares doubled centres (left + right) to avoid halving; a difference of 1 is half a pixel,
    // which odd widths can produce.
    EXPECT_LE(std::abs((own.left + own.right) - (parent.left + parent.right)), 1);
    Shot(dlg, "handover_question.png");

    Seconds(1);
    EXPECT_EQ(dlg.m_stText.GetWindowText(), Question("Пост 2", 29));
    // 1 + 28 seconds have passed, so 30 - 29 = 1 is shown and control must not have been given
    // yet. The next second brings the count to zero, which closes the window and names the asking
    // station as master.
    Seconds(28);
    EXPECT_EQ(dlg.m_stText.GetWindowText(), Question("Пост 2", 1));
    EXPECT_FALSE(frame->GetNetSettings().master.HasName());
    Seconds(1);
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(dlg.m_Timer.IsRunning());
    EXPECT_EQ(frame->GetNetSettings().master.m_strName, "Пост 2");
    EXPECT_EQ(frame->GetNetSettings().master.m_nPriority, 5);
    EXPECT_EQ(ControlPane(), "Управление у станции Пост 2");
    // Running out of time counts as consent, so no refusal may be recorded.
    EXPECT_EQ(handover->GetRefused().GetCount(), 0u);
}

TEST_F(HandoverDialogs, TheOperatorGivesOrRefusesAndARefusalIsHeld)
{
    // The dialog object outlives its window, so this one reference serves all three questions
    // below.
    PCTryMasterDlg& dlg = frame->GetStationParts()->question;
    ASSERT_TRUE(frame->AskForControl(SCNetIdentity("Пост 3", "7")));
    // Leaves the first countdown at 25, so the 30 seen after the second request proves a restart
    // under the new station's name.
    Seconds(5);
    // A new question starts the countdown afresh.
    ASSERT_TRUE(frame->AskForControl(SCNetIdentity("Пост 2", "5")));
    EXPECT_EQ(dlg.m_stText.GetWindowText(), Question("Пост 2", 30));
    Click(dlg, IDCANCEL);
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(frame->GetNetSettings().master.HasName());
    ASSERT_NE(handover->GetRefused().GetNameIndex("Пост 2"), LCDB_NOT_FOUND);
    EXPECT_EQ(handover->GetRefused().GetValueAsU32("Пост 2"), frame->GetNetSettings().refusalHold);
    // Aged by the frame's per-second work, gone after the hold time.
    Seconds(1);
    EXPECT_EQ(handover->GetRefused().GetValueAsU32("Пост 2"), frame->GetNetSettings().refusalHold - 1);
    // With the second already spent, hold + 1 seconds have passed in total.
    Seconds(static_cast<int>(frame->GetNetSettings().refusalHold));
    EXPECT_EQ(handover->GetRefused().GetCount(), 0u);

    // Пост 3 was never refused, its first question was only replaced, so it may ask again.
    ASSERT_TRUE(frame->AskForControl(SCNetIdentity("Пост 3", "7")));
    Click(dlg, IDOK);
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
    EXPECT_EQ(frame->GetNetSettings().master.m_strName, "Пост 3");
    EXPECT_EQ(ControlPane(), "Управление у станции Пост 3");
    // Nothing more happens once the question is answered.
    Seconds(30);
    EXPECT_EQ(frame->GetNetSettings().master.m_strName, "Пост 3");
}

TEST_F(HandoverDialogs, TheNoticeShowsWhenControlArrivesFromAnotherStation)
{
    PCInfoDlg& notice = frame->GetStationParts()->notice;
    // Made with the window, hidden.
    ASSERT_NE(notice.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(notice.IsWindowVisible());
    EXPECT_EQ(notice.GetWindowText(), "Уведомление");

    // Control going to another station raises no notice; it also sets up the change of master that
    // the next call turns back to this station.
    handover->ApplyMaster(SCNetIdentity("Пост 2", "5"));
    EXPECT_FALSE(notice.IsWindowVisible());
    handover->ApplyMaster(frame->GetNetSettings().own);
    ASSERT_TRUE(notice.IsWindowVisible());
    EXPECT_EQ(notice.m_stText.GetWindowText(), "Управление получено");
    EXPECT_EQ(ControlPane(), "Управление у станции ПОСТ-1");
    RECT own, parent;
    notice.GetWindowRect(&own);
    frame->GetWindowRect(&parent);
    EXPECT_EQ(own.top, parent.top + 100);
    Shot(notice, "handover_notice.png");
    EXPECT_TRUE(frame->GetStatusBar().GetWidget()->grab().save(VESK_SCREENSHOT_DIR "/handover_control_pane.png"));
    Click(notice, IDOK);
    EXPECT_FALSE(notice.IsWindowVisible());
    // Unlike the question, whose window is gone once answered, the notice is only hidden and keeps
    // its handle.
    EXPECT_NE(notice.GetSafeHwnd(), nullptr);
}
