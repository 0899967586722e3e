// qmx::zsql::ENode_Func_Agr: the base of the SQL aggregate nodes (COUNT(*), COUNT,
// AVG, MAX, MIN, SUM, STDDEV, CORR, COVAR, BIT_AND, BIT_OR, BIT_XOR). An aggregate
// is an expression node that computes one value over a set of records, keeps it and
// answers it to every reader until the set changes.
//
// How the aggregate-table builder drives a node, after its one Preprocess:
//   SetSelection(set)   group mode: the record ids of the rows being grouped, in
//                       group order (null: table mode, over the bound table);
//   SetGroup(f, l)      positions f..l (1-based, both included) of the selection,
//                       or 1..record count in the table mode; l = 0 is an empty
//                       set. The value is computed at once (CalculateValue);
//   AccumulateRollup    adds the result into every ROLLUP level, whose values the
//                       builder reads with GetRollupValue and then sets NULL.
// Neither SetSelection nor SetGroup goes on to the arguments: an aggregate keeps
// them for itself (an aggregate inside an argument is refused at preparation).
//
// Caching: each calculation ends with a new result value object (a caller holding
// the old one keeps it unchanged) and the null flag set from it. A calculation that
// throws leaves the previous result and null flag in place.
//
// Binding at Preprocess: the argument's own field (mpField) and table (mpTable)
// when the first argument is a single field; for an expression only the table of
// the one field it reads; nothing when it reads no field or several.
//
// Interface table: {1451 I_Node}, {552 I_ENode}, {1954 I_SqlNode}; id 1 gives the
// Node part.
//
// Slot order: those of ENode_Func (get_IsAggregative, is_const, SetGroup,
// SetSelection, SetSelection2, the value accessors, GetSingleField, Preprocess and
// DumpSelf overridden), then ExecuteSql, PreprocessSql, CalculateValue.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/expr/ENode_Func.h"
#include "engine/sql/frontend/I_SqlNode.h"

namespace qmx
{

class ArraySet;
class I_FieldEx;
class I_TableEx;
class I_Value;

// The aggregate kind, as the tree parser passes it to the factories.
enum ENode_Agr : int32_t
{
    kAgr_CountStar = 0,
    kAgr_Count = 1,
    kAgr_Avg = 2,
    kAgr_Max = 3,
    kAgr_Min = 4,
    kAgr_Sum = 5,
    kAgr_StdDev = 6,
    kAgr_Corr = 7,
    kAgr_Covar = 8,
    kAgr_BitAnd = 9,
    kAgr_BitOr = 10,
    kAgr_BitXor = 11
};

namespace zsql
{

class SumWalks;

class ENode_Func_Agr : public ENode_Func, public I_SqlNode
{
public:
    using ValueArray = ArrayOfSmartPtrs<smart_ptr<I_Value>>;

    ~ENode_Func_Agr() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;
    void* QueryInterface(uint32_t id) const override;

    bool get_IsAggregative() const override { return true; }
    // Never constant: the value depends on the set computed over, so no
    // optimisation may fold it before the first SetGroup.
    bool is_const() const override { return false; }

    // Keeps the positions and computes the value (CalculateValue).
    void SetGroup(uint32_t first, uint32_t last) override;
    // Kept, not passed on; a selection puts the node into the group mode.
    void SetSelection(const smart_ptr<ArraySet>& selection) override;
    void SetSelection2(const smart_ptr<ArraySet>& selection) override;

    // The result converted to Long, Long Long or Double (the record id is
    // ignored); 0 with the null flag set when the result is NULL or none has been
    // computed yet.
    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    // The result's text form under the limit (negative: no limit); no text with
    // the null flag set when it is NULL. Callers size the buffer for limit + 1.
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    // The result's text form under the limit as a new string, an empty one for an
    // empty text; none with the null flag set when it is NULL.
    String* str_val(uint32_t recId, int32_t limit) override;
    // The length of the current result's text form, which the length is variable
    // with: what a reader of the whole text (ENode::str_val, the text functions)
    // sizes its buffer by. 0 while there is no result or it is NULL.
    int32_t define_length(uint32_t recId) override;

    // The argument's field when the first argument is exactly a field; else none.
    I_Field* GetSingleField() override;
    // Prepares every argument (a replacement takes its place), refuses one that
    // contains an aggregate with xSyntaxOrAccessSQLError 0x42509
    // (ERR_AGGR_FUNC_WITH_AGGR_PARAM, no parameters), settles the arguments'
    // result types and binds the field and table. Gives none.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    // The function line, then "Distinct" or "All" one level deeper (the level is
    // given back also when writing throws).
    void DumpSelf(I_OStream& stream) override;

    // Nothing: an aggregate is computed by SetGroup.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    void PreprocessSql(SqlEnvironment& environment) override;

    // No selection held.
    bool OnTable() const { return !mpSelection; }

    // A new array of one NULL value per ROLLUP level, of the current result's type.
    void MakeRollupValues();
    // Adds the current result into every level (made first when missing): 32-bit
    // wrapping addition for Long and Unsigned Long, 64-bit for Long Long and
    // Unsigned Long Long, Double addition for Double; nothing for another type, so
    // those levels stay NULL. A NULL level counts as 0.
    void AccumulateRollup();
    // The level's value itself (1 .. the level count), not a copy; none before the
    // first AccumulateRollup or outside the levels.
    smart_ptr<I_Value> GetRollupValue(uint32_t level) const;

    uint32_t get_RollupLevels() const { return mRollupLevels; }
    // The number of GROUP BY columns of a WITH ROLLUP query.
    void put_RollupLevels(uint32_t levels) { mRollupLevels = levels; }

    ENode_Agr get_Kind() const { return mKind; }
    bool get_Distinct() const { return mDistinct; }
    // The last result; none before the first calculation.
    const smart_ptr<I_Value>& get_Value() const { return mpValue; }
    const smart_ptr<I_TableEx>& get_TableEx() const { return mpTable; }
    const smart_ptr<I_FieldEx>& get_FieldEx() const { return mpField; }
    uint32_t get_GroupFirst() const { return mGroupFirst; }
    uint32_t get_GroupLast() const { return mGroupLast; }
    // The walks a SUM or AVG shares with the other SUM and AVG nodes of its build
    // (not owned; none outside a build): see SumWalks.
    void put_SumWalks(SumWalks* walks) { mpSumWalks = walks; }

protected:
    // No argument (COUNT(*)).
    ENode_Func_Agr(bool distinct, ENode_Agr kind);
    ENode_Func_Agr(const smart_ptr<I_ENode>& arg, bool distinct, ENode_Agr kind);
    ENode_Func_Agr(const smart_ptr<I_ENode>& arg1, const smart_ptr<I_ENode>& arg2, bool distinct, ENode_Agr kind);

    // Computes the value for mGroupFirst..mGroupLast and hands it to SetResult.
    virtual void CalculateValue() = 0;

    // The new result: the null flag follows it (none counts as NULL).
    void SetResult(const smart_ptr<I_Value>& value);

    bool mDistinct;
    ENode_Agr mKind;
    smart_ptr<I_TableEx> mpTable;
    smart_ptr<I_FieldEx> mpField;
    smart_ptr<ArraySet> mpSelection;
    smart_ptr<ArraySet> mpSelection2;
    uint32_t mGroupFirst = 0;
    uint32_t mGroupLast = 0;
    smart_ptr<ValueArray> mpRollupValues;
    uint32_t mRollupLevels = 0;
    smart_ptr<I_Value> mpValue;
    SumWalks* mpSumWalks = nullptr;

private:
    // The result converted to the type, or none when it is NULL (flag set).
    smart_ptr<I_Value> ConvertedResult(uint32_t type);
};

// The table mode of an aggregate whose argument is not constant and reads no single
// field, so that there is no table to walk: throws xFeatureError 0xA000
// (ERR_FEATURE_NOT_SUPPORTED) "Aggregate function expression depends on different
// tables".
[[noreturn]] void ThrowAggregateWithoutTable();

// A new value able to hold the node's value for any record, nullable, enlarged to
// the node's byte length: the working value of the walks over expressions. None
// when the node's result type has no value class.
smart_ptr<I_Value> _GetValue(const smart_ptr<I_ENode>& node);

} // namespace zsql
} // namespace qmx
