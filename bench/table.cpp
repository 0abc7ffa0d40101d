// Packing and loading a settings-sized table: 10,000 records x 8 fields; a field added to it; and the
// load of a damaged table without fields that claims 2^26 records.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "foundation/LCDBTable.h"
#include "foundation/LCMem.h"
#include "foundation/LCPacker.h"
#include "foundation/LCPackerMem.h"

namespace {

// Times a table's life in memory: filling it, packing it to an image, loading it back and widening
// it. Fill makes the table, PackInto turns it into an image and LoadFrom restores a table from
// that image. The load and add-field cases pack once before timing and take a new table from the
// same image on each pass. The last case loads an image whose record count has been overwritten.
constexpr DWORD kRecords = 10000;

void Fill(LCDBTable& t)
{
    t.InternalInit();
    t.AddField("Name", LCDB_SZ, "Название");
    t.AddField("Id", LCDB_U32, "Номер");
    t.AddField("On", LCDB_BOOL, "Включено");
    t.AddField("Time", LCDB_U64, "Время");
    t.AddField("Delta", LCDB_I32, "Смещение");
    t.AddField("List", LCDB_ASZ, "Список");
    t.AddField("Any", LCDB_UNDEFINED, "Значение");
    t.AddField("Pts", LCDB_PI32, "Точки");
    // A count of 2 in four bytes, low byte first, then the zero-terminated strings A1 and B2.
    const BYTE list[] = {2, 0, 0, 0, 'A', '1', 0, 'B', '2', 0};
    const LONG pts[] = {1, 2, 3, 4};
    for (DWORD r = 0; r < kRecords; ++r) {
        t.AddRecord();
        // The cell indexes follow the order of the AddField calls above: a field inserted among
        // them shifts every index after it.
        LCDBRecord rec = t[r];
        rec[0].SetValueAsSZ(("Участок " + std::to_string(r)).c_str());
        rec[1].SetValueAsU32(r);
        rec[2].SetValueAsBOOL(r % 2 != 0);
        rec[3].SetValueAsU64(1000000ull * r);
        rec[4].SetValueAsI32(-static_cast<LONG>(r));
        rec[5].SetValueAsASZ(list);
        // This field is declared LCDB_UNDEFINED, and here its cells receive U32 values.
        rec[6].SetValueAsU32(r * 3);
        rec[7].SetValueAsPI32(4, pts);
    }
}

void PackInto(LCDBTable& t, LCMem& mem)
{
    LCPackerMem packer(&mem);
    t.PackSave(packer);
    packer.Complete();
}

void LoadFrom(LCDBTable& t, LCMem& mem)
{
    t.InternalInit();
    LCPackerMem packer(&mem);
    t.PackLoad(packer);
    packer.Complete();
}

void BM_TableBuild(benchmark::State& state)
{
    for (auto _ : state) {
        LCDBTable t;
        Fill(t);
        benchmark::DoNotOptimize(t.GetCellCount());
    }
}
BENCHMARK(BM_TableBuild)->Unit(benchmark::kMillisecond);

void BM_TablePack(benchmark::State& state)
{
    LCDBTable t;
    Fill(t);
    DWORD size = 0;
    for (auto _ : state) {
        // A new image on each pass puts its growth from empty into the measured time.
        LCMem mem(FALSE, TRUE);
        LCPackerMem packer(&mem);
        t.PackSave(packer);
        packer.Complete();
        // Kept outside the loop because mem is gone at the end of the pass, while the byte rate
        // below needs the size.
        size = mem.GetSize();
        benchmark::DoNotOptimize(mem.GetBuffer());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
    state.counters["bytes"] = size;
}
BENCHMARK(BM_TablePack)->Unit(benchmark::kMillisecond);

void BM_TableLoad(benchmark::State& state)
{
    LCDBTable t;
    Fill(t);
    LCMem mem(FALSE, TRUE);
    PackInto(t, mem);
    for (auto _ : state) {
        LCDBTable back;
        LoadFrom(back, mem);
        benchmark::DoNotOptimize(back.m_nRecords);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * mem.GetSize());
}
BENCHMARK(BM_TableLoad)->Unit(benchmark::kMillisecond);

void BM_TableAddField(benchmark::State& state)
{
    LCDBTable t;
    Fill(t);
    LCMem mem(FALSE, TRUE);
    PackInto(t, mem);
    for (auto _ : state) {
        // AddField changes the table, so each pass needs a newly loaded one, and the pause keeps
        // that load out of the result. The destruction of back comes after ResumeTiming and is
        // timed.
        state.PauseTiming();
        LCDBTable back;
        LoadFrom(back, mem);
        state.ResumeTiming();
        back.AddField("Extra", LCDB_U32, "Добавлено");
        benchmark::DoNotOptimize(back.GetCellCount());
    }
}
BENCHMARK(BM_TableAddField)->Unit(benchmark::kMillisecond);

// A table without fields whose header claims 2^26 records: refused as it is read.
void BM_DamagedTableLoad(benchmark::State& state)
{
    LCDBTable empty;
    empty.InternalInit();
    LCMem mem(FALSE, TRUE);
    PackInto(empty, mem);
    const DWORD records = 1u << 26;
    // Relies on the image of a table without fields ending in its four-byte record count; only the
    // count changes, to 67,108,864, and no record data is added.
    std::memcpy(mem.GetBuffer() + mem.GetSize() - 4, &records, 4);
    for (auto _ : state) {
        LCDBTable back;
        try {
            LoadFrom(back, mem);
            // Reached only if the load does not throw; the cost of adding a field to the claimed
            // records would then be timed too.
            back.AddField("Added", LCDB_U32, "");
        } catch (CException* e) {
            // The exception is thrown as a pointer, so the handler has to release it on each pass.
            e->Delete();
        }
        benchmark::DoNotOptimize(back.m_nRecords);
    }
}
BENCHMARK(BM_DamagedTableLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
