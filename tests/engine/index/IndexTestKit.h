// The fixture of the index frame tests: a test-kind index over a file in memory,
// with helpers that lay out data pages directly, reopen the index and read sets and
// reports back.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/io/String_Stream.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/text/String.h"
#include "tests/engine/index/TestIndexKind.h"
#include "tests/engine/storage/StorageTestKit.h"
#include "tests/support/SetIds.h"
#include "tests/support/TestServices.h"
#include "tests/support/TestString.h"

namespace qmx
{
namespace test
{

inline std::string U32Bytes(uint32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

inline std::vector<uint32_t> Span(uint32_t first, uint32_t last)
{
    std::vector<uint32_t> ids;
    for (uint32_t id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

class IndexFixture : public testing::Test
{
protected:
    static constexpr uint32_t kP = 4096;

    IndexFixture()
    {
        InstallTestServices();
        text = std::make_unique<String>();
        index = new TestKindIndex(smart_ptr<I_File>(file.get()));
        index->Create();
    }

    // Closes the index (when it is open) and opens a new one over the same file.
    void Reopen(uint32_t catalogPages = 1)
    {
        if (index->get_IsOpen())
            index->Close();
        index = new TestKindIndex(smart_ptr<I_File>(file.get()), "test index", catalogPages);
        index->Open();
    }

    // Data pages after the catalogue pages, one per list of values, each value
    // stored with itself as RecID; the header's counts are made to match and the
    // index is reopened.
    void BuildPages(std::initializer_list<std::vector<uint16_t>> pages)
    {
        uint32_t total = 0;
        for (const std::vector<uint16_t>& values : pages)
        {
            const uint32_t logical = index->get_LogicalPageCount() + 1;
            index->MakeNewLogicalPage(logical);
            TestKindPage& page = index->DataPage();
            EXPECT_TRUE(page.GoToLogicalPage(logical));
            for (uint32_t k = 0; k < values.size(); ++k)
                page.WriteEntry(page.get_Data(), k, *UShort(values[k]), values[k]);
            TestKindPage::PutCount(page.get_Data(), static_cast<uint32_t>(values.size()));
            page.UpgradeLockToWrite();
            total += static_cast<uint32_t>(values.size());
        }
        index->Close();
        file->File::Write((U32Bytes(total) + U32Bytes(total)).data(), 12, 8);
        index = new TestKindIndex(smart_ptr<I_File>(file.get()));
        index->Open();
    }

    static std::vector<uint16_t> Values(uint16_t first, uint16_t last)
    {
        std::vector<uint16_t> values;
        for (uint32_t v = first; v <= last; ++v)
            values.push_back(static_cast<uint16_t>(v));
        return values;
    }

    // The entry counts of the data pages in order.
    std::vector<uint32_t> PageCounts()
    {
        std::vector<uint32_t> counts;
        const uint32_t first = index->get_CatalogPageCount() + 1;
        for (uint32_t logical = first; logical <= index->get_LogicalPageCount(); ++logical)
        {
            EXPECT_TRUE(index->DataPage().GoToLogicalPage(logical));
            counts.push_back(index->DataPage().N());
        }
        return counts;
    }

    std::string Stored(uint64_t position, uint32_t count)
    {
        index->Flush();
        return file->Bytes(position, count);
    }

    smart_ptr<I_OStream> Report()
    {
        *text = String();
        return smart_ptr<I_OStream>(new String_Stream(text.get()));
    }
    std::string ReportText() const
    {
        return TestString::Narrow(std::u16string(text->begin(), text->begin() + text->length()));
    }

    smart_ptr<RecordingFile> file{new RecordingFile};
    smart_ptr<TestKindIndex> index;
    std::unique_ptr<String> text;
};

} // namespace test
} // namespace qmx
