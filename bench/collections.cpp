// Costs of the containers: cursor walks of the chain, offset lookups and edits of the variable-size
// collection, appends to a constant-size collection (one reallocation per element).
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "foundation/LCChain.h"
#include "foundation/LCCollectCSE.h"
#include "foundation/LCCollectVSE.h"

namespace {

// Runs each container at two sizes taken from state.range(0). The walk, lookup and front-edit
// cases fill their container before the timed loop, so only the access is measured. The append
// case builds a new array inside the loop, because the growth is the cost it measures.
// DoNotOptimize keeps results that nothing else uses from being dropped.
void ChainSequentialWalk(benchmark::State& state)
{
    const DWORD n = static_cast<DWORD>(state.range(0));
    // The chain is given raw pointers, so the units are declared first and outlive it.
    std::vector<std::unique_ptr<LCChainUnit>> units;
    LCChain chain;
    for (DWORD i = 0; i < n; ++i) {
        units.push_back(std::make_unique<LCChainUnit>());
        chain.InsUnit(i, units.back().get());
    }
    for (auto _ : state)
        for (DWORD i = 0; i < n; ++i)
            benchmark::DoNotOptimize(chain.GetUnit(i));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(ChainSequentialWalk)->Arg(100)->Arg(10000);

void VseLookup(benchmark::State& state)
{
    const DWORD n = static_cast<DWORD>(state.range(0));
    LCCollectVSE c;
    for (DWORD i = 0; i < n; ++i)
        c.AddElem("abcdefgh", i % 9, 1);
    DWORD i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.GetElemAddress(i));
        benchmark::DoNotOptimize(c.GetElemSize(i));
        // The step 7919 shares no factor with 1000 or 100000, so the lookups jump about yet reach
        // every index: for 1000 they go 0, 919, 838.
        i = (i + 7919) % n;
    }
}
BENCHMARK(VseLookup)->Arg(1000)->Arg(100000);

void VseInsertDeleteFront(benchmark::State& state)
{
    const DWORD n = static_cast<DWORD>(state.range(0));
    LCCollectVSE c;
    for (DWORD i = 0; i < n; ++i)
        c.AddElem("abcdefgh", 8, 1);
    for (auto _ : state) {
        // Deleting what was just inserted keeps the count at n for the next pass.
        c.InsElem(0, "xyz", 3, 1);
        c.DelElem(0, 1);
    }
}
BENCHMARK(VseInsertDeleteFront)->Arg(1000)->Arg(100000);

void CseAppend(benchmark::State& state)
{
    const DWORD n = static_cast<DWORD>(state.range(0));
    for (auto _ : state) {
        LCADWORD a;
        for (DWORD i = 0; i < n; ++i)
            a.AddElem(i);
        benchmark::DoNotOptimize(a.GetMem().GetBuffer());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(CseAppend)->Arg(1000)->Arg(10000);

}  // namespace
