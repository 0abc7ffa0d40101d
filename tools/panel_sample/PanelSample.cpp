// Writes the sample installation's logo and alarm sounds (made up here).
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "WaveWriter.h"

namespace {

constexpr uint32_t kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// A call of two alternating tones, each starting and ending at a zero crossing so the loop is
// seamless.
std::vector<int16_t> AlarmCall()
{
    std::vector<int16_t> out;
    const double tones[] = {880.0, 660.0};
    for (double f : tones) {
        // Cutting to whole periods brings each tone back to its starting phase: 880 Hz gives 220
        // periods and 660 Hz gives 165, about a quarter of a second each.
        const int periods = static_cast<int>(f * 0.25);
        // Both tones work out at 5512.5 samples, which lround takes up to 5513, so the call is
        // 11026 samples long.
        const int n = static_cast<int>(std::lround(periods * kRate / f));
        for (int i = 0; i < n; ++i)
            out.push_back(static_cast<int16_t>(12000 * std::sin(2 * kPi * f * i / kRate)));
    }
    return out;
}

// A short chime: two partials dying away.
std::vector<int16_t> Chime()
{
    std::vector<int16_t> out;
    const int n = static_cast<int>(kRate * 0.4);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The second factor climbs from 0 to 1 over the first 2.5 ms, so the chime starts without
        // a click. The exponential has fallen to about 0.027 by the end at 0.4 s.
        const double env = std::exp(-t * 9.0) * std::min(1.0, t * 400.0);
        const double v = std::sin(2 * kPi * 1046.5 * t) + 0.4 * std::sin(2 * kPi * 1568.0 * t);
        // The partials add up to at most 1.4, so the peak stays within 14000 and fits 16 bits.
        out.push_back(static_cast<int16_t>(10000 * env * v));
    }
    return out;
}

// A shield with a sweep of the perimeter line over it, and the name.
QImage Logo()
{
    QImage image(300, 200, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so the background is filled before anything is drawn.
    image.fill(QColor(240, 240, 240));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shield;
    shield.moveTo(150, 14);
    shield.lineTo(214, 36);
    // The two curves mirror each other about x = 150 (214 and 86 both lie 64 pixels from it) and
    // meet at the bottom point.
    shield.cubicTo(214, 98, 190, 132, 150, 152);
    shield.cubicTo(110, 132, 86, 98, 86, 36);
    shield.closeSubpath();
    QLinearGradient fill(0, 14, 0, 152);
    fill.setColorAt(0, QColor(24, 72, 140));
    fill.setColorAt(1, QColor(12, 36, 80));
    p.fillPath(shield, fill);
    p.setPen(QPen(QColor(200, 210, 230), 3));
    p.drawPath(shield);
    p.setPen(QPen(QColor(255, 200, 40), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawPolyline(QPolygonF({QPointF(104, 90), QPointF(128, 70), QPointF(150, 96), QPointF(172, 62), QPointF(196, 82)}));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(26);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(24, 52, 100));
    p.drawText(QRect(0, 158, 300, 36), Qt::AlignCenter, QStringLiteral("VESKSys"));
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the application object is built, so the variable has to be
    // set before that. A value already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    const std::string root = argc > 1 ? argv[1] : "sample";
    std::filesystem::create_directories(root + "/Object/Data/Settings");
    std::filesystem::create_directories(root + "/Object/Sounds");
    bool ok = Logo().save(QString::fromStdString(root + "/Object/Data/Settings/ActionBarImage.bmp"), "BMP");
    // The write stands before "&& ok" so that it is tried even when an earlier file failed; the
    // other order would skip it.
    ok = WriteWave(root + "/Object/Sounds/Alarm.wav", AlarmCall(), kRate) && ok;
    ok = WriteWave(root + "/Object/Sounds/AlarmListNotEmpty.wav", Chime(), kRate) && ok;
    if (!ok)
        std::fprintf(stderr, "vesk_panel_sample: cannot write the files under %s\n", root.c_str());
    return ok ? 0 : 1;
}
