/*
 * Checks AND and OR nodes in two roles: answering for a record with three truth values, and
 * rewriting their own tree in OptimiseSelf. Evaluation is driven by scripted children, which have
 * a chosen truth per record and count their reads. Rewriting is checked through Describe, which
 * prints a tree as short text, so the tables show both its shape and the order of its children.
 * OptimiseSelf returns the node to use from then on: the same node, a child or a constant. Merging
 * the comparisons of a field also needs DefineUsedField to have run first.
 */
#include "engine/search/predicates/ENode_Pred_AndOr.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Double.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Int.h"
#include "engine/search/predicates/ENode_Pred_CmpOp.h"
#include "engine/search/predicates/ENode_Truth_Value.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/search/PredTestKit.h"
#include "tests/support/FakeFieldEx.h"
#include "tests/support/FakeTable.h"

namespace qmx
{
namespace
{

using test::FakeFieldEx;
using test::ScriptedOperand;
using Children = std::vector<smart_ptr<I_ENode>>;

// Truth codes of a scripted child for one record.
constexpr int kF = 0;  // false
constexpr int kT = 1;  // true
// Not stored as a number: the tests leave such a record out of the operand's script, and a record
// without an entry reads as NULL.
constexpr int kU = -1; // UNKNOWN (NULL)

smart_ptr<ENode_Func::ArgArray> ArrayOf(const Children& children)
{
    smart_ptr<ENode_Func::ArgArray> array(new ENode_Func::ArgArray(10, true));
    for (const auto& child : children)
        array->AddItem(child);
    return array;
}

smart_ptr<ENode_Pred> And(const Children& children)
{
    return smart_ptr<ENode_Pred>(new ENode_Pred_And(ArrayOf(children)));
}

smart_ptr<ENode_Pred> Or(const Children& children)
{
    return smart_ptr<ENode_Pred>(new ENode_Pred_Or(ArrayOf(children)));
}

smart_ptr<I_ENode> Int(int64_t value)
{
    return smart_ptr<I_ENode>(new ENode_Int(value));
}

class AndOrTest : public test::PredTest
{
protected:
    // mTable has to exist before the two fields, because MakeField passes its pointer to each of
    // them.
    void SetUp() override
    {
        PredTest::SetUp();
        mTable = new test::FakeTable(u"T");
        mF = MakeField("f");
        mG = MakeField("g");
    }

    smart_ptr<FakeFieldEx> MakeField(const char* name)
    {
        smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, 1));
        return smart_ptr<FakeFieldEx>(new FakeFieldEx(String(name), kTypeLong, value, mTable.get()));
    }

    // A child whose truth for record i + 1 is codes[i], named for the descriptions.
    smart_ptr<ScriptedOperand> Scripted(const char* name, std::initializer_list<int> codes)
    {
        smart_ptr<ScriptedOperand> child(new ScriptedOperand(I_ENode::kResult_Int));
        // Records count from 1, so the number is raised before use: {kU, kT} stores nothing for
        // record 1 and 1 for record 2. An empty list makes a child that is UNKNOWN for every
        // record.
        uint32_t recId = 0;
        for (const int code : codes)
        {
            ++recId;
            if (code != kU)
                child->put_Number(recId, code);
        }
        // The key is the node's address, so the caller has to hold the child while names are
        // looked up; a later node at a freed address would be printed under the old name.
        mNames[child.get()] = name;
        return child;
    }

    smart_ptr<I_ENode> Leaf(const smart_ptr<FakeFieldEx>& field)
    {
        return smart_ptr<I_ENode>(ENode_Field::Factory(nullptr, field, kTriggerRef_None));
    }

    static smart_ptr<I_ENode> Cmp(const smart_ptr<I_ENode>& left, EPredType type, const smart_ptr<I_ENode>& right)
    {
        return smart_ptr<I_ENode>(ENode_Pred_CmpOp::New_Pred_CmpOp(left, right, type));
    }

    // The tree in a short form: AND(...), OR(...), f>1, a constant's value, a
    // scripted child's name.
    std::string Describe(I_ENode* node)
    {
        if (!node)
            return "null";
        // The map comes before the class tests, so a named node prints its name whatever its class
        // is. The scripted children and the UNKNOWN constant depend on this.
        if (const auto it = mNames.find(node); it != mNames.end())
            return it->second;
        if (auto* constant = dynamic_cast<ENode_Int*>(node))
            return std::to_string(constant->get_Value());
        // std::to_string gives six decimals, so 2.5 becomes "2.500000" and three characters leave
        // "2.5". This suits only one digit on each side of the point: 12.5 would print as "12.".
        if (auto* constant = dynamic_cast<ENode_Double*>(node))
            return std::to_string(constant->double_val(0)).substr(0, 3);
        if (auto* leaf = dynamic_cast<ENode_Field*>(node))
            return test::Narrow(leaf->get_Name());
        std::string head;
        if (dynamic_cast<ENode_Pred_And*>(node))
            head = "AND";
        else if (dynamic_cast<ENode_Pred_Or*>(node))
            head = "OR";
        else if (auto* cmp = dynamic_cast<ENode_Pred_CmpOp*>(node))
        {
            // Operators outside this table, such as the outer-join ones, make at() throw
            // std::out_of_range, so a tree with one cannot be described.
            static const std::map<EPredType, const char*> symbols = {
                {kPred_Less, "<"},     {kPred_LessEqual, "<="}, {kPred_NotEqual, "<>"},
                {kPred_Greater, ">"}, {kPred_GreaterEqual, ">="}, {kPred_Equal, "="}};
            return Describe(cmp->get_Child(1).get()) + symbols.at(cmp->get_PredType()) +
                   Describe(cmp->get_Child(2).get());
        }
        else
            return "?";
        std::string text = head + "(";
        for (uint32_t i = 1; i <= node->get_ChildCount(); ++i)
            text += (i > 1 ? ", " : "") + Describe(node->get_Child(i).get());
        return text + ")";
    }

    smart_ptr<test::FakeTable> mTable;
    smart_ptr<FakeFieldEx> mF;
    smart_ptr<FakeFieldEx> mG;
    std::map<const I_ENode*, std::string> mNames;
};

// A false child decides an AND and a true child an OR; UNKNOWN decides neither, so the scan must
// go on past it. In AND(true, UNKNOWN, false) the third child still turns the answer into a plain
// false, while AND(UNKNOWN, true) ends as UNKNOWN.
TEST_F(AndOrTest, EvaluationIsThreeValuedAndStopsAtTheDecidingChild)
{
    struct Case
    {
        const char* label;
        bool isAnd;
        std::vector<std::vector<int>> children; // truth per record, from record 1
        std::vector<uint32_t> records;          // evaluated in order; the last one is checked
        int32_t value;
        // Tells UNKNOWN from false, since long_val answers 0 for both.
        bool isNull;
        int unread; // the 0-based child that must not be read, -1 for none
    };
    const Case cases[] = {
        {"AND(false, x)", true, {{kF}, {kT}}, {1}, 0, false, 1},
        {"AND(UNKNOWN, false)", true, {{kU}, {kF}}, {1}, 0, false, -1},
        {"AND(UNKNOWN, true)", true, {{kU}, {kT}}, {1}, 0, true, -1},
        {"AND(true, UNKNOWN, false)", true, {{kT}, {kU}, {kF}}, {1}, 0, false, -1},
        {"AND of all true after an UNKNOWN record", true, {{kU, kT}, {kT, kT}}, {1, 2}, 1, false, -1},
        {"OR(UNKNOWN, true)", false, {{kU}, {kT}}, {1}, 1, false, -1},
        {"OR(true, x)", false, {{kT}, {kF}}, {1}, 1, false, 1},
        {"OR(false, UNKNOWN)", false, {{kF}, {kU}}, {1}, 0, true, -1},
        {"OR(false, false)", false, {{kF}, {kF}}, {1}, 0, false, -1},
        {"OR of all false after an UNKNOWN record", false, {{kU, kF}, {kF, kF}}, {1, 2}, 0, false, -1},
        {"AND without children", true, {}, {1}, 1, false, -1},
        {"OR without children", false, {}, {1}, 0, false, -1},
    };
    for (const Case& item : cases)
    {
        std::vector<smart_ptr<ScriptedOperand>> scripted;
        Children children;
        for (const auto& codes : item.children)
        {
            smart_ptr<ScriptedOperand> child(new ScriptedOperand(I_ENode::kResult_Int));
            for (size_t r = 0; r < codes.size(); ++r)
            {
                if (codes[r] != kU)
                    child->put_Number(static_cast<uint32_t>(r + 1), codes[r]);
            }
            scripted.push_back(child);
            children.push_back(child);
        }
        const smart_ptr<ENode_Pred> node = item.isAnd ? And(children) : Or(children);
        // Neither truth value, so a case that evaluated no record would fail.
        int32_t value = -1;
        // One node evaluates all the records in turn. In the two-record cases an UNKNOWN met in
        // record 1 must not survive into record 2, where every child has a value.
        for (const uint32_t recId : item.records)
            value = node->long_val(recId);
        EXPECT_EQ(item.value, value) << item.label;
        EXPECT_EQ(item.isNull, node->is_null()) << item.label;
        if (item.unread >= 0)
        {
            EXPECT_EQ(0, scripted[item.unread]->get_Reads()) << item.label;
        }
    }
}

// The bound of two is enforced by Preprocess, not by evaluation: the table above evaluates nodes
// without children. Each node is kept and grown, so the same one that threw with one condition
// passes with two.
TEST_F(AndOrTest, NamesTypesAndBounds)
{
    const smart_ptr<ENode_Pred> conjunction(new ENode_Pred_And());
    const smart_ptr<ENode_Pred> disjunction(new ENode_Pred_Or());
    EXPECT_STREQ("AND", conjunction->get_NodeName());
    EXPECT_STREQ("Or", disjunction->get_NodeName());
    EXPECT_EQ(kPred_And, conjunction->get_PredType());
    EXPECT_EQ(kPred_Or, disjunction->get_PredType());
    // One condition is too few for either.
    for (const auto& node : {conjunction, disjunction})
    {
        node->AddChild(Int(1));
        EXPECT_THROW(node->Preprocess(nullptr), xMethodError);
        node->AddChild(Int(1));
        EXPECT_NO_THROW(node->Preprocess(nullptr));
    }
}

TEST_F(AndOrTest, AnAbsentChildReadsAsUnknown)
{
    for (const bool isAnd : {true, false})
    {
        // The present child is the neutral constant, 1 for AND and 0 for OR, so the answer depends
        // on the null child alone.
        const smart_ptr<ENode_Pred> node = isAnd ? And({Int(1)}) : Or({Int(0)});
        node->AddChild(nullptr);
        EXPECT_EQ(0, node->long_val(1)) << isAnd;
        EXPECT_TRUE(node->is_null()) << isAnd;
        node->DefineUsedField();
        // The constant is dropped as neutral, which leaves one child. As that child is null, it is
        // not unwrapped the way a lone child otherwise is: the operator itself stays as the root.
        EXPECT_EQ(isAnd ? "AND(null)" : "OR(null)", Describe(node->OptimiseSelf().get())) << isAnd;
    }
}

// Neutral constants are dropped, a deciding one turns the whole node into a constant, and a node
// left with one child gives way to that child. Nonzero counts as true: OR(x, 3) becomes 1, not 3.
// These steps work without DefineUsedField.
TEST_F(AndOrTest, OptimiseFoldsConstantsAndUnwrapsALoneChild)
{
    const smart_ptr<I_ENode> x = Scripted("x", {kT});
    const smart_ptr<I_ENode> y = Scripted("y", {kF});
    const smart_ptr<I_ENode> unknown(new ENode_Truth_Value(kTruth_Unknown));
    mNames[unknown.get()] = "UNKNOWN";
    const struct
    {
        const char* label;
        smart_ptr<ENode_Pred> node;
        std::string expected;
    } cases[] = {
        {"AND with a constant false child", And({x, Int(0), y}), "0"},
        {"AND of constant true children", And({Int(1), Int(7)}), "1"},
        {"AND left with one child", And({Int(1), x}), "x"},
        {"OR with a constant true child", Or({x, Int(3)}), "1"},
        {"OR of constant false children", Or({Int(0), Int(0)}), "0"},
        {"OR left with one child", Or({Int(0), y}), "y"},
        // Children are optimised first: the inner AND is false and leaves the OR.
        {"OR(AND(x, false), y)", Or({And({x, Int(0)}), y}), "y"},
        // An UNKNOWN constant decides nothing alone: AND(true, UNKNOWN) is UNKNOWN.
        {"AND with an UNKNOWN constant", And({x, unknown}), "AND(x, UNKNOWN)"},
        {"OR with an UNKNOWN constant", Or({y, unknown, Int(0)}), "OR(y, UNKNOWN)"},
    };
    for (const auto& item : cases)
    {
        const smart_ptr<I_ENode> optimised = item.node->OptimiseSelf();
        EXPECT_EQ(item.expected, Describe(optimised.get())) << item.label;
    }

    // Here x is true for record 1, so the result is UNKNOWN and must stay so. Folding the UNKNOWN
    // constant to false would give the same 0 but lose the null state.
    const smart_ptr<ENode_Pred> kept = And({x, unknown});
    const smart_ptr<I_ENode> optimised = kept->OptimiseSelf();
    EXPECT_EQ(kept.get(), optimised.get());
    EXPECT_EQ(0, optimised->long_val(1));
    EXPECT_TRUE(optimised->is_null());
}

// Children that are not of the parent's kind keep their order at the front, and the children of
// the nested nodes are appended after them, nest by nest: with a, b and c, d nested and e direct,
// the order becomes e, a, b, c, d.
TEST_F(AndOrTest, OptimiseFlattensNestedNodesOfTheSameKind)
{
    const smart_ptr<I_ENode> a = Scripted("a", {}), b = Scripted("b", {}), c = Scripted("c", {}),
                             d = Scripted("d", {}), e = Scripted("e", {});
    const struct
    {
        const char* label;
        smart_ptr<ENode_Pred> node;
        std::string expected;
    } cases[] = {
        {"AND(AND(a,b), AND(c,d), e)", And({And({a, b}), And({c, d}), e}), "AND(e, a, b, c, d)"},
        {"OR(OR(a,b), c)", Or({Or({a, b}), c}), "OR(c, a, b)"},
        // An OR inside an AND, and an AND inside an OR, stay where they are.
        {"AND(OR(a,b), c)", And({Or({a, b}), c}), "AND(OR(a, b), c)"},
        {"OR(AND(a,b), c)", Or({And({a, b}), c}), "OR(AND(a, b), c)"},
    };
    for (const auto& item : cases)
    {
        const smart_ptr<I_ENode> optimised = item.node->OptimiseSelf();
        // Flattening happens in place, so the outer node itself is returned.
        EXPECT_EQ(item.node.get(), optimised.get()) << item.label;
        EXPECT_EQ(item.expected, Describe(optimised.get())) << item.label;
    }
}

TEST_F(AndOrTest, AndMergesTheComparisonsOfOneFieldWithConstants)
{
    using Build = std::function<smart_ptr<ENode_Pred>()>;
    const auto f = [this] { return Leaf(mF); };
    const auto g = [this] { return Leaf(mG); };
    // Conditions on one field are intersected as ranges and written back behind the untouched
    // conditions. f > 1, f > 3, f >= 3 and f < 8 give (3, 8), so f>3 and f<8 remain; f > 5 with f
    // < 3 is empty and the whole AND becomes 0. With <> 5 and <> 7 the hull has no end on either
    // side, so only the two <> are written. A merge that leaves one comparison keeps the AND
    // around it.
    const struct
    {
        const char* label;
        // A function and not a tree, because each case is built twice: OptimiseSelf can change a
        // tree in place, so the unoptimised answers need a tree of their own.
        Build build;
        std::string expected;
    } cases[] = {
        {"f > 1 AND g = 2 AND f <= 9",
         [&] { return And({Cmp(f(), kPred_Greater, Int(1)), Cmp(g(), kPred_Equal, Int(2)),
                           Cmp(f(), kPred_LessEqual, Int(9))}); },
         "AND(g=2, f>1, f<=9)"},
        {"f > 5 AND f < 3", [&] { return And({Cmp(f(), kPred_Greater, Int(5)), Cmp(f(), kPred_Less, Int(3))}); },
         "0"},
        {"f <> 5 AND f > 10",
         [&] { return And({Cmp(f(), kPred_NotEqual, Int(5)), Cmp(f(), kPred_Greater, Int(10))}); }, "AND(f>10)"},
        {"f > 1 AND f > 3 AND f >= 3 AND f < 8",
         [&] { return And({Cmp(f(), kPred_Greater, Int(1)), Cmp(f(), kPred_Greater, Int(3)),
                           Cmp(f(), kPred_GreaterEqual, Int(3)), Cmp(f(), kPred_Less, Int(8))}); },
         "AND(f>3, f<8)"},
        {"f = 4 AND f >= 4", [&] { return And({Cmp(f(), kPred_Equal, Int(4)), Cmp(f(), kPred_GreaterEqual, Int(4))}); },
         "AND(f=4)"},
        {"AND(f > 1, AND(f < 9, g = 2))",
         [&] { return And({Cmp(f(), kPred_Greater, Int(1)),
                           And({Cmp(f(), kPred_Less, Int(9)), Cmp(g(), kPred_Equal, Int(2))})}); },
         "AND(g=2, f>1, f<9)"},
        {"f > 1 AND g > 1", [&] { return And({Cmp(f(), kPred_Greater, Int(1)), Cmp(g(), kPred_Greater, Int(1))}); },
         "AND(f>1, g>1)"},
        {"f = 1 OR f = 2", [&] { return Or({Cmp(f(), kPred_Equal, Int(1)), Cmp(f(), kPred_Equal, Int(2))}); },
         "OR(f=1, f=2)"},
        // Several ranges: the hull, and a <> for each value left out between them.
        {"f <> 5 AND f > 0 AND f < 10",
         [&] { return And({Cmp(f(), kPred_NotEqual, Int(5)), Cmp(f(), kPred_Greater, Int(0)),
                           Cmp(f(), kPred_Less, Int(10))}); },
         "AND(f>0, f<10, f<>5)"},
        {"f <> 5 AND f <> 7", [&] { return And({Cmp(f(), kPred_NotEqual, Int(5)), Cmp(f(), kPred_NotEqual, Int(7))}); },
         "AND(f<>5, f<>7)"},
        // Only a field leaf against a constant has a fixed bound.
        {"5 < f AND f < 3", [&] { return And({Cmp(Int(5), kPred_Less, f()), Cmp(f(), kPred_Less, Int(3))}); },
         "AND(5<f, f<3)"},
        {"f > f AND f < 3", [&] { return And({Cmp(f(), kPred_Greater, f()), Cmp(f(), kPred_Less, Int(3))}); },
         "AND(f>f, f<3)"},
        // Bounds of different types are not compared with each other.
        {"f > 1 AND f < 2.5",
         [&] { return And({Cmp(f(), kPred_Greater, Int(1)), Cmp(f(), kPred_Less, new ENode_Double(2.5))}); },
         "AND(f>1, f<2.5)"},
    };
    // f and g over six records: NULL, 0, 3, 5, 9, 12 (g: 2 where f is 3 or 9).
    const int64_t values[] = {0, 0, 3, 5, 9, 12};
    smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, 1));
    // Starts at 2, so record 1 has no stored value in f or g and reads as NULL; values[0] is only
    // a filler that keeps values[r - 1] in step with the record number.
    for (uint32_t r = 2; r <= 6; ++r)
    {
        value->put_Long(static_cast<int32_t>(values[r - 1]));
        mF->put_Stored(r, *value);
        value->put_Long(values[r - 1] == 3 || values[r - 1] == 9 ? 2 : 0);
        mG->put_Stored(r, *value);
    }
    // The shape is checked first, then the answers. These are compared as taken or not taken,
    // because for the NULL record f > 5 AND f < 3 is UNKNOWN while the merged constant 0 is false.
    for (const auto& item : cases)
    {
        const smart_ptr<ENode_Pred> original = item.build();
        const smart_ptr<ENode_Pred> tree = item.build();
        original->DefineUsedField();
        // Must come before OptimiseSelf, which otherwise leaves the comparisons unmerged.
        tree->DefineUsedField();
        const smart_ptr<I_ENode> optimised = tree->OptimiseSelf();
        ASSERT_TRUE(optimised) << item.label;
        EXPECT_EQ(item.expected, Describe(optimised.get())) << item.label;
        // The merged tree takes the same records.
        for (uint32_t r = 1; r <= 6; ++r)
            EXPECT_EQ(original->long_val(r) != 0, optimised->long_val(r) != 0) << item.label << " record " << r;
    }
}

// The same contradiction folds to 0 in the table above once DefineUsedField has run. Without that
// call both comparisons stay as built, even though no record can satisfy them.
TEST_F(AndOrTest, NothingMergesBeforeTheUsedFieldsAreDefined)
{
    const smart_ptr<ENode_Pred> node =
        And({Cmp(Leaf(mF), kPred_Greater, Int(5)), Cmp(Leaf(mF), kPred_Less, Int(3))});
    EXPECT_EQ("AND(f>5, f<3)", Describe(node->OptimiseSelf().get()));
}

} // namespace
} // namespace qmx
