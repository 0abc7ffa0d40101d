/*
 * Holds the sample site twice on one coordinate grid: as line objects for the scheme and as a
 * painted background that lies under them. The fence and gate constants feed both, so moving one
 * shifts the guarded lines and the drawn fence together; buildings, roads and cabinets are placed
 * by literal numbers that have to be matched by hand. The painting helpers set the painter's pen,
 * brush or font and do not restore them, so each drawing step relies on what it sets itself or on
 * what the step before left. Later shapes cover earlier ones.
 */
#include "tools/scheme_sample/SitePlan.h"

#include <cmath>

#include <QFont>
#include <QPainter>

#include "ui/QtText.h"

namespace {

// Fence corners.
constexpr int kWest = 420;
constexpr int kEast = 2380;
// y grows downwards, so north is the smaller value.
constexpr int kNorth = 220;
constexpr int kSouth = 1400;
// The unguarded vehicle gate in the south fence, beside the wicket.
constexpr int kGateWest = 680;
constexpr int kGateEast = 860;

// Starting at 22.5 degrees puts flat sides, not corners, on the axes. With r = 22 the first line
// runs from (20, 8) to (8, 20), and each line starts at the rounded point where the last one
// ended, so the outline closes.
std::vector<RECT> Octagon(LONG r)
{
    std::vector<RECT> lines;
    const double pi = std::acos(-1.0);
    for (int i = 0; i < 8; ++i) {
        const double a = pi / 8 + i * pi / 4;
        const double b = a + pi / 4;
        lines.push_back(RECT{static_cast<LONG>(std::lround(r * std::cos(a))), static_cast<LONG>(std::lround(r * std::sin(a))),
                             static_cast<LONG>(std::lround(r * std::cos(b))), static_cast<LONG>(std::lround(r * std::sin(b)))});
    }
    return lines;
}

std::vector<RECT> Floodlight()
{
    std::vector<RECT> lines = Octagon(22);
    // Three rays into the site.
    lines.push_back(RECT{-30, 30, -70, 70});
    // The rays point south-west, west and south because the floodlight stands near the north-east
    // corner.
    lines.push_back(RECT{-42, 0, -92, 0});
    lines.push_back(RECT{0, 42, 0, 92});
    return lines;
}

QColor C(int r, int g, int b) { return QColor(r, g, b); }

// Flat opaque colours: with smoothing off, each one used costs a single palette entry in the
// bitmap, which can hold 256.
const QColor kGround = C(226, 222, 204);
const QColor kNeighbour = C(234, 214, 190);
const QColor kGrass = C(212, 230, 194);
const QColor kRoad = C(172, 172, 168);
const QColor kRoadEdge = C(132, 132, 128);
const QColor kRoof = C(206, 184, 156);
const QColor kRoofBlue = C(184, 196, 214);
const QColor kOutline = C(92, 80, 68);
const QColor kFence = C(64, 64, 64);
const QColor kText = C(36, 36, 36);
const QColor kTree = C(122, 172, 100);
const QColor kTreeDark = C(80, 128, 66);
const QColor kStripe = C(248, 248, 248);
const QColor kCabinet = C(150, 150, 150);
const QColor kPanel = C(244, 244, 238);

QFont PlanFont(int pixels, bool bold = false)
{
    QFont font("DejaVu Sans");
    font.setPixelSize(pixels);
    font.setBold(bold);
    // Smoothed glyph edges would blend text and background into many extra colours.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Centres the text in the box and wraps it there. The text is CP1251, like the segment names.
// Leaves the pen at kText, one pixel wide.
void Caption(QPainter& p, const QRect& box, const char* text, int pixels, bool bold = false)
{
    p.setFont(PlanFont(pixels, bold));
    p.setPen(kText);
    p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, QtFromCp1251(text));
}

void Building(QPainter& p, const QRect& r, const QColor& roof, const char* name)
{
    p.setPen(QPen(kOutline, 3));
    p.setBrush(roof);
    p.drawRect(r);
    Caption(p, r.adjusted(10, 10, -10, -10), name, 24, true);
}

void Tree(QPainter& p, int x, int y, int r)
{
    p.setPen(QPen(kTreeDark, 2));
    p.setBrush(kTree);
    p.drawEllipse(QPoint(x, y), r, r);
}

void Road(QPainter& p, const QRect& r)
{
    p.setPen(QPen(kRoadEdge, 2));
    p.setBrush(kRoad);
    p.drawRect(r);
}

void FenceLine(QPainter& p, int x1, int y1, int x2, int y2)
{
    p.setPen(QPen(kFence, 3));
    p.drawLine(x1, y1, x2, y2);
    // A post every 40 pixels.
    const int n = std::max(std::abs(x2 - x1), std::abs(y2 - y1)) / 40;
    p.setPen(Qt::NoPen);
    p.setBrush(kFence);
    for (int i = 0; i <= n; ++i) {
        // Multiplying before dividing keeps rounding from adding up, so the last post lands
        // exactly on the line's end.
        const int x = n ? x1 + (x2 - x1) * i / n : x1;
        const int y = n ? y1 + (y2 - y1) * i / n : y1;
        p.drawRect(x - 3, y - 3, 7, 7);
    }
}

}  // namespace

const std::vector<SiteObject>& SiteObjects()
{
    // Built once, on the first call, and not changed after that, so pointers into it stay valid.
    // Names must equal those in the segment table. The south side is covered by three objects: x
    // 420 to 560 by post 2's zone, 560 to 680 by the wicket and 860 to 2380 by the south zone,
    // leaving the vehicle gate open.
    static const std::vector<SiteObject> objects = {
        // The QX21 cabinet on the north fence, a box of four lines.
        {"Север: устройство", 1, 1380, 244, {{0, 0, 40, 0}, {40, 0, 40, 40}, {40, 40, 0, 40}, {0, 40, 0, 0}}},
        {"Север: зона 1", 0, kWest, kNorth, {{0, 0, 1400 - kWest, 0}}},
        {"Север: зона 2", 0, 1400, kNorth, {{0, 0, kEast - 1400, 0}}},
        {"Ворота: калитка", 0, 560, kSouth, {{0, 0, kGateWest - 560, 0}}},
        // A horn on the checkpoint's wall.
        {"Ворота: сирена", 0, 900, 1290, {{0, -20, 0, 20}, {0, -20, 36, -44}, {0, 20, 36, 44}, {36, -44, 36, 44}}},
        {"Прожектор", 0, 2290, 310, Floodlight()},
        {"Юг: зона 1", 0, kGateEast, kSouth, {{0, 0, kEast - kGateEast, 0}}},
        {"Восток: зона 1", 0, kEast, kNorth, {{0, 0, 0, kSouth - kNorth}}},
        // The west fence is shared with post 2, which guards it.
        {"Пост 2: зона 1", 0, kWest, kNorth, {{0, 0, 0, kSouth - kNorth}, {0, kSouth - kNorth, 560 - kWest, kSouth - kNorth}}},
        // The Ombrex detector's beam along the yard side of warehouse 2.
        {"Склад: периметр", 0, 1440, 740, {{0, 0, 620, 0}}},
        // The QX31 loop around the boiler house.
        {"Котельная: зона 1", 0, 1430, 850, {{0, 0, 280, 0}, {280, 0, 280, 240}, {280, 240, 0, 240}, {0, 240, 0, 0}}},
    };
    return objects;
}

QImage DrawSitePlan()
{
    QImage image(kSiteWidth, kSiteHeight, QImage::Format_RGB32);
    image.fill(kGround);
    QPainter p(&image);
    // Both kinds of smoothing are off to keep the colour count within what EncodeRle8Bitmap
    // accepts.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);

    // Post 2's ground to the west and the site inside the fence.
    p.fillRect(QRect(0, 0, kWest, kSiteHeight), kNeighbour);
    Caption(p, QRect(20, 700, kWest - 60, 120), "Территория поста 2", 26, true);
    p.fillRect(QRect(kWest, kNorth, kEast - kWest, kSouth - kNorth), kGrass);

    // The access road through the vehicle gate, the inner ring and the yard.
    Road(p, QRect(kGateWest + 20, kSouth - 160, kGateEast - kGateWest - 40, kSiteHeight - kSouth + 160));
    Road(p, QRect(560, 1180, 1640, 60));
    Road(p, QRect(560, 330, 60, 910));
    Road(p, QRect(560, 330, 1640, 60));
    Road(p, QRect(2140, 330, 60, 910));
    // Fills the gap between the ring's north road, which ends at y = 390, and its south road,
    // which starts at 1180.
    Road(p, QRect(1300, 390, 60, 790));
    Caption(p, QRect(kGateWest - 40, kSiteHeight - 100, kGateEast - kGateWest + 80, 60), "Въезд", 24, true);

    // Parking with its bays.
    p.setPen(QPen(kRoadEdge, 2));
    p.setBrush(kRoad);
    p.drawRect(QRect(1700, 1260, 420, 110));
    p.setPen(QPen(kStripe, 3));
    // Eight stripes, at x = 1730 to 2080. They stop at y = 1330, where the caption's strip begins.
    for (int x = 1730; x < 2120; x += 50)
        p.drawLine(x, 1270, x, 1330);
    Caption(p, QRect(1700, 1330, 420, 40), "Стоянка", 20);

    Building(p, QRect(700, 450, 520, 260), kRoof, "Склад № 1");
    // Ends at y = 710, so the beam that SiteObjects places at y = 740 runs 30 pixels clear of it
    // over the same width.
    Building(p, QRect(1440, 450, 620, 260), kRoof, "Склад № 2");
    Building(p, QRect(700, 840, 520, 260), kRoofBlue, "Административный корпус");
    // Lies 10 pixels inside its loop in SiteObjects on every side: 1440 to 1700 within 1430 to
    // 1710, and 860 to 1080 within 850 to 1090.
    Building(p, QRect(1440, 860, 260, 220), kRoof, "Котельная");
    Building(p, QRect(760, 1262, 120, 90), kRoofBlue, "КПП");

    // Trees along the outer road and in the yard.
    for (int x = 120; x < kSiteWidth - 60; x += 110)
        Tree(p, x, 110, 34);
    for (int y = 320; y < kSouth; y += 120)
        Tree(p, 2480, y, 30);
    for (int x = 1780; x < 2100; x += 90)
        Tree(p, x, 790, 26);

    // The fence, the wicket and the swing gate's two leaves.
    FenceLine(p, kWest, kNorth, kEast, kNorth);
    FenceLine(p, kEast, kNorth, kEast, kSouth);
    FenceLine(p, kWest, kNorth, kWest, kSouth);
    FenceLine(p, kWest, kSouth, kGateWest, kSouth);
    FenceLine(p, kGateEast, kSouth, kEast, kSouth);
    p.setPen(QPen(kFence, 5));
    // Both leaves swing 50 pixels into the site; their ends at x = 750 and 790 leave a 40-pixel
    // opening.
    p.drawLine(kGateWest, kSouth, kGateWest + 70, kSouth - 50);
    p.drawLine(kGateEast, kSouth, kGateEast - 70, kSouth - 50);
    p.setPen(QPen(kFence, 2));
    p.drawLine(600, kSouth, 640, kSouth - 36);  // the wicket's leaf

    // The detector's cabinet and the floodlight's mast.
    p.setPen(QPen(kOutline, 2));
    p.setBrush(kCabinet);
    // Sits 4 pixels inside the 40-pixel box of the cabinet's scheme object at (1380, 244), so that
    // box frames it.
    p.drawRect(QRect(1384, 248, 32, 32));
    Caption(p, QRect(1330, 290, 140, 30), "QX21", 18, true);
    p.setBrush(kCabinet);
    // Centred on the floodlight object's own position. The outline uses the pen that Caption left.
    p.drawEllipse(QPoint(2290, 310), 10, 10);

    // North arrow and the title block.
    p.setPen(QPen(kText, 4));
    p.drawLine(2470, 1560, 2470, 1460);
    p.drawLine(2470, 1460, 2452, 1490);
    p.drawLine(2470, 1460, 2488, 1490);
    Caption(p, QRect(2440, 1420, 60, 36), "С", 26, true);
    p.setPen(QPen(kText, 2));
    p.setBrush(kPanel);
    p.drawRect(QRect(1500, 1470, 880, 110));
    Caption(p, QRect(1510, 1476, 860, 50), "Производственная площадка \"Северная\" - план охраняемого периметра", 22, true);
    Caption(p, QRect(1510, 1526, 860, 46), "Образец для демонстрации. Масштаб 1:500", 20);
    // Ends the painting before the image is handed back, so no painter is still active on it.
    p.end();
    return image;
}
