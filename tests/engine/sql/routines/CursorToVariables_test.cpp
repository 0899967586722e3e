/*
 * Hands one cursor row to a list of variables and checks both stages of that work: a shape check
 * that compares the counts of fields, variables and records, and a fetch that gives each variable
 * a node. Cursors and fields are built by hand instead of coming from a query, and the variables
 * only store the node they receive, so a test can look at exactly what was assigned. The fetch
 * tests call the fetch directly, without the shape check before it, which shows what the fetch
 * does by itself with an empty result or with more variables than fields.
 */
#include "engine/sql/routines/CursorToVariables.h"

#include <cstdint>
#include <memory>
#include <string>

#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/support/FakeCursor.h"
#include "tests/support/FakeField.h"
#include "tests/support/RecordingTable.h"

namespace qmx
{
namespace
{

using test::FakeCursor;
using zsql::VariableList;

// Raised for 3 fields into 2 variables, so "few" counts the variables and not the fields.
constexpr uint32_t kErrTooFewValues = 0x21501;
// Raised for 1 field into 2 variables, and also for 2 records where a single row is asked for.
constexpr uint32_t kErrTooMuchValues = 0x21502;

// A variable that keeps the node it was last given.
class RecordingVariable : public ENode
{
public:
    RecordingVariable() : ENode(kNode_Other) {}
    void Assign(const smart_ptr<I_ENode>& source) override { mAssigned = source; }

    // Null until Assign is called, so a test can tell a variable that was never reached from one
    // that was given a NULL node.
    smart_ptr<I_ENode> mAssigned;
};

class CursorToVariablesTest : public test::ExprTest
{
protected:
    // A cursor of `fields` fields (of type Long, whose values must not be read)
    // holding `records` records.
    static smart_ptr<FakeCursor> Cursor(uint32_t fields, uint32_t records)
    {
        const smart_ptr<FakeCursor> cursor(new FakeCursor(u"result"));
        for (uint32_t i = 0; i < fields; ++i)
            cursor->AddField(smart_ptr<I_Field>(new test::FakeField(String(u"f"), kTypeLong)));
        cursor->put_RecordCount(records);
        return cursor;
    }

    static smart_ptr<VariableList> Variables(uint32_t count)
    {
        const smart_ptr<VariableList> variables(new VariableList(count, true));
        for (uint32_t i = 0; i < count; ++i)
            variables->AddItem(smart_ptr<I_ENode>(new RecordingVariable()));
        return variables;
    }

    // Positions count from 1. The cast is unchecked, so the list must come from Variables(), which
    // adds only RecordingVariable objects. The reference points into the variable and is valid
    // only while that variable lives.
    static const smart_ptr<I_ENode>& AssignedTo(const smart_ptr<VariableList>& variables, uint32_t position)
    {
        return static_cast<RecordingVariable*>(variables->get_ItemAt(position).get())->mAssigned;
    }
};

TEST_F(CursorToVariablesTest, ShapeCheckComparesFieldsVariablesAndRows)
{
    struct Case
    {
        uint32_t fields;
        uint32_t variables;
        bool singleRow;
        uint32_t records;
        uint32_t failure; // 0: fits
    };
    // The last two rows mark the limits of the row check: five records pass when no single row is
    // asked for, and an empty result passes even when one is.
    const Case cases[] = {
        {3, 2, false, 1, kErrTooFewValues},
        {1, 2, false, 1, kErrTooMuchValues},
        {2, 2, true, 2, kErrTooMuchValues},
        {2, 2, true, 1, 0},
        {2, 2, false, 5, 0},
        {2, 2, true, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.fields) + " fields, " + std::to_string(c.variables) + " variables, " +
                     (c.singleRow ? "single row, " : "") + std::to_string(c.records) + " records");
        // Stays 0 when nothing is thrown, so fitting and refused cases end in the same comparison.
        uint32_t failure = 0;
        try
        {
            zsql::CheckCursorForVariable(Cursor(c.fields, c.records), Variables(c.variables), c.singleRow);
        }
        catch (const zsql::xCardinalitySQLError& e)
        {
            failure = e.get_ErrorCode();
            EXPECT_TRUE(e.get_Param(1).isEmpty());
            // Code that catches the general xZSQLException has to receive this error too, so its
            // type must derive from it.
            EXPECT_NE(nullptr, dynamic_cast<const zsql::xZSQLException*>(&e));
        }
        EXPECT_EQ(c.failure, failure);
    }
}

TEST_F(CursorToVariablesTest, EmptyResultSetsEveryVariableToNullWithoutReadingFields)
{
    const smart_ptr<VariableList> variables = Variables(2);
    zsql::FetchCursorRowToVariables(Cursor(2, 0), variables);
    for (uint32_t i = 1; i <= 2; ++i)
    {
        // Checked first because the next line dereferences the node. A null pointer would mean
        // that nothing was assigned, which is not the same as being assigned the NULL function.
        ASSERT_TRUE(AssignedTo(variables, i));
        EXPECT_EQ(I_ENode::kFunc_Null, AssignedTo(variables, i)->get_FuncType());
    }
}

TEST_F(CursorToVariablesTest, EachFieldValueBecomesAConstantOrNull)
{
    smart_ptr<I_Value> text(internal::CreateValue_String(1, 10, nullptr));
    text->put_String(String(u"abc"));
    smart_ptr<I_Value> number(internal::CreateValue(kTypeLong, 1));
    number->put_Long(-7);
    smart_ptr<I_Value> missing(internal::CreateValue(kTypeLong, 1));
    // The field has the same type as qty, so only this flag can make the third variable a NULL
    // node instead of an integer constant.
    missing->put_IsNull(true);

    const smart_ptr<FakeCursor> cursor(new FakeCursor(u"result"));
    cursor->AddField(smart_ptr<I_Field>(new test::ValueField(String(u"name"), kTypeString, text)));
    cursor->AddField(smart_ptr<I_Field>(new test::ValueField(String(u"qty"), kTypeLong, number)));
    cursor->AddField(smart_ptr<I_Field>(new test::ValueField(String(u"price"), kTypeLong, missing)));
    cursor->put_RecordCount(1);
    const smart_ptr<VariableList> variables = Variables(3);

    zsql::FetchCursorRowToVariables(cursor, variables);

    const smart_ptr<I_ENode>& name = AssignedTo(variables, 1);
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->is_const());
    EXPECT_EQ(I_ENode::kNode_StrConst, name->get_Type());
    EXPECT_EQ(kTypeString, name->toValue()->get_Type());
    // The caller owns the String that str_val returns; the unique_ptr frees it.
    const std::unique_ptr<String> nameText(name->str_val(0, -1));
    ASSERT_TRUE(nameText);
    EXPECT_EQ("abc", test::Narrow(*nameText));

    const smart_ptr<I_ENode>& qty = AssignedTo(variables, 2);
    ASSERT_TRUE(qty);
    EXPECT_EQ(I_ENode::kNode_IntConst, qty->get_Type());
    EXPECT_EQ(-7, qty->long_val(0));

    ASSERT_TRUE(AssignedTo(variables, 3));
    EXPECT_EQ(I_ENode::kFunc_Null, AssignedTo(variables, 3)->get_FuncType());
}

TEST_F(CursorToVariablesTest, VariableBeyondTheFieldsIsRefusedAfterTheOthersAreSet)
{
    smart_ptr<I_Value> number(internal::CreateValue(kTypeLong, 1));
    number->put_Long(3);
    const smart_ptr<FakeCursor> cursor(new FakeCursor(u"result"));
    cursor->AddField(smart_ptr<I_Field>(new test::ValueField(String(u"qty"), kTypeLong, number)));
    cursor->put_RecordCount(1);
    const smart_ptr<VariableList> variables = Variables(2);

    // The fetch assigns as it goes and takes nothing back: variable 1 already holds 3 when
    // variable 2 finds no field. A caller that needs all or nothing has to run
    // CheckCursorForVariable first, which refuses 1 field for 2 variables.
    EXPECT_THROW(zsql::FetchCursorRowToVariables(cursor, variables), zsql::xCardinalitySQLError);
    ASSERT_TRUE(AssignedTo(variables, 1));
    EXPECT_EQ(3, AssignedTo(variables, 1)->long_val(0));
    EXPECT_FALSE(AssignedTo(variables, 2));
}

} // namespace
} // namespace qmx
