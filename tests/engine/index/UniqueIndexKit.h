// The fixture of the unique index tests: a unique index of Long values over a file
// in memory, with helpers that add runs of values and read the data pages back.
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/text/String.h"
#include "base/values/ValueFactory.h"
#include "engine/index/Index_Unique.h"
#include "engine/index/pages/Index_Unique_Page.h"
#include "tests/engine/storage/StorageTestKit.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace test
{

inline smart_ptr<const I_Value> Long(int32_t number)
{
    smart_ptr<I_Value> value(CreateValueLong());
    value->put_Long(number);
    return smart_ptr<const I_Value>(value.get());
}

// Every value v is stored with this RecID, so that a RecID tells its value.
inline uint32_t RecOf(int32_t v)
{
    return uint32_t(v) * 3 + 7;
}

class UniqueIndexFixture : public testing::Test
{
protected:
    // Entries of a Long index on one page: (4096 - 4) / 8.
    static constexpr uint32_t kCapacity = 511;

    UniqueIndexFixture()
    {
        InstallTestServices();
        index = CreateIndex_Unique(Long(0), smart_ptr<I_File>(file.get()), String("unique index"));
        index->Create();
    }

    Index_Unique& Unique() const { return *static_cast<Index_Unique*>(index.get()); }
    Index_Unique_Page& DataPage() const { return *Unique().get_UniquePage(); }

    void AddRun(int32_t first, int32_t last, int32_t step = 1)
    {
        for (int32_t v = first; step > 0 ? v <= last : v >= last; v += step)
            index->AddPair(Long(v), RecOf(v));
    }

    // The entry counts of the data pages in order.
    std::vector<uint32_t> PageCounts() const
    {
        std::vector<uint32_t> counts;
        for (uint32_t logical = index->get_CatalogPageCount() + 1; logical <= Unique().get_LogicalPageCount();
             ++logical)
        {
            EXPECT_TRUE(DataPage().GoToLogicalPage(logical));
            counts.push_back(DataPage().get_RecIDsCount());
        }
        return counts;
    }

    smart_ptr<RecordingFile> file{new RecordingFile};
    smart_ptr<I_Index> index;
};

} // namespace test
} // namespace qmx
