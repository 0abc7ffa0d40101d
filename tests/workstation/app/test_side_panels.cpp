// The installation document on the running workstation: its fixed title, its side panels placed
// around the scheme, the child frame locked in place, and an alarm standing in the strip with the
// list above it, the legend and the clock.
#include <gtest/gtest.h>

#include <QCursor>
#include <QMdiArea>
#include <QWidget>

#include <filesystem>

#include "tests/workstation/app/SegmentTestKit.h"
#include "workstation/panels/PCPanelTemplates.h"

using namespace apptest;

namespace {

constexpr const char* kZone = "Север: зона 1";

TEST(Document, OpensAnyFileAndKeepsItsFixedTitle)
{
    App();
    CVESKSysDoc doc;
    EXPECT_FALSE(doc.IsOpened());
    EXPECT_TRUE(doc.OnOpenDocument("/nonexistent/not a document.txt"));
    EXPECT_TRUE(doc.IsOpened());
    doc.SetPathName("/tmp/Object.vkd");
    EXPECT_EQ(doc.GetTitle(), "Тест для Darvel-Devices");
    doc.SetTitle("Другой заголовок");
    EXPECT_EQ(doc.GetTitle(), "Тест для Darvel-Devices");
}

class SidePanels : public SegmentTest {};

TEST_F(SidePanels, ThePanelsSurroundTheSchemeAndTheChildFrameStaysWhereItWasPut)
{
    Start();
    EXPECT_TRUE(doc->IsOpened());
    EXPECT_EQ(doc->GetTitle(), "Тест для Darvel-Devices");
    QMdiArea* area = frame->GetMDIClient();
    const int w = area->width(), h = area->height();
    const QRect clock = doc->m_CurrentDateTime.GetWidget()->geometry();
    EXPECT_EQ(clock, QRect(w - clock.width(), h - 73, clock.width(), 73));
    EXPECT_EQ(doc->m_AlarmMsgDlg.GetWidget()->geometry(), QRect(0, h - 73, w - clock.width(), 73));
    EXPECT_EQ(doc->m_ActionBar.GetWidget()->geometry(), QRect(0, 0, 332, h - 73));
    for (CWndWidget* panel : {static_cast<CWndWidget*>(&doc->m_CurrentDateTime), static_cast<CWndWidget*>(&doc->m_AlarmMsgDlg),
                              static_cast<CWndWidget*>(&doc->m_ActionBar)})
        EXPECT_TRUE(panel->IsWindowVisible());

    auto* child = dynamic_cast<CChildFrame*>(frame->MDIGetActive());
    ASSERT_NE(child, nullptr);
    child->SetWindowPos(nullptr, 332, 0, w - 332, h - 73, SWP_NOZORDER | SWP_NOACTIVATE);
    child->LockPosition();
    const QRect placed = child->GetWidget()->geometry();
    EXPECT_EQ(placed, QRect(332, 0, w - 332, h - 73));
    child->SetWindowPos(nullptr, 10, 10, 200, 200, SWP_NOZORDER);
    child->GetWidget()->setGeometry(0, 0, 100, 100);  // past the window messages
    EXPECT_EQ(child->GetWidget()->geometry(), placed);
    Stop();
}

TEST_F(SidePanels, AnAlarmStandsInTheStripWithTheListAboveIt)
{
    Start();
    auto* child = dynamic_cast<CChildFrame*>(frame->MDIGetActive());
    ASSERT_NE(child, nullptr);
    const QMdiArea* area = frame->GetMDIClient();
    EXPECT_TRUE(child->IsPositionLocked());
    // A screen of a workstation's size: the panels and the child frame follow the frame.
    frame->GetWidget()->resize(1600, 1000);
    ASSERT_TRUE(PumpUntil([&] { return area->width() > 1500; }));
    EXPECT_EQ(child->GetWidget()->geometry(), QRect(332, 0, area->width() - 332, area->height() - 73));
    ASSERT_TRUE(PumpUntil([&] { return StateOf(kZone) == 2; }));
    ClearAlarms();
    sounds.Clear();
    SampleDevices().at(0x01)->Edit([](sim::DeviceState& s) { s.pollPayload[0] = 0x01; });
    ASSERT_TRUE(PumpUntil([&] { return !Alarms().empty(); }));
    EXPECT_EQ(Alarms()[0].m_strSource, kZone);
    PCAlarmMsgDlg& strip = doc->m_AlarmMsgDlg;
    EXPECT_EQ(strip.GetMessageText(), std::string(kZone) + ": " + Alarms()[0].m_strMessage);
    ASSERT_FALSE(sounds.Log().empty());
    EXPECT_EQ(sounds.Log()[0], "loop Alarm.wav");
    EXPECT_EQ(sounds.Calls()[0].path, inst.Root() + "/Object/Sounds/Alarm.wav");
    ASSERT_NE(strip.GetAlarmList(), nullptr);
    const QRect list = strip.GetAlarmList()->GetWidget()->geometry();
    EXPECT_TRUE(strip.GetAlarmList()->IsWindowVisible());
    EXPECT_EQ(list.bottom() + 1, strip.GetWidget()->geometry().top());
    // The rows stretch with the list to the strip's width, keeping the template's margin of 2 units.
    const QRect rows = strip.GetAlarmList()->m_List.GetWidget()->geometry();
    EXPECT_EQ(list.width(), strip.GetWidget()->width());
    EXPECT_LE(list.width() - rows.right(), 6);
    // The clock's first tick writes its lines.
    EXPECT_TRUE(PumpUntil([&] { return doc->m_CurrentDateTime.GetDlgItem(IDC_CLOCK_TIME)->GetWindowText() != "Время"; }));
    std::filesystem::create_directories(VESK_SCREENSHOT_DIR);
    EXPECT_TRUE(frame->GetWidget()->grab().save(VESK_SCREENSHOT_DIR "/workstation_alarm.png"));
    // With the mouse away from the list and the strip, the list fades out after seven ticks and the
    // legend below it shows; the message stays in the strip.
    QCursor::setPos(frame->GetWidget()->mapToGlobal(QPoint(frame->GetWidget()->width() - 20, 60)));
    for (int i = 0; i < 7; ++i)
        SendMessage(strip.GetAlarmList()->GetSafeHwnd(), WM_TIMER, 1, 0);
    EXPECT_TRUE(PumpUntil([&] { return !strip.GetAlarmList()->IsWindowVisible(); }));
    EXPECT_EQ(strip.GetMessageText(), std::string(kZone) + ": " + Alarms()[0].m_strMessage);
    EXPECT_TRUE(frame->GetWidget()->grab().save(VESK_SCREENSHOT_DIR "/workstation_alarm_legend.png"));
    Stop();
}

}  // namespace
