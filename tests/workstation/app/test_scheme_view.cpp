// The scheme view on the running workstation: state colours in its pixels, the magnifier's zoom
// texts, the position text, clicks that operate a segment and those that do not, the partial
// repaint of a state change (one paint for the changes of a turn, none out of sight), the missing
// background and scheme file, and screenshots of the window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QMdiArea>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

#include <filesystem>
#include <optional>

#include "bus/core/LCPTPIPSegment.h"
#include "tests/sim/SimPollReports.h"
#include "tests/workstation/app/AppTestKit.h"
#include "ui/CCtlCommon.h"
#include "ui/CControlBar.h"
#include "workstation/VESKSysView.h"

using namespace apptest;

namespace {

constexpr const char* kNorth1 = "Север: зона 1";
constexpr const char* kNorth2 = "Север: зона 2";
constexpr const char* kEast = "Восток: зона 1";

class SchemeViewTest : public WorkstationTest {
protected:
    void Start()
    {
        ASSERT_TRUE(app.InitInstance());
        frame = app.Frame();
        frame->m_bAutoDelete = false;
        view = frame->GetActiveSysView();
        ASSERT_NE(view, nullptr);
    }
    void Stop()
    {
        EXPECT_TRUE(CloseWorkstation(app));
        app.ExitInstance();
    }
    int Segment(const char* name) { return frame->GetBus().GetSegments().FindSegment(name); }
    DWORD StateOf(const char* name)
    {
        return frame->GetBus().GetSegments().GetSegment(static_cast<DWORD>(Segment(name)))->GetChanel()->m_dwState;
    }
    // A client point in the middle of the segment's first line, scrolled into sight (a later
    // scroll moves it).
    POINT At(const char* name)
    {
        const int i = Segment(name);
        const LCGDIObject* o = view->m_pScheme->GetObject(static_cast<DWORD>(i));
        const RECT* r = o->m_pBlock->GetVector(0)->GetRect();
        const LONG x = (r->left + r->right) / 2 + o->m_nX + view->m_pScheme->m_SegmentLayer.m_nOriginX;
        const LONG y = (r->top + r->bottom) / 2 + o->m_nY + view->m_pScheme->m_SegmentLayer.m_nOriginY;
        view->EnsureRectVisible(RECT{x, y, x, y}, 30);
        const RECT& pic = view->GetPictureRect();
        return POINT{x + pic.left - view->GetScrollX(), y + pic.top - view->GetScrollY()};
    }
    // The colour of the picture at the segment's point.
    QColor ColourOf(const char* name)
    {
        const POINT p = At(name);
        return Grab().pixelColor(p.x, p.y);
    }
    void WaitHighlightEnd() { ASSERT_TRUE(PumpUntil([&] { return !frame->GetTimer(7).IsRunning(); })); }
    void Send(UINT message, WPARAM keys, POINT p)
    {
        ::SendMessage(view->GetSafeHwnd(), message, keys, MAKELPARAM(p.x, p.y));
    }
    void Wheel(int delta) { ::SendMessage(view->GetSafeHwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<SHORT>(delta))), 0); }
    QImage Grab() { return view->GetWidget()->grab().toImage(); }
    std::string Status() { return frame->GetStatusBar().GetPaneText(0); }
    void Click(POINT down, POINT up, WPARAM keys = 0)
    {
        Send(WM_MOUSEMOVE, keys, down);
        Send(WM_LBUTTONDOWN, keys | MK_LBUTTON, down);
        Send(WM_MOUSEMOVE, keys | MK_LBUTTON, up);
        Send(WM_LBUTTONUP, keys, up);
    }
    // The zone in alarm through the simulated device, the other disarmed by a click on the scheme.
    void AlarmAndDisarm()
    {
        ASSERT_TRUE(PumpUntil([&] { return StateOf(kNorth1) == 2 && StateOf(kEast) == 2; }));
        // Input 1 of the QX21 in alarm; the rest of its answer stays as it was.
        SampleDevices().at(0x01)->Edit([](sim::DeviceState& s) { s.pollPayload[0] |= 0x01; });
        ASSERT_TRUE(PumpUntil([&] { return StateOf(kNorth1) == 3; }));
        const POINT east = At(kEast);
        Click(east, east);
        ASSERT_TRUE(PumpUntil([&] { return StateOf(kEast) == 1; }));
    }

    TestApp app;
    CMainFrame* frame = nullptr;
    CVESKSysView* view = nullptr;
};

::testing::AssertionResult Near(const QColor& got, int r, int g, int b)
{
    if (std::abs(got.red() - r) <= 3 && std::abs(got.green() - g) <= 3 && std::abs(got.blue() - b) <= 3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.red() << "," << got.green() << "," << got.blue() << ") instead of ("
                                         << r << "," << g << "," << b << ")";
}

void SaveShot(QWidget* w, const char* name)
{
    std::filesystem::create_directories(VESK_SCREENSHOT_DIR);
    EXPECT_TRUE(w->grab().save(QString::fromLatin1(VESK_SCREENSHOT_DIR "/") + QString::fromLatin1(name)));
}

}  // namespace

TEST_F(SchemeViewTest, WithoutItsBackgroundTheSegmentsShowTheirStateColoursOnWhite)
{
    std::filesystem::remove(inst.Root() + "/Object/Schemes/Scheme1.bmp");
    Start();
    EXPECT_NE(Status().find("Фоновое изображение схемы не загружено"), std::string::npos) << Status();
    AlarmAndDisarm();
    ASSERT_TRUE(PumpUntil([&] { return StateOf(kNorth2) == 2; }));
    WaitHighlightEnd();
    EXPECT_TRUE(Near(ColourOf(kNorth2), 108, 171, 255));
    EXPECT_TRUE(Near(ColourOf(kNorth1), 255, 87, 87));
    EXPECT_TRUE(Near(ColourOf(kEast), 87, 224, 129));
    view->EnsureRectVisible(RECT{0, 0, 0, 0}, 0);
    EXPECT_TRUE(Near(Grab().pixelColor(2, 2), 255, 255, 255));
    SaveShot(frame->GetWidget(), "scheme_view_no_background.png");
    Stop();
}

TEST_F(SchemeViewTest, AStateChangeRecomposesOnlyTheSegmentsRectangle)
{
    Start();
    ASSERT_TRUE(PumpUntil([&] { return StateOf(kNorth1) == 2; }));
    const POINT p = At(kNorth1);
    Grab();
    // A mark in the composed picture far from the segment survives the segment's repaint.
    const RECT r = view->GetObjectPictureRect(Segment(kNorth1));
    QImage& composed = view->GetComposed().GetImage();
    const QPoint mark = r.left > 40 ? QPoint(5, 5) : QPoint(composed.width() - 5, composed.height() - 5);
    composed.setPixelColor(mark, QColor(1, 2, 3));
    PCAlarmMsgData rec;
    frame->FillSegmentMsgData(Segment(kNorth1), rec);
    frame->SetChannelState(rec, true, 1);
    ASSERT_EQ(StateOf(kNorth1), 1u);
    const QImage shot = Grab();
    EXPECT_EQ(composed.pixelColor(mark), QColor(1, 2, 3));
    const QColor green = shot.pixelColor(p.x, p.y);
    EXPECT_GT(green.green(), 150);
    EXPECT_LT(green.blue(), 160);
    EXPECT_LT(green.red(), 120);
    // The application's activation redraws the whole picture at once.
    ::SendMessage(frame->GetSafeHwnd(), WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_FALSE(view->m_bDirty);
    EXPECT_NE(composed.pixelColor(mark), QColor(1, 2, 3));
    Stop();
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) : m_widget(w) { w->installEventFilter(this); }
    ~PaintCounter() override { m_widget->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == m_widget && e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;

private:
    QWidget* m_widget;
};

TEST_F(SchemeViewTest, ChangesInOneTurnRepaintOnceAndAChangeOutOfSightNotAtAll)
{
    Start();
    ASSERT_TRUE(PumpUntil([&] { return StateOf(kNorth1) == 2 && StateOf(kNorth2) == 2 && StateOf(kEast) == 2; }));
    QWidget* w = view->GetWidget();
    QImage& composed = view->GetComposed().GetImage();
    const auto disarm = [&](const char* name) {
        PCAlarmMsgData rec;
        frame->FillSegmentMsgData(Segment(name), rec);
        frame->SetChannelState(rec, true, 1);
    };
    // Whatever else is pending is painted first; then nothing but the changes paints.
    const auto settle = [&] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    // The segment's colour in the composed picture as it stands (nothing scrolled), if in sight.
    const auto composedColour = [&](const char* name) -> std::optional<QColor> {
        const LCGDIObject* o = view->m_pScheme->GetObject(static_cast<DWORD>(Segment(name)));
        const RECT* r = o->m_pBlock->GetVector(0)->GetRect();
        const QPoint p((r->left + r->right) / 2 + o->m_nX + view->m_pScheme->m_SegmentLayer.m_nOriginX - view->GetScrollX(),
                       (r->top + r->bottom) / 2 + o->m_nY + view->m_pScheme->m_SegmentLayer.m_nOriginY - view->GetScrollY());
        return composed.rect().contains(p) ? std::optional<QColor>(composed.pixelColor(p)) : std::nullopt;
    };

    // Three segments changed in one turn of the event loop: one paint shows them all, and a mark
    // away from them survives it.
    At(kNorth1);
    Grab();
    settle();
    const QPoint mark(composed.width() - 3, composed.height() - 3);
    composed.setPixelColor(mark, QColor(1, 2, 3));
    {
        PaintCounter counter(w);
        for (const char* name : {kNorth1, kNorth2, kEast})
            disarm(name);
        ASSERT_TRUE(PumpUntil([&] { return counter.paints > 0; }));
        settle();
        EXPECT_EQ(counter.paints, 1);
    }
    EXPECT_EQ(composed.pixelColor(mark), QColor(1, 2, 3));
    int shown = 0;
    for (const char* name : {kNorth1, kNorth2, kEast}) {
        EXPECT_EQ(StateOf(name), 1u) << name;
        if (const std::optional<QColor> c = composedColour(name)) {
            ++shown;
            EXPECT_TRUE(c->green() > 150 && c->blue() < 160 && c->red() < 120) << name;
        }
    }
    EXPECT_GT(shown, 0);

    // A segment wholly out of sight: its change neither recomposes nor paints anything.
    const QRect seen(0, 0, composed.width(), composed.height());
    int hidden = -1;
    for (const RECT corner : {RECT{0, 0, 0, 0}, RECT{100000, 100000, 100000, 100000}}) {
        view->EnsureRectVisible(corner, 0);
        for (const char* name : {kNorth1, kNorth2, kEast}) {
            const RECT r = view->GetObjectPictureRect(Segment(name));
            if (!seen.translated(view->GetScrollX(), view->GetScrollY()).intersects(QRect(r.left, r.top, RectWidth(r), RectHeight(r))))
                hidden = Segment(name);
        }
        if (hidden != -1)
            break;
    }
    ASSERT_NE(hidden, -1) << "every segment stays in sight";
    Grab();
    settle();
    composed.setPixelColor(mark, QColor(1, 2, 3));
    {
        PaintCounter counter(w);
        PCAlarmMsgData rec;
        frame->FillSegmentMsgData(hidden, rec);
        frame->SetChannelState(rec, true, 2);
        settle();
        EXPECT_EQ(counter.paints, 0);
    }
    EXPECT_EQ(composed.pixelColor(mark), QColor(1, 2, 3));
    Stop();
}

TEST_F(SchemeViewTest, TheWheelZoomsTheMagnifierByTwoWithinTwoAndSixteen)
{
    Start();
    const POINT p = At(kNorth1);
    Send(WM_RBUTTONDOWN, MK_RBUTTON, p);
    EXPECT_TRUE(view->IsMagnifierOn());
    EXPECT_TRUE(view->IsPanningOrZooming());
    EXPECT_EQ(Status(), "Увеличение: x4.0    (регулируется колесиком мыши)");
    Wheel(120);
    EXPECT_EQ(Status(), "Увеличение: x8.0");
    Wheel(120);
    EXPECT_EQ(Status(), "Увеличение: x16.0");
    frame->GetStatusBar().SetPaneText(0, "-");
    Wheel(120);
    Wheel(60);  // less than a notch
    EXPECT_EQ(Status(), "-");
    EXPECT_DOUBLE_EQ(view->GetZoom(), 16.0);
    SaveShot(frame->GetWidget(), "scheme_view_magnifier.png");
    for (int i = 0; i < 3; ++i)
        Wheel(-120);
    EXPECT_EQ(Status(), "Увеличение: x2.0");
    frame->GetStatusBar().SetPaneText(0, "-");
    Wheel(-120);
    EXPECT_EQ(Status(), "-");
    EXPECT_DOUBLE_EQ(view->GetZoom(), 2.0);
    Send(WM_RBUTTONUP, 0, p);
    EXPECT_FALSE(view->IsMagnifierOn());
    EXPECT_EQ(Status(), "Готово");
    Stop();
}

// Under the magnifier a segment shows enlarged away from its own rectangle: its change repaints the
// whole zoomed picture (without the magnifier, only its rectangle).
TEST_F(SchemeViewTest, UnderTheMagnifierASegmentChangeRepaintsTheZoomedView)
{
    Start();
    ASSERT_TRUE(PumpUntil([&] { return StateOf(kNorth1) == 2; }));
    QWidget* w = view->GetWidget();
    const RECT& pic = view->GetPictureRect();
    const QRect picture(pic.left, pic.top, RectWidth(pic), RectHeight(pic));
    const POINT p = At(kNorth1);
    struct Painted : QObject {
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                region += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
        QRegion region;
    };
    const auto change = [&](UINT state) {
        Painted painted;
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        w->installEventFilter(&painted);
        PCAlarmMsgData rec;
        frame->FillSegmentMsgData(Segment(kNorth1), rec);
        frame->SetChannelState(rec, true, state);
        EXPECT_TRUE(PumpUntil([&] { return !painted.region.isEmpty(); }));
        w->removeEventFilter(&painted);
        return painted.region;
    };
    // QRegion::contains(QRect) tells only of an overlap: the whole picture is asked for.
    const auto whole = [&](const QRegion& r) { return r.intersected(picture) == QRegion(picture); };
    EXPECT_FALSE(whole(change(1)));
    Send(WM_RBUTTONDOWN, MK_RBUTTON, p);
    ASSERT_TRUE(view->IsMagnifierOn());
    EXPECT_TRUE(whole(change(2)));
    Send(WM_RBUTTONUP, 0, p);
    Stop();
}

TEST(SchemeViewText, LineLengthAndAngle)
{
    const struct {
        LONG x1, y1, x2, y2;
        const char* text;
    } kCases[] = {
        {10, 10, 10, 50, ", Длина: 40.00, Угол: 270"},
        {10, 10, 10, 10, ", Длина: 0.00, Угол: 90"},
        {0, 0, 10, 0, ", Длина: 10.00, Угол: 0"},
        {0, 0, -10, 0, ", Длина: 10.00, Угол: 180"},
        {0, 0, 10, -10, ", Длина: 14.14, Угол: 45"},
        {0, 0, -3, 4, ", Длина: 5.00, Угол: 233"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(CVESKSysView::LineMeasureText(c.x1, c.y1, c.x2, c.y2), c.text) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
}

TEST_F(SchemeViewTest, OnlyAPlainClickOnOneSegmentOperatesIt)
{
    Start();
    ASSERT_TRUE(PumpUntil([&] { return StateOf(kNorth1) == 2 && StateOf(kEast) == 2; }));
    // Ctrl+click: the position text, nothing operated.
    POINT north = At(kNorth1);
    Click(north, north, MK_CONTROL);
    EXPECT_EQ(Status().rfind("Позиция: ", 0), 0u) << Status();
    EXPECT_NE(Status().find(", Тип: Line, B: "), std::string::npos) << Status();
    EXPECT_NE(Status().find(", Длина: "), std::string::npos) << Status();
    // Pressed on one segment, scrolled by the wheel to another and released there.
    north = At(kNorth1);
    Send(WM_MOUSEMOVE, 0, north);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, north);
    const POINT east = At(kEast);
    Send(WM_MOUSEMOVE, MK_LBUTTON, east);
    EXPECT_EQ(view->GetCursorId(), IDC_NO);
    Send(WM_LBUTTONUP, 0, east);
    EXPECT_EQ(view->GetCursorMode(), 0);
    for (int i = 0; i < 3; ++i)
        PumpPostedMessages();
    EXPECT_EQ(StateOf(kNorth1), 2u);
    EXPECT_EQ(StateOf(kEast), 2u);
    // A plain click disarms.
    north = At(kNorth1);
    Send(WM_MOUSEMOVE, 0, north);
    EXPECT_EQ(view->GetCursorId(), IDC_HAND);
    Click(north, north);
    EXPECT_TRUE(PumpUntil([&] { return StateOf(kNorth1) == 1; }));
    EXPECT_EQ(StateOf(kEast), 2u);
    Stop();
}

TEST_F(SchemeViewTest, WithoutTheSchemeFileTheProgramEndsAfterItsMessage)
{
    std::filesystem::remove(inst.Root() + "/Object/Schemes/Scheme.table");
    Start();
    const HWND hwnd = frame->GetSafeHwnd();
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }));
    bool shown = false;
    for (const MessageBoxCall& box : boxes.Calls())
        if (box.caption == "Схема не загружена") {
            shown = true;
            EXPECT_EQ(box.text.rfind(PCSchemeBase::kLoadError, 0), 0u);
            EXPECT_EQ(box.type & (MB_TOPMOST | MB_TASKMODAL | MB_ICONERROR), MB_TOPMOST | MB_TASKMODAL | MB_ICONERROR);
        }
    EXPECT_TRUE(shown);
    EXPECT_TRUE(PumpUntil([&] { return frame->GetBus().AllPortsIdle(); }));
    delete frame;
    // A supervisor sees the failed start in the exit status.
    EXPECT_EQ(app.ExitInstance(), 1);
}

TEST_F(SchemeViewTest, AHighlightFlashesBlackAndItsRingShrinks)
{
    std::filesystem::remove(inst.Root() + "/Object/Schemes/Scheme1.bmp");
    Start();
    ASSERT_TRUE(PumpUntil([&] { return StateOf(kNorth2) == 2; }));
    WaitHighlightEnd();
    LCGDIObject* o = view->m_pScheme->GetObject(static_cast<DWORD>(Segment(kNorth2)));
    const POINT p = At(kNorth2);
    RECT b;
    o->m_pBlock->GetBoundRect(b);
    const RECT& pic = view->GetPictureRect();
    const int cx = b.left + (b.right - b.left) / 2 + o->m_nX + pic.left - view->GetScrollX();
    const int cy = b.top + (b.bottom - b.top) / 2 + o->m_nY + pic.top - view->GetScrollY();
    // Counter 20 of 20: the ring at 200 px and the object in its colour; counter 1: black, ring at 10.
    const struct {
        DWORD counter;
        int radius;
        bool black;
    } kSteps[] = {{20, 200, false}, {11, 110, true}, {1, 10, true}};
    for (const auto& step : kSteps) {
        o->m_dwHighlight = 20;
        o->m_dwHighlightCount = step.counter;
        view->m_bDirty = true;
        const QImage shot = Grab();
        const QColor ring = shot.pixelColor(cx, cy - step.radius);
        EXPECT_TRUE(Near(ring, 108, 171, 255)) << "ring of counter " << step.counter;
        EXPECT_TRUE(Near(shot.pixelColor(cx, cy - step.radius - 4), 255, 255, 255)) << step.counter;
        if (step.black)
            EXPECT_TRUE(Near(shot.pixelColor(p.x, p.y), 87, 87, 87)) << step.counter;
        else
            EXPECT_TRUE(Near(shot.pixelColor(p.x, p.y), 108, 171, 255)) << step.counter;
    }
    o->m_dwHighlight = o->m_dwHighlightCount = 0;
    Stop();
}

TEST_F(SchemeViewTest, ScreenshotOfTheWorkstationWithAnAlarmAndADisarmedZone)
{
    Start();
    // A screen of a workstation's size: the panels, the child frame and the view follow the frame.
    const QWidget* area = frame->GetMDIClient();
    frame->GetWidget()->resize(1600, 1000);
    ASSERT_TRUE(PumpUntil([&] { return area->width() > 1500 && view->GetComposed().GetWidth() > 1200; }));
    // The child frame beside the action bar's column and above the alarm strip.
    EXPECT_EQ(view->GetParent()->GetWidget()->geometry(), QRect(332, 0, area->width() - 332, area->height() - 73));

    AlarmAndDisarm();
    WaitHighlightEnd();
    At(kNorth1);
    SaveShot(frame->GetWidget(), "scheme_view_alarm.png");
    At(kEast);
    SaveShot(frame->GetWidget(), "scheme_view_disarmed.png");
    Stop();
}
