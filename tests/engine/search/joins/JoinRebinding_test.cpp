// Rebinding expressions to a join result table: the brother of a field node by its
// join column index (one table joined under two aliases), nodes that stand for no
// field, a whole condition tree rewritten in place, and the IN predicate's tested
// expression, which is no child of it.
#include "engine/search/joins/JoinRebinding.h"

#include <initializer_list>

#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/schema/fields/Field_Imp.h"
#include "engine/schema/fields/MakeNewField.h"
#include "engine/schema/tables/TableStorage_Join_Array.h"
#include "engine/schema/tables/Table_Join.h"
#include "engine/search/predicates/ENode_Pred_AndOr.h"
#include "engine/search/predicates/ENode_Pred_CmpOp.h"
#include "engine/search/predicates/ENode_Pred_In.h"
#include "tests/engine/schema/tables/TableFixture.h"

namespace qmx
{
namespace
{

using Args = ENode_Func::ArgArray;

// Sets up a join result of one row over P, P again and Q, with one clone of the source field per
// join column. The clones are the brothers that the tests expect rebinding to find.
class JoinRebindingTest : public test::TableFixture
{
protected:
    void SetUp() override
    {
        // Has to come first, since the tables and the join below are built on the base fixture.
        TableFixture::SetUp();
        persons = MakeTable(u"P");
        phones = MakeTable(u"Q");
        a = AddLong(*persons, u"a");
        b = AddLong(*phones, u"b");
        AddRecords(*persons, *a, {10, 20});
        AddRecords(*phones, *b, {100, 200});
        // P joined twice (aliases x and y), then Q: columns 1, 2 and 3.
        join = new Table_Join(mDatabase.get(), String(u"J"), -3, 5);
        smart_ptr<TableStorage_Join_Array> rows(new TableStorage_Join_Array(smart_ptr<I_TableEx>(join.get()), 3));
        // One record number per column: alias x stands on P's record 1 (a = 10), alias y on P's
        // record 2 (a = 20), and Q on its record 2 (b = 200).
        const uint32_t row[] = {1, 2, 2};
        rows->Write(row);
        join->put_Storage(smart_ptr<I_TableStorage>(rows.get()));
        // Both clones come from the same field a, so only the column index 1 or 2 tells them
        // apart.
        ax = Clone(a, 1);
        ay = Clone(a, 2);
        bq = Clone(b, 3);
    }

    smart_ptr<I_FieldEx> Clone(const smart_ptr<I_FieldEx>& field, uint32_t column)
    {
        Field_Imp* clone = CloneField(smart_ptr<const I_Field>(field.get()), smart_ptr<I_Table>(join.get()));
        // Takes hold of the raw pointer before anything else is done with the clone.
        smart_ptr<I_FieldEx> held(clone);
        clone->put_JoinColumnIndex(column);
        return held;
    }

    // A leaf on the source table's field, as it stands before rebinding. Column 0 ties it to no
    // join position.
    static smart_ptr<ENode_Field> Leaf(const smart_ptr<I_FieldEx>& field, uint32_t column)
    {
        smart_ptr<ENode_Field> leaf = ENode_Field::Factory(nullptr, field, kTriggerRef_None);
        leaf->put_JoinColumnIndex(column);
        return leaf;
    }

    // Often wraps a pointer that another smart_ptr still holds, as in Node(Leaf(a, 1).get()). This
    // needs the reference count to live in the object; the temporary lasts until the full
    // expression ends, by which time the new holder has its share.
    static smart_ptr<I_ENode> Node(I_ENode* node) { return smart_ptr<I_ENode>(node); }

    static smart_ptr<Args> List(std::initializer_list<smart_ptr<I_ENode>> items)
    {
        smart_ptr<Args> list(new Args(static_cast<uint32_t>(items.size()), false));
        for (const smart_ptr<I_ENode>& item : items)
            list->AddItem(item);
        return list;
    }

    // Gives null for a node that is no field node, so a wrong node type fails the comparison
    // instead of crashing.
    static I_FieldEx* FieldOf(const smart_ptr<I_ENode>& node)
    {
        const ENode_Field* leaf = dynamic_cast<const ENode_Field*>(node.get());
        return leaf ? leaf->get_Field() : nullptr;
    }

    smart_ptr<I_TableEx> Join() const { return smart_ptr<I_TableEx>(join.get()); }

    smart_ptr<Table> persons;
    smart_ptr<Table> phones;
    smart_ptr<I_FieldEx> a;
    smart_ptr<I_FieldEx> b;
    smart_ptr<Table_Join> join;
    smart_ptr<I_FieldEx> ax;
    smart_ptr<I_FieldEx> ay;
    smart_ptr<I_FieldEx> bq;
};

TEST_F(JoinRebindingTest, TheJoinColumnIndexPicksTheBrotherOfATableJoinedTwice)
{
    const struct
    {
        const char* what;
        smart_ptr<I_FieldEx> field;
        uint32_t column;
        // Null where no brother is expected. Field and column must both fit: column 3 exists, but
        // it belongs to b, so a at column 3 finds nothing.
        I_FieldEx* brother;
    } cases[] = {
        {"a of alias x", a, 1, ax.get()},         {"a of alias y", a, 2, ay.get()},     {"b", b, 3, bq.get()},
        {"a tied to no position", a, 0, nullptr}, {"a at b's position", a, 3, nullptr},
    };
    for (const auto& c : cases)
    {
        const smart_ptr<ENode_Field> node = Leaf(c.field, c.column);
        EXPECT_EQ(c.brother, GetBrother(Join(), node).get()) << c.what;
        const smart_ptr<ENode_Field> rebound = PrepareFieldNode_AfterJoin(Join(), node);
        // The rebound node itself is null when there is no brother, hence the test before its
        // field is read.
        EXPECT_EQ(c.brother, rebound ? rebound->get_Field() : nullptr) << c.what;
        if (rebound)
        {
            EXPECT_EQ(c.column, rebound->get_JoinColumnIndex()) << c.what;
        }
    }
    // The rebound leaf reads the join row: alias y stands on P's record 2.
    join->put_RecID(1);
    const smart_ptr<ENode_Field> y = PrepareFieldNode_AfterJoin(Join(), Leaf(a, 2));
    // Column 2 of the row holds record 2, whose a is 20; picking alias x by mistake would read 10.
    EXPECT_EQ(20, y->long_val(0));
}

TEST_F(JoinRebindingTest, ATreeIsRewrittenInPlaceAndKeepsItsConstants)
{
    // a(x) = 1 AND b > 2 AND a(unbound) = 3
    const smart_ptr<I_ENode> one = Node(new ENode_Int(1));
    const smart_ptr<I_ENode> first = Node(ENode_Pred_CmpOp::New_Pred_CmpOp(Node(Leaf(a, 1).get()), one, kPred_Equal));
    const smart_ptr<I_ENode> second =
        Node(ENode_Pred_CmpOp::New_Pred_CmpOp(Node(Leaf(b, 3).get()), Node(new ENode_Int(2)), kPred_Greater));
    // Kept in a variable, as is the constant above, so that the checks can compare addresses and
    // see that the very same node is still in the tree.
    const smart_ptr<ENode_Field> unbound = Leaf(a, 0);
    const smart_ptr<I_ENode> third =
        Node(ENode_Pred_CmpOp::New_Pred_CmpOp(Node(unbound.get()), Node(new ENode_Int(3)), kPred_Equal));
    const smart_ptr<I_ENode> tree = Node(new ENode_Pred_And(List({first, second, third})));

    PrepareENode_AfterJoin(Join(), tree, tree, 0);
    // Children are numbered from 1: the field leaf is child 1 of a comparison and the constant is
    // child 2.
    EXPECT_EQ(ax.get(), FieldOf(first->get_Child(1)));
    EXPECT_EQ(one.get(), first->get_Child(2).get());
    EXPECT_EQ(bq.get(), FieldOf(second->get_Child(1)));
    EXPECT_EQ(unbound.get(), third->get_Child(1).get()) << "a node without a position stays";
    EXPECT_EQ(a.get(), FieldOf(third->get_Child(1)));

    // A field node as the root has no parent to be replaced in: nothing changes.
    const smart_ptr<I_ENode> root = Node(Leaf(a, 1).get());
    PrepareENode_AfterJoin(Join(), root, root, 0);
    EXPECT_EQ(a.get(), FieldOf(root));
}

TEST_F(JoinRebindingTest, InRebindsItsTestedExpression)
{
    // Held apart from the tree so that its tested expression can be read after the rewrite.
    const smart_ptr<ENode_Pred_In> in(
        new ENode_Pred_In(Node(Leaf(a, 2).get()), List({Node(new ENode_Int(20)), Node(new ENode_Int(30))}), false));
    // The AND gives the IN node a parent, so the rewrite starts above it and has to reach the
    // tested expression through it.
    const smart_ptr<I_ENode> tree = Node(new ENode_Pred_And(List({Node(in.get())})));
    PrepareENode_AfterJoin(Join(), tree, tree, 0);
    EXPECT_EQ(ay.get(), FieldOf(in->get_Tested()));
    EXPECT_EQ(static_cast<I_Field*>(ay.get()), in->GetSingleField());
    // Record 1 of the join is the row written in SetUp. Alias y gives 20, which is in the list
    // (20, 30); alias x would give 10, which is not, so the result also shows which brother was
    // taken.
    join->put_RecID(1);
    EXPECT_EQ(1, in->long_val(0)) << "alias y reads P's record 2 (20)";
}

} // namespace
} // namespace qmx
