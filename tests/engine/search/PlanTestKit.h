// Shared set-up of the tests of field and AND/OR plan nodes: a table T of five
// records with search-test fields, a plan over it, an explain root, and a clock
// that counts its readings in place of the real one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/sets/BitSet.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/expr/I_Node.h"
#include "engine/expr/Node_Explain.h"
#include "engine/search/plan/Plan.h"
#include "tests/engine/search/PredTestKit.h"
#include "tests/support/RecordingTextStream.h"
#include "tests/support/SearchTestTable.h"
#include "tests/support/SetIds.h"
#include "tests/support/TestConverter.h"

namespace qmx
{
namespace test
{

using Ids = std::vector<uint32_t>;

inline smart_ptr<BitSet> SetOf(uint32_t maxValue, const Ids& ids)
{
    smart_ptr<BitSet> set(new BitSet(maxValue));
    for (const uint32_t id : ids)
        set->Append(id);
    return set;
}

inline std::string DumpOf(I_Node& node)
{
    RecordingTextStream stream;
    node.Dump(stream);
    return stream.get_Text();
}

class PlanTest : public PredTest
{
protected:
    void SetUp() override
    {
        PredTest::SetUp();
        sClockReads = 0;
        pMilisecondsClock = CountingClock;
        mTable = new SearchTestTable(u"T", 5, {1, 2, 3, 4, 5});
        mPlan = new Plan(smart_ptr<I_TableEx>(mTable.get()));
        mExplain = new Node_Explain();
    }
    void TearDown() override
    {
        pMilisecondsClock = mRealClock;
        PredTest::TearDown();
    }

    // A Long field of T holding the numbers given for records 1..5 (a negative
    // number stands for NULL).
    smart_ptr<SearchTestField> LongField(const char* name, bool indexed, const std::vector<int32_t>& numbers)
    {
        const smart_ptr<SearchTestField> field = MakeField(name, kTypeLong, Value(kTypeLong));
        const smart_ptr<I_Value> value = Value(kTypeLong);
        for (uint32_t r = 1; r <= numbers.size(); ++r)
        {
            if (numbers[r - 1] < 0)
                continue;
            value->put_Long(numbers[r - 1]);
            field->put_Stored(r, *value);
        }
        field->put_Indexed(indexed);
        return field;
    }

    // A String field of T holding the UTF-8 texts given for records 1..5 (empty: NULL).
    smart_ptr<SearchTestField> StringField(const char* name, bool indexed, const std::vector<const char*>& texts)
    {
        const smart_ptr<SearchTestField> field = MakeField(name, kTypeString, Text(""));
        for (uint32_t r = 1; r <= texts.size(); ++r)
        {
            if (*texts[r - 1] != 0)
                field->put_Stored(r, *Text(texts[r - 1]));
        }
        field->put_Indexed(indexed);
        return field;
    }

    static smart_ptr<I_Value> Value(uint32_t type) { return smart_ptr<I_Value>(internal::CreateValue(type, 1)); }
    static smart_ptr<I_Value> Number(uint32_t type, int32_t number)
    {
        smart_ptr<I_Value> value = Value(type);
        value->put_Long(number);
        return value;
    }
    // A String value of the UTF-8 text, decoded by a UTF-8 converter.
    static smart_ptr<I_Value> Text(const char* utf8)
    {
        TestConverter converter("UTF-8");
        smart_ptr<I_Value> value(internal::CreateValue_String(1, 40, nullptr));
        value->put_String(String(utf8, -1, &converter));
        return value;
    }

    // The entry at `position` under `entry`.
    static Node_Explain& ChildOf(const Node_Explain& entry, uint32_t position)
    {
        return static_cast<Node_Explain&>(*entry.mChildren->get_ItemAt(position));
    }
    static uint32_t ChildCount(const Node_Explain& entry) { return entry.mChildren ? entry.mChildren->get_Count() : 0; }

    static uint32_t CountingClock() { return ++sClockReads; }

    static inline uint32_t sClockReads = 0;
    smart_ptr<SearchTestTable> mTable;
    smart_ptr<Plan> mPlan;
    smart_ptr<Node_Explain> mExplain;

private:
    smart_ptr<SearchTestField> MakeField(const char* name, uint32_t type, const smart_ptr<I_Value>& current)
    {
        smart_ptr<SearchTestField> field(new SearchTestField(String(name), type, current, *mTable));
        mFields.push_back(field);
        return field;
    }

    uint32_t (*mRealClock)() = pMilisecondsClock;
    std::vector<smart_ptr<SearchTestField>> mFields;
};

} // namespace test
} // namespace qmx
