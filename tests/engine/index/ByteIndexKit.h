// The fixture of the byte index tests: a byte index over a file in memory, with
// helpers that read the groups page and the data pages back, from the page objects
// and from the stored bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/text/String.h"
#include "base/values/ValueFactory.h"
#include "engine/index/Index_Byte.h"
#include "engine/index/pages/Index_Byte_Page.h"
#include "engine/index/pages/Index_Byte_Page_Groups.h"
#include "tests/engine/storage/StorageTestKit.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace test
{

inline smart_ptr<const I_Value> Byte(uint8_t number)
{
    smart_ptr<I_Value> value(CreateValueByte());
    value->put_Byte(number);
    return smart_ptr<const I_Value>(value.get());
}

inline smart_ptr<const I_Value> NullByte()
{
    smart_ptr<I_Value> value(CreateValueByte(true));
    value->put_IsNull(true);
    return smart_ptr<const I_Value>(value.get());
}

// One entry of the groups page.
struct Group
{
    uint32_t start;
    uint32_t count;
    bool operator==(const Group& other) const { return start == other.start && count == other.count; }
};

inline std::ostream& operator<<(std::ostream& out, const Group& group)
{
    return out << "{start " << group.start << ", count " << group.count << "}";
}

class ByteIndexFixture : public testing::Test
{
protected:
    static constexpr uint32_t kP = 4096;
    static constexpr uint32_t kCapacity = Index_Byte_Page::kCapacity;

    ByteIndexFixture()
    {
        InstallTestServices();
        index = new Index_Byte(Byte(0), smart_ptr<I_File>(file.get()), String("byte index"));
        index->Create();
    }

    void Reopen()
    {
        if (index->get_IsOpen())
            index->Close();
        index = new Index_Byte(Byte(0), smart_ptr<I_File>(file.get()), String("byte index"));
        index->Open();
    }

    Index_Byte_Page_Groups& Groups() const { return *index->get_Groups(); }
    Index_Byte_Page& DataPage() const { return *index->get_BytePage(); }

    Group GroupOf(uint8_t b) const { return {Groups().get_StartPageOf(b), Groups().get_RecCountOf(b)}; }

    // The RecIDs on each data page in order.
    std::vector<std::vector<uint32_t>> Pages() const
    {
        std::vector<std::vector<uint32_t>> pages;
        for (uint32_t logical = 3; logical <= index->get_LogicalPageCount(); ++logical)
        {
            EXPECT_TRUE(DataPage().GoToLogicalPage(logical));
            std::vector<uint32_t> ids;
            for (uint32_t k = 0; k < DataPage().get_Count(); ++k)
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

    // Adds RecIDs first .. last under b.
    void AddRun(uint8_t b, uint32_t first, uint32_t last)
    {
        for (uint32_t r = first; r <= last; ++r)
            index->AddPair(Byte(b), r);
    }

    // The stored u32 at `offset` of logical page L, after a Flush (machine order).
    uint32_t StoredWord(uint32_t logical, uint32_t offset)
    {
        index->Flush();
        uint32_t physical = 0;
        std::memcpy(&physical, file->Bytes(4096 + uint64_t(logical - 1) * 4, 4).data(), 4);
        uint32_t word = 0;
        std::memcpy(&word, file->Bytes(4096 + uint64_t(physical - 1) * kP + offset, 4).data(), 4);
        return word;
    }

    smart_ptr<RecordingFile> file{new RecordingFile};
    smart_ptr<Index_Byte> index;
};

} // namespace test
} // namespace qmx
