// The copy of a result's String columns: which walks get one (shuffled, dense
// RecIDs over a list with a String column), what a copied record reads (the stored
// text, NULL as NULL, other columns from their files) and when the copy stops
// holding (a RecID outside it, another field list, a change of the column).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "engine/interfaces/I_Record.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/tables/ResultColumnCopy.h"
#include "tests/engine/schema/tables/TableFixture.h"

namespace qmx
{
namespace
{

constexpr uint32_t kTypeString = 19;
constexpr uint32_t kRecords = 100;

// Record i: a = 10 i, s = "t" and i, NULL for every seventh record.
class ResultColumnCopyTest : public test::TableFixture
{
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        table = MakeTable(u"T");
        a = AddLong(*table, u"a");
        const smart_ptr<PropertyContainer> length(new PropertyContainer());
        length->Add(smart_ptr<I_Property>(new Prop_MaxLen(6)));
        s = FieldEx(table->CreateField(String(u"s"), kTypeString, kFldNullable,
                                       smart_ptr<const I_PropertyContainer>(length.get())));
        for (uint32_t i = 1; i <= kRecords; ++i)
        {
            Set(*a, static_cast<int32_t>(10 * i));
            if (i % 7 == 0)
                s->get_Value(kPlain)->put_IsNull(true);
            else
                s->get_Value(kPlain)->put_String(String(TextOf(i).c_str()));
            table->AddRecord();
        }
    }

    static std::string TextOf(uint32_t i) { return "t" + std::to_string(i); }

    const FieldExArray& Fields() const { return table->get_Record()->get_Fields(); }

    // 1 .. kRecords in a shuffled order.
    static std::vector<uint32_t> Shuffled()
    {
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < kRecords; ++i)
            ids.push_back(i * 37 % kRecords + 1);
        return ids;
    }

    smart_ptr<Table> table;
    smart_ptr<I_FieldEx> a;
    smart_ptr<I_FieldEx> s;
};

TEST_F(ResultColumnCopyTest, OnlyShuffledDenseRecordsOverACopyableColumnAreCopied)
{
    FieldExArray longOnly{2, true};
    longOnly.AddItem(a);
    const std::vector<uint32_t> shuffled = Shuffled();
    std::vector<uint32_t> ascending = shuffled;
    std::sort(ascending.begin(), ascending.end());
    const struct
    {
        const char* what;
        const FieldExArray& fields;
        std::vector<uint32_t> ids;
        bool copied;
    } cases[] = {
        {"shuffled", Fields(), shuffled, true},
        {"a few out of order, close together", Fields(), {5, 3, 4, 1, 2}, true},
        {"ascending: read in file order already", Fields(), ascending, false},
        {"one in fifty of the span", Fields(), {100, 1}, false},
        {"a RecID 0", Fields(), {3, 0, 2}, false},
        {"no String column", longOnly, shuffled, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.copied, ResultColumnCopy::Make(c.fields, c.ids.data(), uint32_t(c.ids.size())) != nullptr)
            << c.what;
}

TEST_F(ResultColumnCopyTest, ACopiedRecordReadsItsStoredValuesAndNullMarks)
{
    const std::vector<uint32_t> ids = Shuffled();
    const std::unique_ptr<ResultColumnCopy> copy = ResultColumnCopy::Make(Fields(), ids.data(), uint32_t(ids.size()));
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->Copies(Fields().FindIndex(a)));
    EXPECT_TRUE(copy->Copies(Fields().FindIndex(s)));
    // Every record, NULL and not by turns, so that a NULL read never lingers.
    for (const uint32_t id : ids)
    {
        ASSERT_TRUE(copy->Holds(Fields(), id)) << id;
        s->put_IsDirty(true);
        copy->ReadRecord(Fields(), id);
        EXPECT_EQ(ValueOf(*a), int64_t(10 * id)) << id;
        EXPECT_FALSE(s->get_IsDirty()) << id;
        if (id % 7 == 0)
            EXPECT_TRUE(s->get_Value()->get_IsNull()) << id;
        else
            EXPECT_EQ(s->get_Value()->get_String(-1), String(TextOf(id).c_str())) << id;
    }
}

TEST_F(ResultColumnCopyTest, TheCopyStopsHoldingOutsideItsRecordsOverAnotherListAndOnceTheColumnChanges)
{
    const std::vector<uint32_t> ids = {9, 4, 6, 5, 8, 7};
    const std::unique_ptr<ResultColumnCopy> copy = ResultColumnCopy::Make(Fields(), ids.data(), uint32_t(ids.size()));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->Holds(Fields(), 4));
    EXPECT_TRUE(copy->Holds(Fields(), 9));
    EXPECT_FALSE(copy->Holds(Fields(), 3));
    EXPECT_FALSE(copy->Holds(Fields(), 10));
    FieldExArray reordered{4, true};
    for (uint32_t i = Fields().get_Count(); i >= 1; --i)
        reordered.AddItem(Fields().get_ItemAt(i));
    EXPECT_FALSE(copy->Holds(reordered, 5));

    // A change of a record outside the copy changes the column all the same.
    ASSERT_TRUE(table->put_RecID(50));
    s->get_Value(kForUpdate)->put_String(String("new"));
    table->UpdateRecord(50);
    EXPECT_FALSE(copy->Holds(Fields(), 5));
}

} // namespace
} // namespace qmx
