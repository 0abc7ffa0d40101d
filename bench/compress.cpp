// Throughput of the Huffman compressor on 1 MB of packed-table bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/LCCompressorSHC.h"
#include "foundation/LCMem.h"
#include "platform/Format.h"

namespace {

void PutU32(std::vector<BYTE>& out, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// Bytes shaped like packed settings tables: length-prefixed blocks of cells with type codes, small
// numbers and short names.
const std::vector<BYTE>& TableBytes()
{
    static const std::vector<BYTE> bytes = [] {
        std::vector<BYTE> out;
        std::mt19937 rng(42);
        const char* const names[] = {"Segment", "Device", "Channel", "User", "Group", "Profile", "Scheme"};
        for (DWORD rec = 0; out.size() < (1u << 20); ++rec) {
            const std::string name = StrFormat("%s %u", names[rng() % 7], rec % 500);
            PutU32(out, static_cast<DWORD>(name.size() + 1 + 4 * 4 + 8));
            out.push_back(11);
            out.insert(out.end(), name.begin(), name.end());
            out.push_back(0);
            out.push_back(6);
            PutU32(out, rng() % 64);
            out.push_back(5);
            PutU32(out, static_cast<DWORD>(rng() % 3) - 1);
            out.push_back(8);
            PutU32(out, rec);
            PutU32(out, 0);
        }
        out.resize(1u << 20);
        return out;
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
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_Decompress)->Unit(benchmark::kMillisecond);

}  // namespace
