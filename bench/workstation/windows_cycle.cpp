// The memory the running workstation keeps while its windows are opened and closed: on a copy of the
// sample with its simulated converters plugged, one cycle opens and closes the panel of every device
// dialog class of the frame's table, the archive viewer and its filter, the automatic adjustment,
// the login, the access-denied and the change-password dialogs and a message box. A first run of
// cycles fills what fills once (caches, the archive's pages); over a second run as long the
// allocator's bytes in use are read after every cycle, once the event loop has settled, and their
// growth per cycle is the median slope between every two readings, which a buffer of the moment or
// a cache that fills and empties in between barely moves. Each cycle runs inside an event loop of
// its own, as an operator's action does in the program, so that what the windows leave for later
// deletion goes when it is over.
//
// --cycles=N sets the cycles of each run (default 30, what ctest runs; the figure to keep is N=1000).
// The run fails when the bytes in use grow by 10 KB or more per cycle over the second run, and, with
// N >= 1000, when the resident size, read alike, grows by 2 MB or more over it.
// --leak_kb=K, for trying the check only, keeps K KB more after every cycle (a leak put in on
// purpose: K=20 fails the run); CI never sets it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/WSAdjustDlgAdapter.h"
#include "bench/BenchMemory.h"
#include "app/WSDeviceDlgTable.h"
#include "devicedlg/PCAdjustDlg.h"
#include "devicedlg/SCDeviceDlg.h"
#include "rightsdlg/PCAccessDeniedDlg.h"
#include "rightsdlg/PCChangePasswordDlg.h"
#include "rightsdlg/PCLoginDlg.h"
#include "rightsdlg/PCRightsDialogs.h"
#include "tests/workstation/app/AppTestKit.h"
#include "workstation/VESKSysView.h"
#include "workstation/archdlg/PCArchDlg.h"
#include "workstation/archdlg/PCFilterDlg.h"

using namespace apptest;

namespace {

int g_cycles = 30;
int g_leakKB = 0;
// The growth of the bytes in use per cycle that fails the run: the windows once kept 300 KB a
// cycle; a run that keeps nothing more measures within 3 KB of none, also 24 runs side by side.
constexpr double kGrowthLimit = 10 * 1024;

class CycleApp : public TestApp {
public:
    PCArchDlg* Viewer() const { return m_pArchDlg.get(); }
};

double Megabytes(double bytes) { return bytes / (1024.0 * 1024.0); }

// Lets the windows shown be laid out and painted, as they are on the screen.
void Paint()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Steps a fading dialog's timer by hand until its fade is over (the steps are what its timer would
// deliver every 30 ms).
void EndFade(LCDialogAlphaBlend& dlg)
{
    for (int i = 0; i < 1000 && dlg.GetSafeHwnd() && dlg.m_nTimer; ++i)
        ::SendMessage(dlg.GetSafeHwnd(), WM_TIMER, dlg.m_nTimer, 0);
}

// Cancel on a modeless dialog, its fade-out stepped to the end.
bool CloseFading(LCDialogAlphaBlend* dlg)
{
    if (!dlg || !dlg->GetSafeHwnd())
        return false;
    EndFade(*dlg);
    Paint();
    ::SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EndFade(*dlg);
    return !dlg->GetSafeHwnd() || !dlg->IsWindowVisible();
}

// The sample segment whose device is nearest to a dialog class's type (a class without a device of
// its type in the sample opens on one of its family).
const char* SegmentForClass(const std::string& cls)
{
    if (cls.find("Ombrex") != std::string::npos)
        return "Склад: периметр";
    if (cls.find("Sirvel") != std::string::npos || cls.find("Kadmor") != std::string::npos)
        return "Юг: зона 1";
    if (cls.find("QX3") != std::string::npos)
        return "Котельная: зона 1";
    if (cls.find("QX4") != std::string::npos)
        return "Ворота: калитка";
    return "Север: зона 1";
}

class Workstation {
public:
    Workstation()
    {
        m_prevSound = SetSoundService(&m_sounds);
        m_prevDisplay = SetDisplayAwakeService(&m_display);
        PlugSampleConverters();
        // The simulator's own report log would grow with the run.
        for (const wchar_t* serial : {L"0001", L"0002"})
            if (sim::Converter* c = sim::Hub::Get().Find(serial))
                c->SetLogging(false);
        // Faults are told on the ports' threads.
        sim::Hub::Get().SetFaultHook([this](const std::string& fault) {
            const std::lock_guard<std::mutex> lock(m_faultMutex);
            if (m_fault.empty())
                m_fault = fault;
        });
        WSRegisterDeviceDialogs();
        WSRegisterAdjustDlg();
        m_app.SetRights([](int) { return true; });
        m_started = m_app.InitInstance();
        m_frame = m_started ? m_app.Frame() : nullptr;
    }
    ~Workstation()
    {
        if (m_frame) {
            m_frame->m_bAutoDelete = false;
            const HWND hwnd = m_frame->GetSafeHwnd();
            m_boxes.SetAnswer(IDYES);
            ::SendMessage(hwnd, WM_CLOSE, 0, 0);
            PumpUntil([&] { return !IsWindow(hwnd); });
            delete m_frame;
        }
        if (m_started)
            m_app.ExitInstance();
        for (const char* name : kDeviceDlgClasses)
            WSRegisterDeviceDlgFactory(name, nullptr);
        WSSetAdjustDlgFactory(nullptr);
        sim::Hub::Get().Reset();
        sim::Hub::Get().SetFaultHook(nullptr);
        SetDisplayAwakeService(m_prevDisplay);
        SetSoundService(m_prevSound);
    }
    Workstation(const Workstation&) = delete;
    Workstation& operator=(const Workstation&) = delete;

    bool Started() const { return m_frame != nullptr; }

    // One cycle of every kind of window; an empty text when every window opened and closed.
    std::string Cycle()
    {
        std::string error;
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            error = Panels();
            if (error.empty())
                error = Viewer();
            if (error.empty())
                error = Adjustment();
            if (error.empty())
                error = Rights();
            if (error.empty())
                error = Box();
            if (const std::string fault = Fault(); error.empty() && !fault.empty())
                error = "simulated converter: " + fault;
            loop.quit();
        });
        loop.exec();
        return error;
    }

private:
    std::string Fault()
    {
        const std::lock_guard<std::mutex> lock(m_faultMutex);
        return m_fault;
    }

    // The panel of every class of the frame's table: those of the sample's device types as the
    // scheme view opens them (the segment selected), the others on a device of their family.
    std::string Panels()
    {
        LCPTPIPSegments& segs = m_frame->GetBus().GetSegments();
        CVESKSysView* view = m_frame->GetActiveSysView();
        CWndWidget* child = view ? view->GetParent() : nullptr;
        CWndWidget* client = child ? child->GetParent() : nullptr;
        if (!client)
            return "no scheme view";
        for (size_t i = 0; i < kDeviceDlgCount; ++i) {
            auto* adapter = dynamic_cast<WSDeviceDlgAdapter*>(m_frame->GetDeviceDlg(i));
            if (!adapter)
                continue;
            SCDeviceDlg* dlg = adapter->GetDialog();
            const int segment = segs.FindSegment(SegmentForClass(kDeviceDlgClasses[i]));
            SCDevSegmentRecord record;
            if (m_frame->FillSegmentRecord(static_cast<DWORD>(segment), record) == -1)
                return std::string("no record for ") + kDeviceDlgClasses[i];
            if (dlg->IsForDeviceType(record.device->GetTypeName().c_str())) {
                m_frame->SelectSegment(segment, false);
                m_frame->OpenDevicePanel();
            } else if (!adapter->OpenPanel(record, client, 40, 60, 332, 639)) {
                return std::string("not opened: ") + kDeviceDlgClasses[i];
            }
            if (!PumpUntil([&] { return dlg->GetSafeHwnd() && dlg->IsWindowVisible(); }))
                return std::string("not shown: ") + kDeviceDlgClasses[i];
            adapter->RequestClose();
            if (!PumpUntil([&] { return !dlg->GetSafeHwnd(); }))
                return std::string("not closed: ") + kDeviceDlgClasses[i];
        }
        return {};
    }

    // "Архив ...", its filter, both closed.
    std::string Viewer()
    {
        m_app.OnCommand(ID_VIEW_ARCHIVE);
        PCArchDlg* viewer = m_app.Viewer();
        if (!viewer || !viewer->IsWindowVisible())
            return "no viewer";
        EndFade(*viewer);
        viewer->OnFilter();
        PCFilterDlg* filter = PCGetFilterDlg();
        if (!filter || !filter->GetSafeHwnd())
            return "no filter";
        if (!CloseFading(filter))
            return "filter not closed";
        if (!CloseFading(viewer))
            return "viewer not closed";
        return {};
    }

    // The automatic adjustment shown, and closed without saving.
    std::string Adjustment()
    {
        auto* adapter = dynamic_cast<WSAdjustDlgAdapter*>(m_frame->GetAdjustDlg());
        PCAdjustDlg* dlg = adapter ? adapter->GetDialog() : nullptr;
        if (!dlg)
            return "no adjustment dialog";
        m_app.OnCommand(ID_VIEW_ADJUST);
        if (!dlg->IsWindowVisible())
            return "adjustment not shown";
        Paint();
        m_boxes.SetAnswer(IDNO);  // "Сохранить сделанные изменения?"
        ::SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        m_boxes.SetAnswer(0);
        m_boxes.Clear();
        return dlg->IsWindowVisible() ? "adjustment not closed" : "";
    }

    // The three rights dialogs, each shown and cancelled.
    std::string Rights()
    {
        PCRightsDialogs* rights = m_app.GetRightsDialogs();
        if (!rights)
            return "no rights dialogs";
        m_app.ShowLoginDlg();
        if (!CloseFading(rights->GetLoginDlg()))
            return "login not closed";
        m_app.ShowAccessDeniedDlg();
        if (!CloseFading(rights->GetAccessDeniedDlg()))
            return "access denied not closed";
        m_app.ShowChangePasswordDlg();
        if (!CloseFading(rights->GetChangePasswordDlg()))
            return "change password not closed";
        return {};
    }

    // A message box of the frame shown as the program shows it, answered by its escape button.
    std::string Box()
    {
        MessageBoxSink recorder = SetMessageBoxSink(ShowQtMessageBox);
        bool answered = false;
        QTimer::singleShot(0, [&] {
            Paint();
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                if (QAbstractButton* b = box->escapeButton()) {
                    answered = true;
                    b->click();
                }
        });
        const int answer = ::MessageBoxA(m_frame->GetSafeHwnd(), "Завершить работу?", "Завершение работы",
                                         MB_YESNO | MB_ICONQUESTION);
        SetMessageBoxSink(recorder);
        return answered && answer == IDNO ? std::string() : std::string("message box not answered");
    }

    Installation m_inst;
    MsgBoxRecorder m_boxes;
    SoundRecorder m_sounds;
    DisplayAwakeRecorder m_display;
    SoundService* m_prevSound = nullptr;
    DisplayAwakeService* m_prevDisplay = nullptr;
    CycleApp m_app;
    bool m_started = false;
    CMainFrame* m_frame = nullptr;
    std::mutex m_faultMutex;
    std::string m_fault;  // the simulated converter's first protocol fault
};

// Lets the event loop settle: what is posted delivered, what waits for deletion deleted.
void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        PumpPostedMessages();
    }
}

// Two runs of g_cycles cycles: the resident size and the bytes in use after every cycle of the
// second (and at its start), and their growth.
void BM_WindowsCycle(benchmark::State& state)
{
    Workstation ws;
    if (!ws.Started()) {
        state.SkipWithError("the workstation did not start");
        return;
    }
    std::vector<std::unique_ptr<char[]>> leaked;
    std::vector<double> rss, inUse;
    for (auto _ : state) {
        for (int run = 0; run < 2; ++run) {
            for (int i = 0; i < g_cycles; ++i) {
                if (const std::string error = ws.Cycle(); !error.empty()) {
                    state.SkipWithError(error.c_str());
                    return;
                }
                if (g_leakKB > 0) {
                    leaked.push_back(std::make_unique<char[]>(static_cast<size_t>(g_leakKB) * 1024));
                    std::memset(leaked.back().get(), 1, static_cast<size_t>(g_leakKB) * 1024);
                }
                Settle();
                // The second run's readings, from the end of the first.
                if (run == 1 || i == g_cycles - 1) {
                    rss.push_back(benchmem::ResidentBytes());
                    inUse.push_back(benchmem::InUseBytes());
                }
            }
        }
    }
    const double perCycle = benchmem::GrowthPerStep(inUse);
    const double rssGrowth = benchmem::GrowthPerStep(rss) * g_cycles;
    state.counters["cycles_per_run"] = g_cycles;
    state.counters["rss_start_MB"] = Megabytes(rss.front());
    state.counters["rss_end_MB"] = Megabytes(rss.back());
    state.counters["rss_growth_MB"] = Megabytes(rssGrowth);
    state.counters["inuse_start_MB"] = Megabytes(inUse.front());
    state.counters["inuse_end_MB"] = Megabytes(inUse.back());
    state.counters["inuse_KB_per_cycle"] = perCycle / 1024;
    state.counters["cycle"] = benchmark::Counter(2.0 * g_cycles, benchmark::Counter::kIsRate |
                                                                     benchmark::Counter::kInvert);
    std::fprintf(stderr,
                 "bench_windows_cycle: %d + %d cycles: over the second run resident %.2f MB -> %.2f MB (grown %.2f MB), "
                 "in use %.2f MB -> %.2f MB (%.1f KB per cycle)\n",
                 g_cycles, g_cycles, Megabytes(rss.front()), Megabytes(rss.back()), Megabytes(rssGrowth),
                 Megabytes(inUse.front()), Megabytes(inUse.back()), perCycle / 1024);
    // What the windows hold shows in the bytes in use at any length of run; the resident size,
    // which the allocator's free pages blur, only over a long one.
    if (perCycle >= kGrowthLimit)
        state.SkipWithError("the bytes in use grow by 10 KB or more per cycle over the second run");
    else if (g_cycles >= 1000 && rssGrowth >= 2.0 * 1024 * 1024)
        state.SkipWithError("the resident size grows by 2 MB or more over the second run");
}
BENCHMARK(BM_WindowsCycle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

QtMessageHandler g_qtMessages = nullptr;

// The offscreen platform's word on every raise and size hint would fill the output of a long run.
void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (!text.startsWith(QLatin1String("This plugin does not support")))
        g_qtMessages(type, context, text);
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Our own option, taken out before the benchmark library reads the others.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--cycles=", 9) == 0) {
            g_cycles = std::atoi(argv[i] + 9);
            if (g_cycles < 1) {
                std::fprintf(stderr, "bench_windows_cycle: --cycles needs a positive number\n");
                return 1;
            }
            continue;
        }
        if (std::strncmp(argv[i], "--leak_kb=", 10) == 0) {
            g_leakKB = std::atoi(argv[i] + 10);
            continue;
        }
        args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    g_qtMessages = qInstallMessageHandler(QuietOffscreen);
    App();
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
