// The sort map of a number, date or time column of a result table (table id 0)
// without an index: ranked from one index key per record, it must rank every record
// exactly as the map filled from an index built on the same column.
#include "engine/index/sorting/SM_Factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "base/io/PropertyContainer.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/index/I_Index.h"
#include "engine/index/sorting/I_SM.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/Field_Imp.h"
#include "engine/schema/fields/MakeNewField.h"
#include "tests/engine/index/sorting/MapKeys.h"
#include "tests/engine/schema/fields/FieldStorageFixture.h"

namespace qmx
{
namespace
{

using Setter = std::function<void(I_Value&, size_t)>;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Ties (the first and the third), negative and positive values, both zeros,
// extremes.
const std::vector<int64_t> kIntegers = {5, -3, 5, 0, int64_t(1) << 40, -1, 7, 7, INT64_MIN, INT64_MAX, -3, 1};
const std::vector<double> kDoubles = {2.5, -0.0, 2.5, -1e300, 1e-300, 0.0, kInf, -kInf, -2.5, 3.0, 1e300, 0.5};

struct NumberCase
{
    const char* name;
    uint32_t type;
    size_t count;
    Setter set;
};

std::vector<NumberCase> Cases()
{
    const auto integer = [](I_Value& value, size_t i) { value.put_LLong(kIntegers[i]); };
    const auto approximate = [](I_Value& value, size_t i) { value.put_Double(kDoubles[i]); };
    // Dates and times take their raw encodings, here including ones no calendar has.
    const auto encoded = [](I_Value& value, size_t i) { value.put_Long(int32_t(kIntegers[i])); };
    return {
        {"Long Long", kTypeLLong, kIntegers.size(), integer},
        {"Unsigned Long Long", kTypeULLong, kIntegers.size(), integer},
        {"Double", kTypeDouble, kDoubles.size(), approximate},
        {"Float", kTypeFloat, kDoubles.size(), approximate},
        {"Date", kTypeDate, kIntegers.size(), encoded},
        {"Time", kTypeTime, kIntegers.size(), encoded},
        {"DateTime", kTypeDateTime, kIntegers.size(), integer},
    };
}

class NumberKeyRanksTest : public test::FieldStorageFixture
{
protected:
    void SetUp() override
    {
        FieldStorageFixture::SetUp();
        // A result table: a sorted column would get a temporary index.
        table->get_TestStorage().put_TableID(0);
    }
    void ReleaseFields() override { fields.clear(); }

    // A nullable field of the type, record k + 1 set by `set(value, k)` for k below
    // `count`; the two records after them are NULL.
    I_FieldEx& NewColumn(uint32_t type, size_t count, const Setter& set)
    {
        Field_Imp* made = MakeNewField(String("n"), type);
        const smart_ptr<I_FieldEx> field(static_cast<I_FieldEx*>(made));
        made->FinishCreate(smart_ptr<I_Table>(table.get()), type, kFldNullable,
                            smart_ptr<PropertyContainer>(new PropertyContainer()));
        field->get_Storage()->Create();
        const uint32_t records = static_cast<uint32_t>(count + 2);
        table->put_RecordCount(records);
        for (uint32_t recId = 1; recId <= records; ++recId)
        {
            if (recId <= count)
            {
                field->get_Value()->put_IsNull(false);
                set(*field->get_Value(), recId - 1);
            }
            else
            {
                field->get_Value()->put_IsNull(true);
            }
            field->WriteValue(recId);
        }
        fields.push_back(field);
        return *field;
    }

    // The keys of the map that Build_SM makes for the column.
    static std::vector<uint32_t> Ranks(I_FieldEx& field)
    {
        return test::KeysOf(Build_SM(smart_ptr<I_FieldSortable>(&field)));
    }

    std::vector<smart_ptr<I_FieldEx>> fields;
};

TEST_F(NumberKeyRanksTest, KeyRanksAreTheRanksOfAnIndexOnTheColumn)
{
    for (const NumberCase& c : Cases())
    {
        SCOPED_TRACE(c.name);
        Restart();
        I_FieldEx& field = NewColumn(c.type, c.count, c.set);

        const std::vector<uint32_t> byKeys = Ranks(field);
        // No index was made to rank the column.
        EXPECT_FALSE(field.get_Indexed());
        EXPECT_FALSE(field.get_Storage()->get_IndexFile(false));

        field.put_Indexed(true);
        const smart_ptr<I_Index> index = field.get_Storage()->get_IndexFile(false);
        ASSERT_TRUE(index);
        const std::vector<uint32_t> byIndex = Ranks(field);
        ASSERT_EQ(c.count + 2, byIndex.size());
        EXPECT_EQ(byIndex, byKeys);
        // Ties share a rank, every distinct value has one, NULL records have none.
        EXPECT_EQ(byIndex[0], byIndex[2]);
        EXPECT_EQ(index->get_DistinctValuesCount(), *std::max_element(byIndex.begin(), byIndex.end()));
        EXPECT_EQ(0u, byIndex[c.count]);
        EXPECT_EQ(0u, byIndex[c.count + 1]);
    }
}

TEST_F(NumberKeyRanksTest, ANaNValueRanksThroughAnIndex)
{
    const auto set = [](I_Value& value, size_t i)
    { value.put_Double(i == 2 ? std::numeric_limits<double>::quiet_NaN() : double(i % 3)); };
    I_FieldEx& field = NewColumn(kTypeDouble, 6, set);
    const std::vector<uint32_t> ranks = Ranks(field);
    EXPECT_TRUE(field.get_Indexed());
    ASSERT_EQ(8u, ranks.size());
    EXPECT_EQ(ranks[0], ranks[3]);
    EXPECT_LT(ranks[0], ranks[1]);
    EXPECT_EQ(0u, ranks[7]);
}

} // namespace
} // namespace qmx
