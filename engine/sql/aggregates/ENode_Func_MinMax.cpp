/*
 * Finds the smallest or largest non-NULL value of the argument. Both nodes pack their state into
 * an ExtremeCalculation, which returns a constant directly, walks the selection's positions, or
 * works on the table. On a table, an indexed field needs only the one record that ExtremePair
 * picks; otherwise every stored record is offered to an ExtremeValue. Results are clones, since
 * the reader's value changes with each read. The result type is worked out separately, by
 * get_ResultType_Min_Max.
 */
#include "engine/sql/aggregates/ENode_Func_MinMax.h"

#include "base/object/I_Field.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/Value_approximate.h"
#include "engine/expr/ENode_Field.h"
#include "engine/index/I_Index.h"
#include "engine/index/iterators/I_IndexIterator.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/sql/aggregates/ENode_Func_Agr_Walk.h"

namespace qmx
{
namespace zsql
{

namespace
{

enum class Extreme
{
    kMin,
    kMax
};

// A NULL Double whatever the argument's type, for cases where no reader exists to supply a NULL of
// the argument's own class.
smart_ptr<I_Value> EmptySetResult()
{
    smart_ptr<I_Value> null(new Value_double_null());
    null->put_IsNull(true);
    return null;
}

// The best value seen so far; a later value replaces it only when strictly better.
class ExtremeValue
{
public:
    explicit ExtremeValue(Extreme extreme) : mExtreme(extreme) {}

    void Offer(const I_Value* value)
    {
        // Null stands for a NULL value, which takes no part in the comparison.
        if (!value)
            return;
        if (!mBest)
        {
            // A copy is needed because the offered value is the reader's working value and is
            // overwritten by the next Read.
            mBest = value->Clone(true);
            return;
        }
        // A negative order means that the best value is below the new one: for MAX, best 3 against
        // 5 is replaced, while for MIN it stays. On a tie under the collation the value seen first
        // is kept.
        const int32_t order = mBest->Compare(*value, kCompareCollate);
        if (mExtreme == Extreme::kMax ? order < 0 : order > 0)
            mBest->Assign(*value);
    }

    // The best value, or a NULL of the argument's class when none was offered.
    smart_ptr<I_Value> Result(const AgrArgument& argument) const { return mBest ? mBest : argument.NullValue(); }

private:
    Extreme mExtreme;
    // Stays null until the first non-NULL value arrives, which is how Result recognises a walk
    // without values.
    smart_ptr<I_Value> mBest;
};

// MIN: the first pair whose record is not NULL; MAX: the last such pair. 0 when the
// index holds none.
uint32_t ExtremePair(I_Index& index, const BitSet* nulls, Extreme extreme)
{
    const smart_ptr<I_IndexIterator> pairs = index.MakeNewIndexIterator();
    if (!pairs)
        return 0;
    uint32_t found = 0;
    // Pairs come in ascending order and are stepped forward only, so MIN can stop at the first hit
    // while MAX runs to the end. With records 8 (NULL), 3, 5 in index order, MIN finds 3 and MAX
    // finds 5.
    for (uint32_t id = pairs->FirstPair(); id != 0; id = pairs->NextPair(nullptr))
    {
        if (nulls && nulls->Include(id))
            continue;
        found = id;
        if (extreme == Extreme::kMin)
            break;
    }
    return found;
}

// What the two aggregates share; the state is that of the node.
struct ExtremeCalculation
{
    Extreme extreme;
    // The field and the table are references to the node's own members, so this object must not
    // outlive the node; the argument is held by its own pointer.
    const smart_ptr<I_FieldEx>& field;
    smart_ptr<I_ENode> argument;
    const smart_ptr<I_TableEx>& table;
    // Null selects the table mode.
    ArraySet* selection;
    uint32_t first;
    uint32_t last;

    smart_ptr<I_Value> Calculate() const
    {
        if (!field && argument->is_const())
        {
            smart_ptr<I_Value> constant = argument->toValue();
            return constant ? constant : EmptySetResult();
        }
        // An empty group ends here, before any reader is built, and gives the NULL Double.
        if (last == 0)
            return EmptySetResult();
        return selection ? OnGroup() : OnTable();
    }

    smart_ptr<I_Value> OnTable() const
    {
        // The table is dereferenced further down for its storage, so a missing one has to be
        // reported first.
        if (!table)
            ThrowAggregateWithoutTable();
        // Only a plain field can use an index. If the storage or its index is missing, the full
        // scan below does the work.
        if (field && field->get_Indexed())
        {
            const smart_ptr<I_FldStorage> storage = field->get_Storage();
            if (const smart_ptr<I_Index> index = storage ? storage->get_IndexFile(true) : smart_ptr<I_Index>())
                return ByIndex(*index);
        }
        // The reader goes through the field when there is one and evaluates the expression
        // otherwise, so one scan serves both.
        AgrArgument reader(field, argument);
        ExtremeValue best(extreme);
        if (const smart_ptr<I_TableStorage> records = table->get_Storage())
            ForEachStoredRecord(*records, 0, 0, [&](uint32_t id) { best.Offer(reader.Read(id)); });
        // When the table has no storage or holds only NULLs, this is a NULL of the argument's
        // class, unlike the Double given for an empty group.
        return best.Result(reader);
    }

    smart_ptr<I_Value> ByIndex(I_Index& index) const
    {
        // For a field that cannot be NULL the search is skipped, and ExtremePair then accepts the
        // first pair it meets.
        const smart_ptr<BitSet> nulls =
            field->get_Nullable() ? field->FindNulls(smart_ptr<const BitSet>(), kAgrSearch) : smart_ptr<BitSet>();
        AgrArgument reader(field, nullptr);
        const uint32_t id = ExtremePair(index, nulls.get(), extreme);
        const I_Value* value = id != 0 ? reader.Read(id) : nullptr;
        // The value belongs to the local reader, so a clone is handed out. Id 0, meaning no
        // non-NULL pair, ends as a NULL of the field's class.
        return value ? value->Clone(true) : reader.NullValue();
    }

    // Only positions first..last are read. RecID 0 from an outer join reads as NULL for a field
    // and so cannot become its minimum or maximum.
    smart_ptr<I_Value> OnGroup() const
    {
        AgrArgument reader(field, argument);
        ExtremeValue best(extreme);
        ForEachPosition(*selection, first, last, [&](uint32_t id) { best.Offer(reader.Read(id)); });
        return best.Result(reader);
    }
};

} // namespace

uint32_t get_ResultType_Min_Max(ENode_Func_Agr& node, uint16_t& flags, int32_t& length)
{
    uint32_t type = 0;
    const smart_ptr<I_ENode> argument = node.get_Child(1);
    // The field's type is used only when the argument is a field itself; an expression built
    // around a single field may have another type.
    I_Field* field = FieldLeafOf(argument.get()) ? argument->GetSingleField() : nullptr;
    if (field)
    {
        type = field->get_Type();
        // Record and object ids are reported as ordinary integer types, since the result is just a
        // number.
        if (type == kTypeRecID)
            type = kTypeULong;
        else if (type == kTypeOID)
            type = kTypeLLong;
        length = static_cast<int32_t>(field->get_MaxLength());
    }
    else
    {
        // The qualified call bypasses virtual dispatch. An unqualified one would reach the node's
        // own override, which calls this function, and recurse without end.
        type = node.ENode::DefineFieldParameters(flags, length);
    }
    // Set after both branches, so it replaces whatever flags the base call stored.
    flags = 1;
    return type;
}

// ---- MAX ----

ENode_Func_Max::ENode_Func_Max(const smart_ptr<I_ENode>& arg, bool distinct, ENode_Agr kind)
    : ENode_Func_Agr(arg, distinct, kind)
{
    InitInfo();
}

ENode_Func_Max::ENode_Func_Max(const smart_ptr<I_ENode>& arg, bool distinct) : ENode_Func_Agr(arg, distinct, kAgr_Max)
{
    InitInfo();
}

ENode_Func_Max::ENode_Func_Max(const smart_ptr<I_ENode>& arg1, const smart_ptr<I_ENode>& arg2, bool distinct)
    : ENode_Func_Agr(arg1, arg2, distinct, kAgr_Max)
{
    InitInfo();
}

ENode_Func_Max::~ENode_Func_Max() = default;

void ENode_Func_Max::InitInfo()
{
    ENode_Func::InitInfo("MAX", 1, 3);
}

uint32_t ENode_Func_Max::DefineFieldParameters(uint16_t& flags, int32_t& length)
{
    return get_ResultType_Min_Max(*this, flags, length);
}

void ENode_Func_Max::CalculateValue()
{
    // The initialisers are positional and must follow the member order of ExtremeCalculation.
    // DISTINCT is not passed on, because repeated values cannot change a maximum.
    const ExtremeCalculation calculation{Extreme::kMax,     mpField,     get_Child(1), mpTable,
                                         mpSelection.get(), mGroupFirst, mGroupLast};
    SetResult(calculation.Calculate());
}

// ---- MIN ----

ENode_Func_Min::ENode_Func_Min(const smart_ptr<I_ENode>& arg, bool distinct, ENode_Agr kind)
    : ENode_Func_Agr(arg, distinct, kind)
{
    InitInfo();
}

ENode_Func_Min::ENode_Func_Min(const smart_ptr<I_ENode>& arg, bool distinct) : ENode_Func_Agr(arg, distinct, kAgr_Min)
{
    InitInfo();
}

ENode_Func_Min::ENode_Func_Min(const smart_ptr<I_ENode>& arg1, const smart_ptr<I_ENode>& arg2, bool distinct)
    : ENode_Func_Agr(arg1, arg2, distinct, kAgr_Min)
{
    InitInfo();
}

ENode_Func_Min::~ENode_Func_Min() = default;

void ENode_Func_Min::InitInfo()
{
    ENode_Func::InitInfo("MIN", 1, 3);
}

uint32_t ENode_Func_Min::DefineFieldParameters(uint16_t& flags, int32_t& length)
{
    return get_ResultType_Min_Max(*this, flags, length);
}

void ENode_Func_Min::CalculateValue()
{
    // Differs from MAX only in the Extreme given, which sets the direction of the comparison and
    // lets the index walk stop early.
    const ExtremeCalculation calculation{Extreme::kMin,     mpField,     get_Child(1), mpTable,
                                         mpSelection.get(), mGroupFirst, mGroupLast};
    SetResult(calculation.Calculate());
}

} // namespace zsql
} // namespace qmx
