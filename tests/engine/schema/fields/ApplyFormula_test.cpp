// The ApplyFormula task over Long fields of a real RAM table: records changed in
// ascending order with the index in step, early ends, the dirty flag, calculated
// fields, and failures that leave the failing record and its index entry as they were.
#include "engine/schema/fields/ApplyFormula.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/values/I_Value.h"
#include "engine/index/I_Index.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/schema/fields/Formula.h"
#include "engine/schema/fields/ReplaceFormula.h"
#include "tests/engine/schema/tables/TableFixture.h"

namespace qmx
{
namespace
{

// Adds 1000 to each value; notes the records; sets the task's state at one record,
// or throws at one.
class AddingFormula : public ModifyFormula
{
public:
    bool DoFormula(uint32_t recId, I_Value& value) override
    {
        steps.push_back(recId);
        if (recId == throwAt)
            throw xInternalError(0x99000, "step");
        value.put_Long(value.get_Long() + 1000);
        if (recId == stopAt)
            get_Task()->put_State(I_Task::kTaskFinished);
        return true;
    }

    std::vector<uint32_t> steps;
    uint32_t stopAt = 0;
    uint32_t throwAt = 0;
};

class ApplyFormulaTest : public test::TableFixture
{
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        table = MakeTable();
        field = AddLong(*table, u"n", kIndexed);
        AddRecords(*table, *field, {10, 20, 30, 20, 50});
        formula = new AddingFormula();
    }

    smart_ptr<ApplyFormula> Task(const smart_ptr<const qmx::Set>& set, const smart_ptr<ModifyFormula>& step,
                                 const char16_t* name = u"")
    {
        return smart_ptr<ApplyFormula>(new ApplyFormula(field, step, set, String(name)));
    }

    static smart_ptr<ArraySet> Ids(std::initializer_list<uint32_t> ids)
    {
        smart_ptr<ArraySet> set(new ArraySet(static_cast<uint32_t>(ids.size())));
        for (const uint32_t id : ids)
            set->Append(id);
        return set;
    }

    // The stored values in RecID order.
    std::string Stored() const
    {
        std::string text;
        const smart_ptr<I_Value> value = field->get_Value()->Clone(false);
        for (uint32_t recId = 1; recId <= table->get_PhysicalRecordCount(); ++recId)
        {
            field->ReadValue(recId, value);
            text += (text.empty() ? "" : " ") + std::to_string(value->get_Long());
        }
        return text;
    }

    // The records the index holds under the value.
    std::string Indexed(int32_t number) const
    {
        const smart_ptr<I_Value> value = field->get_Value()->Clone(false);
        value->put_Long(number);
        const smart_ptr<BitSet> found =
            field->get_Storage()->get_IndexFile(true)->FindAsBitSet(smart_ptr<const I_Value>(value), 100);
        std::string text;
        if (!found)
            return text;
        const smart_ptr<SetIterator> walk = found->get_Iterator();
        for (uint32_t id = walk->FirstItem(); id != 0; id = walk->NextItem())
            text += (text.empty() ? "" : ",") + std::to_string(id);
        return text;
    }

    smart_ptr<Table> table;
    smart_ptr<I_FieldEx> field;
    smart_ptr<AddingFormula> formula;
};

TEST_F(ApplyFormulaTest, ChangesTheRecordsInOrderAndKeepsTheIndexInStep)
{
    const smart_ptr<ApplyFormula> task = Task(Ids({4, 2, 5}), formula);
    EXPECT_EQ("ApplyFormula", std::string(task->get_Name().begin(), task->get_Name().end()));
    EXPECT_EQ(static_cast<I_Task*>(task.get()), formula->get_Task());
    task->Run();
    EXPECT_EQ((std::vector<uint32_t>{2, 4, 5}), formula->steps);
    EXPECT_EQ("10 1020 30 1020 1050", Stored());
    EXPECT_EQ("", Indexed(20));
    EXPECT_EQ("2,4", Indexed(1020));
    EXPECT_EQ("5", Indexed(1050));
    EXPECT_EQ(I_Task::kTaskFinished, task->get_State());
    EXPECT_EQ(3u, task->get_Processed());
    EXPECT_DOUBLE_EQ(1.0, task->get_Completion());
    EXPECT_FALSE(field->get_IsDirty());

    // One value for every record, NULL included in the field's own type.
    const smart_ptr<I_Value> value = field->get_Value()->Clone(false);
    value->put_Long(7);
    RunApplyFormula(field, smart_ptr<ModifyFormula>(new ReplaceFormula(value)), table->SelectAllRecords());
    EXPECT_EQ("7 7 7 7 7", Stored());
    EXPECT_EQ("1,2,3,4,5", Indexed(7));
}

TEST_F(ApplyFormulaTest, TheFormulaMayEndTheWalk)
{
    formula->stopAt = 2;
    const smart_ptr<ApplyFormula> task = Task(table->SelectAllRecords(), formula, u"named");
    EXPECT_EQ("named", std::string(task->get_Name().begin(), task->get_Name().end()));
    task->Run();
    EXPECT_EQ("1010 1020 30 20 50", Stored());
    EXPECT_EQ(2u, task->get_Processed());
}

TEST_F(ApplyFormulaTest, NothingToWalkClearsTheDirtyFlag)
{
    for (const smart_ptr<const qmx::Set>& set : {smart_ptr<const qmx::Set>(), smart_ptr<const qmx::Set>(Ids({}))})
    {
        field->put_IsDirty(true);
        const smart_ptr<ApplyFormula> task = Task(set, formula);
        task->Run();
        EXPECT_FALSE(field->get_IsDirty());
        EXPECT_EQ(I_Task::kTaskFinished, task->get_State());
        EXPECT_TRUE(formula->steps.empty());
    }
    EXPECT_EQ("10 20 30 20 50", Stored());
}

TEST_F(ApplyFormulaTest, ACalculatedFieldIsLeftAlone)
{
    test::CallLog log;
    const smart_ptr<test::StubField> method(new test::StubField("m", 8, log));
    method->isMethod = true;
    const smart_ptr<ApplyFormula> task(new ApplyFormula(method, formula, table->SelectAllRecords(), String()));
    task->Run();
    EXPECT_TRUE(formula->steps.empty());
    EXPECT_TRUE(method->get_Written().empty());
    EXPECT_EQ(I_Task::kTaskFinished, task->get_State());
}

TEST_F(ApplyFormulaTest, AFailureEndsTheWalkAndLeavesTheFailingRecordAsItWas)
{
    // The formula fails at record 3.
    formula->throwAt = 3;
    const smart_ptr<ApplyFormula> task = Task(table->SelectAllRecords(), formula);
    EXPECT_THROW(task->Run(), xInternalError);
    EXPECT_EQ(0x99000, task->get_Error());
    EXPECT_EQ(I_Task::kTaskFinished, task->get_State());
    EXPECT_EQ("1010 1020 30 20 50", Stored());
    EXPECT_EQ("3", Indexed(30));

    // The unique index refuses the second record's new value: its old value and
    // entry stay.
    const smart_ptr<Table> keys = MakeTable(u"K");
    field = AddLong(*keys, u"k", kUnique);
    AddRecords(*keys, *field, {1, 2, 3});
    table = keys;
    const smart_ptr<I_Value> value = field->get_Value()->Clone(false);
    value->put_Long(9);
    EXPECT_ANY_THROW(
        RunApplyFormula(field, smart_ptr<ModifyFormula>(new ReplaceFormula(value)), keys->SelectAllRecords()));
    EXPECT_EQ("9 2 3", Stored());
    EXPECT_EQ("1", Indexed(9));
    EXPECT_EQ("2", Indexed(2));
}

} // namespace
} // namespace qmx
