/*
 * Evaluates the SQL-style conditionals: each accessor picks one argument for the record and hands
 * on its value, or answers NULL. The branch nodes ask FindBranch which argument to read and copy
 * its null flag, the first-not-null nodes read arguments in order until one is not NULL, and
 * NullIF reads both of its arguments and compares them. The choice is made anew in every accessor
 * call and nothing about it is kept but mIsNull, which therefore describes the latest call only.
 * NullIF and Coalesce also settle a common result type in Preprocess.
 */
#include "engine/expr/functions/ENode_Func_Conditional.h"

#include <memory>
#include <string>

#include "base/text/String.h"
#include "engine/diagnostics/EngineErrors.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrWrongParamValue = 0x9050B; // ERR_METHOD_WRONG_PARAM_VALUE
constexpr uint32_t kErrParamsTooFew = 0x9050C;    // ERR_METHOD_PARAMS_TOO_FEW

// The result type of the arguments: that of the first one that is not the NULL
// literal, which has no type of its own and takes this one (unknown when every
// argument is NULL).
I_ENode::ResultType ArgumentsType(const ENode_Func& node)
{
    // Argument positions count from 1 here, as in ChildAt. An empty child is passed over just like
    // the NULL literal.
    for (uint32_t i = 1; i <= node.get_ChildCount(); ++i)
    {
        const smart_ptr<I_ENode> argument = node.get_Child(i);
        if (argument && argument->get_FuncType() != I_ENode::kFunc_Null)
            return argument->get_ResultType();
    }
    return I_ENode::kResult_Unknown;
}

// The node's result type becomes its arguments' (ArgumentsType); a later argument
// of another known result type throws with the display name and the place that
// `placeOf` gives for its 1-based position.
template <class PlaceOf> I_ENode::ResultType FirstArgumentType(const ENode_Func& node, PlaceOf placeOf)
{
    const I_ENode::ResultType type = ArgumentsType(node);
    // The first argument cannot conflict: it either sets the type or is a NULL literal. For (NULL,
    // int, string) the type is int and position 3 throws.
    for (uint32_t i = 2; i <= node.get_ChildCount(); ++i)
    {
        const smart_ptr<I_ENode> argument = node.get_Child(i);
        const I_ENode::ResultType other = argument ? argument->get_ResultType() : I_ENode::kResult_Unknown;
        // placeOf runs only when the error is built, so the matching case makes no string.
        if (other != I_ENode::kResult_Unknown && other != type)
            throw xMethodError(kErrWrongParamValue, node.get_NodeName(), placeOf(i).c_str());
    }
    return type;
}

} // namespace

// ENode_Func_Conditional

std::vector<I_ENode*> ENode_Func_Conditional::ResultNodes() const
{
    // The pointers are borrowed from the children and may be null, so the users of this list test
    // each one.
    std::vector<I_ENode*> nodes;
    for (uint32_t i = 1; i <= get_ChildCount(); ++i)
        nodes.push_back(ChildAt(i));
    return nodes;
}

// Takes the maximum over ResultNodes: lengths 10, 25 and 3 give 25. One negative length ends the
// search with -1, since no finite maximum would then hold. An empty node counts as 0, and so does
// an empty list.
int32_t ENode_Func_Conditional::define_length(uint32_t recId)
{
    int32_t largest = 0;
    for (I_ENode* node : ResultNodes())
    {
        const int32_t length = node ? node->max_length(recId) : 0;
        if (length < 0)
            return -1;
        if (length > largest)
            largest = length;
    }
    return largest;
}

void ENode_Func_Conditional::setup_length_type()
{
    // Set again on each call, so an earlier variable result does not outlive a change of
    // arguments.
    mLengthType = kLength_Fixed;
    for (I_ENode* node : ResultNodes())
    {
        if (node && node->GetLengthType() == kLength_Variable)
        {
            mLengthType = kLength_Variable;
            return;
        }
    }
}

// ENode_Func_Branch

int32_t ENode_Func_Branch::long_val(uint32_t recId)
{
    I_ENode* branch = FindBranch(recId);
    if (!branch)
    {
        mIsNull = true;
        return 0;
    }
    // The value is read before is_null is asked, because the flag belongs to the branch's latest
    // read. The other accessors keep the same order.
    const int32_t value = branch->long_val(recId);
    mIsNull = branch->is_null();
    return value;
}

int64_t ENode_Func_Branch::llong_val(uint32_t recId)
{
    I_ENode* branch = FindBranch(recId);
    if (!branch)
    {
        mIsNull = true;
        return 0;
    }
    const int64_t value = branch->llong_val(recId);
    mIsNull = branch->is_null();
    return value;
}

double ENode_Func_Branch::double_val(uint32_t recId)
{
    I_ENode* branch = FindBranch(recId);
    if (!branch)
    {
        mIsNull = true;
        return 0.0;
    }
    const double value = branch->double_val(recId);
    mIsNull = branch->is_null();
    return value;
}

UChar* ENode_Func_Branch::str_val(uint32_t recId, UChar* buffer, int32_t limit)
{
    I_ENode* branch = FindBranch(recId);
    if (!branch)
    {
        mIsNull = true;
        // By default nothing is written to the buffer here, so a caller has to ask is_null; the
        // returned pointer does not tell NULL from an empty text.
        return NoBranchEnd(buffer);
    }
    UChar* end = branch->str_val(recId, buffer, limit);
    mIsNull = branch->is_null();
    return end;
}

String* ENode_Func_Branch::str_val(uint32_t recId, int32_t limit)
{
    I_ENode* branch = FindBranch(recId);
    String* text = branch ? branch->str_val(recId, limit) : nullptr;
    // In this form the missing string itself is the sign of NULL. A string that is returned passes
    // to the caller, who frees it.
    mIsNull = !text;
    return text;
}

// ENode_Func_If

ENode_Func_If::ENode_Func_If()
{
    InitInfo("IF", 3, 3);
}

ENode_Func_If::ENode_Func_If(const smart_ptr<I_ENode>& condition, const smart_ptr<I_ENode>& whenTrue,
                             const smart_ptr<I_ENode>& whenFalse)
    : ENode_Func_Branch(condition, whenTrue, whenFalse)
{
    InitInfo("IF", 3, 3);
}

I_ENode* ENode_Func_If::FindBranch(uint32_t recId)
{
    // A node made by the default constructor has no arguments yet; it answers NULL rather than
    // reading a missing child.
    if (get_ChildCount() != 3)
        return nullptr;
    I_ENode* condition = ChildAt(1);
    const int64_t holds = condition->llong_val(recId);
    if (condition->is_null())
        return nullptr;
    // Position 2 is the then argument and 3 the else one, so a condition of -1 chooses 2 just as 1
    // does.
    return ChildAt(holds != 0 ? 2 : 3);
}

// ENode_Func_NullIf

ENode_Func_NullIf::ENode_Func_NullIf(const smart_ptr<I_ENode>& value, const smart_ptr<I_ENode>& nullValue)
    : ENode_Func_Conditional(value, nullValue)
{
    InitInfo("NullIF", 2, 2);
}

// Both arguments are read every time, even when the first is NULL, and each null flag is taken
// after its own read. The comparison is made in the accessor's type. For example, 5 and 7 give 5,
// while 5 and 5 give `none` with the flag set.
template <class Value, class Read> Value ENode_Func_NullIf::Answer(uint32_t recId, Read read, Value none)
{
    I_ENode* first = ChildAt(1);
    I_ENode* second = ChildAt(2);
    const Value value = read(*first, recId);
    const bool firstIsNull = first->is_null();
    const Value other = read(*second, recId);
    mIsNull = firstIsNull || second->is_null() || value == other;
    return mIsNull ? none : value;
}

int32_t ENode_Func_NullIf::long_val(uint32_t recId)
{
    return Answer(
        recId, [](I_ENode& node, uint32_t id) { return node.long_val(id); }, int32_t(0));
}

int64_t ENode_Func_NullIf::llong_val(uint32_t recId)
{
    // Value is deduced from the last argument, so int64_t(0) keeps the comparison at 64 bits; a
    // plain 0 would deduce int.
    return Answer(
        recId, [](I_ENode& node, uint32_t id) { return node.llong_val(id); }, int64_t(0));
}

double ENode_Func_NullIf::double_val(uint32_t recId)
{
    return Answer(
        recId, [](I_ENode& node, uint32_t id) { return node.double_val(id); }, 0.0);
}

UChar* ENode_Func_NullIf::str_val(uint32_t recId, UChar* buffer, int32_t limit)
{
    if (!buffer)
        return nullptr;
    I_ENode* first = ChildAt(1);
    I_ENode* second = ChildAt(2);
    // The first text lands in the caller's buffer before the outcome is known, so the buffer may
    // hold text although the answer is NULL.
    UChar* end = first->str_val(recId, buffer, limit);
    const bool firstIsNull = first->is_null() || !end;
    // The second text as a string cut to the same room, so that no scratch buffer
    // has to be sized for an argument whose length nothing bounds.
    const std::unique_ptr<String> other(second->str_val(recId, limit > 0 ? limit - 1 : limit));
    // The buffer limit counts the terminating zero and the String limit does not: a limit of 10
    // leaves 9 characters for either text. A limit of 0 or below is handed on as it is.
    mIsNull = firstIsNull || second->is_null() || !other;
    // With limit 0 there is no text in the buffer to compare, so the null flags alone decide.
    if (!mIsNull && limit != 0)
        mIsNull = String(buffer, static_cast<int32_t>(end - buffer)).compare(*other) == 0;
    return mIsNull ? nullptr : end;
}

String* ENode_Func_NullIf::str_val(uint32_t recId, int32_t limit)
{
    // Owned until the outcome is known: the NULL answer frees the first text, and only release()
    // passes it to the caller.
    std::unique_ptr<String> value(ChildAt(1)->str_val(recId, limit));
    const bool firstIsNull = ChildAt(1)->is_null() || !value;
    const std::unique_ptr<String> other(ChildAt(2)->str_val(recId, limit));
    // The order of the tests matters, as compare dereferences both strings and is reached only
    // when neither is missing.
    mIsNull = firstIsNull || ChildAt(2)->is_null() || !other || value->compare(*other) == 0;
    return mIsNull ? nullptr : value.release();
}

smart_ptr<I_ENode> ENode_Func_NullIf::Preprocess(Environment* environment)
{
    ENode_Func::Preprocess(environment);
    // Assigned after the base's Preprocess, so this type stands whatever that step set. The place
    // is the constant "2" because only the second argument can conflict.
    mResultType = FirstArgumentType(*this, [](uint32_t) { return std::string("2"); });
    return nullptr;
}

void ENode_Func_NullIf::SetResultType()
{
    // Sets the type without the conflict check, so this call does not throw for mixed types;
    // Preprocess does.
    mResultType = ArgumentsType(*this);
}

// ENode_Func_FirstNotNull

template <class Value, class Read> Value ENode_Func_FirstNotNull::FirstNotNull(uint32_t recId, Read read, Value none)
{
    // With arguments NULL, 4 and 7 the loop returns 4 and does not evaluate the third. An argument
    // has to be read before its flag means anything.
    for (uint32_t i = 1; i <= get_ChildCount(); ++i)
    {
        I_ENode* argument = ChildAt(i);
        Value value = read(*argument, recId);
        if (!argument->is_null())
        {
            mIsNull = false;
            return value;
        }
    }
    mIsNull = true;
    return none;
}

int32_t ENode_Func_FirstNotNull::long_val(uint32_t recId)
{
    return FirstNotNull(
        recId, [](I_ENode& node, uint32_t id) { return node.long_val(id); }, int32_t(0));
}

int64_t ENode_Func_FirstNotNull::llong_val(uint32_t recId)
{
    return FirstNotNull(
        recId, [](I_ENode& node, uint32_t id) { return node.llong_val(id); }, int64_t(0));
}

double ENode_Func_FirstNotNull::double_val(uint32_t recId)
{
    return FirstNotNull(
        recId, [](I_ENode& node, uint32_t id) { return node.double_val(id); }, 0.0);
}

UChar* ENode_Func_FirstNotNull::str_val(uint32_t recId, UChar* buffer, int32_t limit)
{
    // The cast fixes Value as UChar*; a bare nullptr would deduce its own type, which cannot hold
    // the position read.
    return FirstNotNull(
        recId, [buffer, limit](I_ENode& node, uint32_t id) { return node.str_val(id, buffer, limit); },
        static_cast<UChar*>(nullptr));
}

String* ENode_Func_FirstNotNull::str_val(uint32_t recId, int32_t limit)
{
    for (uint32_t i = 1; i <= get_ChildCount(); ++i)
    {
        // Has its own loop because the strings are owned: one that comes from a NULL argument is
        // freed before the next argument is read.
        std::unique_ptr<String> text(ChildAt(i)->str_val(recId, limit));
        if (text && !ChildAt(i)->is_null())
        {
            mIsNull = false;
            return text.release();
        }
    }
    mIsNull = true;
    return nullptr;
}

// ENode_Func_Coalesce

ENode_Func_Coalesce::ENode_Func_Coalesce(const smart_ptr<ArgArray>& args) : ENode_Func_FirstNotNull(args)
{
    InitInfo("Coalesce", 2, kNoMaxArgs);
}

smart_ptr<I_ENode> ENode_Func_Coalesce::Preprocess(Environment* environment)
{
    // Checked before the base's Preprocess, so this error comes ahead of whatever that step may
    // report.
    if (get_ChildCount() < 2)
        throw xMethodError(kErrParamsTooFew, get_NodeName(), "2");
    ENode_Func::Preprocess(environment);
    // The reported place counts from 0, so a conflict at the second argument is shown as "1".
    mResultType = FirstArgumentType(*this, [](uint32_t position) { return std::to_string(position - 1); });
    return nullptr;
}

void ENode_Func_Coalesce::SetResultType()
{
    mResultType = ArgumentsType(*this);
}

// ENode_Func_IfNull

ENode_Func_IfNull::ENode_Func_IfNull()
{
    InitInfo("IF_NUL", 2, 2);
}

ENode_Func_IfNull::ENode_Func_IfNull(const smart_ptr<I_ENode>& first, const smart_ptr<I_ENode>& second)
    : ENode_Func_FirstNotNull(first, second)
{
    InitInfo("IF_NUL", 2, 2);
}

} // namespace qmx
