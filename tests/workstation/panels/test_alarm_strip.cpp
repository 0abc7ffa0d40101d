// The alarm strip and the alarm list: the alarms listed and shown, the sounds through alarm, click,
// reminder and accepting, the confirmation with its Russian endings, the header's selection modes,
// the list glued on top of its strip, hiding after the mouse has left, and never taking the keyboard.
#include <QCursor>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTreeView>

#include "tests/workstation/panels/PanelTestKit.h"
#include "ui/QtText.h"
#include "workstation/panels/PCAlarmListDlg.h"
#include "workstation/panels/PCAlarmMsgDlg.h"

namespace {

using namespace paneltest;

class AlarmStripTest : public PanelTest {
protected:
    AlarmStripTest()
    {
        strip.m_pHost = &host;
        EXPECT_TRUE(strip.Create(IDD_ALARM_MSG, &client));
        strip.SetWindowPos(nullptr, 0, 720 - 73, 1050, 73, SWP_NOZORDER | SWP_SHOWWINDOW);
        QCursor::setPos(client.m_widget.mapToGlobal(QPoint(640, 100)));
    }
    PCAlarmListDlg& List() { return *strip.GetAlarmList(); }
    PCAlarmListCtrl& Rows() { return List().m_List; }
    std::string Text(UINT id) { return List().GetDlgItem(id)->GetWindowText(); }
    std::vector<std::string> Segments()
    {
        std::vector<std::string> out;
        for (int i = 0; i < Rows().GetItemCount(); ++i)
            out.push_back(Rows().GetRecord(i)->m_strSource);
        return out;
    }
    std::vector<int> Selected()
    {
        std::vector<int> out;
        for (int i = 0; i < Rows().GetItemCount(); ++i)
            if (Rows().GetItemState(i, LVIS_SELECTED))
                out.push_back(i);
        return out;
    }
    // A real click of the left or right button on a row.
    void ClickRow(int row, Qt::MouseButton button = Qt::LeftButton)
    {
        auto* view = qobject_cast<QTreeView*>(Rows().GetWidget());
        const QPoint at = view->visualRect(view->model()->index(row, 4)).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at), button, button, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, view->viewport()->mapToGlobal(at), button, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &press);
        QCoreApplication::sendEvent(view->viewport(), &release);
    }
    void ClickHeader(int column)
    {
        auto* view = qobject_cast<QTreeView*>(Rows().GetWidget());
        emit view->header()->sectionClicked(column);
    }
    bool ListShown() { return strip.GetAlarmList() && List().IsWindowVisible(); }

    PCAlarmMsgDlg strip;
};

TEST_F(AlarmStripTest, TwoQuickAlarmsKeepTheFirstInTheStripAndCountTwo)
{
    strip.AddAlarm(Alarm("Север: зона 1", "Тревога"));
    strip.AddAlarm(Alarm("Ворота: калитка", "Вскрытие", 1, 1, 4));
    ASSERT_NE(strip.GetAlarmList(), nullptr);
    EXPECT_EQ(strip.GetMessageText(), "Север: зона 1: Тревога");
    EXPECT_EQ(strip.m_pCurrent, Rows().GetRecord(0));
    EXPECT_TRUE(strip.GetDlgItem(IDC_ALARM_ACCEPT)->IsWindowEnabled());
    EXPECT_EQ(Text(IDC_ALARM_TOTAL), "2");
    EXPECT_EQ(Segments(), (std::vector<std::string>{"Север: зона 1", "Ворота: калитка"}));
    EXPECT_EQ(Rows().GetItemText(1, 1), "2");
    EXPECT_EQ(Rows().GetItemText(0, 2), "1.05.2024");
    EXPECT_TRUE(ListShown());
    EXPECT_EQ(Text(IDC_ALARM_MODE), "По порядку");
    // Each alarm woke the display; the saver is held while messages stand.
    EXPECT_EQ(display.Log(), (std::vector<std::string>{"display on", "saver held", "display on"}));
    SaveScreenshot(client.m_widget.grab().toImage(), "alarm_strip_and_list.png");
}

TEST_F(AlarmStripTest, SoundsThroughAlarmClickReminderNewAlarmAndLastAccept)
{
    strip.AddAlarm(Alarm("Север: зона 1", "Тревога"));
    ClickRow(0);  // the operator reacted: the loop stops, the reminder starts
    EXPECT_NE(strip.m_nReminderTimer, 0u);
    EXPECT_EQ(host.shown, (std::vector<std::pair<std::string, int>>{{"Север: зона 1", 2}}));
    AdvanceTimerClock(30000);
    strip.AddAlarm(Alarm("Ворота: калитка", "Вскрытие"));
    EXPECT_EQ(strip.m_nReminderTimer, 0u);
    ClickRow(1, Qt::RightButton);
    EXPECT_EQ(host.shown.back(), (std::pair<std::string, int>{"Ворота: калитка", 1}));
    ClickHeader(1);
    strip.OnAccept();
    EXPECT_EQ(Rows().GetItemCount(), 0);
    EXPECT_EQ(strip.m_nReminderTimer, 0u);
    AdvanceTimerClock(60000);  // no reminder any more
    EXPECT_EQ(sounds.Log(), (std::vector<std::string>{"loop Alarm.wav", "stop", "once AlarmListNotEmpty.wav", "stop",
                                                      "loop Alarm.wav", "stop", "stop"}));
    EXPECT_EQ(sounds.Playing(), "");
    const std::string path = sounds.Calls()[0].path;
    EXPECT_EQ(path, "/nonexistent/vesk/Object/Sounds/Alarm.wav");
    EXPECT_EQ(sounds.Calls()[0].flags & (SND_ASYNC | SND_LOOP | SND_NOSTOP), SND_ASYNC | SND_LOOP | SND_NOSTOP);
    // The list faded out, the main window came back, the saver is no longer held.
    EXPECT_FALSE(ListShown());
    EXPECT_EQ(host.activations, 1);
    EXPECT_EQ(host.rightsAsked, std::vector<int>{8});
    EXPECT_EQ(display.Log().back(), "saver released");
    EXPECT_EQ(strip.GetMessageText(), "");
    EXPECT_FALSE(strip.GetDlgItem(IDC_ALARM_ACCEPT)->IsWindowEnabled());
}

TEST_F(AlarmStripTest, AnotherAlarmDuringTheLoopKeepsItPlaying)
{
    display.SetSaverRunning(true);
    strip.AddAlarm(Alarm("Север: зона 1", "Тревога"));
    strip.AddAlarm(Alarm("Север: зона 2", "Тревога"));
    EXPECT_EQ(sounds.Log(), (std::vector<std::string>{"loop Alarm.wav", "loop Alarm.wav, kept"}));
    EXPECT_EQ(display.Log(), (std::vector<std::string>{"display on", "saver closed", "saver held", "display on"}));
}

TEST_F(AlarmStripTest, ConfirmationNamesTheCountWithItsRussianEnding)
{
    struct Case {
        int count;
        const char* text;  // null: no question
    };
    const Case cases[] = {
        {1, nullptr},
        {3, "В списке выбрано 3 сообщения.\n\nПринять все выбранные сообщения ?"},
        {21, "В списке выбрано 21 сообщение.\n\nПринять все выбранные сообщения ?"},
        {11, "В списке выбрано 11 сообщений.\n\nПринять все выбранные сообщения ?"},
    };
    for (const Case& c : cases) {
        boxes.Clear();
        for (int i = 0; i < c.count; ++i)
            strip.AddAlarm(Alarm(("Зона " + std::to_string(i)).c_str(), "Тревога"));
        ClickHeader(1);
        EXPECT_EQ(Text(IDC_ALARM_MODE), "Весь список");
        strip.OnAccept();
        EXPECT_EQ(Rows().GetItemCount(), 0) << c.count;
        ASSERT_EQ(boxes.Count(), c.text ? 1u : 0u) << c.count;
        if (c.text) {
            EXPECT_EQ(boxes.Last().text, c.text);
            EXPECT_EQ(boxes.Last().caption, "Подтверждение действия");
            EXPECT_EQ(boxes.Last().type & (MB_YESNO | MB_ICONQUESTION), MB_YESNO | MB_ICONQUESTION);
        }
    }
    // "No" keeps every message.
    for (int i = 0; i < 3; ++i)
        strip.AddAlarm(Alarm("Зона", "Тревога"));
    ClickHeader(1);
    boxes.SetAnswer(IDNO);
    strip.OnAccept();
    EXPECT_EQ(Rows().GetItemCount(), 3);
    EXPECT_TRUE(strip.GetDlgItem(IDC_ALARM_ACCEPT)->IsWindowEnabled());
}

TEST_F(AlarmStripTest, HeaderClicksSelectBySegmentAndByStateWithoutAQuestionForStates)
{
    strip.AddAlarm(Alarm("Север: зона 1", "Тревога", 1, 0, 3, 0xA001));
    strip.AddAlarm(Alarm("Север: зона 2", "Тревога", 1, 0, 3, 0xA001));
    strip.AddAlarm(Alarm("Север: зона 1", "Вскрытие", 1, 1, 4, 0xA001));
    strip.AddAlarm(Alarm("Ворота", "Тревога", 1, 0, 3, 0xB002));
    ClickHeader(4);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 2}));
    EXPECT_EQ(Text(IDC_ALARM_MODE), "По названию участка");
    AdvanceTimerClock(200);  // the selection tick keeps the header's mode
    EXPECT_EQ(Text(IDC_ALARM_MODE), "По названию участка");
    EXPECT_EQ(Text(IDC_ALARM_SELECTED), "2");
    ClickHeader(5);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1}));  // same device, input 0, state 3
    EXPECT_EQ(Text(IDC_ALARM_MODE), "По состоянию");
    strip.OnAccept();
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(Segments(), (std::vector<std::string>{"Север: зона 1", "Ворота"}));
    EXPECT_EQ(strip.GetMessageText(), "Север: зона 1: Вскрытие");
    ClickHeader(3);  // no selection mode of its own
    EXPECT_NE(Text(IDC_ALARM_MODE), "Весь список");
}

TEST(AlarmListRules, StateSelectionFollowsTheKindAndStateTable)
{
    LCPTPIPDevice a(nullptr, 1, 1, 0xA001, 38400, "t"), a2(nullptr, 1, 2, 0xA001, 38400, "t"), b(nullptr, 1, 3, 0xB002, 38400, "t");
    auto rec = [](LCPTPIPDevice* d, LONG kind, LONG chanel, LONG state) {
        PCAlarmMsgData r(nullptr, d, kind, chanel);
        r.m_nState = state;
        return r;
    };
    struct Case {
        PCAlarmMsgData r, q;
        bool selected;
    };
    const Case cases[] = {
        {rec(&a, 0, 0, 3), rec(&a2, 0, 0, 3), true},   // equal serial numbers are the same device
        {rec(&a, 0, 0, 3), rec(&b, 0, 0, 3), false},
        {rec(&a, 0, 0, 1), rec(&b, 0, 0, 1), true},    // a state below 2: any device
        {rec(&a, 1, 2, 4), rec(&a, 1, 2, 5), true},    // 4 and 5 go together
        {rec(&a, 1, 2, 4), rec(&b, 1, 2, 4), false},
        {rec(&a, 1, 2, 7), rec(&a, 1, 2, 8), false},
        {rec(&a, 1, 2, 2), rec(&b, 1, 2, 2), true},
        {rec(&a, 1, 2, 2), rec(&b, 1, 3, 2), false},   // another channel index
        {rec(&a, 2, 0, 1), rec(&b, 2, 0, 1), false},
        {rec(&a, 2, 0, 0), rec(&b, 2, 0, 0), true},
        {rec(nullptr, 1, 0, 3), rec(nullptr, 1, 0, 3), false},  // no device: never the same one
        {rec(&a, 3, 0, 0), rec(&a, 3, 0, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PCAlarmListDlg::SameState(c.r, c.q), c.selected)
            << c.r.m_nChanelKind << "/" << c.r.m_nState << " " << c.q.m_nChanelKind << "/" << c.q.m_nState;
    EXPECT_STREQ(PCAlarmListDlg::ModeText(6), "Не определён");
}

TEST_F(AlarmStripTest, AHandMadeSelectionIsShownAfterTheSelectionTicks)
{
    strip.AddAlarm(Alarm("Север: зона 1", "Тревога"));
    strip.AddAlarm(Alarm("Север: зона 2", "Обрыв"));
    Rows().SelectItem(0, false);
    Rows().SelectItem(1, true);
    AdvanceTimerClock(100);
    EXPECT_EQ(strip.GetMessageText(), "Север: зона 1: Тревога");  // one tick is not enough
    AdvanceTimerClock(100);
    EXPECT_EQ(strip.GetMessageText(), "Север: зона 2: Обрыв");
    EXPECT_EQ(Text(IDC_ALARM_MODE), "Произвольный");
}

TEST_F(AlarmStripTest, ANewFirstAlarmBringsTheListBackAfterEverythingWasAccepted)
{
    strip.AddAlarm(Alarm("Север: зона 1", "Тревога"));
    strip.OnAccept();
    ASSERT_FALSE(ListShown());
    strip.AddAlarm(Alarm("Ворота", "Вскрытие"));
    EXPECT_TRUE(ListShown());
    EXPECT_EQ(strip.GetMessageText(), "Ворота: Вскрытие");
    EXPECT_EQ(Text(IDC_ALARM_TOTAL), "1");
}

TEST_F(AlarmStripTest, TheListStaysGluedOnTopOfTheStrip)
{
    strip.AddAlarm(Alarm("Север: зона 1", "Тревога"));
    const QRect s = Geometry(strip);
    const QRect l = Geometry(List());
    EXPECT_EQ(l.left(), s.left());
    EXPECT_EQ(l.width(), s.width());
    EXPECT_EQ(l.top() + l.height(), s.top());
    // Moves and resizes away from the strip are refused.
    List().SetWindowPos(nullptr, 100, 50, 400, 200, SWP_NOZORDER);
    List().MoveWindow(l.left(), l.top() - 30, l.width(), l.height());
    EXPECT_EQ(Geometry(List()), l);
    // The strip moves: the list goes with it.
    strip.SetWindowPos(nullptr, 0, 600, s.width(), 73, SWP_NOZORDER);
    EXPECT_EQ(Geometry(List()).bottom() + 1, 600);
    EXPECT_EQ(Geometry(List()).left(), 0);
    // The strip widens with the frame (1920 pixels less the clock): the list and its rows stretch
    // with it, keeping the template's margins.
    const int rightMargin = l.width() - Rows().GetWidget()->geometry().right();
    strip.SetWindowPos(nullptr, 0, 600, 1694, 73, SWP_NOZORDER);
    EXPECT_EQ(Geometry(List()).width(), 1694);
    EXPECT_EQ(Geometry(List()).width() - Rows().GetWidget()->geometry().right(), rightMargin);
}

TEST_F(AlarmStripTest, TheListHidesSevenTicksAfterTheMouseLeftAndHoverBringsItBack)
{
    strip.AddAlarm(Alarm("Север: зона 1", "Тревога"));
    QCursor::setPos(List().GetWidget()->mapToGlobal(QPoint(10, 10)));
    AdvanceTimerClock(5000);
    EXPECT_TRUE(ListShown());
    QCursor::setPos(client.m_widget.mapToGlobal(QPoint(640, 100)));
    AdvanceTimerClock(1500);
    EXPECT_TRUE(ListShown());
    AdvanceTimerClock(250);
    EXPECT_FALSE(ListShown());
    // The mouse over the strip shows it again, unless a highlight suppresses hovering.
    MSG move{strip.GetSafeHwnd(), WM_MOUSEMOVE, 0, 0, 0, POINT{5, 5}};
    strip.m_bHoverSuppressed = 1;
    strip.PreTranslateMessage(&move);
    EXPECT_FALSE(ListShown());
    strip.OnHighlightEnded();
    strip.PreTranslateMessage(&move);
    EXPECT_TRUE(ListShown());
}

TEST_F(AlarmStripTest, AHighlightUnderTheListDimsItUntilTheHighlightEnds)
{
    strip.AddAlarm(Alarm("Север: зона 1", "Тревога"));
    const QPoint at = List().GetWidget()->mapToGlobal(QPoint(0, 0));
    EXPECT_FALSE(List().DimOver(RECT{at.x() - 50, at.y() - 50, at.x() - 1, at.y() - 1}));
    ASSERT_TRUE(List().DimOver(RECT{at.x() - 50, at.y() - 50, at.x(), at.y()}));  // touching
    EXPECT_EQ(List().m_nMinAlpha, List().m_nRestAlpha);
    EXPECT_TRUE(List().GetWidget()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(ListShown());  // dimmed, not hidden
    strip.ShowCurrentOnScheme(2);
    EXPECT_EQ(strip.m_bHoverSuppressed, 1);
    EXPECT_EQ(host.shown.back(), (std::pair<std::string, int>{"Север: зона 1", 2}));
    strip.OnHighlightEnded();
    EXPECT_EQ(strip.m_bHoverSuppressed, 0);
    EXPECT_NE(List().m_nMinAlpha, List().m_nRestAlpha);
    EXPECT_FALSE(List().GetWidget()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(AlarmStripTest, AcceptingNeedsRightEightAndTheListHoldsAHundred)
{
    for (int i = 0; i < 101; ++i)
        strip.AddAlarm(Alarm(("Зона " + std::to_string(i)).c_str(), "Тревога"));
    EXPECT_EQ(Rows().GetItemCount(), 100);
    EXPECT_EQ(Text(IDC_ALARM_TOTAL), "100");
    EXPECT_EQ(sounds.Log().size(), 101u);  // the 101st still sounds
    host.granted = false;
    strip.OnAccept();
    EXPECT_EQ(Rows().GetItemCount(), 100);
    EXPECT_EQ(host.rightsAsked, std::vector<int>{8});
    EXPECT_TRUE(strip.GetDlgItem(IDC_ALARM_ACCEPT)->IsWindowEnabled());
}

}  // namespace

// The operator types in a window of his own (a password field) while the list comes up: by a first
// alarm (which selects and focuses its row), by the mouse over the strip, for a strip inside the
// frame's client area and for one that is a window of its own (its list is one too).
TEST_F(AlarmStripTest, TheListComingUpLeavesTheKeyboardWithTheFieldTypedIn)
{
    for (const bool ownWindow : {false, true}) {
        SCOPED_TRACE(ownWindow ? "a strip of its own" : "a strip in the client area");
        PCAlarmMsgDlg own;
        PCAlarmMsgDlg& s = ownWindow ? own : strip;
        if (ownWindow) {
            own.m_pHost = &host;
            ASSERT_TRUE(own.Create(IDD_ALARM_MSG, nullptr));
            own.SetWindowPos(nullptr, 0, 600, 1050, 73, SWP_NOZORDER | SWP_SHOWWINDOW);
        }
        QLineEdit field;
        const auto type = [&] {
            field.show();
            field.activateWindow();
            field.setFocus();
        };
        const auto typing = [&] {
            QCoreApplication::processEvents();
            return QApplication::activeWindow() == &field && QApplication::focusWidget() == &field;
        };
        type();
        ASSERT_TRUE(typing());
        s.AddAlarm(Alarm("Север: зона 1", "Тревога"));
        ASSERT_TRUE(s.GetAlarmList() && s.GetAlarmList()->IsWindowVisible());
        // The offscreen platform activates every window it maps (a window manager is asked not to).
        if (ownWindow)
            type();
        EXPECT_TRUE(typing()) << "a first alarm took the keyboard";
        MSG move{s.GetSafeHwnd(), WM_MOUSEMOVE, 0, 0, 0, POINT{5, 5}};
        s.PreTranslateMessage(&move);
        EXPECT_TRUE(typing()) << "the hover took the keyboard";
        s.AddAlarm(Alarm("Север: зона 2", "Тревога"));
        EXPECT_TRUE(typing()) << "a second alarm took the keyboard";
        if (ownWindow)
            continue;
        // Hidden with the mouse away, brought back by the mouse over the strip.
        QCursor::setPos(client.m_widget.mapToGlobal(QPoint(640, 100)));
        AdvanceTimerClock(2000);
        ASSERT_FALSE(s.GetAlarmList()->IsWindowVisible());
        s.PreTranslateMessage(&move);
        ASSERT_TRUE(s.GetAlarmList()->IsWindowVisible());
        EXPECT_TRUE(typing()) << "the hover took the keyboard";
    }
}
