// Picture control: scroll bars exactly when the picture exceeds the client, their corner square,
// owner drawing, the default DrawPict, scrolling and the background around a small picture.
#include <gtest/gtest.h>

#include <memory>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QResizeEvent>
#include <QTemporaryDir>
#include <QImage>
#include <QWidget>

#include "platform/SystemMetrics.h"
#include "tests/ui/test_gdi_app.h"
#include "ui/LCStaticPict.h"

namespace {

// Checks a picture control by rendering it off screen and reading single pixels back. CreatePict
// sets the picture size, from which the control decides its scroll bars and the area left for the
// picture. Painting redraws the bitmap only when it is marked dirty, by asking the owner window
// first and then DrawPict, and copies the scrolled part to the client. PatternPict encodes each
// pixel's coordinates in its colour, so one sample shows which part of the picture was copied
// there.
constexpr int kBar = 17;
// The three channels are equal, so the colour reads the same in COLORREF and Qt channel order.
constexpr COLORREF kBk = 0x00C0C0C0;

// Fills its picture so that pixel (x, y) has the colour (x, y, 50): blits can be checked exactly.
class PatternPict : public LCStaticPict {
public:
    void DrawPict(LCGDIDC& dc) override
    {
        // Counts real redraws, which lets a test tell them from copies of a clean bitmap.
        ++draws;
        QImage* img = dc.GetImage();
        ASSERT_NE(img, nullptr);
        // setPixel bypasses the painter, so painting is ended first and begun again afterwards to
        // hand the dc back in the state the caller expects.
        dc.Painter().end();  // write the pixels directly
        // Coordinates are cut to 8 bits, so the pattern repeats every 256 pixels; checks must stay
        // below that to be unambiguous.
        for (int y = 0; y < img->height(); ++y)
            for (int x = 0; x < img->width(); ++x)
                img->setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, 50));
        dc.Painter().begin(img);
    }
    int draws = 0;
};

class StaticPict : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGdiTestApp();
        host = std::make_unique<QWidget>();
        QWidget& parent = *host;
        QPalette pal = parent.palette();
        // The control takes its background from the palette it inherits from this parent, so kBk
        // is what the tests expect outside the picture.
        pal.setColor(QPalette::Window, LCGDIColor(kBk));
        pal.setColor(QPalette::WindowText, LCGDIColor(0x000000));
        parent.setPalette(pal);
        parent.resize(300, 300);
    }
    // Grabbing paints at once without showing a window, and the fixed format makes pixel
    // comparisons exact.
    QImage Render(LCStaticPict& pict) { return pict.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // A resize delivered at once, as it is to a shown widget.
    static void Resize(LCStaticPict& pict, int w, int h)
    {
        QWidget* widget = pict.GetWidget();
        // The old size has to be read before resize changes it, as the event carries both.
        const QSize old = widget->size();
        widget->resize(w, h);
        // Qt holds back the resize event of a widget that is not shown, so it is sent by hand.
        QResizeEvent ev(QSize(w, h), old);
        QCoreApplication::sendEvent(widget, &ev);
    }
    static QColor Px(const QImage& img, int x, int y) { return QColor(img.pixel(x, y)); }

    std::unique_ptr<QWidget> host;
};

bool Eq(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(StaticPict, ScrollBarsAppearExactlyWhenThePictureExceedsTheClient)
{
    struct Case {
        int w, h;
        bool v, hbar;
    };
    // The client is 100 x 80. A picture 83 x 81 needs only the vertical bar, since 100 - 17 = 83
    // still fits; at 84 x 81 the narrower client forces the horizontal bar too.
    const Case cases[] = {
        {100, 80, false, false},       {100 - kBar, 81, true, false}, {100 - kBar + 1, 81, true, true},
        {101, 80 - kBar, false, true}, {101, 80 - kBar + 1, true, true}, {50, 40, false, false},
    };
    for (const Case& c : cases) {
        PatternPict pict;
        // The control stands at 10, 10 in its host, yet the rectangles below start at 0 because
        // they are in client coordinates.
        ASSERT_TRUE(pict.Create("", RECT{10, 10, 110, 90}, host.get(), 100));
        ASSERT_TRUE(pict.CreatePict(c.w, c.h));
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
        EXPECT_EQ(pict.m_bVScrollShown != 0, c.v) << what;
        EXPECT_EQ(pict.m_bHScrollShown != 0, c.hbar) << what;
        RECT r;
        pict.GetPictRect(r);
        EXPECT_TRUE(Eq(r, RECT{0, 0, c.v ? 100 - kBar : 100, c.hbar ? 80 - kBar : 80})) << what;
        if (c.v) {
            EXPECT_TRUE(Eq(pict.m_VScroll.GetWindowRect(), RECT{100 - kBar, 0, 100, c.hbar ? 80 - kBar : 80})) << what;
            EXPECT_EQ(pict.m_VScroll.GetDlgCtrlID(), LCSTATICPICT_VSCROLL_ID);
        }
        // Neither bar covers the square where they meet, so the control itself must paint it with
        // the background.
        if (c.v && c.hbar) {
            const QImage img = Render(pict);
            EXPECT_EQ(LCGDIColorRef(Px(img, 100 - kBar, 80 - kBar)), kBk) << what;
            EXPECT_EQ(LCGDIColorRef(Px(img, 99, 79)), kBk) << what;
            EXPECT_EQ(Px(img, 10, 20), QColor(10, 20, 50)) << what;
        }
    }
}

TEST_F(StaticPict, LeftAndTopBarsMoveThePictureAndTheCorner)
{
    PatternPict pict;
    ASSERT_TRUE(pict.Create("", RECT{0, 0, 100, 80}, host.get(), 100));
    // The alignment is chosen before CreatePict lays out the bars.
    pict.SetVScrollStyle(SBS_LEFTALIGN);
    pict.SetHScrollStyle(SBS_TOPALIGN);
    ASSERT_TRUE(pict.CreatePict(300, 300));
    RECT r;
    pict.GetPictRect(r);
    EXPECT_TRUE(Eq(r, RECT{kBar, kBar, 100, 80}));
    EXPECT_TRUE(Eq(pict.m_VScroll.GetWindowRect(), RECT{0, kBar, kBar, 80}));
    EXPECT_TRUE(Eq(pict.m_HScroll.GetWindowRect(), RECT{kBar, 0, 100, kBar}));
    const QImage img = Render(pict);
    EXPECT_EQ(LCGDIColorRef(Px(img, 0, 0)), kBk);
    EXPECT_EQ(LCGDIColorRef(Px(img, kBar - 1, kBar - 1)), kBk);
    // The first picture pixel appears at 17, 17, just inside both bars.
    EXPECT_EQ(Px(img, kBar, kBar), QColor(0, 0, 50));
}

TEST_F(StaticPict, SameSizeKeepsTheBitmapAndMarksItDirty)
{
    PatternPict pict;
    ASSERT_TRUE(pict.Create("", RECT{0, 0, 100, 80}, host.get(), 100));
    ASSERT_TRUE(pict.CreatePict(60, 40));
    Render(pict);
    EXPECT_EQ(pict.draws, 1);
    EXPECT_EQ(pict.m_bPictDirty, 0);
    // constBits does not detach the image, so an equal pointer proves that the bitmap was kept and
    // not allocated again.
    const uchar* bits = pict.m_Pict.GetImage().constBits();
    ASSERT_TRUE(pict.CreatePict(60, 40));
    EXPECT_EQ(pict.m_Pict.GetImage().constBits(), bits);
    EXPECT_EQ(pict.m_bPictDirty, 1);
    Render(pict);
    Render(pict);  // clean: copied, not redrawn
    // Three renders but two draws: the first, and the one after CreatePict marked the bitmap
    // dirty.
    EXPECT_EQ(pict.draws, 2);
    RECT b;
    pict.GetPictBounds(b);
    EXPECT_TRUE(Eq(b, RECT{0, 0, 60, 40}));
    ASSERT_TRUE(pict.DeletePict());
    // Deleting the picture leaves empty bounds, not those of the last one.
    pict.GetPictBounds(b);
    EXPECT_TRUE(Eq(b, RECT{0, 0, 0, 0}));
}

// The owner of an owner-drawn picture: answers the drawing message as told.
class OwnerWnd : public CWnd {
public:
    OwnerWnd() { CreateHandle(); }
    ~OwnerWnd() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The message carries the dc in wParam and the control in lParam.
        if (message == 0x401) {
            ++calls;
            control = reinterpret_cast<LCStaticPict*>(lParam);
            auto* dc = reinterpret_cast<LCGDIDC*>(wParam);
            // COLORREF keeps red in the low byte, so this is the QColor(255, 0, 0) checked below.
            dc->FillSolidRect(RECT{0, 0, dc->GetWidth(), dc->GetHeight()}, 0x0000FF);
            // Nonzero means the owner has drawn; with 0 DrawPict runs afterwards and paints over
            // the red.
            return answer;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    LRESULT answer = 0;
    int calls = 0;
    LCStaticPict* control = nullptr;
};

TEST_F(StaticPict, OwnerDrawingAndTheDefaultDrawPict)
{
    // Declared before the control, so it outlives it and the handle stays valid for as long as the
    // control may send to it.
    OwnerWnd owner;
    LCStaticPict pict;
    ASSERT_TRUE(pict.Create("", RECT{0, 0, 100, 80}, host.get(), 100));
    pict.m_OwnerDraw = LCHWNDMessage(owner.GetSafeHwnd(), 0x401, 0);
    ASSERT_TRUE(pict.CreatePict(100, 80));

    owner.answer = 1;  // the owner has drawn
    QImage img = Render(pict);
    EXPECT_EQ(owner.calls, 1);
    EXPECT_EQ(owner.control, &pict);
    EXPECT_EQ(Px(img, 50, 40), QColor(255, 0, 0));

    owner.answer = 0;  // the owner leaves it to DrawPict, which clears with the background
    // Without this the bitmap would still be clean, and the new answer would never be asked for.
    pict.Redraw();
    img = Render(pict);
    EXPECT_EQ(owner.calls, 2);
    EXPECT_EQ(LCGDIColorRef(Px(img, 50, 40)), kBk);
}

TEST_F(StaticPict, AFileLoadedPictureIsNotClearedByTheDefaultDrawPict)
{
    // A folder of this run's own: runs side by side do not share the file.
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath("gfx_pict_test.bmp").toStdString();
    QImage file(30, 20, QImage::Format_RGB32);
    file.fill(QColor(0, 128, 255));
    ASSERT_TRUE(file.save(QString::fromStdString(path), "BMP"));

    LCStaticPict pict;
    ASSERT_TRUE(pict.Create("", RECT{0, 0, 100, 80}, host.get(), 100));
    ASSERT_TRUE(pict.m_Pict.LoadFromFile(path));
    EXPECT_EQ(pict.m_Pict.m_bLoadedFromFile, 1);
    // Marking it dirty forces DrawPict to run; clearing there would wipe out the loaded pixels.
    pict.m_bPictDirty = 1;
    const QImage img = Render(pict);
    EXPECT_EQ(Px(img, 5, 5), QColor(0, 128, 255));
    EXPECT_FALSE(pict.m_Pict.LoadFromFile(path + ".missing"));

    // A damaged file (a header that promises more than there is) is refused.
    QFile bad(QString::fromStdString(path));
    // Truncating replaces the good picture under the same path, so the next load meets the damaged
    // data.
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const char header[] = "BM\x46\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\xFF\xFF\x00\x00";
    // The data contains zero bytes, so its length comes from sizeof, less the terminator.
    bad.write(header, sizeof header - 1);
    bad.close();
    EXPECT_FALSE(pict.m_Pict.LoadFromFile(path));
    // A refused load also resets the flag, so DrawPict no longer treats the bitmap as loaded.
    EXPECT_EQ(pict.m_Pict.m_bLoadedFromFile, 0);
    QFile::remove(QString::fromStdString(path));
}

TEST_F(StaticPict, WithoutAPictureTheBackgroundHasARaisedInnerEdge)
{
    LCStaticPict pict;
    ASSERT_TRUE(pict.Create("", RECT{0, 0, 40, 30}, host.get(), 100));
    const QImage img = Render(pict);
    // White at the top left and grey at the bottom right give the raised look; the middle stays
    // plain background.
    EXPECT_EQ(Px(img, 0, 0), QColor(255, 255, 255));
    EXPECT_EQ(Px(img, 39, 29), QColor(160, 160, 160));
    EXPECT_EQ(LCGDIColorRef(Px(img, 20, 15)), kBk);
}

TEST_F(StaticPict, ASmallPictureLeavesNoStalePixels)
{
    PatternPict pict;
    ASSERT_TRUE(pict.Create("", RECT{0, 0, 100, 80}, host.get(), 100));
    ASSERT_TRUE(pict.CreatePict(100, 80));
    QImage img = Render(pict);
    EXPECT_EQ(Px(img, 90, 70), QColor(90, 70, 50));
    // The client pixels outside 30 x 20 still held the larger picture and must be painted over.
    ASSERT_TRUE(pict.CreatePict(30, 20));
    img = Render(pict);
    EXPECT_EQ(Px(img, 29, 19), QColor(29, 19, 50));
    // First column to the right of the picture, then the first row below it, then a point that
    // showed the old pattern.
    EXPECT_EQ(LCGDIColorRef(Px(img, 30, 5)), kBk);
    EXPECT_EQ(LCGDIColorRef(Px(img, 5, 20)), kBk);
    EXPECT_EQ(LCGDIColorRef(Px(img, 90, 70)), kBk);
}

TEST_F(StaticPict, ScrollingMovesTheShownPartAndASizeChangeRebuildsTheBars)
{
    PatternPict pict;
    ASSERT_TRUE(pict.Create("", RECT{0, 0, 100, 80}, host.get(), 100));
    ASSERT_TRUE(pict.CreatePict(200, 200));
    pict.m_VScroll.UserAction(SB_PAGEDOWN);
    pict.m_HScroll.UserAction(SB_LINEDOWN);
    // A page is the visible height, 80 - 17 = 63, and a line is 1 pixel.
    EXPECT_EQ(pict.GetVScrollPos(), 80 - kBar);
    EXPECT_EQ(pict.GetHScrollPos(), 1);
    RECT vis;
    pict.GetVisiblePictRect(vis);
    // This comes to {1, 63, 84, 126}: the scroll position plus the visible 83 x 63.
    EXPECT_TRUE(Eq(vis, RECT{1, 80 - kBar, 1 + 100 - kBar, 80 - kBar + 80 - kBar}));
    QImage img = Render(pict);
    // The client origin shows picture pixel 1, 63, as the pattern colour confirms.
    EXPECT_EQ(Px(img, 0, 0), QColor(1, 80 - kBar, 50));

    pict.m_VScroll.UserAction(SB_BOTTOM);
    // The highest position is the picture height less the visible part: 200 - 63 = 137.
    EXPECT_EQ(pict.GetVScrollPos(), 200 - (80 - kBar));
    pict.m_VScroll.UserAction(SB_THUMBTRACK, 5);
    EXPECT_EQ(pict.GetVScrollPos(), 5);

    Resize(pict, 150, 120);
    // A new size lays out the bars again and starts from the origin instead of keeping the old
    // position of 5.
    EXPECT_EQ(pict.GetVScrollPos(), 0);
    EXPECT_EQ(pict.GetHScrollPos(), 0);
    EXPECT_TRUE(Eq(pict.m_VScroll.GetWindowRect(), RECT{150 - kBar, 0, 150, 120 - kBar}));

    // Fit-to-control: the picture follows the client size, so no bar is needed.
    pict.m_bFitToControl = 1;
    // The old 200 x 200 bitmap would still need both bars here, so the picture has to be resized
    // for them to go away.
    Resize(pict, 90, 70);
    EXPECT_EQ(pict.m_Pict.GetWidth(), 90);
    EXPECT_EQ(pict.m_Pict.GetHeight(), 70);
    EXPECT_FALSE(pict.m_bVScrollShown || pict.m_bHScrollShown);
}

}  // namespace
