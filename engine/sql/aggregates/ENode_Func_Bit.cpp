/*
 * Folds the argument's non-NULL values into one unsigned 64-bit accumulator. CalculateValue takes
 * the operation from the node's kind and then goes one of two ways: a constant argument is settled
 * by arithmetic on the record count, anything else is walked by CombineRecords. The walk reads
 * each record through an AgrArgument and hands the value to Combine. The free functions stamped
 * out by the macro end in the same CombineRecords, so node and functions share one set of rules
 * for NULLs and empty walks.
 */
#include "engine/sql/aggregates/ENode_Func_Bit.h"

#include "base/sets/ArraySet.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/sql/aggregates/ENode_Func_Agr_Walk.h"

namespace qmx
{
namespace zsql
{

namespace
{

// The switch in Combine treats kXor as its default case, so an operation added here is computed as
// XOR until it gets a case of its own.
enum class BitOperation
{
    kAnd,
    kOr,
    kXor
};

// Any kind other than the two named ones gives XOR; the constructors at the end pass kAgr_BitXor
// as the only such kind.
BitOperation OperationOf(ENode_Agr kind)
{
    switch (kind)
    {
    case kAgr_BitAnd:
        return BitOperation::kAnd;
    case kAgr_BitOr:
        return BitOperation::kOr;
    default:
        return BitOperation::kXor;
    }
}

// The neutral element of the operation, so the first value comes through unchanged: ~0 & 12 = 12,
// 0 | 12 = 12, 0 ^ 12 = 12. A walk that meets no value returns it as it is.
uint64_t StartValue(BitOperation operation)
{
    return operation == BitOperation::kAnd ? ~uint64_t(0) : 0;
}

// For 6 and 3 the results are 2 (AND), 7 (OR) and 5 (XOR). None of the three depends on the order
// of the values, so records may come in any order.
uint64_t Combine(BitOperation operation, uint64_t accumulator, uint64_t value)
{
    switch (operation)
    {
    case BitOperation::kAnd:
        return accumulator & value;
    case BitOperation::kOr:
        return accumulator | value;
    default:
        return accumulator ^ value;
    }
}

// The walk of every form: the set's positions, else the table's records.
uint64_t CombineRecords(BitOperation operation, I_TableEx* table, ArraySet* set, AgrArgument argument, uint32_t first,
                        uint32_t last)
{
    uint64_t accumulator = StartValue(operation);
    const auto take = [&](uint32_t id)
    {
        // Read gives null for a NULL, which leaves the accumulator alone. The pointer lasts only
        // until the next Read, so the number is taken out at once.
        if (const I_Value* value = argument.Read(id))
            accumulator = Combine(operation, accumulator, value->get_ULLong());
    };
    // A set wins over the table, and first and last are then positions in it rather than record
    // ids.
    if (set)
    {
        ForEachPosition(*set, first, last, take);
        return accumulator;
    }
    // With neither set nor table there is nothing to walk; the call must not return, as the table
    // is dereferenced next.
    if (!table)
        ThrowAggregateWithoutTable();
    // A table without storage counts as empty and leaves the start value.
    if (const smart_ptr<I_TableStorage> storage = table->get_Storage())
        ForEachStoredRecord(*storage, first, last, take);
    return accumulator;
}

// A constant combined once per record: x AND x = x OR x = x, x XOR x = 0.
uint64_t CombineConstant(BitOperation operation, I_ENode& constant, uint32_t records)
{
    // Evaluated once, whatever the number of records.
    const smart_ptr<I_Value> value = constant.toValue();
    if (records == 0 || !value || value->get_IsNull())
        return StartValue(operation);
    // Equal values cancel in pairs under XOR: 5 ^ 5 = 0, while three records give 5 ^ 5 ^ 5 = 5.
    if (operation == BitOperation::kXor && records % 2 == 0)
        return 0;
    // One combination stands for all the records here: AND and OR do not change on repetition, and
    // an odd XOR count leaves a single copy.
    return Combine(operation, StartValue(operation), value->get_ULLong());
}

} // namespace

// Each use defines four overloads: table or set, crossed with field or expression. The source a
// form lacks is passed as nullptr, so a null set given to a set form ends in
// ThrowAggregateWithoutTable.
#define ZK_BIT_FORMS(NAME, OPERATION)                                                                                  \
    uint64_t NAME(const smart_ptr<I_TableEx>& table, const smart_ptr<I_FieldEx>& field, uint32_t first, uint32_t last) \
    {                                                                                                                  \
        return CombineRecords(OPERATION, table.get(), nullptr, AgrArgument(field, nullptr), first, last);              \
    }                                                                                                                  \
    uint64_t NAME(ArraySet* set, const smart_ptr<I_FieldEx>& field, uint32_t first, uint32_t last)                     \
    {                                                                                                                  \
        return CombineRecords(OPERATION, nullptr, set, AgrArgument(field, nullptr), first, last);                      \
    }                                                                                                                  \
    uint64_t NAME(const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& expression, uint32_t first,             \
                  uint32_t last)                                                                                       \
    {                                                                                                                  \
        return CombineRecords(OPERATION, table.get(), nullptr, AgrArgument(nullptr, expression), first, last);         \
    }                                                                                                                  \
    uint64_t NAME(ArraySet* set, const smart_ptr<I_ENode>& expression, uint32_t first, uint32_t last)                  \
    {                                                                                                                  \
        return CombineRecords(OPERATION, nullptr, set, AgrArgument(nullptr, expression), first, last);                 \
    }

ZK_BIT_FORMS(Bit_And_Records, BitOperation::kAnd)
ZK_BIT_FORMS(Bit_Or_Records, BitOperation::kOr)
ZK_BIT_FORMS(Bit_XOr_Records, BitOperation::kXor)
#undef ZK_BIT_FORMS

ENode_Func_Bit::ENode_Func_Bit(const smart_ptr<I_ENode>& arg, ENode_Agr kind, const char* displayName)
    : ENode_Func_Agr(arg, false, kind)
{
    InitInfo(displayName, 1, 1);
}

ENode_Func_Bit::~ENode_Func_Bit() = default;

// The result is preset to the start value, which therefore stands when a non-constant argument
// meets an empty group (mGroupLast 0) and neither branch below runs.
void ENode_Func_Bit::CalculateValue()
{
    const BitOperation operation = OperationOf(mKind);
    const smart_ptr<I_ENode> argument = get_Child(1);
    uint64_t result = StartValue(operation);
    // The constant's record count is the group's width, for example 5 for 3..7, and 0 for an empty
    // or reversed range, where the unsigned subtraction would wrap. In table mode the walk gets 0,
    // 0, which means all stored records, instead of the group's bounds.
    if (!mpField && argument->is_const())
        result = CombineConstant(operation, *argument,
                                 mGroupLast == 0 || mGroupLast < mGroupFirst ? 0 : mGroupLast - mGroupFirst + 1);
    else if (mGroupLast != 0)
        result = CombineRecords(operation, OnTable() ? mpTable.get() : nullptr, mpSelection.get(),
                                AgrArgument(mpField, mpField ? nullptr : argument), OnTable() ? 0 : mGroupFirst,
                                OnTable() ? 0 : mGroupLast);
    smart_ptr<I_Value> value(CreateValueULLong(false));
    value->put_ULLong(result);
    SetResult(value);
}

// The subclasses differ only in the kind and the name they hand to the shared constructor;
// CalculateValue does the rest.
ENode_Func_Bit_And::ENode_Func_Bit_And(const smart_ptr<I_ENode>& arg) : ENode_Func_Bit(arg, kAgr_BitAnd, "BitAnd") {}
ENode_Func_Bit_And::~ENode_Func_Bit_And() = default;

ENode_Func_Bit_Or::ENode_Func_Bit_Or(const smart_ptr<I_ENode>& arg) : ENode_Func_Bit(arg, kAgr_BitOr, "BitOr") {}
ENode_Func_Bit_Or::~ENode_Func_Bit_Or() = default;

ENode_Func_Bit_Xor::ENode_Func_Bit_Xor(const smart_ptr<I_ENode>& arg) : ENode_Func_Bit(arg, kAgr_BitXor, "BitXor") {}
ENode_Func_Bit_Xor::~ENode_Func_Bit_Xor() = default;

} // namespace zsql
} // namespace qmx
