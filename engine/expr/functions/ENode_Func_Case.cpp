/*
 * Prepares CASE expressions and picks, for one record, the node whose value the CASE takes.
 * Preprocess comes first: it checks the clause counts, swaps prepared parts into their slots and
 * settles one result type for the THEN and ELSE results. After that FindBranch walks the WHEN
 * parts in order and returns the THEN node at the same position, the ELSE node or null. The shared
 * class reaches the operand and the WHEN parts through virtual methods that both forms answer from
 * their own members, so the tree queries and setters are written once.
 */
#include "engine/expr/functions/ENode_Func_Case.h"

#include <memory>
#include <string>

#include "base/io/I_Stream.h"
#include "base/text/String.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Pred.h"
#include "engine/expr/NodePrint.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrBadExpression = 0x90504;   // ERR_METHOD_BAD_EXPRESSION
constexpr uint32_t kErrWrongParamValue = 0x9050B; // ERR_METHOD_WRONG_PARAM_VALUE
constexpr uint32_t kErrParamsTooFew = 0x9050C;    // ERR_METHOD_PARAMS_TOO_FEW

constexpr uint32_t kInitialRoom = 10;

// Prepares the node in its slot: a replacement takes its place.
template <class Slot> void PrepareInPlace(Slot& slot, Environment* environment)
{
    // An empty slot stays empty, which lets a CASE without ELSE pass through.
    if (!slot)
        return;
    if (smart_ptr<I_ENode> replacement = slot->Preprocess(environment))
        slot = replacement;
}

// Puts the item at the 1-based position in place of the one there.
template <class Items, class Item> void ReplaceAt(Items& items, uint32_t position, const Item& item)
{
    // The removal moves later items down by one, so inserting after position - 1 restores the
    // order: for position 3 the new item goes after item 2, for position 1 after 0, at the front.
    // The item must not be a reference into the array, since the old one is removed first.
    items.RemoveItemAt(position);
    items.InsertAfterAt(item, position - 1);
}

// The join column a part reports, 0 for a constant one.
uint32_t JoinColumnOf(const I_ENode& part)
{
    return part.is_const() ? 0 : part.get_JoinColumnIndex();
}

} // namespace

// ENode_Func_Case

ENode_Func_Case::ENode_Func_Case() : mThenArray(new ArgArray(kInitialRoom, true)) {}

// The pointers are borrowed from the slots and go stale when Preprocess replaces a node, so the
// list is built anew on each call. The ELSE result stays last because SetResultType takes the
// first known type in this order.
std::vector<I_ENode*> ENode_Func_Case::ResultNodes() const
{
    std::vector<I_ENode*> nodes;
    for (uint32_t i = 1; i <= mThenArray->get_Count(); ++i)
        nodes.push_back(ThenAt(i));
    if (mElse)
        nodes.push_back(mElse.get());
    return nodes;
}

std::vector<I_ENode*> ENode_Func_Case::Parts() const
{
    std::vector<I_ENode*> parts;
    if (I_ENode* operand = Operand())
        parts.push_back(operand);
    for (uint32_t i = 1; i <= WhenCount(); ++i)
        parts.push_back(WhenAt(i));
    for (I_ENode* result : ResultNodes())
        parts.push_back(result);
    return parts;
}

bool ENode_Func_Case::get_IsAggregative() const
{
    for (I_ENode* part : Parts())
        if (part->get_IsAggregative())
            return true;
    return false;
}

bool ENode_Func_Case::DependOn(const smart_ptr<const I_Field>& field) const
{
    for (I_ENode* part : Parts())
        if (part->DependOn(field))
            return true;
    return false;
}

void ENode_Func_Case::AddParticipatedFields(const smart_ptr<FieldExArray>& fields)
{
    for (I_ENode* part : Parts())
        part->AddParticipatedFields(fields);
}

void ENode_Func_Case::SetGroup(uint32_t first, uint32_t last)
{
    for (I_ENode* part : Parts())
        part->SetGroup(first, last);
}

void ENode_Func_Case::SetSelection(const smart_ptr<ArraySet>& selection)
{
    for (I_ENode* part : Parts())
        part->SetSelection(selection);
}

void ENode_Func_Case::SetSelection2(const smart_ptr<ArraySet>& selection)
{
    for (I_ENode* part : Parts())
        part->SetSelection2(selection);
}

bool ENode_Func_Case::is_const() const
{
    // The searched form has no operand, so its conditions and results alone decide. An ELSE that
    // is not constant makes the CASE not constant even if an earlier WHEN would match.
    if (I_ENode* operand = Operand(); operand && !operand->is_const())
        return false;
    for (uint32_t i = 1; i <= WhenCount(); ++i)
    {
        if (!WhenAt(i)->is_const())
            return false;
    }
    for (I_ENode* result : ResultNodes())
    {
        if (!result->is_const())
            return false;
    }
    return true;
}

// Finds the one join column that the parts agree on; 0 means none. In a searched CASE with WHEN
// and THEN both on column 3 the walk reaches 3, and a second pair on column 4 then gives 0. In a
// simple CASE on column 2 with WHEN 1 THEN 10, both constants take over the 2 and the answer stays
// 2.
uint32_t ENode_Func_Case::get_JoinColumnIndex() const
{
    // A simple CASE starts from its operand's column; a constant THEN result then
    // keeps the column the walk has reached. A searched CASE starts from none, and
    // a constant THEN result reaches none.
    I_ENode* operand = Operand();
    uint32_t column = 0;
    if (operand && !operand->is_const())
    {
        column = operand->get_JoinColumnIndex();
        if (column == 0)
            return 0;
    }
    // The counts may differ until Preprocess has compared them, so the walk stops at the end of
    // the shorter list.
    const uint32_t count = WhenCount() < mThenArray->get_Count() ? WhenCount() : mThenArray->get_Count();
    for (uint32_t i = 1; i <= count; ++i)
    {
        uint32_t when = operand ? column : 0;
        if (!WhenAt(i)->is_const())
        {
            when = WhenAt(i)->get_JoinColumnIndex();
            if (when == 0)
                return 0;
        }
        uint32_t then = 0;
        if (ThenAt(i)->is_const())
        {
            if (when != (operand ? column : 0))
                return 0;
            then = operand ? column : 0;
        }
        else
        {
            then = ThenAt(i)->get_JoinColumnIndex();
            if (then == 0 || (when != 0 && when != then))
                return 0;
        }
        if (column != 0 && column != then)
            return 0;
        column = then;
    }
    if (!mElse || mElse->is_const())
        return column;
    return JoinColumnOf(*mElse) == column ? column : 0;
}

void ENode_Func_Case::UsePrevValues(bool usePrevious)
{
    if (I_ENode* operand = Operand())
        operand->UsePrevValues(usePrevious);
    for (uint32_t i = 1; i <= WhenCount(); ++i)
        WhenAt(i)->UsePrevValues(usePrevious);
    for (I_ENode* result : ResultNodes())
        result->UsePrevValues(usePrevious);
}

void ENode_Func_Case::Set_JoinMixedFields_Values(const uint32_t* recIds)
{
    if (I_ENode* operand = Operand())
        operand->Set_JoinMixedFields_Values(recIds);
    for (uint32_t i = 1; i <= WhenCount(); ++i)
        WhenAt(i)->Set_JoinMixedFields_Values(recIds);
    for (I_ENode* result : ResultNodes())
        result->Set_JoinMixedFields_Values(recIds);
}

void ENode_Func_Case::RefuseType(const std::string& place) const
{
    throw xMethodError(kErrWrongParamValue, get_NodeName(), place.c_str());
}

smart_ptr<I_ENode> ENode_Func_Case::Preprocess(Environment* environment)
{
    // This test stands before the one for zero: a THEN without a WHEN reports too few parameters,
    // while a CASE with neither reports a bad expression.
    if (WhenCount() != mThenArray->get_Count())
        throw xMethodError(kErrParamsTooFew, get_NodeName(), "when clauses MUST BE equal to then clauses");
    if (WhenCount() == 0)
        throw xMethodError(kErrBadExpression, get_NodeName());
    PrepareSwitchAndWhens(environment);
    mResultType = kResult_Unknown;
    for (uint32_t i = 1; i <= mThenArray->get_Count(); ++i)
    {
        // The local smart pointer holds the node while its slot is emptied and refilled. The type
        // is read after preparation, since a replacement may have another one. With results of
        // unknown, integer and string type, the first leaves the type open, the second fixes
        // integer and the third is refused with "3".
        smart_ptr<I_ENode> result = mThenArray->get_ItemAt(i);
        PrepareInPlace(result, environment);
        ReplaceAt(*mThenArray, i, result);
        const ResultType type = result->get_ResultType();
        if (mResultType == kResult_Unknown)
            mResultType = type;
        else if (type != kResult_Unknown && type != mResultType)
            RefuseType(std::to_string(i));
    }
    PrepareInPlace(mElse, environment);
    if (mElse)
    {
        const ResultType type = mElse->get_ResultType();
        if (mResultType == kResult_Unknown)
            mResultType = type;
        else if (type != kResult_Unknown && type != mResultType)
            RefuseType("Else");
    }
    // The length type is reset and asked for again once the parts and the result type are final;
    // the answer itself is not used here.
    mLengthType = kLength_Unknown;
    GetLengthType();
    return nullptr;
}

// Takes the first known type without checking that the others agree; Preprocess does that check.
// If no result has a known type, the type stays unknown.
void ENode_Func_Case::SetResultType()
{
    mResultType = kResult_Unknown;
    for (I_ENode* result : ResultNodes())
    {
        mResultType = result->get_ResultType();
        if (mResultType != kResult_Unknown)
            return;
    }
}

void ENode_Func_Case::DumpSelf(I_OStream& stream)
{
    ENode_Func::DumpSelf(stream);
    if (I_ENode* operand = Operand())
    {
        print(stream, "Switch");
        print(stream, smart_ptr<I_Node>(smart_ptr<I_ENode>(operand)));
    }
    stream.IndentRight();
    print(stream, "When_Array");
    for (uint32_t i = 1; i <= WhenCount(); ++i)
        print(stream, smart_ptr<I_Node>(smart_ptr<I_ENode>(WhenAt(i))));
    print(stream, "Then_Array");
    for (uint32_t i = 1; i <= mThenArray->get_Count(); ++i)
        print(stream, smart_ptr<I_Node>(mThenArray->get_ItemAt(i)));
    stream.IndentLeft();
    print(stream, "Else");
    if (mElse)
        print(stream, smart_ptr<I_Node>(mElse));
}

// ENode_Func_SimpleCase

ENode_Func_SimpleCase::ENode_Func_SimpleCase() : mWhenArray(new ArgArray(kInitialRoom, true))
{
    // The minimum of 3 stands for the operand, one WHEN and one THEN.
    InitInfo("SimpleCase", 3, kNoMaxArgs);
}

void ENode_Func_SimpleCase::PrepareSwitchAndWhens(Environment* environment)
{
    // The operand is prepared first because the WHEN values are held against its final type. With
    // an integer operand and WHEN 1, NULL, 'a', the NULL passes and the third is refused with "3".
    PrepareInPlace(mSwitch, environment);
    const ResultType operandType = mSwitch ? mSwitch->get_ResultType() : kResult_Unknown;
    for (uint32_t i = 1; i <= mWhenArray->get_Count(); ++i)
    {
        smart_ptr<I_ENode> when = mWhenArray->get_ItemAt(i);
        PrepareInPlace(when, environment);
        ReplaceAt(*mWhenArray, i, when);
        const ResultType type = when->get_ResultType();
        if (type != kResult_Unknown && type != operandType)
            RefuseType(std::to_string(i));
    }
}

// The WHEN value's type picks the accessor for both sides; Preprocess has refused a known type
// that differs from the operand's, so both are read in their own type.
bool ENode_Func_SimpleCase::Matches(I_ENode& when, uint32_t recId)
{
    // A NULL flag is read after its value: the comparison of the values comes first.
    switch (when.get_ResultType())
    {
    case kResult_Double:
    {
        const bool equal = when.double_val(recId) == mSwitch->double_val(recId);
        return equal && !when.is_null() && !mSwitch->is_null();
    }
    case kResult_String:
    {
        const std::unique_ptr<String> value(when.str_val(recId, -1));
        const std::unique_ptr<String> operand(mSwitch->str_val(recId, -1));
        if (!value || !operand || when.is_null() || mSwitch->is_null())
            return false;
        return value->compare(*operand) == 0;
    }
    default:
    {
        const bool equal = when.llong_val(recId) == mSwitch->llong_val(recId);
        return equal && !when.is_null() && !mSwitch->is_null();
    }
    }
}

I_ENode* ENode_Func_SimpleCase::FindBranch(uint32_t recId)
{
    if (!mSwitch)
        return nullptr;
    const uint32_t count = WhenCount() < get_ThenArray()->get_Count() ? WhenCount() : get_ThenArray()->get_Count();
    for (uint32_t i = 1; i <= count; ++i)
    {
        // For an operand of 2 with WHEN 1, 2, 2 the second THEN is returned and the third WHEN is
        // not read.
        if (Matches(*WhenAt(i), recId))
            return ThenAt(i);
    }
    return ElseNode();
}

// ENode_Func_SearchedCase

ENode_Func_SearchedCase::ENode_Func_SearchedCase() : mWhenArray(new ConditionArray(kInitialRoom, true))
{
    InitInfo("SearchedCase", 2, kNoMaxArgs);
}

void ENode_Func_SearchedCase::AddWhen(const smart_ptr<ENode_Pred>& condition)
{
    mWhenArray->AddItem(condition);
}

uint32_t ENode_Func_SearchedCase::WhenCount() const
{
    return mWhenArray->get_Count();
}

// Defined here because the header merely declares ENode_Pred, and turning its pointer into an
// I_ENode pointer needs the complete class.
I_ENode* ENode_Func_SearchedCase::WhenAt(uint32_t i) const
{
    return mWhenArray->get_ItemAt(i).get();
}

void ENode_Func_SearchedCase::PrepareSwitchAndWhens(Environment* environment)
{
    for (uint32_t i = 1; i <= mWhenArray->get_Count(); ++i)
    {
        const smart_ptr<ENode_Pred> condition = mWhenArray->get_ItemAt(i);
        // The list holds conditions, so a replacement of another kind is dropped and the condition
        // on which Preprocess was called stays in its slot.
        const smart_ptr<I_ENode> replacement = condition->Preprocess(environment);
        if (auto* predicate = PredicateOf(replacement.get()))
            ReplaceAt(*mWhenArray, i, smart_ptr<ENode_Pred>(predicate));
    }
}

I_ENode* ENode_Func_SearchedCase::FindBranch(uint32_t recId)
{
    const uint32_t count = WhenCount() < get_ThenArray()->get_Count() ? WhenCount() : get_ThenArray()->get_Count();
    for (uint32_t i = 1; i <= count; ++i)
    {
        // A condition is read as an integer, non-zero being true, and returning here is what keeps
        // the later conditions from being evaluated.
        if (WhenAt(i)->llong_val(recId) != 0)
            return ThenAt(i);
    }
    return ElseNode();
}

} // namespace qmx
