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
// the constant times the set's size, AVG the constant itself.
//
// A date, time or date-time argument (also the second one of the two-argument
// form, which takes no other part) is refused at preparation with
// xSyntaxOrAccessSQLError 0x42511 (ERR_DATETIME_NOT_ALLOWED_IN_SUM_FUNC).
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/sql/aggregates/ENode_Func_Agr.h"

namespace qmx
{

class ArraySet;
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
