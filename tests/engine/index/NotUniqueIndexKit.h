// The fixture of the non-unique index tests: a non-unique index of Long values over
// a file in memory, with helpers that add runs of pairs and read the data pages and
// the inventory back, from the page object and from the stored bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/io/String_Stream.h"
#include "base/text/String.h"
#include "base/values/ValueFactory.h"
#include "engine/index/Index_NotUnique.h"
#include "engine/index/pages/Index_NotUnique_Page.h"
#include "engine/index/pages/Index_Page_Inventory.h"
#include "engine/index/sorting/MapSet.h"
#include "tests/engine/storage/StorageTestKit.h"
#include "tests/support/TestServices.h"
#include "tests/support/TestString.h"

namespace qmx
{
namespace test
{

inline smart_ptr<const I_Value> LongValue(int32_t number)
{
    smart_ptr<I_Value> value(CreateValueLong());
    value->put_Long(number);
    return smart_ptr<const I_Value>(value.get());
}

// The map-set key of a Long value, as PutKeyIntoValue decodes it.
inline uint32_t LongKey(int32_t number)
{
    return uint32_t(number) + 0x80000000u;
}

class NotUniqueIndexFixture : public testing::Test
{
protected:
    static constexpr uint32_t kP = 4096;
    // RecIDs of one Long value on one page: (4096 - 4 - 8) / 4.
    static constexpr uint32_t kSinglePageRecIDs = 1021;

    NotUniqueIndexFixture()
    {
        InstallTestServices();
        index = new Index_NotUnique(LongValue(0), smart_ptr<I_File>(file.get()), String("nu index"), nullptr);
        index->Create();
    }

    Index_NotUnique_Page& DataPage() const { return *index->get_NotUniquePage(); }
    Index_Page_Inventory& Inventory() const { return *index->get_IndexInventory(); }
    uint32_t FirstDataPage() const { return index->get_CatalogPageCount() + 1; }

    void Add(int32_t v, uint32_t recID) { index->AddPair(LongValue(v), recID); }
    void AddRun(int32_t v, uint32_t first, uint32_t last)
    {
        for (uint32_t r = first; r <= last; ++r)
            Add(v, r);
    }

    // The RecIDs stored on each data page, in ascending RecID number.
    std::vector<std::vector<uint32_t>> Pages() const
    {
        std::vector<std::vector<uint32_t>> pages;
        for (uint32_t logical = FirstDataPage(); logical <= index->get_LogicalPageCount(); ++logical)
        {
            EXPECT_TRUE(DataPage().GoToLogicalPage(logical));
            std::vector<uint32_t> ids;
            for (uint32_t k = 0; k < DataPage().get_RecIDsCount(); ++k)
                ids.push_back(DataPage().get_RecIDAt(k));
            pages.push_back(ids);
        }
        return pages;
    }

    std::vector<uint32_t> PageCounts() const
    {
        std::vector<uint32_t> counts;
        for (const std::vector<uint32_t>& ids : Pages())
            counts.push_back(static_cast<uint32_t>(ids.size()));
        return counts;
    }

    // The big-page flags (bits 31 and 30) of every data page's inventory entry.
    std::vector<uint32_t> Flags() const
    {
        std::vector<uint32_t> flags;
        for (uint32_t logical = FirstDataPage(); logical <= index->get_LogicalPageCount(); ++logical)
            flags.push_back(Inventory().RawEntry(logical) & Index_Page_Inventory::kFlags);
        return flags;
    }

    // The 4096 bytes of logical page L as the page object sees them.
    std::string PageBytes(uint32_t logical) const
    {
        EXPECT_TRUE(DataPage().GoToLogicalPage(logical));
        return std::string(DataPage().get_Data(), kP);
    }

    // The stored bytes of logical page L, after a Flush.
    std::string StoredPage(uint32_t logical)
    {
        index->Flush();
        uint32_t physical = 0;
        std::memcpy(&physical, file->Bytes(4096 + uint64_t(logical - 1) * 4, 4).data(), 4);
        physical &= ~Index_Page_Inventory::kFlags;
        return file->Bytes(4096 + uint64_t(physical - 1) * kP, kP);
    }

    static uint32_t U32At(const std::string& bytes, uint32_t offset)
    {
        uint32_t number = 0;
        std::memcpy(&number, bytes.data() + offset, 4);
        return number;
    }

    std::string DiagnoseReport(bool* result)
    {
        String text;
        const smart_ptr<I_OStream> stream(new String_Stream(&text));
        *result = index->Diagnose(stream, kVerbose_High);
        return TestString::Narrow(std::u16string(text.begin(), text.begin() + text.length()));
    }

    static smart_ptr<MapSet> MakeMap(const std::vector<std::pair<int32_t, std::vector<uint32_t>>>& runs)
    {
        uint32_t count = 0;
        for (const auto& run : runs)
            count += static_cast<uint32_t>(run.second.size());
        smart_ptr<MapSet> map(new MapSet(count));
        MapSet::Item* item = map->get_Items();
        for (const auto& run : runs)
            for (uint32_t id : run.second)
                *item++ = {LongKey(run.first), id};
        return map;
    }

    smart_ptr<RecordingFile> file{new RecordingFile};
    smart_ptr<Index_NotUnique> index;
};

} // namespace test
} // namespace qmx
