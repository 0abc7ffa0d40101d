// What one state-poll reply costs the user-interface thread in the frame's decoding: a reply that
// changes nothing, and a reply that changes one input (archive queueing, alarm record, pen), on a
// workstation of 8 ports x 32 two-input detectors (768 segments) behind zero-latency converters;
// the running workstation's CPU per completed poll at a site's pace (2 ms per report); one
// segment's change recomposed and repainted on sites of 200 and 2000 segments; and the time from a
// state-poll reply to the repainted pixels.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bus/core/LCPTPIPCommand.h"
#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPDeviceChanel.h"
#include "bus/core/LCPTPIPSegment.h"
#include "platform/AppPath.h"
#include "platform/Cp1251.h"
#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/SingleInstance.h"
#include "resources/VeskResources.h"
#include "tests/sim/SimConverter.h"
#include "tests/sim/SimPollReports.h"
#include "ui/QtMessageBox.h"
#include "workstation/MainFrm.h"
#include "workstation/VESKSys.h"
#include "workstation/VESKSysView.h"
#include "workstation/scheme/PCScheme.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPorts = 8;
constexpr int kDevices = 32;

CMainFrame* g_frame = nullptr;
std::vector<LCPTPIPDevice*> g_devices;
std::vector<sim::Device*> g_simDevices;  // in the order of g_devices

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

DWORD Serial(int port, int device) { return 0x00010000u | static_cast<DWORD>(port << 8 | device); }

// The sample's program folder with 8 ports of 32 QX21 each, every channel a segment.
std::string MakeInstallation()
{
    std::error_code error;
    std::string templ = (fs::temp_directory_path(error) / "vesk_benchXXXXXX").string();
    if (error || !::mkdtemp(templ.data())) {
        std::perror("bench_live_segments: no temporary folder");
        std::exit(1);
    }
    const std::string root = templ;
    fs::copy(VESK_SAMPLE_DIR, root, fs::copy_options::recursive);
    fs::create_directories(root + "/Bin");
    fs::create_directories(root + "/lock");
    const std::string data = root + "/Object/Data/";
    std::string ports;
    for (int p = 1; p <= kPorts; ++p) {
        const std::string name = StrFormat("Port%04d.ini", p);
        Write(data + "PTPIP/" + name, StrFormat("%d\r\n38400\r\nFFh\r\nfalse\r\n100\r\n", p));
        ports += name + "\r\n";
    }
    Write(data + "PTPIP/PTPIP.ini", ports);
    std::string items;
    std::string segments;
    int number = 0;
    for (int p = 1; p <= kPorts; ++p)
        for (int d = 0; d < kDevices; ++d, ++number) {
            const std::string serial = StrFormat("%08X", Serial(p, d));
            const std::string name = StrFormat("Device%03d.ini", number);
            Write(data + "Devices/" + name, std::string("Тесморин-М QX21") + '\0' + std::to_string(number + 1) + '\0' +
                                               std::to_string(p) + '\0' + serial + '\0' + "01h" + '\0' + "38400" + '\0');
            items += name + "\r\n";
            const std::string zone = StrFormat("П%d-%d", p, d);
            segments += "|" + zone + ": устройство|Тесморин-М QX21|Устройство|Устройство|" + serial + "\r\n";
            segments += "|" + zone + ": зона 1|Тесморин-М QX21|Вход|Вход 1|" + serial + "\r\n";
            segments += "|" + zone + ": зона 2|Тесморин-М QX21|Вход|Вход 2|" + serial + "\r\n";
        }
    Write(data + "Devices/DeviceItm.ini", items);
    // Four header lines: this one, the column layout, the column names and the end mark.
    const std::string header = "|1|4|" + std::to_string(3 * number) +
                               "|6|Участки объекта\r\n|0|0|0|0|A01|0\r\n|Название участка|Тип устройства|Тип канала|Название "
                               "канала|Номер устройства|Удалённый компьютер\r\n;\r\n";
    Write(data + "Segments/Segments.table", header + segments);
    return root;
}

// A poll of its own per device, with a 9C reply that the frame decodes as the bus would give it.
struct Poll {
    explicit Poll(LCPTPIPDevice* d) : cmd(d->GetAddress(), d->GetSerial())
    {
        cmd.SetDevice(d);
        cmd.GetFrameStd().SetState(LCPTPIPFrameStd::State8C);
        cmd.GetFrameStd().GetReplyPacket()[2] = 0x9C;
    }
    LCPTPIPCommandStd cmd;
};

void BM_PollReplyWithoutChange(benchmark::State& state)
{
    std::vector<std::unique_ptr<Poll>> polls;
    for (LCPTPIPDevice* d : g_devices)
        polls.push_back(std::make_unique<Poll>(d));
    size_t i = 0;
    for (auto _ : state) {
        g_frame->OnBusCommandDone(LCPTPIPCommand::CodeDone, reinterpret_cast<LPARAM>(&polls[i]->cmd));
        i = (i + 1) % polls.size();
    }
}
BENCHMARK(BM_PollReplyWithoutChange);

void BM_PollReplyWithOneChange(benchmark::State& state)
{
    std::vector<std::unique_ptr<Poll>> polls;
    for (LCPTPIPDevice* d : g_devices)
        polls.push_back(std::make_unique<Poll>(d));
    size_t i = 0;
    BYTE code = 1;
    for (auto _ : state) {
        // Input 0 goes to alarm and back to normal: every reply is one change.
        polls[i]->cmd.GetFrameStd().GetReplyPacket()[3] = code;
        g_frame->OnBusCommandDone(LCPTPIPCommand::CodeDone, reinterpret_cast<LPARAM>(&polls[i]->cmd));
        if (++i == polls.size()) {
            i = 0;
            code ^= 1;
        }
    }
    // Back to normal for the next run.
    for (auto& p : polls) {
        p->cmd.GetFrameStd().GetReplyPacket()[3] = 0;
        g_frame->OnBusCommandDone(LCPTPIPCommand::CodeDone, reinterpret_cast<LPARAM>(&p->cmd));
    }
}
BENCHMARK(BM_PollReplyWithOneChange);

bool PumpUntil(const std::function<bool()>& done);

double ThreadCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1e6 * static_cast<double>(t.tv_sec) + 1e-3 * static_cast<double>(t.tv_nsec);
}

double ProcessCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return 1e6 * static_cast<double>(t.tv_sec) + 1e-3 * static_cast<double>(t.tv_nsec);
}

std::vector<sim::Converter*> Converters()
{
    std::vector<sim::Converter*> list;
    for (int p = 1; p <= kPorts; ++p) {
        const std::string serial = StrFormat("%04d", p);
        list.push_back(sim::Hub::Get().Find(std::wstring(serial.begin(), serial.end())));
    }
    return list;
}

// Replies read from the converters: one per completed poll.
size_t RepliesRead(const std::vector<sim::Converter*>& converters)
{
    size_t n = 0;
    for (const sim::Converter* c : converters)
        n += c->Reads();
    return n;
}

// The program's own event loop runs until the converters have answered the count; it is looked at
// every 20 ms, so that the looking costs the interface thread next to nothing.
void RunEventLoopUntil(const std::vector<sim::Converter*>& converters, size_t replies)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (RepliesRead(converters) >= replies)
            loop.quit();
    });
    check.start(20);
    loop.exec();
}

// The running workstation at a site's pace: 8 ports x 32 devices, each report 2 ms on the line. The
// interface thread's CPU (decoding, completion passes, wake-ups) and the whole process's CPU (bus
// threads and the simulated converters included) per completed poll, measured in the same run.
void BM_LiveCpuPerPoll(benchmark::State& state)
{
    const std::vector<sim::Converter*> converters = Converters();
    for (sim::Converter* c : converters)
        c->SetLatency(std::chrono::microseconds(state.range(0)));
    RunEventLoopUntil(converters, RepliesRead(converters) + 2 * kPorts * kDevices);  // the new pace
    const size_t replies0 = RepliesRead(converters);
    const double ui0 = ThreadCpuUs();
    const double cpu0 = ProcessCpuUs();
    for (auto _ : state)
        RunEventLoopUntil(converters, RepliesRead(converters) + 4000);
    const double polls = static_cast<double>(RepliesRead(converters) - replies0);
    state.counters["ui_us_per_poll"] = (ThreadCpuUs() - ui0) / polls;
    state.counters["cpu_us_per_poll"] = (ProcessCpuUs() - cpu0) / polls;
    state.counters["polls/s"] = benchmark::Counter(polls, benchmark::Counter::kIsRate);
    for (sim::Converter* c : converters)
        c->SetLatency(std::chrono::microseconds(0));
}
BENCHMARK(BM_LiveCpuPerPoll)->Arg(2000)->ArgName("latency_us")->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(5);

// A site of n segments on the same 2400 x 1400 area (200: 20 x 10 zones; 2000: 50 x 40, smaller),
// each a run of four lines.
struct Site {
    explicit Site(int n) : names(Names(n)), scheme(names, "/nonexistent/Scheme.table")
    {
        const int columns = n <= 200 ? 20 : 50;
        const LONG stepX = 2300 / columns, stepY = n <= 200 ? 130 : 33;
        const LONG w = stepX * 7 / 10, h = stepY * 7 / 10;
        for (DWORD i = 0; i < scheme.GetObjectCount(); ++i) {
            scheme.GetObject(i)->m_pPen = scheme.GetGroupPen(static_cast<int>(i % 6), PCSCHEME_GROUP_IN);
            const LONG x = 40 + static_cast<LONG>(i % columns) * stepX, y = 40 + static_cast<LONG>(i / columns) * stepY;
            scheme.AppendLine(i, x, y, x + w, y);
            scheme.AppendLine(i, x + w, y, x + w, y + h * 2 / 3);
            scheme.AppendLine(i, x + w, y + h * 2 / 3, x, y + h);
            scheme.AppendLine(i, x, y + h, x, y);
        }
    }
    static PCSchemeSegmentNames Names(int n)
    {
        PCSchemeSegmentNames list;
        for (int i = 0; i < n; ++i)
            list.m_Names.push_back(StrFormat("Участок %d", i));
        return list;
    }
    PCSchemeSegmentNames names;
    PCScheme scheme;
};

// The view showing a site of its own while it lives (the working picture recomposed at once).
class ShownSite {
public:
    ShownSite(CVESKSysView& view, int n) : m_view(view), m_site(n), m_before(view.m_pScheme)
    {
        m_view.m_pScheme = &m_site.scheme;
        m_view.m_bDirty = true;
        m_view.GetWidget()->repaint();
    }
    ~ShownSite()
    {
        m_view.m_pScheme = m_before;
        m_view.m_bDirty = true;
        m_view.GetWidget()->repaint();
    }
    ShownSite(const ShownSite&) = delete;
    ShownSite& operator=(const ShownSite&) = delete;
    PCScheme& Scheme() { return m_site.scheme; }
    // Segments whose whole rectangle is in sight, from the middle of the view outwards.
    std::vector<int> InSight() const
    {
        const QImage& work = m_view.GetComposed().GetImage();
        const QRect shown(m_view.GetScrollX(), m_view.GetScrollY(), work.width(), work.height());
        const QPoint middle = shown.center();
        std::vector<int> list;
        for (DWORD i = 0; i < m_site.scheme.GetObjectCount(); ++i) {
            const RECT r = m_view.GetObjectPictureRect(static_cast<int>(i));
            if (shown.contains(QRect(r.left, r.top, RectWidth(r), RectHeight(r))))
                list.push_back(static_cast<int>(i));
        }
        std::sort(list.begin(), list.end(), [&](int a, int b) {
            const RECT ra = m_view.GetObjectPictureRect(a), rb = m_view.GetObjectPictureRect(b);
            return (QPoint(ra.left, ra.top) - middle).manhattanLength() < (QPoint(rb.left, rb.top) - middle).manhattanLength();
        });
        return list;
    }

private:
    CVESKSysView& m_view;
    Site m_site;
    PCSchemeBase* m_before;
};

// What the frame does for a changed state: the segment's pen, its rectangle invalidated; then the
// event loop's one repaint of everything invalidated in its turn.
void ChangeAndRepaint(CVESKSysView& view, PCScheme& scheme, const std::vector<int>& segments, int pen)
{
    for (const int k : segments) {
        scheme.GetObject(static_cast<DWORD>(k))->m_pPen = scheme.GetGroupPen(pen, PCSCHEME_GROUP_IN);
        view.InvalidateSchemeObject(k);
    }
    QCoreApplication::sendPostedEvents(view.GetWidget()->window(), QEvent::UpdateRequest);
}

// One segment's state change on a site of n segments (or a burst of changes in one turn of the
// event loop): its rectangle recomposed and the view repainted, on the interface thread.
void BM_SegmentChange(benchmark::State& state)
{
    CVESKSysView* view = g_frame->GetActiveSysView();
    if (!view || view->GetComposed().IsNull()) {
        state.SkipWithError("no view");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const size_t burst = static_cast<size_t>(state.range(1));
    ShownSite site(*view, n);
    std::vector<int> segments = site.InSight();
    if (segments.size() < burst) {
        state.SkipWithError("too few segments in sight");
        return;
    }
    segments.resize(burst);
    // The change shows in the composed picture: the middle of the first segment's first line.
    const LCGDIObject* o = site.Scheme().GetObject(static_cast<DWORD>(segments[0]));
    const RECT* line = o->m_pBlock->GetVector(0)->GetRect();
    const QPoint at((line->left + line->right) / 2 - view->GetScrollX(), (line->top + line->bottom) / 2 - view->GetScrollY());
    const QImage& composed = view->GetComposed().GetImage();
    ChangeAndRepaint(*view, site.Scheme(), segments, 3);
    const QRgb before = composed.pixel(at);
    ChangeAndRepaint(*view, site.Scheme(), segments, 4);
    if (composed.pixel(at) == before) {
        state.SkipWithError("the change does not show in the picture");
        return;
    }
    // The bus at a site's pace meanwhile (its completions wait in the queue).
    const std::vector<sim::Converter*> converters = Converters();
    for (sim::Converter* c : converters)
        c->SetLatency(std::chrono::microseconds(2000));
    int pen = 3;
    const double cpu0 = ThreadCpuUs();
    for (auto _ : state) {
        ChangeAndRepaint(*view, site.Scheme(), segments, pen);
        pen ^= 7;  // 3, 4, 3, ...
    }
    // The interface thread's time per change (what the machine's other load does not add to).
    if (n == 2000 && burst == 1)
        state.counters["change_us_2000"] = (ThreadCpuUs() - cpu0) / static_cast<double>(state.iterations());
    for (sim::Converter* c : converters)
        c->SetLatency(std::chrono::microseconds(0));
}
BENCHMARK(BM_SegmentChange)->Args({200, 1})->Args({2000, 1})->Args({2000, 100})->ArgNames({"segments", "burst"})
    ->Unit(benchmark::kMicrosecond);

// The zone's pixel once the picture has settled: the zone's alarm highlight is over and the pixel
// has not changed for 300 ms (more than three flashes of a highlight). Nullopt when it never settles.
std::optional<QRgb> SettledPixel(const QImage& composed, QPoint at, const LCGDIObject& zone)
{
    if (!PumpUntil([&] { return zone.m_dwHighlightCount == 0; }))
        return std::nullopt;
    using Clock = std::chrono::steady_clock;
    QRgb last = composed.pixel(at);
    Clock::time_point since = Clock::now();
    const bool still = PumpUntil([&] {
        const QRgb now = composed.pixel(at);
        if (now != last) {
            last = now;
            since = Clock::now();
        }
        return Clock::now() - since >= std::chrono::milliseconds(300) && zone.m_dwHighlightCount == 0;
    });
    return still ? std::optional<QRgb>(last) : std::nullopt;
}

// The moment the port's reader takes the first reply of one device that carries the awaited
// report (the reply bytes 3..14), seen through the simulated converter's read hook.
class ReplyWatch {
public:
    explicit ReplyWatch(sim::Converter& converter) : m_converter(converter)
    {
        m_converter.SetReadHook([this](const sim::Bytes& report) { OnRead(report); });
    }
    ~ReplyWatch() { m_converter.SetReadHook(nullptr); }
    ReplyWatch(const ReplyWatch&) = delete;
    ReplyWatch& operator=(const ReplyWatch&) = delete;

    void Arm(uint8_t address, const std::array<uint8_t, 12>& payload)
    {
        std::lock_guard lock(m_mutex);
        m_address = address;
        m_payload = payload;
        m_at.reset();
        m_armed = true;
    }
    std::optional<std::chrono::steady_clock::time_point> Taken()
    {
        std::lock_guard lock(m_mutex);
        return m_at;
    }

private:
    void OnRead(const sim::Bytes& report)
    {
        // Input report: id, status, then the reply frame (address, ..., bytes 3..14 the payload).
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(m_mutex);
        if (!m_armed || report.size() < 2 + 15 || report[2] != m_address ||
            !std::equal(m_payload.begin(), m_payload.end(), report.begin() + 2 + 3))
            return;
        m_at = now;
        m_armed = false;
    }

    sim::Converter& m_converter;
    std::mutex m_mutex;
    bool m_armed = false;
    uint8_t m_address = 0;
    std::array<uint8_t, 12> m_payload{};
    std::optional<std::chrono::steady_clock::time_point> m_at;
};

// From the port's reader taking the reply that puts one zone into alarm (or back) to the view's
// repainted pixels: the reply's hand-over, its decoding, the zone's rectangle recomposed and
// painted. Each iteration starts on a still picture and ends when the pixel shows the colour of the
// new state; every report takes the argument's time on the line.
void BM_PollReplyToRepaintedPixels(benchmark::State& state)
{
    CVESKSysView* view = g_frame->GetActiveSysView();
    if (!view || !view->m_pScheme || g_simDevices.empty()) {
        state.SkipWithError("no view");
        return;
    }
    const std::vector<sim::Converter*> converters = Converters();
    for (sim::Converter* c : converters)
        c->SetLatency(std::chrono::microseconds(state.range(0)));
    // The first device's zone 1 (segment 1): the middle of its line in the working bitmap.
    const LCGDIObject* zone = view->m_pScheme->GetObject(1);
    const RECT* line = zone->m_pBlock->GetVector(0)->GetRect();
    const QPoint at((line->left + line->right) / 2 - view->GetScrollX(), (line->top + line->bottom) / 2 - view->GetScrollY());
    QImage& composed = view->GetComposed().GetImage();
    const std::string type = "Тесморин-М QX21";
    const uint32_t serial = g_devices[0]->GetSerial();
    const LCPTPIPDeviceChanel* input = g_devices[0]->GetChanel(LCPTPIPDevice::KindInput, 0);
    const sim::PollReport reports[2] = {sim::AlarmReport(type, serial, 0), sim::AlarmReport(type, serial, -1)};

    // The colours of the two states, each read from a settled picture once the input has it: normal
    // (2) first, then the alarm.
    std::optional<QRgb> colour[2];  // [0] alarm, [1] normal
    for (const int k : {1, 0}) {
        sim::SetPollReport(*g_simDevices[0], reports[k]);
        if (!PumpUntil([&] { return k == 0 ? input->m_dwState > 2 : input->m_dwState == 2; })) {
            state.SkipWithError(k == 0 ? "the zone does not go into alarm" : "the zone does not go back to normal");
            return;
        }
        colour[k] = SettledPixel(composed, at, *zone);
    }
    if (!colour[0] || !colour[1] || *colour[0] == *colour[1]) {
        state.SkipWithError("the zone's two states show no distinct settled colours");
        return;
    }

    ReplyWatch watch(*converters[0]);
    int next = 1;  // the picture shows the alarm: the normal state comes next
    int64_t timeouts = 0;
    double total = 0;
    double fromChange = 0;  // from the device's change, the next poll's wait included
    for (auto _ : state) {
        if (!SettledPixel(composed, at, *zone)) {
            state.SkipWithError("the picture does not settle");
            break;
        }
        watch.Arm(g_simDevices[0]->State().address, reports[next].payload);
        const auto changed = std::chrono::steady_clock::now();
        sim::SetPollReport(*g_simDevices[0], reports[next]);
        const QRgb expected = *colour[next];
        if (!PumpUntil([&] { return composed.pixel(at) == expected; }))
            ++timeouts;
        const auto shown = std::chrono::steady_clock::now();
        const auto taken = watch.Taken();
        if (!taken) {
            state.SkipWithError("the reply was not seen at the reader");
            break;
        }
        const double seconds = std::chrono::duration<double>(shown - *taken).count();
        state.SetIterationTime(seconds);
        total += seconds;
        fromChange += std::chrono::duration<double>(shown - changed).count();
        next ^= 1;
    }
    state.counters["timeouts"] = static_cast<double>(timeouts);
    if (state.iterations() > 0) {
        state.counters["reply_to_pixel_ms"] = 1e3 * total / static_cast<double>(state.iterations());
        state.counters["device_change_to_pixel_ms"] = 1e3 * fromChange / static_cast<double>(state.iterations());
    }
    sim::SetPollReport(*g_simDevices[0], reports[1]);
    PumpUntil([&] { return input->m_dwState == 2; });
    for (sim::Converter* c : converters)
        c->SetLatency(std::chrono::microseconds(0));
}
BENCHMARK(BM_PollReplyToRepaintedPixels)->Arg(2000)->ArgName("latency_us")->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(10);

bool PumpUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        PumpPostedMessages();
    }
    return done();
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qapp(argc, argv);
    LoadVeskResources();
    InstallQtScreenSizeSource();
    // A box the workstation shows (a refused file, a failed start) goes to stderr.
    SetMessageBoxSink([](const MessageBoxCall& call) {
        std::fprintf(stderr, "%s: %s\n", Cp1251ToUtf8(call.caption).c_str(), Cp1251ToUtf8(call.text).c_str());
        return MessageBoxDefaultAnswer(call.type);
    });
    const std::string root = MakeInstallation();
    const std::string module = root + "/Bin/VESKSys";
    AppSetModulePathOverride(module.c_str());
    SetInstanceLockFolder(root + "/lock");

    sim::Hub& hub = sim::Hub::Get();
    hub.Reset();
    for (int p = 1; p <= kPorts; ++p) {
        sim::Converter& c = hub.AddConverter(static_cast<unsigned>(p));
        c.SetLogging(false);
    }

    int rc = 1;
    {
        CVESKSysApp app;
        if (app.InitInstance()) {
            g_frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
            g_frame->m_bAutoDelete = false;
            LCPTPIPDevices& devices = g_frame->GetBus().GetDevices();
            for (DWORD i = 0; i < devices.GetCount(); ++i)
                g_devices.push_back(devices.GetDevice(i));
            // Converters plugged after the load, so that the simulated addresses are the loaded ones.
            for (LCPTPIPDevice* d : g_devices) {
                const std::string serial = StrFormat("%04u", static_cast<unsigned>(d->GetPort()));
                g_simDevices.push_back(&hub.Find(std::wstring(serial.begin(), serial.end()))
                                            ->AddDevice(d->GetAddress(), d->GetSerial(), 38400, sim::Sum::Crc));
            }
            for (int p = 1; p <= kPorts; ++p) {
                const std::string serial = StrFormat("%04d", p);
                hub.Find(std::wstring(serial.begin(), serial.end()))->Plug();
            }
            PCSchemeSegmentNames names;
            LCPTPIPSegments& segs = g_frame->GetBus().GetSegments();
            for (DWORD i = 0; i < segs.GetCount(); ++i)
                names.m_Names.push_back(segs.GetSegment(i)->GetName());
            PCScheme scheme(names);
            for (DWORD i = 0; i < scheme.GetObjectCount(); ++i) {
                if (!scheme.GetObject(i)->m_pPen)
                    scheme.GetObject(i)->m_pPen = scheme.GetGroupPen(0, PCSCHEME_GROUP_IN);
                // A line per segment in a grid, so that the view has something to repaint.
                const LONG x = 20 + static_cast<LONG>(i % 12) * 36, y = 20 + static_cast<LONG>(i / 12) * 24;
                scheme.AppendLine(i, x, y, x + 24, y);
            }
            CVESKSysView* view = g_frame->GetActiveSysView();
            if (view) {
                view->m_pScheme = &scheme;
                view->m_bDirty = true;
                view->Invalidate(FALSE);
            }
            const bool linked = PumpUntil([] {
                for (LCPTPIPDevice* d : g_devices)
                    if (d->GetChanel(0, 0)->m_dwState != 1)
                        return false;
                return true;
            });
            // A screen of a workstation's size.
            g_frame->GetWidget()->resize(1600, 1000);
            PumpUntil([&] { return !view || view->GetComposed().GetWidth() > 1200; });
            size_t up = 0;
            for (LCPTPIPDevice* d : g_devices)
                up += d->GetChanel(0, 0)->m_dwState == 1 ? 1 : 0;
            std::printf("%zu devices (%zu linked%s), %u segments, view with scheme: %s\n", g_devices.size(), up,
                        linked ? ", all" : "", static_cast<unsigned>(segs.GetCount()), view ? "yes" : "no");
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            if (view)
                view->m_pScheme = nullptr;
            SetMessageBoxSink([](const MessageBoxCall&) { return IDYES; });
            const HWND hwnd = g_frame->GetSafeHwnd();
            ::SendMessage(hwnd, WM_CLOSE, 0, 0);
            PumpUntil([&] { return !IsWindow(hwnd); });
            delete g_frame;
            rc = 0;
        } else {
            std::fprintf(stderr, "bench_live_segments: the workstation did not start\n");
        }
        app.ExitInstance();
    }
    hub.Reset();
    AppSetModulePathOverride(nullptr);
    fs::remove_all(root);
    return rc;
}
