// Throughput of the Huffman compressor on about 1 MB of packed-table bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/LCCompressorSHC.h"
#include "foundation/LCMem.h"
#include "foundation/LCPackerMem.h"
#include "foundation/SCOutChannelsParamDBT.h"
#include "platform/Format.h"

namespace {

// The packed form of an output-channel settings table of about 1 MB.
const std::vector<BYTE>& TableBytes()
{
    // Built on the first call and kept for later ones; both benchmarks call it before their timed
    // loops, so the building is not timed.
    static const std::vector<BYTE> bytes = [] {
        SCOutChannelsParamDBT table;
        // The fixed seed repeats the same table on each run, which keeps the ratio and the rates
        // comparable.
        std::mt19937 rng(42);
        LCMemBlock block(FALSE, TRUE);
        for (DWORD rec = 0;; ++rec) {
            const std::string name = StrFormat("Участок %u", rec);
            // A list is a four-byte count, low byte first, then its zero-terminated strings; the 2
            // has to match the two passes of the loop below.
            std::vector<BYTE> list = {2, 0, 0, 0};
            for (int i = 0; i < 2; ++i) {
                const std::string in = StrFormat("Вход %u", static_cast<unsigned>(rng() % 400));
                list.insert(list.end(), in.begin(), in.end());
                list.push_back(0);
            }
            const DWORD r = table.AddRecord();
            table.SetRecord(name.c_str(), r, rng() % 2 == 0, rng() % 4 != 0, rng() % 4 ? 0 : 30, list.data());
            // Each check packs the whole table again, so it is made once per 256 records, first at
            // rec 255; the table can therefore end somewhat above 1,048,576 bytes.
            if (rec % 256 == 255) {
                LCPackerMem packer(&block);
                table.PackSave(packer);
                packer.Complete();
                if (block.GetSize() >= (1u << 20))
                    break;
            }
        }
        // Copied out because the block ends with the lambda.
        return std::vector<BYTE>(block.GetBuffer(), block.GetBuffer() + block.GetSize());
    }();
    return bytes;
}

void BM_Compress(benchmark::State& state)
{
    const auto& in = TableBytes();
    LCCompressorSHC c;
    LCMemBlock out(FALSE, TRUE);
    for (auto _ : state) {
        c.Compress(out, in.data(), static_cast<DWORD>(in.size()));
        benchmark::DoNotOptimize(out.GetBuffer());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
    // Size after the last pass over size before: below 1 means the data shrank.
    state.counters["ratio"] = static_cast<double>(out.GetSize()) / static_cast<double>(in.size());
}
BENCHMARK(BM_Compress)->Unit(benchmark::kMillisecond);

void BM_Decompress(benchmark::State& state)
{
    const auto& in = TableBytes();
    LCCompressorSHC c;
    LCMemBlock packed(FALSE, TRUE);
    c.Compress(packed, in.data(), static_cast<DWORD>(in.size()));
    LCMemBlock out(FALSE, TRUE);
    for (auto _ : state) {
        c.Decompress(out, packed.GetBuffer(), packed.GetSize());
        benchmark::DoNotOptimize(out.GetBuffer());
    }
    // Counts the unpacked bytes, as BM_Compress does, so that the two rates can be compared.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_Decompress)->Unit(benchmark::kMillisecond);

}  // namespace
