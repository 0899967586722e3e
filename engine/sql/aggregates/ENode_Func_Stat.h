// The statistical aggregates: STDDEV(e) (also written STD) and STDDEV_POP(e), the
// sample and the population standard deviation, with ALL or DISTINCT; COVAR(a, b),
// the population covariance, and CORR(a, b), Pearson's correlation coefficient over
// population moments. Values are read as doubles (get_Double); a record whose value
// (of either argument) is NULL does not count. One pass over the records, with
// the sums of x and x·x rather than a first pass for the mean.
//
// Results are Double values: NULL (a nullable Double) when no record counted,
// else a Double that is not nullable. One counted value gives 0.0; a variance that
// is not above 0 (all values equal, also after rounding) gives 0.0, never NULL or
// NaN; CORR with an argument of no variance gives 0.0.
//
// Group mode: COVAR and CORR read the first argument at the record ids of the
// selection and the second at those of the second selection (the first again when
// there is none), position by position. Table mode: both at the same record, over
// every record of the table of the first argument's field (else the second's); an
// argument pair that reads no single field has no table to walk: xFeatureError
// 0xA000. DISTINCT takes each value once whatever order the walk has.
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

namespace zsql
{

class ENode_Func_StdDev : public ENode_Func_Agr
{
public:
    ENode_Func_StdDev(const smart_ptr<I_ENode>& arg, bool distinct, bool population);
    ~ENode_Func_StdDev() override;

    void SetResultType() override { mResultType = kResult_Double; }
    bool get_Population() const { return mPopulation; }

protected:
    void CalculateValue() override;

private:
    void InitInfo();

    bool mPopulation;
};

class ENode_Func_Covar : public ENode_Func_Agr
{
public:
    ENode_Func_Covar(const smart_ptr<I_ENode>& first, const smart_ptr<I_ENode>& second);
    ~ENode_Func_Covar() override;

    void SetResultType() override { mResultType = kResult_Double; }

protected:
    void CalculateValue() override;
};

class ENode_Func_Corr : public ENode_Func_Agr
{
public:
    ENode_Func_Corr(const smart_ptr<I_ENode>& first, const smart_ptr<I_ENode>& second);
    ~ENode_Func_Corr() override;

    void SetResultType() override { mResultType = kResult_Double; }

protected:
    void CalculateValue() override;
};

// The work functions: over the records first..last of the table (record ids; 0, 0
// for all of them) or the positions first..last of the selection(s); `count`
// receives the number of records that counted.
double StdDevRecords(bool population, const smart_ptr<I_TableEx>& table, const smart_ptr<I_FieldEx>& field,
                     uint32_t first, uint32_t last, uint32_t* count);
double StdDevRecords(bool population, ArraySet* set, const smart_ptr<I_FieldEx>& field, uint32_t first, uint32_t last,
                     uint32_t* count);
double StdDevRecords(bool population, const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& expression,
                     uint32_t first, uint32_t last, uint32_t* count);
double StdDevRecords(bool population, ArraySet* set, const smart_ptr<I_ENode>& expression, uint32_t first,
                     uint32_t last, uint32_t* count);
double StdDevDistinctRecords(bool population, const smart_ptr<I_TableEx>& table, const smart_ptr<I_FieldEx>& field,
                             uint32_t first, uint32_t last, uint32_t* count);
double StdDevDistinctRecords(bool population, ArraySet* set, const smart_ptr<I_FieldEx>& field, uint32_t first,
                             uint32_t last, uint32_t* count);
double StdDevDistinctRecords(bool population, const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& expression,
                             uint32_t first, uint32_t last, uint32_t* count);
double StdDevDistinctRecords(bool population, ArraySet* set, const smart_ptr<I_ENode>& expression, uint32_t first,
                             uint32_t last, uint32_t* count);
double CovarRecords(const smart_ptr<I_TableEx>& table, const smart_ptr<I_FieldEx>& first,
                    const smart_ptr<I_FieldEx>& second, uint32_t from, uint32_t to, uint32_t* count);
double CovarRecords(ArraySet* set, ArraySet* set2, const smart_ptr<I_FieldEx>& first,
                    const smart_ptr<I_FieldEx>& second, uint32_t from, uint32_t to, uint32_t* count);
double CovarRecords(const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& first,
                    const smart_ptr<I_ENode>& second, uint32_t from, uint32_t to, uint32_t* count);
double CovarRecords(ArraySet* set, ArraySet* set2, const smart_ptr<I_ENode>& first, const smart_ptr<I_ENode>& second,
                    uint32_t from, uint32_t to, uint32_t* count);
double CorrRecords(const smart_ptr<I_TableEx>& table, const smart_ptr<I_FieldEx>& first,
                   const smart_ptr<I_FieldEx>& second, uint32_t from, uint32_t to, uint32_t* count);
double CorrRecords(ArraySet* set, ArraySet* set2, const smart_ptr<I_FieldEx>& first, const smart_ptr<I_FieldEx>& second,
                   uint32_t from, uint32_t to, uint32_t* count);
double CorrRecords(const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& first, const smart_ptr<I_ENode>& second,
                   uint32_t from, uint32_t to, uint32_t* count);
double CorrRecords(ArraySet* set, ArraySet* set2, const smart_ptr<I_ENode>& first, const smart_ptr<I_ENode>& second,
                   uint32_t from, uint32_t to, uint32_t* count);

} // namespace zsql
} // namespace qmx
