/*
 * Keeps the argument list of a function node and answers questions about the node by asking its
 * children. Constructors, AssignArgs and AddChild fill the list, whose slots are numbered from 1
 * outside and from 0 in the array. InitInfo sets the name and the argument bounds, which
 * Preprocess checks before it lets each child resolve itself and possibly be replaced. Result
 * type, collator and used field are worked out from the children and noted in the node. The two
 * Optimise methods rebuild the list of sums, products, ANDs and ORs, and rely on the order of
 * operands not mattering there.
 */
#include "engine/expr/ENode_Func.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "base/io/I_Stream.h"
#include "base/object/I_Table.h"
#include "base/text/I_Localizable.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_Double.h"
#include "engine/expr/functions/ENode_Func_Oper.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Str.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/NodeValue.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/expr/ENode_Pred.h"
#include "engine/diagnostics/EngineErrors.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrParamsTooFew = 0x9050C;  // ERR_METHOD_PARAMS_TOO_FEW
constexpr uint32_t kErrParamsTooMuch = 0x9050D; // ERR_METHOD_PARAMS_TOO_MUCH

// A missing argument is the NULL node: it reads as NULL, and what asks for the
// types of a node's leaves knows it has none to wait for (a bare node of no type
// looks like a column name not bound yet, which kept a comparison with TRIM(s)
// untyped, so that it held for no record).
smart_ptr<I_ENode> OrBareNode(const smart_ptr<I_ENode>& node)
{
    return node ? node : smart_ptr<I_ENode>(new ENode_Null());
}

// The operators and predicates whose operands commute and associate: only these may
// be merged and folded without changing any result (a - (b - c) is not (a - b) - c,
// and a reordered Concat is another text).
enum class Reshape
{
    kNone,
    kPlus,
    kMult,
    kAnd,
    kOr
};

// Recognises operators by class first and predicates second; whatever is neither, or is another
// operator or predicate, gives kNone. Both Optimise methods leave such a node alone, so adding a
// case here allows its operands to be reordered.
Reshape ReshapeOf(const I_ENode* node)
{
    if (const auto* oper = dynamic_cast<const ENode_Func_Oper*>(node))
    {
        switch (oper->get_OperType())
        {
        case kOper_Plus:
            return Reshape::kPlus;
        case kOper_Mult:
            return Reshape::kMult;
        default:
            return Reshape::kNone;
        }
    }
    if (const auto* pred = PredicateOf(node))
    {
        switch (pred->get_PredType())
        {
        case kPred_And:
            return Reshape::kAnd;
        case kPred_Or:
            return Reshape::kOr;
        default:
            return Reshape::kNone;
        }
    }
    return Reshape::kNone;
}

} // namespace

ENode_Func::ENode_Func() : ENode(kNode_Func) {}

ENode_Func::ENode_Func(const smart_ptr<I_ENode>& arg1) : ENode(kNode_Func)
{
    Reserve(1);
    mChildren[mChildCount++] = OrBareNode(arg1);
}

ENode_Func::ENode_Func(const smart_ptr<I_ENode>& arg1, const smart_ptr<I_ENode>& arg2) : ENode(kNode_Func)
{
    Reserve(2);
    mChildren[mChildCount++] = OrBareNode(arg1);
    mChildren[mChildCount++] = OrBareNode(arg2);
}

ENode_Func::ENode_Func(const smart_ptr<I_ENode>& arg1, const smart_ptr<I_ENode>& arg2, const smart_ptr<I_ENode>& arg3)
    : ENode(kNode_Func)
{
    Reserve(3);
    mChildren[mChildCount++] = OrBareNode(arg1);
    mChildren[mChildCount++] = OrBareNode(arg2);
    mChildren[mChildCount++] = OrBareNode(arg3);
}

ENode_Func::ENode_Func(const smart_ptr<I_ENode>& arg1, const smart_ptr<I_ENode>& arg2, const smart_ptr<I_ENode>& arg3,
                       const smart_ptr<I_ENode>& arg4)
    : ENode(kNode_Func)
{
    Reserve(4);
    mChildren[mChildCount++] = OrBareNode(arg1);
    mChildren[mChildCount++] = OrBareNode(arg2);
    mChildren[mChildCount++] = OrBareNode(arg3);
    mChildren[mChildCount++] = OrBareNode(arg4);
}

// InitInfo cannot have run yet when a derived constructor comes through here, so AssignArgs checks
// the count against the initial bounds. The function's own bounds are applied later, in
// Preprocess.
ENode_Func::ENode_Func(const smart_ptr<ArgArray>& args) : ENode(kNode_Func)
{
    AssignArgs(args);
}

ENode_Func::~ENode_Func() = default;

// Keeps the name pointer, not a copy, so the text must live as long as the node uses it. A
// negative maxArgs, or one above kNoMaxArgs, means no upper bound: -1 is stored as 65535.
void ENode_Func::InitInfo(const char* displayName, uint16_t minArgs, int32_t maxArgs)
{
    mDisplayName = displayName;
    mMinArgs = minArgs;
    mMaxArgs = (maxArgs < 0 || maxArgs > kNoMaxArgs) ? kNoMaxArgs : static_cast<uint16_t>(maxArgs);
}

void ENode_Func::CheckArgCount(uint32_t count) const
{
    // A 16-bit bound has at most five digits, so it fits with its terminator.
    char bound[12];
    if (count < mMinArgs)
    {
        std::snprintf(bound, sizeof bound, "%" PRIu16, mMinArgs);
        throw xMethodError(kErrParamsTooFew, mDisplayName, bound);
    }
    // 65535 is both "no upper bound" and the most children the node can hold.
    if (count > mMaxArgs)
    {
        std::snprintf(bound, sizeof bound, "%" PRIu16, mMaxArgs);
        throw xMethodError(kErrParamsTooMuch, mDisplayName, bound);
    }
}

void ENode_Func::ReleaseChildren()
{
    mChildren.reset();
    mChildCount = 0;
    mChildCapacity = 0;
}

// Moves the present children into a new array and leaves the remaining slots empty. The capacity
// must not be below mChildCount, or the move would run past the new array.
void ENode_Func::Reserve(uint16_t capacity)
{
    std::unique_ptr<smart_ptr<I_ENode>[]> children(new smart_ptr<I_ENode>[capacity]);
    std::move(mChildren.get(), mChildren.get() + mChildCount, children.get());
    mChildren = std::move(children);
    mChildCapacity = capacity;
}

uint32_t ENode_Func::AssignArgs(const smart_ptr<ArgArray>& args)
{
    // The arguments may be children of this node: hold them before releasing.
    const smart_ptr<ArgArray> held(args);
    // The old children are gone before the count is checked, so a refused count leaves the node
    // empty. Optimise_PullUp tests the bounds itself before it calls this.
    ReleaseChildren();
    const uint32_t count = held ? held->get_Count() : 0;
    CheckArgCount(count);
    if (count == 0)
        return 0;
    // The narrowing loses nothing: CheckArgCount has refused counts above mMaxArgs, which is at
    // most 65535.
    Reserve(static_cast<uint16_t>(count));
    for (uint32_t i = 1; i <= count; ++i)
        mChildren[mChildCount++] = OrBareNode(held->get_ItemAt(i));
    return count;
}

// Works the type out through SetResultType on first use and keeps it only when no child is still
// of unknown type. Until then each call works it out again, and the caller gets the provisional
// type.
I_ENode::ResultType ENode_Func::get_ResultType() const
{
    if (mResultType != kResult_Unknown)
        return mResultType;
    // Worked out lazily: a node is never made const, only reached through a const path.
    ENode_Func* self = const_cast<ENode_Func*>(this);
    self->SetResultType();
    const ResultType worked = mResultType;
    // Kept only once every child knows its type: a column name is bound, and a
    // parameter takes its value, when the statement is prepared, and a type worked
    // out before that would outlive it.
    for (uint32_t i = 1; i <= mChildCount; ++i)
    {
        I_ENode* child = ChildAt(i);
        if (child && child->get_ResultType() == kResult_Unknown)
        {
            self->mResultType = kResult_Unknown;
            break;
        }
    }
    return worked;
}

// Starts from integer and lets each child whose type lies between kResult_Double and kResult_Time
// override it, so the last such child wins. Children of types integer, double, integer give
// double; double followed by string gives string.
void ENode_Func::SetResultType()
{
    mResultType = kResult_Int;
    for (uint32_t i = 1; i <= mChildCount; ++i)
    {
        I_ENode* child = ChildAt(i);
        if (!child)
            continue;
        const ResultType type = child->get_ResultType();
        if (type >= kResult_Double && type <= kResult_Time)
            mResultType = type;
    }
}

// A node without children counts as constant, while an empty slot makes it not constant.
bool ENode_Func::is_const() const
{
    for (uint32_t i = 1; i <= mChildCount; ++i)
    {
        I_ENode* child = ChildAt(i);
        if (!child || !child->is_const())
            return false;
    }
    return true;
}

smart_ptr<I_ENode> ENode_Func::get_Child(uint32_t index) const
{
    if (index == 0 || index > mChildCount)
        return nullptr;
    return mChildren[index - 1];
}

bool ENode_Func::get_IsAggregative() const
{
    for (uint32_t i = 1; i <= mChildCount; ++i)
    {
        I_ENode* child = ChildAt(i);
        if (child && child->get_IsAggregative())
            return true;
    }
    return false;
}

// Gives the one join column that the children agree on, or 0. Constants do not matter: columns 2,
// constant, 2 give 2, while 2 and 3 give 0, and so does 2 beside a non-constant child that has no
// join column.
uint32_t ENode_Func::get_JoinColumnIndex() const
{
    uint32_t kept = 0;
    for (uint32_t i = 1; i <= mChildCount; ++i)
    {
        I_ENode* child = ChildAt(i);
        if (!child)
            continue;
        const uint32_t column = child->get_JoinColumnIndex();
        if (column == 0)
        {
            if (!child->is_const())
                return 0;
            continue;
        }
        if (kept == 0)
            kept = column;
        else if (kept != column)
            return 0;
    }
    return kept;
}

smart_ptr<I_Table> ENode_Func::get_BaseTable() const
{
    smart_ptr<I_Table> candidate;
    for (uint32_t i = 1; i <= mChildCount; ++i)
    {
        I_ENode* child = ChildAt(i);
        if (!child)
            continue;
        smart_ptr<I_Table> table = child->get_BaseTable();
        // A constant without a table belongs to no table in particular, so it must not spoil the
        // agreement of the others.
        if (!table && child->is_const())
            continue;
        if (!candidate)
            candidate = std::move(table);
        else if (table != candidate)
            return nullptr;
    }
    return candidate;
}

// Passed to each child, as the node itself keeps no group; the two selection setters work the same
// way.
void ENode_Func::SetGroup(uint32_t first, uint32_t last)
{
    for (uint32_t i = 1; i <= mChildCount; ++i)
    {
        if (I_ENode* child = ChildAt(i))
            child->SetGroup(first, last);
    }
}

void ENode_Func::SetSelection(const smart_ptr<ArraySet>& selection)
{
    for (uint32_t i = 1; i <= mChildCount; ++i)
    {
        if (I_ENode* child = ChildAt(i))
            child->SetSelection(selection);
    }
}

void ENode_Func::SetSelection2(const smart_ptr<ArraySet>& selection)
{
    for (uint32_t i = 1; i <= mChildCount; ++i)
    {
        if (I_ENode* child = ChildAt(i))
            child->SetSelection2(selection);
    }
}

bool ENode_Func::get_IsDirty() const
{
    for (uint32_t i = 1; i <= mChildCount; ++i)
    {
        I_ENode* child = ChildAt(i);
        if (child && child->get_IsDirty())
            return true;
    }
    return false;
}

bool ENode_Func::DependOn(const smart_ptr<const I_Field>& field) const
{
    for (uint32_t i = 1; i <= mChildCount; ++i)
    {
        I_ENode* child = ChildAt(i);
        if (child && child->DependOn(field))
            return true;
    }
    return false;
}

// Goes on only while the children answer true: the first that answers false decides the result,
// and a node without children answers true.
bool ENode_Func::DependOnAny(const smart_ptr<FieldArray>& fields) const
{
    for (uint32_t i = 1; i <= mChildCount; ++i)
    {
        I_ENode* child = ChildAt(i);
        if (child && !child->DependOnAny(fields))
            return false;
    }
    return true;
}

I_FieldEx* ENode_Func::DefineUsedField()
{
    I_FieldEx* field = nullptr;
    // Needed beside the pointer, because a first child that reports no field must still count. If
    // the next one reports a field, the two differ and the result is null.
    bool found = false;
    bool mixed = false;
    // Every non-constant child is asked, also after two have differed: each node of
    // the tree notes its own field for GetSingleField.
    for (uint32_t i = 1; i <= mChildCount; ++i)
    {
        I_ENode* child = ChildAt(i);
        if (!child || child->is_const())
            continue;
        I_FieldEx* used = child->DefineUsedField();
        if (!found)
        {
            found = true;
            field = used;
        }
        else if (used != field)
        {
            mixed = true;
        }
    }
    // With fields a, constant, a the result is a; with a and b it is null.
    mUsedField = mixed ? nullptr : field;
    return mUsedField;
}

I_Collator* ENode_Func::DefineUsedCollator()
{
    // A collator once found is kept for the life of this note, while a null result is not, so the
    // children are asked again on the next call.
    if (mUsedCollator || mChildCount == 0)
        return mUsedCollator;
    I_Collator* held = ChildAt(1) ? ChildAt(1)->DefineUsedCollator() : nullptr;
    for (uint32_t i = 2; i <= mChildCount; ++i)
    {
        I_ENode* child = ChildAt(i);
        if (!child || child->is_const())
            continue;
        I_Collator* collator = child->DefineUsedCollator();
        if (collator != held && held && !held->get_IsEqual(collator))
            held = nullptr;
        else
            held = collator;
    }
    mUsedCollator = held;
    return held;
}

// Only reads what DefineUsedField noted, so that call has to come first.
I_Field* ENode_Func::GetSingleField()
{
    return mUsedField;
}

// A child that returns a node is replaced by it in its slot, and one that returns none stays. This
// node follows the same convention and returns null, since it resolves in place.
smart_ptr<I_ENode> ENode_Func::Preprocess(Environment* environment)
{
    CheckArgCount(mChildCount);
    for (uint32_t i = 1; i <= mChildCount; ++i)
    {
        I_ENode* child = ChildAt(i);
        if (!child)
            continue;
        if (smart_ptr<I_ENode> replacement = child->Preprocess(environment))
            mChildren[i - 1] = std::move(replacement);
    }
    // The children may be other nodes now, so the old length type no longer holds. The call after
    // it is made for its effect of working the type out again; its result is not used.
    mLengthType = kLength_Unknown;
    GetLengthType();
    return nullptr;
}

void ENode_Func::AddParticipatedFields(const smart_ptr<FieldExArray>& fields)
{
    for (uint32_t i = 1; i <= mChildCount; ++i)
    {
        if (I_ENode* child = ChildAt(i))
            child->AddParticipatedFields(fields);
    }
}

// Compares node identity, not content, and gives the 1-based position of the first match or 0. An
// equal expression held in another node is not found.
uint32_t ENode_Func::FindChild(const smart_ptr<I_ENode>& child) const
{
    for (uint32_t i = 1; i <= mChildCount; ++i)
    {
        if (ChildAt(i) == child.get())
            return i;
    }
    return 0;
}

// An index out of range is ignored. The argument bounds are not checked, which
// Optimise_SuppressConstants needs, as it takes children out one by one before it refills the
// list.
void ENode_Func::RemoveChild(uint32_t index)
{
    if (index == 0 || index > mChildCount)
        return;
    std::move(mChildren.get() + index, mChildren.get() + mChildCount, mChildren.get() + index - 1);
    // When the last child is removed the move above covers nothing, and this assignment is what
    // releases it.
    mChildren[--mChildCount] = nullptr;
}

void ENode_Func::RemoveChild(const smart_ptr<I_ENode>& child)
{
    if (const uint32_t index = FindChild(child))
        RemoveChild(index);
}

void ENode_Func::ReplaceChild(uint32_t index, const smart_ptr<I_ENode>& child)
{
    if (index == 0 || index > mChildCount)
        return;
    mChildren[index - 1] = child;
}

// Unlike the constructors, this and ReplaceChild store an empty child as it is, which is one
// reason why the walks over the children test for null.
void ENode_Func::AddChild(const smart_ptr<I_ENode>& child)
{
    if (mChildCount == kNoMaxArgs)
    {
        char bound[12];
        std::snprintf(bound, sizeof bound, "%" PRIu16, kNoMaxArgs);
        throw xMethodError(kErrParamsTooMuch, mDisplayName, bound);
    }
    if (mChildCount == mChildCapacity)
    {
        // An empty node grows to 3 slots, then 6, 12 and so on. At 49152 children doubling would
        // give 98304, which does not fit 16 bits, so the capacity stops at 65535.
        const uint32_t grown = mChildCount == 0 ? 3u : 2u * mChildCount;
        // `child` may be held only by a slot that the move leaves empty: keep it.
        const smart_ptr<I_ENode> held(child);
        Reserve(static_cast<uint16_t>(std::min<uint32_t>(grown, kNoMaxArgs)));
        mChildren[mChildCount++] = held;
        return;
    }
    mChildren[mChildCount++] = child;
}

// Evaluates with record number 0, as no record is given here.
smart_ptr<I_Value> ENode_Func::toValue()
{
    return ValueOfNode(*this, 0);
}

// The display name is taken from the stored copy and not from the argument, which may not outlive
// the call.
void ENode_Func::put_NodeName(const String& name)
{
    mNodeName = name;
    mDisplayName = mNodeName.getBufferA(nullptr);
}

void ENode_Func::Dump(I_OStream& stream)
{
    DumpSelf(stream);
    stream.IndentRight();
    for (uint32_t i = 1; i <= mChildCount; ++i)
        print(stream, smart_ptr<I_Node>(mChildren[i - 1]));
    stream.IndentLeft();
}

void ENode_Func::DumpSelf(I_OStream& stream)
{
    stream.WriteIndent();
    if (mDisplayName)
        stream.put(mDisplayName, -1);
    stream.put(" {join_index = ", -1);
    stream.put(static_cast<int32_t>(get_JoinColumnIndex()));
    stream.put("}\n", -1);
}

// Merges children of the same kind into this node, one level deep. For (a + b) + c the children
// are a + b and c; the walk builds c, b, a, and three arguments replace two. A deeper nesting is
// flattened completely only if the children were pulled up before.
void ENode_Func::Optimise_PullUp()
{
    const Reshape kind = ReshapeOf(this);
    if (kind == Reshape::kNone)
        return;
    // Each entry goes to the front, so the list ends in the reverse order of the walk.
    smart_ptr<ArgArray> args(new ArgArray(mChildCount, true));
    for (uint32_t i = 1; i <= mChildCount; ++i)
    {
        I_ENode* child = ChildAt(i);
        if (child && ReshapeOf(child) == kind)
        {
            const uint32_t count = child->get_ChildCount();
            for (uint32_t j = 1; j <= count; ++j)
                args->InsertAfterAt(child->get_Child(j), 0);
        }
        else
        {
            args->InsertAfterAt(mChildren[i - 1], 0);
        }
    }
    const uint32_t count = args->get_Count();
    // An unchanged count keeps the list as it was, without the reversal. The bounds are tested
    // here so that AssignArgs cannot throw after it has released the children.
    if (count == mChildCount || count < mMinArgs || count > mMaxArgs)
        return;
    AssignArgs(args);
}

// Gathers the constants of a reorderable node into one at the end of the list. For the integer sum
// a + 2 + b + 3 the others are taken out from the back as b, a; the node is left with 2 and 3,
// which give 5, and the new list is b, a, 5.
void ENode_Func::Optimise_SuppressConstants()
{
    if (ReshapeOf(this) == Reshape::kNone)
        return;
    // There is a constant node to build for these three types only, so a node of another type, or
    // of none yet, stays as it is.
    const ResultType type = get_ResultType();
    if (type != kResult_Int && type != kResult_Double && type != kResult_String)
        return;
    uint32_t constants = 0;
    for (uint32_t i = 1; i <= mChildCount; ++i)
    {
        if (ChildAt(i) && ChildAt(i)->is_const())
            ++constants;
    }
    // Folding an all-constant node would leave it one child, which its bounds may
    // refuse; replacing the whole node is its OptimiseSelf's work.
    if (constants == 0 || constants == mChildCount)
        return;

    smart_ptr<ArgArray> args(new ArgArray(mChildCount - constants + 1, true));
    // Walks backwards because RemoveChild closes the gap: only slots already visited move, and the
    // index stays valid while mChildCount shrinks.
    for (uint32_t i = mChildCount; i >= 1; --i)
    {
        I_ENode* child = ChildAt(i);
        if (child && child->is_const())
            continue;
        // The array must hold the child before RemoveChild gives up the slot, which may be its
        // last holder.
        args->AddItem(mChildren[i - 1]);
        RemoveChild(i);
    }

    // The node now holds its constants alone; its own accessor folds them.
    smart_ptr<I_ENode> folded;
    switch (type)
    {
    case kResult_Double:
    {
        // Only constants are left, so the record number has no bearing on the value and 0 will do.
        // mIsNull is read after the accessor, since it speaks of the evaluation just made.
        const double number = double_val(0);
        if (!mIsNull)
            folded = new ENode_Double(number);
        break;
    }
    case kResult_String:
    {
        // The accessor hands over a string that the caller must delete, hence the unique_ptr; the
        // node built below gets its text from it.
        const std::unique_ptr<String> text(str_val(0, -1));
        if (!mIsNull)
            folded = new ENode_Str(text ? *text : String());
        break;
    }
    default:
    {
        const int64_t number = llong_val(0);
        if (!mIsNull)
            folded = new ENode_Int(number);
        break;
    }
    }
    // A NULL part stays NULL: a 0 in its place would change the node's value.
    if (!folded)
        folded = new ENode_Null();
    args->AddItem(folded);
    // Replaces the constants still in the node with the rebuilt list, which is never longer than
    // the original one.
    AssignArgs(args);
}

} // namespace qmx
