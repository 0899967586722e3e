// The UseFormula task over a Long field of a real RAM table: walk order, hit limit,
// early ends set by the formula, the value object read into, and errors.
#include "engine/schema/fields/UseFormula.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/values/I_Value.h"
#include "engine/schema/fields/Formula.h"
#include "tests/engine/schema/tables/TableFixture.h"

namespace qmx
{
namespace
{

// Notes every step; answers true for the values it is told to; sets the task's
// state at one record, or throws at one.
class NotingFormula : public ConstFormula
{
public:
    void CleanUp() override { ++cleanUps; }

    // The step is noted before the throw or the state change, so the record at which the walk
    // breaks off is still in steps. The returned answer is what the task counts against its hit
    // limit.
    bool DoFormula(uint32_t recId, const I_Value& value) override
    {
        steps.push_back(recId);
        values.push_back(value.get_Long());
        lastValue = &value;
        if (recId == throwAt)
            throw std::runtime_error("step");
        if (recId == stopAt)
            get_Task()->put_State(stopState);
        return value.get_Long() == hitValue;
    }

    std::vector<uint32_t> steps;
    std::vector<int64_t> values;
    // Kept only to compare addresses; the tests do not read through it after the walk.
    const I_Value* lastValue = nullptr;
    int cleanUps = 0;
    // The defaults switch each effect off: no fixture value is -1, and records are numbered from
    // 1, so 0 in stopAt or throwAt matches no record.
    int64_t hitValue = -1;
    uint32_t stopAt = 0;
    I_Task::EState stopState = I_Task::kTaskFinished;
    uint32_t throwAt = 0;
};

class UseFormulaTest : public test::TableFixture
{
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        table = MakeTable();
        field = AddLong(*table, u"n");
        // These become records 1 to 5. The value 20 stands at records 2 and 4, so a case can have
        // two hits with a miss between them.
        AddRecords(*table, *field, {10, 20, 30, 20, 50});
        formula = new NotingFormula();
    }

    // The task takes the formula the member holds at the time of this call, so a test that wants
    // fresh counters must replace formula first.
    smart_ptr<UseFormula> Task(const smart_ptr<const qmx::Set>& set, uint32_t limit,
                               const smart_ptr<I_Value>& value = nullptr)
    {
        return smart_ptr<UseFormula>(new UseFormula(field, formula, set, limit, value, String(u"UseFormula")));
    }

    smart_ptr<Table> table;
    smart_ptr<I_FieldEx> field;
    smart_ptr<NotingFormula> formula;
};

TEST_F(UseFormulaTest, TheWalkEndsAtTheHitLimitOrWhenTheFormulaSaysSo)
{
    // With hitValue 20 and limit 2 the hits are records 2 and 4, so the walk ends after four steps
    // and record 5 is not read.
    const struct
    {
        const char* name;
        uint32_t limit;
        int64_t hitValue;
        uint32_t stopAt;
        I_Task::EState stopState;
        std::vector<uint32_t> steps;
    } cases[] = {
        {"limit 1, first hit third", 1, 30, 0, I_Task::kTaskFinished, {1, 2, 3}},
        {"limit 2", 2, 20, 0, I_Task::kTaskFinished, {1, 2, 3, 4}},
        {"no limit", 0xFFFFFFFF, 20, 0, I_Task::kTaskFinished, {1, 2, 3, 4, 5}},
        {"limit 0 reads nothing", 0, 20, 0, I_Task::kTaskFinished, {}},
        {"the formula's answer is complete", 0xFFFFFFFF, 20, 2, I_Task::kTaskFinished, {1, 2}},
        {"the formula cannot go on", 0xFFFFFFFF, 20, 3, I_Task::kTaskCancelled, {1, 2, 3}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The notes and the clean-up count add up over a formula's life, so each case needs its
        // own.
        formula = new NotingFormula();
        formula->hitValue = c.hitValue;
        formula->stopAt = c.stopAt;
        formula->stopState = c.stopState;
        const smart_ptr<UseFormula> task = Task(table->SelectAllRecords(), c.limit);
        EXPECT_EQ(formula->get_Task(), task.get());
        task->Run();
        EXPECT_EQ(c.steps, formula->steps);
        EXPECT_EQ(c.steps.size(), task->get_Processed());
        EXPECT_EQ(1, formula->cleanUps);
        // This holds for the kTaskCancelled case too: that state, set by the formula, ends the
        // walk but is not the state the task is left in.
        EXPECT_EQ(I_Task::kTaskFinished, task->get_State());
    }
}

TEST_F(UseFormulaTest, AnArraySetIsWalkedInRecordOrderIntoTheGivenValue)
{
    smart_ptr<ArraySet> ids(new ArraySet(3));
    // Appended out of order on purpose, so that the expected 2, 4, 5 can only come from a walk by
    // record number.
    for (const uint32_t id : {5u, 2u, 4u})
        ids->Append(id);
    const smart_ptr<I_Value> value = field->get_Value()->Clone(false);
    const smart_ptr<UseFormula> task = Task(ids, 0xFFFFFFFF, value);
    task->Run();
    EXPECT_EQ((std::vector<uint32_t>{2, 4, 5}), formula->steps);
    EXPECT_EQ((std::vector<int64_t>{20, 20, 50}), formula->values);
    EXPECT_EQ(value.get(), formula->lastValue);
    EXPECT_DOUBLE_EQ(1.0, task->get_Completion());
}

TEST_F(UseFormulaTest, AnErrorOfAStepEndsTheTaskAndPasses)
{
    formula->throwAt = 2;
    const smart_ptr<UseFormula> task = Task(table->SelectAllRecords(), 0xFFFFFFFF);
    EXPECT_THROW(task->Run(), std::runtime_error);
    EXPECT_EQ(I_Task::kTaskFinished, task->get_State());
    // Record 2 was noted before it threw; records 3 to 5 must not follow.
    EXPECT_EQ((std::vector<uint32_t>{1, 2}), formula->steps);

    // Without a set there is nothing to walk.
    formula = new NotingFormula();
    Task(nullptr, 0xFFFFFFFF)->Run();
    EXPECT_TRUE(formula->steps.empty());
    EXPECT_EQ(1, formula->cleanUps);
}

} // namespace
} // namespace qmx
