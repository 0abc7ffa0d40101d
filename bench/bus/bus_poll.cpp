// State polls per second through the simulated converter with zero line time (one port, eight
// ports at once), the process's CPU per completed poll at a realistic load (8 ports x 32 devices,
// 2 ms per report), and the latency from a reply to the subscriber's notice on the UI thread.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>

#include <chrono>
#include <memory>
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

    bustest::PortsWnd wnd{kPortMessage};
    CountWnd counter;
    std::vector<std::unique_ptr<LCHWNDMessage>> records;
    std::vector<std::unique_ptr<LCPTPIPPort>> ports;
    std::vector<std::unique_ptr<LCPTPIPDevice>> devices;
};

void BM_StatePolls(benchmark::State& state)
{
    Line line(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    while (line.counter.done < 100)  // links established
        Pump();
    const uint64_t polls0 = line.counter.done;
    const DWORD frames0 = line.Frames();
    for (auto _ : state) {
        const uint64_t target = line.counter.done + 1000;
        while (line.counter.done < target)
            Pump();
    }
    state.counters["polls/s"] = benchmark::Counter(static_cast<double>(line.counter.done - polls0),
                                                   benchmark::Counter::kIsRate);
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(line.Frames() - frames0),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StatePolls)->Args({1, 1})->Args({1, 8})->Args({8, 8})->ArgNames({"ports", "devices"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// The realistic load: CPU of the whole process (bus, UI thread and simulator) per completed poll.
void BM_CpuPerPoll(benchmark::State& state)
{
    const int nPorts = static_cast<int>(state.range(0));
    const int nDevices = static_cast<int>(state.range(1));
    Line line(nPorts, nDevices, std::chrono::microseconds(state.range(2)));
    while (line.counter.done < static_cast<uint64_t>(nPorts * nDevices))  // links established
        Pump();
    const uint64_t polls0 = line.counter.done;
    const double cpu0 = ProcessCpuUs();
    for (auto _ : state) {
        const uint64_t target = line.counter.done + 1000;
        while (line.counter.done < target)
            Pump();
    }
    const double polls = static_cast<double>(line.counter.done - polls0);
    state.counters["cpu_us/poll"] = (ProcessCpuUs() - cpu0) / polls;
    state.counters["polls/s"] = benchmark::Counter(polls, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CpuPerPoll)->Args({8, 32, 2000})->ArgNames({"ports", "devices", "latency_us"})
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
