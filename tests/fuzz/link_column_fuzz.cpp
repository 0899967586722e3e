// A RecID column of a binary link read from an image of its file: every cell read
// as a partner, the cells of all records and of a narrower range collected, and the
// column walked as a merge join walks it.
//
// Input: the column file as it lies on disk (unsigned 32-bit cells in little-endian
// order). The partners are RecIDs of a table of 64 records, so cells naming other
// RecIDs stand for corrupted data. Seeds: a column of a one-to-one link made by the
// link's own code.
#include <cstring>

#include "base/errors/xException.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/Range.h"
#include "base/values/ValueFactory.h"
#include "engine/index/iterators/I_IndexIterator.h"
#include "engine/index/iterators/IndexIterator_Ulong.h"
#include "engine/schema/links/Binary_Link_Imp.h"
#include "engine/storage/files/LogicalFile_Imp.h"
#include "tests/fuzz/FuzzStorage.h"
#include "tests/support/LinkTestTables.h"

namespace
{

using qmx::smart_ptr;

constexpr uint32_t kOtherRecords = 64;
// The most cells read one by one.
constexpr uint32_t kCellLimit = 1 << 14;

struct ColumnReads : qmx::Binary_Link_Imp
{
    using qmx::Binary_Link_Imp::FindMatchedAsArraySet;
    using qmx::Binary_Link_Imp::FindMatchedAsBitSet;
    using qmx::Binary_Link_Imp::get_MatchedCount;
};

smart_ptr<const qmx::I_Value> ULong(uint32_t number)
{
    smart_ptr<qmx::I_Value> value(qmx::CreateValueULong());
    value->put_ULong(number);
    return smart_ptr<const qmx::I_Value>(value);
}

void ReadColumn(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    const smart_ptr<qmx::File_RAM> file = qmx::fuzz::RamFile(data, size);
    const smart_ptr<qmx::test::LinkTestTable> other(new qmx::test::LinkTestTable(u"Other", 2, kOtherRecords));
    try
    {
        const smart_ptr<qmx::I_LogicalFile> column(new qmx::LogicalFile_Imp(smart_ptr<qmx::I_File>(file.get()), 1));
        column->Open();
        const uint64_t cells = column->get_Length() / 4;
        for (uint32_t recID = 0; recID <= cells + 1 && recID <= kCellLimit; ++recID)
        {
            (void)ColumnReads::get_MatchedCount(recID, column);
            (void)ColumnReads::FindMatchedAsArraySet(recID, column);
            (void)ColumnReads::FindMatchedAsBitSet(recID, column, *other);
        }
        (void)ColumnReads::FindMatchedAsBitSet(smart_ptr<const qmx::Range>(), column, *other);
        const smart_ptr<const qmx::Range> range(new qmx::Range(false, ULong(2), ULong(5), true));
        (void)ColumnReads::FindMatchedAsBitSet(range, column, *other);
        const smart_ptr<qmx::I_IndexIterator> walk = qmx::MakeNewIndexIterator_Ulong(column);
        uint32_t steps = 0;
        for (uint32_t recID = walk->FirstPair(); recID != 0 && steps < kCellLimit; recID = walk->NextPair(nullptr))
            ++steps;
        column->Close();
    }
    catch (const qmx::xException&)
    {
    }
}

std::vector<qmx::fuzz::Bytes> Columns()
{
    // Records 2 and 4 linked with 7 and 3; record 5 past the cells.
    const uint32_t cells[] = {0, 7, 0, 3};
    qmx::fuzz::Bytes bytes(sizeof cells);
    std::memcpy(bytes.data(), cells, sizeof cells);
    return {bytes};
}

} // namespace

ZK_FUZZ_HARNESS(link_column, ReadColumn, Columns)
