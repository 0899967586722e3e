// Shared set-up of the planner and table-search tests: table T of PlanTest with two
// Long fields, f (1, NULL, 1, 2, NULL) and g (1, 1, 0, 1, 0), builders of
// conditions over them, and scripted conditions.
#pragma once

#include <cstdint>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Pred.h"
#include "engine/expr/ENode_Pred_Not.h"
#include "engine/search/plan/PNode.h"
#include "engine/search/plan/PNode_Scan.h"
#include "engine/search/predicates/ENode_Pred_AndOr.h"
#include "engine/search/predicates/ENode_Pred_CmpOp.h"
#include "engine/search/predicates/ENode_Pred_IsNull.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/search/PlanTestKit.h"

namespace qmx
{
namespace test
{

// A condition true for the records given (for every record when constant). It
// counts its DefineUsedField calls and its evaluations, and throws from long_val
// while told to.
class ScriptedCondition : public ENode_Pred
{
public:
    explicit ScriptedCondition(std::set<uint32_t> trueFor, bool constant = false)
        : mTrueFor(std::move(trueFor)), mConstant(constant)
    {
    }

    void put_Throws(bool throws) { mThrows = throws; }
    int32_t get_Defines() const { return mDefines; }

    int32_t long_val(uint32_t recId) override
    {
        if (mThrows)
            throw std::runtime_error("scripted failure");
        mIsNull = false;
        return mConstant || mTrueFor.count(recId) ? 1 : 0;
    }
    bool is_const() const override { return mConstant; }
    I_FieldEx* DefineUsedField() override
    {
        ++mDefines;
        return ENode_Pred::DefineUsedField();
    }

private:
    std::set<uint32_t> mTrueFor;
    bool mConstant;
    bool mThrows = false;
    int32_t mDefines = 0;
};

// A predicate of any type over one operand, true where the operand is not 0.
class TypedCondition : public ENode_Pred
{
public:
    TypedCondition(int32_t type, const smart_ptr<I_ENode>& operand) : ENode_Pred(operand), mType(type) {}

    int32_t long_val(uint32_t recId) override
    {
        const int32_t value = ChildAt(1)->long_val(recId);
        mIsNull = ChildAt(1)->is_null();
        return !mIsNull && value != 0 ? 1 : 0;
    }
    EPredType get_PredType() const override { return static_cast<EPredType>(mType); }

private:
    int32_t mType;
};

class TableSearchFixture : public PlanTest
{
protected:
    using Children = std::vector<smart_ptr<I_ENode>>;

    void SetUp() override
    {
        PlanTest::SetUp();
        mF = LongField("f", false, {1, -1, 1, 2, -1});
        mG = LongField("g", false, {1, 1, 0, 1, 0});
    }

    smart_ptr<I_TableEx> TableEx() const { return smart_ptr<I_TableEx>(mTable.get()); }

    static smart_ptr<I_ENode> Leaf(const smart_ptr<SearchTestField>& field)
    {
        return smart_ptr<I_ENode>(ENode_Field::Factory(nullptr, smart_ptr<I_FieldEx>(field.get()), kTriggerRef_None));
    }
    static smart_ptr<I_ENode> Int(int64_t value) { return smart_ptr<I_ENode>(new ENode_Int(value)); }
    static smart_ptr<I_ENode> Compare(const smart_ptr<I_ENode>& left, EPredType type, const smart_ptr<I_ENode>& right)
    {
        return smart_ptr<I_ENode>(ENode_Pred_CmpOp::New_Pred_CmpOp(left, right, type));
    }
    static smart_ptr<I_ENode> Equals(const smart_ptr<SearchTestField>& field, int64_t number)
    {
        return Compare(Leaf(field), kPred_Equal, Int(number));
    }
    static smart_ptr<I_ENode> And(const Children& children)
    {
        return smart_ptr<I_ENode>(new ENode_Pred_And(Array(children)));
    }
    static smart_ptr<I_ENode> Or(const Children& children)
    {
        return smart_ptr<I_ENode>(new ENode_Pred_Or(Array(children)));
    }
    // NOT over any node, given as the function "not" is given its operand.
    static smart_ptr<I_ENode> Not(const smart_ptr<I_ENode>& operand)
    {
        smart_ptr<I_ENode> node(new ENode_Pred_Not());
        node->AddChild(operand);
        return node;
    }
    static smart_ptr<I_ENode> IsNull(const smart_ptr<I_ENode>& operand, bool notNull)
    {
        return smart_ptr<I_ENode>(new ENode_Pred_IsNull(operand, notNull));
    }

    // The condition of a scan node, null for any other node.
    static const I_ENode* ScannedCondition(const smart_ptr<PNode>& node)
    {
        const auto* scan = dynamic_cast<const PNode_Scan*>(node.get());
        return scan ? scan->get_Condition().get() : nullptr;
    }

    smart_ptr<SearchTestField> mF;
    smart_ptr<SearchTestField> mG;

private:
    static smart_ptr<ENode_Func::ArgArray> Array(const Children& children)
    {
        smart_ptr<ENode_Func::ArgArray> array(new ENode_Func::ArgArray(10, true));
        for (const auto& child : children)
            array->AddItem(child);
        return array;
    }
};

} // namespace test
} // namespace qmx
