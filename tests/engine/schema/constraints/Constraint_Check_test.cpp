// Check constraints over RAM tables, made by the constraint factory: the test of the
// existing records when a check is added, of every added record, of the updates that
// touch its fields, and the fields the factory finds in a condition.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Int.h"
#include "engine/schema/constraints/Constraint_Check.h"
#include "engine/schema/constraints/CreateConstraint.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/search/predicates/ENode_Pred_CmpOp.h"
#include "tests/engine/schema/tables/TableFixture.h"

namespace qmx
{
namespace test
{
namespace
{

// Builds conditions as expression trees, attaches them to a table as check constraints and then
// adds or updates records to see which are refused. Leaf, Int and Cmp make the nodes of a tree,
// and AddCheck wraps the tree in a property and passes it to the table's own factory. Refusals
// arrive as exceptions that ThrownBy turns into a value, where code 0 means that nothing was
// thrown. A refusal names the table in param and the constraint in param2.
class ConstraintCheckTest : public TableFixture
{
protected:
    static smart_ptr<I_ENode> Leaf(const smart_ptr<I_FieldEx>& field)
    {
        return smart_ptr<I_ENode>(ENode_Field::Factory(nullptr, field, kTriggerRef_None));
    }
    static smart_ptr<I_ENode> Int(int64_t value) { return smart_ptr<I_ENode>(new ENode_Int(value)); }
    // The arguments read like the written comparison, left, operator, right, while the factory
    // function takes the operator last.
    static smart_ptr<I_ENode> Cmp(const smart_ptr<I_ENode>& left, EPredType type, const smart_ptr<I_ENode>& right)
    {
        return smart_ptr<I_ENode>(ENode_Pred_CmpOp::New_Pred_CmpOp(left, right, type));
    }

    // The check made by the table's factory over the condition.
    static smart_ptr<I_Constraint> AddCheck(Table& table, const char16_t* name, const smart_ptr<I_ENode>& condition)
    {
        const smart_ptr<PropertyContainer> properties(new PropertyContainer());
        // The condition is the only property handed over: the factory has to find the constrained
        // fields by looking into the tree.
        properties->Add(smart_ptr<I_Property>(new Prop_Check(condition)));
        return table.CreateConstraint(name, kConstraint_Check, true, properties);
    }

    // The field has to be nullable so that a NULL can get as far as the check instead of being
    // refused by the field itself.
    static smart_ptr<I_FieldEx> Nullable(Table& table, const char16_t* name)
    {
        return FieldEx(table.CreateField(String(name), 8, kFldNullable, nullptr));
    }

    static Thrown AddRecord(Table& table)
    {
        return ThrownBy([&] { table.AddRecord(); });
    }
};

TEST_F(ConstraintCheckTest, ACheckIsAddedOnlyOverPassingRecordsAndThenRefusesFailingOnes)
{
    const struct
    {
        const char* what;
        std::vector<int32_t> values;
        bool added;
    } cases[] = {
        {"a record fails", {7, 3}, false},
        {"every record passes", {7, 9}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case has a table of its own, so the record and constraint counts start from zero.
        const smart_ptr<Table> table = MakeTable();
        const smart_ptr<I_FieldEx> f = Nullable(*table, u"f");
        for (const int32_t value : c.values)
        {
            Set(*f, value);
            table->AddRecord();
        }
        // Adding the check tests the records already there: with the values 7 and 3, 3 > 5 fails
        // and the check is refused, while 7 and 9 both pass.
        const Thrown thrown = ThrownBy([&] { AddCheck(*table, u"CK_f", Cmp(Leaf(f), kPred_Greater, Int(5))); });
        EXPECT_EQ(c.added ? 0u : 0x23504u, thrown.code);
        // A refused check must not stay behind in the table's constraints.
        EXPECT_EQ(c.added ? 1u : 0u, table->get_ConstraintCount());
        if (!c.added)
        {
            EXPECT_EQ("constraint", thrown.kind);
            EXPECT_EQ("T", thrown.param);
            EXPECT_EQ("CK_f", thrown.param2);
            // Without a constraint on the table there are no later additions to test.
            continue;
        }
        // The boundary value: 5 > 5 is false, so the record is refused, while 6 passes below.
        Set(*f, 5);
        Thrown refused = AddRecord(*table);
        EXPECT_EQ(0x23504u, refused.code);
        EXPECT_EQ("T", refused.param);
        EXPECT_EQ("CK_f", refused.param2);
        f->put_IsNull(true, kPlain);
        // The condition must be true, not merely other than false. This is stricter than standard
        // SQL, where a check whose result is unknown lets the record in.
        EXPECT_EQ(0x23504u, AddRecord(*table).code) << "NULL > 5 is not true";
        Set(*f, 6);
        EXPECT_EQ(0u, AddRecord(*table).code);
        // The two records from the start and the one with 6; the refused additions of 5 and NULL
        // left no record.
        EXPECT_EQ(3u, table->get_RecordCount());
    }
}

TEST_F(ConstraintCheckTest, ACheckReadingNoFieldIsTestedWhenAddedAndOnAddsButNeverOnUpdates)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> f = AddLong(*table, u"f");
    // The single record gives the new check exactly one evaluation. With two records, CK_once
    // below would already be false for the second and could not be added.
    AddRecords(*table, *f, {1});

    // A constant 0 counts as false, so the check fails on the existing record although it reads
    // none of its fields.
    const Thrown thrown = ThrownBy([&] { AddCheck(*table, u"CK_false", Int(0)); });
    EXPECT_EQ(0x23504u, thrown.code);
    EXPECT_EQ("", thrown.param) << "a constant has no base table";
    EXPECT_EQ("CK_false", thrown.param2);
    EXPECT_EQ(0u, table->get_ConstraintCount());

    // True for its first evaluation (when it is added), false for every later one.
    const smart_ptr<I_Constraint> check = AddCheck(*table, u"CK_once", smart_ptr<I_ENode>(new ENode_ErrorInt(1)));
    // The one-field form reports one field even when it has none, so a caller must be ready for a
    // null from get_Field(1).
    EXPECT_EQ(1u, check->get_FieldCount());
    EXPECT_FALSE(check->get_Field(1));
    EXPECT_FALSE(check->get_DependOn(smart_ptr<const I_FieldEx>(f.get())));

    // Makes record 1 current before the new value is set, since the update takes the value from
    // the field.
    ASSERT_TRUE(table->put_RecID(1));
    Set(*f, 2, kForUpdate);
    // Any evaluation would now be false and throw, so code 0 proves that the condition was not
    // evaluated at all.
    EXPECT_EQ(0u, ThrownBy([&] { table->UpdateRecord(1); }).code) << "not tested on an update";
    EXPECT_EQ(2, ValueOf(*f));
    EXPECT_EQ(0x23504u, AddRecord(*table).code) << "tested on every add";
}

TEST_F(ConstraintCheckTest, ACheckOverTwoFieldsTestsAnUpdateOfEitherWithTheOtherAsStored)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> a = AddLong(*table, u"a"), b = AddLong(*table, u"b");
    // The records are (1, 5) and (4, 9); both satisfy a < b, so the check below can be added.
    for (const auto& row : {std::pair<int32_t, int32_t>{1, 5}, {4, 9}})
    {
        Set(*a, row.first);
        Set(*b, row.second);
        table->AddRecord();
    }
    const smart_ptr<I_Constraint> check = AddCheck(*table, u"CK_ab", Cmp(Leaf(a), kPred_Less, Leaf(b)));
    ASSERT_EQ(2u, check->get_FieldCount());

    // Record 2 is current: updating record 1 must see its own a (1), not 4.
    const auto updateB = [&](int32_t value)
    {
        // Done on every call, so that the current a is 4 each time, whatever record the update
        // before left current.
        EXPECT_TRUE(table->put_RecID(2));
        Set(*b, value, kForUpdate);
        return ThrownBy([&] { table->UpdateRecord(1); });
    };
    // 1 < 0 is false, so the update is refused although only b was changed.
    const Thrown refused = updateB(0);
    EXPECT_EQ(0x23504u, refused.code);
    EXPECT_EQ("T", refused.param);
    EXPECT_EQ("CK_ab", refused.param2);
    // This value tells the two readings of a apart: with the stored a of record 1, 1 < 3 holds,
    // but with the a of the current record, 4 < 3 would be refused.
    EXPECT_EQ(0u, updateB(3).code);
    // Goes back to record 1 to read what was stored: b has changed and a has kept its own value.
    ASSERT_TRUE(table->put_RecID(1));
    EXPECT_EQ(1, ValueOf(*a));
    EXPECT_EQ(3, ValueOf(*b));
}

TEST_F(ConstraintCheckTest, TheFactoryTakesTheFieldsTheConditionReadsInTableOrder)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> a = AddLong(*table, u"a"), b = AddLong(*table, u"b"), c = AddLong(*table, u"c");

    // The condition names b before a, yet the constraint lists a first, because the order comes
    // from the table.
    const smart_ptr<I_Constraint> two = AddCheck(*table, u"CK_ba", Cmp(Leaf(b), kPred_Greater, Leaf(a)));
    // The number of fields read decides the class: two give the several-field form, while CK_c
    // below reads one and gets the one-field form.
    EXPECT_TRUE(dynamic_cast<Constraint_Check_N*>(two.get()));
    ASSERT_EQ(2u, two->get_FieldCount());
    EXPECT_EQ(a.get(), two->get_Field(1).get());
    EXPECT_EQ(b.get(), two->get_Field(2).get());
    EXPECT_FALSE(two->get_DependOn(smart_ptr<const I_FieldEx>(c.get())));

    // The constant adds no field, so c is the only one found.
    const smart_ptr<I_Constraint> one = AddCheck(*table, u"CK_c", Cmp(Leaf(c), kPred_Greater, Int(-1)));
    EXPECT_TRUE(dynamic_cast<Constraint_Check*>(one.get()));
    EXPECT_EQ(c.get(), one->get_Field(1).get());
    EXPECT_EQ(kConstraint_Check, one->get_Kind());

    // The first case has no property called "Check" at all; the second has one, but it holds a
    // field where an expression node is expected. The two errors differ, and the second also names
    // the type that was wanted.
    const struct
    {
        const char* what;
        smart_ptr<I_Property> property;
        uint32_t code;
        std::string p1, p2;
    } refusals[] = {
        {"no condition", smart_ptr<I_Property>(new Prop_Indexed(smart_ptr<I_Field>(a.get()))), 0x23507, "Check", ""},
        {"a field for a condition", smart_ptr<I_Property>(new PropertyIUnknown(String(u"Check"), a)), 0x2350D, "Check",
         "I_ENode_Ptr"},
    };
    for (const auto& r : refusals)
    {
        SCOPED_TRACE(r.what);
        const smart_ptr<PropertyContainer> properties(new PropertyContainer());
        properties->Add(r.property);
        const Thrown thrown = ThrownBy([&] { table->CreateConstraint(u"CK_x", kConstraint_Check, true, properties); });
        EXPECT_EQ(r.code, thrown.code);
        EXPECT_EQ(r.p1, thrown.param);
        EXPECT_EQ(r.p2, thrown.param2);
    }
    // Only CK_ba and CK_c remain: neither refused creation left a constraint behind.
    EXPECT_EQ(2u, table->get_ConstraintCount());
}

} // namespace
} // namespace test
} // namespace qmx
