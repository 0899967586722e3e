// An index opened from an image of its file: diagnosed, walked pair by pair,
// searched, changed by one pair and diagnosed again.
//
// Input layout:
//   byte 0   the index kind: 0 byte index of Byte values, 1 unique index of Long
//            values, 2 non-unique index of Long values, 3 string index of String
//            values; other values end the run
//   rest     the index file as it lies on disk
// Seeds: one index of each kind over a few pages, made by the index's own code.
#include <string>

#include "base/errors/xException.h"
#include "base/object/Enumerations.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "base/object/I_IndexStyle.h"
#include "base/sets/BitSet.h"
#include "engine/index/I_Index.h"
#include "engine/index/iterators/I_IndexIterator.h"
#include "engine/index/Index_Byte.h"
#include "engine/index/Index_NotUnique.h"
#include "engine/index/Index_String.h"
#include "engine/index/Index_Unique.h"
#include "tests/fuzz/FuzzStorage.h"

namespace
{

using qmx::smart_ptr;

constexpr uint8_t kKinds = 4;
constexpr uint32_t kSeedPairs = 1200;

smart_ptr<qmx::I_Value> Value(uint8_t kind)
{
    static const uint32_t types[kKinds] = {qmx::kTypeByte, qmx::kTypeLong, qmx::kTypeLong, qmx::kTypeString};
    return smart_ptr<qmx::I_Value>(qmx::internal::CreateValue(types[kind], 0));
}

// The value of seed pair i.
smart_ptr<const qmx::I_Value> SeedValue(uint8_t kind, uint32_t i)
{
    smart_ptr<qmx::I_Value> value = Value(kind);
    switch (kind)
    {
    case 0:
        value->put_Long(static_cast<int32_t>(i % 256));
        break;
    case 1:
        value->put_Long(static_cast<int32_t>(i * 7));
        break;
    case 2:
        value->put_Long(static_cast<int32_t>(i % 50));
        break;
    default:
        value->put_String(qmx::String(("w" + std::to_string(i % 300)).c_str()));
        break;
    }
    return smart_ptr<const qmx::I_Value>(value.get());
}

smart_ptr<qmx::I_Index> MakeIndex(uint8_t kind, const smart_ptr<qmx::I_File>& file)
{
    const smart_ptr<const qmx::I_Value> value(Value(kind).get());
    const qmx::String name("fuzzed index");
    switch (kind)
    {
    case 0:
        return qmx::CreateIndex_Byte(value, file, name);
    case 1:
        return qmx::CreateIndex_Unique(value, file, name);
    case 2:
        return qmx::CreateIndex_NotUnique(value, file, name, nullptr);
    default:
        return qmx::CreateIndex_NotUnique_String(value, file, name, nullptr, false, nullptr);
    }
}

void Walk(qmx::I_Index& index, uint8_t kind)
{
    qmx::String report;
    (void)index.Diagnose(qmx::fuzz::ReportTo(report), qmx::kVerbose_VeryHigh);
    const smart_ptr<qmx::I_IndexIterator> it = index.MakeNewIndexIterator();
    const smart_ptr<qmx::I_Value> value = Value(kind);
    // A walk of more pairs than the index counts, with room for a damaged count,
    // means the iterator does not advance.
    const uint64_t limit = uint64_t(index.get_RecordCount()) + 1000000;
    uint64_t steps = 0;
    for (uint32_t id = it->FirstPair(); id != 0; id = it->NextPair(nullptr))
    {
        it->get_Value(*value);
        if (++steps > limit)
            qmx::fuzz::Finding("the index iterator does not come to an end");
    }
    const smart_ptr<const qmx::I_Value> probe = SeedValue(kind, 77);
    uint32_t count = 0;
    (void)index.ValueExists(probe, &count);
    (void)index.FindAsBitSet(probe, 100000);
    // A value that no seed holds, so that a unique index takes it.
    const smart_ptr<qmx::I_Value> added = Value(kind);
    added->put_String(qmx::String("-1"));
    index.AddPair(smart_ptr<const qmx::I_Value>(added.get()), 99999);
    index.DeletePair(smart_ptr<const qmx::I_Value>(added.get()), 99999);
    (void)index.Diagnose(qmx::fuzz::ReportTo(report), qmx::kVerbose_VeryHigh);
}

void WalkIndex(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    if (size < 1 || data[0] >= kKinds)
        return;
    const smart_ptr<qmx::File_RAM> file = qmx::fuzz::RamFile(data + 1, size - 1);
    try
    {
        const smart_ptr<qmx::I_Index> index = MakeIndex(data[0], smart_ptr<qmx::I_File>(file.get()));
        index->Open();
        Walk(*index, data[0]);
        index->Close();
    }
    catch (const qmx::xException&)
    {
    }
}

std::vector<qmx::fuzz::Bytes> Indexes()
{
    std::vector<qmx::fuzz::Bytes> seeds;
    for (uint8_t kind = 0; kind < kKinds; ++kind)
    {
        const smart_ptr<qmx::File_RAM> file = qmx::fuzz::MemoryFile();
        {
            const smart_ptr<qmx::I_Index> index = MakeIndex(kind, smart_ptr<qmx::I_File>(file.get()));
            index->Create();
            for (uint32_t i = 1; i <= kSeedPairs; ++i)
                index->AddPair(SeedValue(kind, i), i);
            index->Close();
        }
        qmx::fuzz::Bytes seed{kind};
        const qmx::fuzz::Bytes image = qmx::fuzz::ImageOf(file);
        seed.insert(seed.end(), image.begin(), image.end());
        seeds.push_back(seed);
    }
    return seeds;
}

} // namespace

ZK_FUZZ_HARNESS(index, WalkIndex, Indexes)
