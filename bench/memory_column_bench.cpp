// The read of a column of fixed-size slots kept in memory, as a field reads one
// value: a positioned read of the logical file over a memory file, slot after slot
// of a column of 200,000 records, and for comparison the memory file's own
// positioned read through its file interface; and the write of one slot, as a
// record write sets each column's value.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/io/File_RAM.h"
#include "engine/storage/files/LogicalFile_Imp.h"

namespace
{

using qmx::File_RAM;
using qmx::I_File;
using qmx::I_LogicalFile;
using qmx::smart_ptr;

constexpr uint32_t kRecords = 200000;

// A memory file holding `kRecords` slots of `width` bytes.
smart_ptr<File_RAM> Column(uint32_t width)
{
    smart_ptr<File_RAM> file(new File_RAM);
    file->Create();
    std::vector<char> bytes(size_t(kRecords) * width);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 31);
    file->Write(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
    return file;
}

// Slots of `range(0)` bytes through the logical file; 8 and 4 are the numeric
// columns, 100 a text column whose slots sometimes cross a page.
void BM_LogicalFileSlotRead(benchmark::State& state)
{
    const uint32_t width = static_cast<uint32_t>(state.range(0));
    const smart_ptr<File_RAM> file = Column(width);
    const smart_ptr<I_LogicalFile> column(new qmx::LogicalFile_Imp(smart_ptr<I_File>(file.get()), 1));
    std::vector<char> slot(width);
    uint32_t record = 0;
    for (auto _ : state)
    {
        column->Read(slot.data(), uint64_t(record) * width, width);
        benchmark::DoNotOptimize(slot.data());
        record = record + 1 == kRecords ? 0 : record + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogicalFileSlotRead)->Arg(8)->Arg(4)->Arg(100);

// The same slots through the memory file's positioned read.
void BM_MemoryFileSlotRead(benchmark::State& state)
{
    const uint32_t width = static_cast<uint32_t>(state.range(0));
    const smart_ptr<File_RAM> file = Column(width);
    I_File& asFile = *file;
    std::vector<char> slot(width);
    uint32_t record = 0;
    for (auto _ : state)
    {
        asFile.Read(slot.data(), uint64_t(record) * width, width);
        benchmark::DoNotOptimize(slot.data());
        record = record + 1 == kRecords ? 0 : record + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemoryFileSlotRead)->Arg(8)->Arg(100);

// Slots of `range(0)` bytes written through the logical file, over the column.
void BM_LogicalFileSlotWrite(benchmark::State& state)
{
    const uint32_t width = static_cast<uint32_t>(state.range(0));
    const smart_ptr<File_RAM> file = Column(width);
    const smart_ptr<I_LogicalFile> column(new qmx::LogicalFile_Imp(smart_ptr<I_File>(file.get()), 1));
    std::vector<char> slot(width, 'w');
    uint32_t record = 0;
    for (auto _ : state)
    {
        column->Write(slot.data(), uint64_t(record) * width, width);
        benchmark::ClobberMemory();
        record = record + 1 == kRecords ? 0 : record + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogicalFileSlotWrite)->Arg(8)->Arg(4)->Arg(100);

} // namespace
