// One recomposition of the scheme view's picture: the background copied from the scroll position and
// a 200-segment scheme blended over it, at 1920 x 1080; and the recomposition of one segment's
// rectangle, what a state change costs.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/Format.h"
#include "tests/sim/SimConverter.h"
#include "workstation/VESKSysView.h"
#include "workstation/scheme/PCScheme.h"

namespace {

constexpr int kSegments = 200;

std::vector<std::string> Names()
{
    std::vector<std::string> names;
    for (int i = 0; i < kSegments; ++i)
        names.push_back(StrFormat("Участок %d", i));
    return names;
}

struct Picture {
    Picture() : names(Names()), scheme(names, "/nonexistent/Scheme.table")
    {
        // Each segment a run of four lines somewhere on a 2400 x 1400 site.
        for (DWORD i = 0; i < scheme.GetObjectCount(); ++i) {
            scheme.GetObject(i)->m_pPen = scheme.GetGroupPen(static_cast<int>(i % 6), PCSCHEME_GROUP_IN);
            const LONG x = 40 + static_cast<LONG>(i % 20) * 115, y = 40 + static_cast<LONG>(i / 20) * 130;
            scheme.AppendLine(i, x, y, x + 80, y);
            scheme.AppendLine(i, x + 80, y, x + 80, y + 60);
            scheme.AppendLine(i, x + 80, y + 60, x, y + 90);
            scheme.AppendLine(i, x, y + 90, x, y);
        }
        background = QImage(2400, 1400, QImage::Format_RGB32);
        background.fill(QColor(212, 228, 192));
        QPainter p(&background);
        for (int x = 0; x < 2400; x += 60)
            p.fillRect(x, 0, 20, 1400, QColor(200, 200, 190));
        work = QImage(1920, 1080, QImage::Format_RGB32);
    }
    PCSchemeSegmentNames names;
    PCScheme scheme;
    QImage background;
    QImage work;
};

Picture& Get()
{
    static Picture picture;
    return picture;
}

void BM_RecomposeWhole1080p(benchmark::State& state)
{
    Picture& p = Get();
    for (auto _ : state)
        CVESKSysView::ComposeArea(p.work, p.background, &p.scheme, 120, 80, RECT{0, 0, 1920, 1080});
    benchmark::DoNotOptimize(p.work.bits());
}
BENCHMARK(BM_RecomposeWhole1080p)->Unit(benchmark::kMillisecond);

void BM_RecomposeOneSegment1080p(benchmark::State& state)
{
    Picture& p = Get();
    // The rectangle of one segment (its four lines and half the pen width).
    const RECT r{40 + 5 * 115 - 120 - 8, 40 + 3 * 130 - 80 - 8, 40 + 5 * 115 - 120 + 88, 40 + 3 * 130 - 80 + 98};
    for (auto _ : state)
        CVESKSysView::ComposeArea(p.work, p.background, &p.scheme, 120, 80, r);
    benchmark::DoNotOptimize(p.work.bits());
}
BENCHMARK(BM_RecomposeOneSegment1080p)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    // The workstation library's converter calls resolve to the simulated converter; none is plugged.
    sim::Hub::Get().Reset();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
