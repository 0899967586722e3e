/*
 * Compares the three-valued result of a predicate with a fixed truth value and answers plain 0 or
 * 1. Preprocess prepares both operands and, when the truth node is constant, caches its value;
 * long_val then evaluates only the tested predicate for each record and otherwise reads the truth
 * node again each time. Because the operands are fields and not children, the calls about fields,
 * groups and selections are passed on to the tested predicate by hand.
 */
#include "engine/search/predicates/ENode_Pred_Test.h"

#include "base/io/I_Stream.h"
#include "engine/expr/ENode_Pred_Not.h"
#include "engine/expr/NodePrint.h"

namespace qmx
{

namespace
{

// The truth value a node answered: UNKNOWN for a NULL, else true or false.
ETruthValue TruthOf(int32_t value, bool isNull)
{
    if (isNull)
        return kTruth_Unknown;
    return value != 0 ? kTruth_True : kTruth_False;
}

bool IsNot(const I_ENode* truth)
{
    // A null pointer gives a null cast, so a missing truth node counts as IS.
    return dynamic_cast<const ENode_Pred_Not*>(truth) != nullptr;
}

} // namespace

ENode_Pred_Test::ENode_Pred_Test(const smart_ptr<ENode_Pred>& tested, const smart_ptr<ENode_Pred>& truth)
    : mTested(tested), mTruth(truth), mIsNegated(IsNot(truth.get()))
{
    InitInfo("IS", 0, 0);
}

I_ENode* ENode_Pred_Test::ConstantNode() const
{
    // A NOT without exactly one child yields null, which ReadTruth turns into UNKNOWN.
    if (mIsNegated)
        return mTruth->get_ChildCount() == 1 ? mTruth->get_Child(1).get() : nullptr;
    return mTruth.get();
}

void ENode_Pred_Test::ReadTruth(uint32_t recId)
{
    I_ENode* constant = mTruth ? ConstantNode() : nullptr;
    if (!constant)
    {
        mTruthValue = 0;
        mTruthNull = true;
        return;
    }
    mTruthValue = constant->long_val(recId);
    mTruthNull = constant->is_null();
}

smart_ptr<I_ENode> ENode_Pred_Test::Preprocess(Environment* environment)
{
    ENode_Pred::Preprocess(environment);
    if (mTested)
    {
        if (smart_ptr<I_ENode> replacement = mTested->Preprocess(environment))
            mTested = replacement;
    }
    if (mTruth)
    {
        if (smart_ptr<I_ENode> replacement = mTruth->Preprocess(environment))
            mTruth = replacement;
        // The replacement may be a node of another kind, so the flag has to follow the node now
        // held.
        mIsNegated = IsNot(mTruth.get());
        if (mTruth->is_const())
        {
            // From here on long_val uses the cached value and no longer calls ReadTruth.
            mTruthConst = true;
            ReadTruth(0);
        }
    }
    return nullptr;
}

int32_t ENode_Pred_Test::long_val(uint32_t recId)
{
    ETruthValue tested = kTruth_Unknown;
    if (mTested)
    {
        // The value is computed before the null flag is asked for, since the flag belongs to the
        // latest evaluation.
        const int32_t value = mTested->long_val(recId);
        tested = TruthOf(value, mTested->is_null());
    }
    if (!mTruthConst)
        ReadTruth(recId);
    mIsNull = false;
    const bool equal = tested == TruthOf(mTruthValue, mTruthNull);
    // For x > 1 IS NOT TRUE with a NULL x, UNKNOWN against TRUE makes equal false; false != true
    // gives 1.
    return equal != mIsNegated ? 1 : 0;
}

void ENode_Pred_Test::Set_JoinMixedFields_Values(const uint32_t* recIds)
{
    if (mTested)
        mTested->Set_JoinMixedFields_Values(recIds);
}

bool ENode_Pred_Test::DependOn(const smart_ptr<const I_Field>& field) const
{
    return mTested && mTested->DependOn(field);
}

void ENode_Pred_Test::AddParticipatedFields(const smart_ptr<FieldExArray>& fields)
{
    if (mTested)
        mTested->AddParticipatedFields(fields);
}

bool ENode_Pred_Test::is_const() const
{
    return mTruthConst && mTested && mTested->is_const();
}

bool ENode_Pred_Test::get_IsAggregative() const
{
    return mTested && mTested->get_IsAggregative();
}

void ENode_Pred_Test::SetGroup(uint32_t first, uint32_t last)
{
    if (mTested)
        mTested->SetGroup(first, last);
}

void ENode_Pred_Test::SetSelection(const smart_ptr<ArraySet>& selection)
{
    if (mTested)
        mTested->SetSelection(selection);
}

void ENode_Pred_Test::SetSelection2(const smart_ptr<ArraySet>& selection)
{
    if (mTested)
        mTested->SetSelection2(selection);
}

void ENode_Pred_Test::DumpSelf(I_OStream& stream)
{
    ENode_Pred::DumpSelf(stream);
    stream.IndentRight();
    print(stream, smart_ptr<I_Node>(mTested));
    print(stream, smart_ptr<I_Node>(mTruth));
    stream.IndentLeft();
}

} // namespace qmx
