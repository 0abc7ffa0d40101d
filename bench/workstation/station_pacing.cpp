// The pacing of switching requests from other stations, alone, on the manual timer clock: the time
// of one 100 ms tick while 64 addresses ask for S segments, each once a minute, after the credit
// that addresses at the pace share was spent (with more segments than addresses each asks more than
// once a minute and goes beyond its pace within minutes), the requests that come included; what is
// held then, carried out and dropped.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/Window.h"
#include "platform/WindowTimer.h"
#include "workstation/network/SCRemoteSwitch.h"

namespace {

constexpr UINT_PTR kTimerId = 1001;

class Pacing : public CWnd, public SCRemoteSwitchSide {
public:
    Pacing() : pacing(kTimerId)
    {
        CreateHandle();
        pacing.SetSide(this);
    }
    ~Pacing() override
    {
        pacing.Stop();
        DestroyWindow();
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override
    {
        if (message == WM_TIMER)
            pacing.OnTimer(wParam);
        return 0;
    }
    bool MayCarryOut(const SCSwitchRequest&) override { return true; }
    void CarryOut(const SCSwitchRequest&) override { ++carried; }
    void NotCarriedOut(const SCSwitchRequest&) override { ++dropped; }

    SCRemoteSwitch pacing;
    size_t carried = 0, dropped = 0;
};

void BM_PacingTickWithHeldSegments(benchmark::State& state)
{
    const int kAddresses = 64;
    const int segments = static_cast<int>(state.range(0));
    UseManualTimerClock(true);
    {
        Pacing p;
        std::vector<std::string> address, name;
        for (int i = 0; i < segments; ++i) {
            address.push_back("10.0.0." + std::to_string(1 + i % kAddresses));
            name.push_back("Участок " + std::to_string(i));
        }
        // The shared credit spent first by addresses of their own.
        for (int k = 0; k < 20; ++k)
            for (UINT i = 0; i < SCRemoteSwitch::kAddressBurst; ++i)
                p.pacing.Request(&p, {"Склад " + std::to_string(k) + "-" + std::to_string(i), true, false, nullptr,
                                      "10.1.0." + std::to_string(1 + k)});
        uint64_t tick = 0;
        for (auto _ : state) {
            // Each segment asked for once a minute, the segments spread over it.
            for (int i = static_cast<int>(tick % 600); i < segments; i += 600)
                p.pacing.Request(&p, {name[static_cast<size_t>(i)], tick / 600 % 2 == 0, false, nullptr,
                                      address[static_cast<size_t>(i)]});
            AdvanceTimerClock(SCRemoteSwitch::kTickMs);
            ++tick;
        }
        state.counters["held"] = static_cast<double>(p.pacing.GetHeldCount());
        state.counters["carried"] = static_cast<double>(p.carried);
        state.counters["dropped"] = static_cast<double>(p.dropped);
    }
    UseManualTimerClock(false);
}
BENCHMARK(BM_PacingTickWithHeldSegments)->Arg(64)->Arg(1024)->Arg(8192)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
