// SUM(e) and AVG(e): the sum of the non-NULL values of e over the table or the
// current group, and that sum divided by the number of values added; with DISTINCT
// each value is taken once (whatever order the walk has).
//
// SUM chooses its accumulator by the argument's type code: Boolean, Byte, Short,
// Medium, Long and Long Long add as signed 64-bit numbers into a Long Long result;
// the unsigned integer codes into an Unsigned Long Long; Float and Double into a
// Double. Any other code (strings, binaries, record ids, object pointers) reads no
// record and gives the Long Long 0. AVG chooses by category (signed, unsigned,
// approximate; object pointers are unsigned) and divides in floating point; any
// other category, or no value taken, gives a NULL Double. Integer sums wrap in 64
// bits without an error, Double sums follow floating-point arithmetic.
//
// A SUM is never NULL: no records give 0 in the argument's own type (AVG too, for
// an argument that is not constant). A constant argument reads no record: SUM is
// the constant times the set's size (the constant itself with DISTINCT, one value),
// AVG the constant itself.
//
// A date, time or date-time argument (also the second one of the two-argument
// form, which takes no other part) is refused at preparation with
// xSyntaxOrAccessSQLError 0x42511 (ERR_DATETIME_NOT_ALLOWED_IN_SUM_FUNC).
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "base/object/smart_ptr.h"
#include "base/sets/ArraySet.h"
#include "engine/sql/aggregates/ENode_Func_Agr.h"

namespace qmx
{

class I_ENode;
class I_FieldEx;
class I_TableEx;
class I_Value;

namespace zsql
{

class ENode_Func_Sum : public ENode_Func_Agr
{
public:
    ENode_Func_Sum(const smart_ptr<I_ENode>& arg, bool distinct, ENode_Agr kind);
    ENode_Func_Sum(const smart_ptr<I_ENode>& arg, bool distinct);
    ENode_Func_Sum(const smart_ptr<I_ENode>& arg1, const smart_ptr<I_ENode>& arg2, bool distinct);
    ~ENode_Func_Sum() override;

    smart_ptr<I_ENode> Preprocess(Environment* environment) override;

protected:
    void CalculateValue() override;

private:
    void InitInfo();
    // The sum over the current set by the type code; `expression` null reads
    // through the field.
    smart_ptr<I_Value> Calculate_Sum(uint32_t type, const smart_ptr<I_ENode>& expression);
};

class ENode_Func_Avg : public ENode_Func_Agr
{
public:
    ENode_Func_Avg(const smart_ptr<I_ENode>& arg, bool distinct, ENode_Agr kind);
    ENode_Func_Avg(const smart_ptr<I_ENode>& arg, bool distinct);
    ENode_Func_Avg(const smart_ptr<I_ENode>& arg1, const smart_ptr<I_ENode>& arg2, bool distinct);
    ~ENode_Func_Avg() override;

    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    void SetResultType() override { mResultType = kResult_Double; }

protected:
    void CalculateValue() override;

private:
    void InitInfo();
    smart_ptr<I_Value> Calculate_Avg(int32_t category, const smart_ptr<I_ENode>& expression);
};

// The walks that the SUM and AVG nodes of one aggregate-table build share, so that
// SUM(d) and AVG(d) over the same set read the records once: an entry is the sum
// and the count of the non-NULL (with DISTINCT, of the distinct) values of one
// field over one set in one accumulator type. The builder hands it to its nodes for
// one Build, during which no record changes, and takes it back before the Build
// ends. Only walks that read a field are kept: evaluating an expression might do
// more than read.
class SumWalks
{
public:
    // What was walked: the field, DISTINCT, the selection (none in the table mode)
    // and the positions or record ids first..last.
    struct Walk
    {
        const I_FieldEx* field;
        bool distinct;
        const ArraySet* selection;
        uint32_t first;
        uint32_t last;
    };

    // The sum and count kept for the walk in the accumulator type T; false when
    // there is none.
    template <class T> bool Find(const Walk& walk, T& sum, uint32_t& count) const
    {
        for (const Entry& entry : mEntries)
            if (Same(entry, walk) && std::holds_alternative<T>(entry.sum))
            {
                sum = std::get<T>(entry.sum);
                count = entry.count;
                return true;
            }
        return false;
    }

    // Keeps the walk's sum and count, in place of an earlier walk of the same field,
    // DISTINCT and accumulator type over another set; `selection` is held so that
    // no other set takes its address while the entry lasts.
    template <class T> void Keep(const Walk& walk, const smart_ptr<ArraySet>& selection, T sum, uint32_t count)
    {
        for (Entry& entry : mEntries)
            if (entry.walk.field == walk.field && entry.walk.distinct == walk.distinct &&
                std::holds_alternative<T>(entry.sum))
            {
                entry = Entry{walk, selection, sum, count};
                return;
            }
        mEntries.push_back(Entry{walk, selection, sum, count});
    }

private:
    struct Entry
    {
        Walk walk;
        smart_ptr<ArraySet> selection;
        std::variant<int64_t, uint64_t, double> sum;
        uint32_t count;
    };

    static bool Same(const Entry& entry, const Walk& walk)
    {
        return entry.walk.field == walk.field && entry.walk.distinct == walk.distinct &&
               entry.walk.selection == walk.selection && entry.walk.first == walk.first && entry.walk.last == walk.last;
    }

    std::vector<Entry> mEntries;
};

// The getter of I_Value that reads a value as the accumulator type.
template <class T> using ValueAccessor = T (I_Value::*)() const;

// The sums of the non-NULL values (SumRecordsDistinct: of the distinct ones) of a
// field or an expression: over the records first..last of the table (record ids;
// 0, 0 for all of them), or over the positions first..last of the set. `count`,
// when given, receives the number of values added. Instantiated for double,
// long long and unsigned long long with get_Double, get_LLong and get_ULLong.
template <class T>
T SumRecords(const smart_ptr<I_TableEx>& table, const smart_ptr<I_FieldEx>& field, ValueAccessor<T> get, uint32_t first,
             uint32_t last, uint32_t* count);
template <class T>
T SumRecords(ArraySet* set, const smart_ptr<I_FieldEx>& field, ValueAccessor<T> get, uint32_t first, uint32_t last,
             uint32_t* count);
template <class T>
T SumRecords(const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& expression, ValueAccessor<T> get,
             uint32_t first, uint32_t last, uint32_t* count);
template <class T>
T SumRecords(ArraySet* set, const smart_ptr<I_ENode>& expression, ValueAccessor<T> get, uint32_t first, uint32_t last,
             uint32_t* count);
template <class T>
T SumRecordsDistinct(const smart_ptr<I_TableEx>& table, const smart_ptr<I_FieldEx>& field, ValueAccessor<T> get,
                     uint32_t first, uint32_t last, uint32_t* count);
template <class T>
T SumRecordsDistinct(ArraySet* set, const smart_ptr<I_FieldEx>& field, ValueAccessor<T> get, uint32_t first,
                     uint32_t last, uint32_t* count);
template <class T>
T SumRecordsDistinct(const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& expression, ValueAccessor<T> get,
                     uint32_t first, uint32_t last, uint32_t* count);
template <class T>
T SumRecordsDistinct(ArraySet* set, const smart_ptr<I_ENode>& expression, ValueAccessor<T> get, uint32_t first,
                     uint32_t last, uint32_t* count);

} // namespace zsql
} // namespace qmx
