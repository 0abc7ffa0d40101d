// The pacing of switching requests from other stations, alone, on the manual timer clock: the time
// of one 100 ms tick while 64 addresses ask for S segments, each once a minute, after the credit
// that addresses at the pace share was spent (with more segments than addresses each asks more than
// once a minute and goes beyond its pace within minutes), the requests that come included; what is
// held then, carried out and dropped.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/WindowTimer.h"
#include "tests/workstation/network/PacingWindow.h"

namespace {

using Pacing = PacingWindow;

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
            for (int i = 0; i < SCRemoteSwitch::kAddressBurst; ++i)
                p.Request("10.1.0." + std::to_string(1 + k), "Склад " + std::to_string(k) + "-" + std::to_string(i));
        uint64_t tick = 0;
        for (auto _ : state) {
            // Each segment asked for once a minute, the segments spread over it.
            for (int i = static_cast<int>(tick % 600); i < segments; i += 600)
                p.Request(address[static_cast<size_t>(i)], name[static_cast<size_t>(i)], tick / 600 % 2 == 0);
            AdvanceTimerClock(SCRemoteSwitch::kTickMs);
            ++tick;
        }
        state.counters["held"] = static_cast<double>(p.pacing.GetHeldCount());
        state.counters["carried"] = static_cast<double>(p.done.size());
        state.counters["dropped"] = static_cast<double>(p.notCarriedOut);
    }
    UseManualTimerClock(false);
}
BENCHMARK(BM_PacingTickWithHeldSegments)->Arg(64)->Arg(1024)->Arg(8192)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
