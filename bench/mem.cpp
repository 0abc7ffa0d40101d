// Fragment operations and the memory packer on blocks of table-like sizes.
#include <cstring>

#include <benchmark/benchmark.h>

#include "foundation/LCMem.h"
#include "foundation/LCPacker.h"
#include "foundation/LCPackerMem.h"

namespace {

// Measures moving, growing and packing memory blocks, and reports each as its own kind of work:
// bytes moved, pieces appended, or bytes saved and loaded. The move and pack cases fill their
// source before timing and reuse it. The append case starts from a new block on each pass, so that
// the growth is timed.
void BM_MoveFrag(benchmark::State& state)
{
    const DWORD size = static_cast<DWORD>(state.range(0));
    LCMemBlock block;
    block.SetSize(size);
    std::memset(block.GetBuffer(), 0x11, size);
    // Moves a third of the block across another third: the rotation touches two thirds.
    for (auto _ : state) {
        block.MoveFrag(0, size / 3, size - size / 3);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (size - size / 3));
}
BENCHMARK(BM_MoveFrag)->Arg(4096)->Arg(1 << 20);

void BM_AppendSmallPieces(benchmark::State& state)
{
    const DWORD granularity = static_cast<DWORD>(state.range(0));
    const char piece[12] = "abcdefghijk";
    for (auto _ : state) {
        LCMemBlock block;
        // Set before the first append, so that it is in force for the whole growth to 120,000
        // bytes (10,000 pieces of 12, terminator included).
        block.SetGranularity(granularity);
        for (int i = 0; i < 10000; ++i)
            block.InsExtFrag(block.GetSize(), piece, sizeof(piece), sizeof(piece));
        benchmark::DoNotOptimize(block.GetBuffer());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}
BENCHMARK(BM_AppendSmallPieces)->Arg(16)->Arg(4096);

void BM_PackMem(benchmark::State& state)
{
    const DWORD size = static_cast<DWORD>(state.range(0));
    LCMemBlock src;
    src.SetSize(size);
    std::memset(src.GetBuffer(), 0x22, size);
    LCMem image;
    for (auto _ : state) {
        LCPackerMem packer(&image);
        src.PackSave(packer);
        LCPackerMem reader(&image);
        LCMemBlock back;
        back.PackLoad(reader);
        benchmark::DoNotOptimize(back.GetBuffer());
    }
    // Doubled because each pass handles the block twice, once saving it and once loading it.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size * 2);
}
BENCHMARK(BM_PackMem)->Arg(1 << 20);

}  // namespace
