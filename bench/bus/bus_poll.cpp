// State polls per second through the simulated converter with zero line time (one port, eight
// ports at once), the CPU per completed poll at a realistic load (8 ports x 32 devices, 2 ms per
// report): the whole process's and the program's own (its port threads and the UI thread, with
// their context switches), and the latency from a reply to the subscriber's notice on the UI
// thread.
// Rates through zero line time measure how fast the threads wake each other, which swings with the
// machine's load: each is also run with the whole process on one CPU, and each reports the CPU the
// process spends per poll, which is what a site pays.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPPort.h"
#include "platform/Window.h"
#include "tests/bus/PortsWnd.h"
#include "tests/sim/SimConverter.h"

namespace {

constexpr UINT kPortMessage = 0x2400;
constexpr UINT kPollMessage = 0x2401;

class CountWnd : public CWnd {
public:
    CountWnd() { CreateHandle(); }
    ~CountWnd() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kPollMessage && wParam == LCPTPIPCommand::CodeDone) {
            ++done;
            lastDone = std::chrono::steady_clock::now();
        }
        return message == kPollMessage ? 0 : CWnd::WindowProc(message, wParam, lParam);
    }
    uint64_t done = 0;
    std::chrono::steady_clock::time_point lastDone;
};

void Pump()
{
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    PumpPostedMessages();
}

// User and system CPU time of the whole process, in microseconds.
double ProcessCpuUs()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return 1e6 * static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec);
}

// CPU time of the calling thread (the UI thread here), in microseconds.
double ThreadCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1e6 * static_cast<double>(t.tv_sec) + 1e-3 * static_cast<double>(t.tv_nsec);
}

// The threads of the process (their ids).
std::vector<pid_t> Threads()
{
    std::vector<pid_t> tids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(dir))
            if (e->d_name[0] != '.')
                tids.push_back(static_cast<pid_t>(std::atoi(e->d_name)));
        closedir(dir);
    }
    std::sort(tids.begin(), tids.end());
    return tids;
}

// CPU time (us) and context switches (voluntary and not) of one thread of the process so far.
struct ThreadUse {
    double cpuUs = 0;
    double switches = 0;
};

ThreadUse UseOf(pid_t tid)
{
    ThreadUse use;
    const std::string task = "/proc/self/task/" + std::to_string(tid);
    std::ifstream schedstat(task + "/schedstat");  // run time in ns, wait time, time slices
    double ns = 0;
    if (schedstat >> ns)
        use.cpuUs = ns / 1e3;
    std::ifstream status(task + "/status");
    std::string line;
    while (std::getline(status, line)) {
        double n = 0;
        if (std::sscanf(line.c_str(), "voluntary_ctxt_switches: %lf", &n) == 1 ||
            std::sscanf(line.c_str(), "nonvoluntary_ctxt_switches: %lf", &n) == 1)
            use.switches += n;
    }
    return use;
}

ThreadUse UseOf(const std::vector<pid_t>& tids)
{
    ThreadUse sum;
    for (const pid_t tid : tids) {
        const ThreadUse one = UseOf(tid);
        sum.cpuUs += one.cpuUs;
        sum.switches += one.switches;
    }
    return sum;
}

// While it lives, the calling thread and every thread it starts run on one CPU (the first one the
// process may use); the earlier mask comes back at the end. Does nothing when not asked to.
class OneCpu {
public:
    explicit OneCpu(bool pin)
    {
        if (!pin || sched_getaffinity(0, sizeof m_saved, &m_saved) != 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &m_saved)) {
                CPU_SET(c, &one);
                break;
            }
        m_pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneCpu()
    {
        if (m_pinned)
            sched_setaffinity(0, sizeof m_saved, &m_saved);
    }
    OneCpu(const OneCpu&) = delete;
    OneCpu& operator=(const OneCpu&) = delete;

private:
    cpu_set_t m_saved{};
    bool m_pinned = false;
};

// Counters of a polling run from its start values.
struct RunCounters {
    RunCounters() : cpu0(ProcessCpuUs()), ui0(ThreadCpuUs()) {}
    void Report(benchmark::State& state, double polls) const
    {
        state.counters["cpu_us_per_poll"] = (ProcessCpuUs() - cpu0) / polls;
        state.counters["ui_us_per_poll"] = (ThreadCpuUs() - ui0) / polls;
    }
    double cpu0;
    double ui0;
};

// nPorts ports with nDevices CRC devices each, all polled at priority 3; every report takes the
// latency on the line.
struct Line {
    Line(int nPorts, int nDevices, std::chrono::microseconds latency = std::chrono::microseconds(0))
    {
        sim::Hub::Get().Reset();
        for (int p = 1; p <= nPorts; ++p) {
            sim::Converter& conv = sim::Hub::Get().AddConverter(static_cast<unsigned>(p));
            conv.Plug();
            conv.SetLogging(false);
            conv.SetLatency(latency);
            auto port = std::make_unique<LCPTPIPPort>(static_cast<DWORD>(p), wnd.GetSafeHwnd(), kPortMessage);
            port->StartThreads();
            wnd.ports.push_back(port.get());
            for (int d = 1; d <= nDevices; ++d) {
                const DWORD serial = 0x1000u * static_cast<DWORD>(p) + static_cast<DWORD>(d);
                conv.AddDevice(static_cast<BYTE>(d), serial, 115200, sim::Sum::Crc);
                auto dev = std::make_unique<LCPTPIPDevice>(nullptr, p, static_cast<BYTE>(d), serial, 115200,
                                                           "Тесморин-М QX21");
                LCPTPIPCommandStd& poll = dev->GetStdCommand();
                records.push_back(std::make_unique<LCHWNDMessage>(counter.GetSafeHwnd(), kPollMessage, 0));
                poll.GetSubscribers().AddElem(records.back().get());
                dev->AddCommand(&poll);
                poll.Start(port.get(), 3);
                devices.push_back(std::move(dev));
            }
            ports.push_back(std::move(port));
        }
    }
    // The port threads (a writer and a reader per port); the simulated converters have none of
    // their own, their work runs inside the port threads' converter calls.
    std::vector<pid_t> PortThreads() const
    {
        std::vector<pid_t> started;
        const std::vector<pid_t> now = Threads();
        std::set_difference(now.begin(), now.end(), threadsBefore.begin(), threadsBefore.end(),
                            std::back_inserter(started));
        return started;
    }
    ~Line()
    {
        for (auto& p : ports)
            p->StopThreads();
        while (PumpPostedMessages()) {
        }
    }
    DWORD Frames() const
    {
        DWORD n = 0;
        for (const auto& p : ports)
            n += p->m_dwFrames.load();
        return n;
    }

    const std::vector<pid_t> threadsBefore = Threads();
    bustest::PortsWnd wnd{kPortMessage};
    CountWnd counter;
    std::vector<std::unique_ptr<LCHWNDMessage>> records;
    std::vector<std::unique_ptr<LCPTPIPPort>> ports;
    std::vector<std::unique_ptr<LCPTPIPDevice>> devices;
};

// Arguments: ports, devices per port, pinned (1: the whole run on one CPU).
void BM_StatePolls(benchmark::State& state)
{
    const OneCpu pin(state.range(2) != 0);  // before the port threads are made: they inherit it
    Line line(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    while (line.counter.done < 100)  // links established
        Pump();
    const uint64_t polls0 = line.counter.done;
    const DWORD frames0 = line.Frames();
    const RunCounters cpu;
    for (auto _ : state) {
        const uint64_t target = line.counter.done + 1000;
        while (line.counter.done < target)
            Pump();
    }
    const double polls = static_cast<double>(line.counter.done - polls0);
    cpu.Report(state, polls);
    state.counters["polls/s"] = benchmark::Counter(polls, benchmark::Counter::kIsRate);
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(line.Frames() - frames0),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StatePolls)
    ->ArgsProduct({{1}, {1, 8}, {0, 1}})
    ->Args({8, 8, 0})
    ->Args({8, 8, 1})
    ->ArgNames({"ports", "devices", "pinned"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The realistic load: CPU of the whole process per completed poll, of the UI thread alone, and of
// the program's threads (port threads and UI thread) with their context switches.
void BM_CpuPerPoll(benchmark::State& state)
{
    const int nPorts = static_cast<int>(state.range(0));
    const int nDevices = static_cast<int>(state.range(1));
    const bool pinned = state.range(3) != 0;
    const OneCpu pin(pinned);
    Line line(nPorts, nDevices, std::chrono::microseconds(state.range(2)));
    std::vector<pid_t> program = line.PortThreads();
    if (program.size() != static_cast<size_t>(2 * nPorts)) {
        state.SkipWithError("the port threads are not told apart from the others");
        return;
    }
    program.push_back(static_cast<pid_t>(gettid()));
    while (line.counter.done < static_cast<uint64_t>(nPorts * nDevices))  // links established
        Pump();
    const uint64_t polls0 = line.counter.done;
    const RunCounters cpu;
    const ThreadUse use0 = UseOf(program);
    for (auto _ : state) {
        const uint64_t target = line.counter.done + 1000;
        while (line.counter.done < target)
            Pump();
    }
    const ThreadUse use1 = UseOf(program);
    const double polls = static_cast<double>(line.counter.done - polls0);
    cpu.Report(state, polls);
    // One name for the run a site has (unpinned), another for the pinned one.
    const std::string prefix = pinned ? "pinned_" : "";
    state.counters[prefix + "program_us_per_poll"] = (use1.cpuUs - use0.cpuUs) / polls;
    state.counters[prefix + "program_switches_per_poll"] = (use1.switches - use0.switches) / polls;
    state.counters["polls/s"] = benchmark::Counter(polls, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CpuPerPoll)->ArgsProduct({{8}, {32}, {2000}, {0, 1}})
    ->ArgNames({"ports", "devices", "latency_us", "pinned"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

// From the moment the reply is there to the subscriber's code 0 on the UI thread.
void BM_ReplyToNotice(benchmark::State& state)
{
    Line line(1, 1);
    sim::Converter& conv = *sim::Hub::Get().Find(L"0001");
    while (line.counter.done < 10)
        Pump();
    line.ports[0]->SetReplyTimeout(5000);
    conv.SetGate(true);
    for (auto _ : state) {
        const uint64_t target = line.counter.done + 1;
        while (conv.Held() == 0)
            Pump();
        const auto t0 = std::chrono::steady_clock::now();
        conv.Release();
        while (line.counter.done < target)
            Pump();
        state.SetIterationTime(std::chrono::duration<double>(line.counter.lastDone - t0).count());
    }
    conv.SetGate(false);
    conv.Release();
}
BENCHMARK(BM_ReplyToNotice)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
