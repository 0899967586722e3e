// The members of the SQL predicate family that run a subquery: IN, MATCH, the
// quantified comparison, UNIQUE (over the result's records, read once per run) and
// EXISTS (over the result's record count, per record when correlated).
#include <algorithm>
#include <memory>
#include <utility>

#include "base/io/I_Stream.h"
#include "base/sets/Set.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/AssignToValue.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/tables/Table_Join.h"
#include "engine/schema/tables/TableStorage_Join.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/ENode_Pred_Primary_Sql.h"
#include "engine/sql/query/Node_QuerySelect.h"
#include "engine/sql/query/Node_SelectList.h"
#include "engine/sql/query/SelectList_Elem.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrCardinalityViolation = 0x21000; // ERR_CARDINALITY_VIOLATION
constexpr uint32_t kErrFieldCount = 0x21503;           // ERR_FIELD_COUNT
constexpr uint32_t kErrSyntaxOrAccess = 0x42000;       // ERR_SYNTAX_ERROR_OR_ACCESS_RULE_VIOLATION
// Two values differ in a NULL: the comparison of rows has no answer.
constexpr int32_t kNullMet = -100;

// A row of the one element.
RowPtr RowOf(const smart_ptr<I_ENode>& element)
{
    // The row is created with room for one element; positions in these arrays count from 1, so the
    // tested value is later read back with get_ItemAt(1).
    RowPtr row(new ENode_Func::ArgArray(1, true));
    row->AddItem(element);
    return row;
}

// A NULL, or an element of a row that has no value (a NULL of the tested row).
bool IsNull(const smart_ptr<I_Value>& value)
{
    return !value || value->get_IsNull();
}

// Compare promises only a sign, so its result is reduced to -1, 0 or 1 before it leaves
// CompareRecord. A raw result of -100 would otherwise read as kNullMet.
int32_t Sign(int32_t c)
{
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The record against the row, position by position: the sign of the first
// difference (positive when the record's value is the greater), 0 when all are
// equal, kNullMet when a NULL is met before a difference.
int32_t CompareRecord(const Subquery::Row& record, const Subquery::Row& row)
{
    for (size_t i = 0; i < row.size(); ++i)
    {
        // The NULL test comes before Compare because either pointer may be empty. Position decides
        // the outcome: record (1, NULL) against row (2, 5) differs at the first element and gives
        // -1, while (2, NULL) against (2, 5) ties there and gives kNullMet.
        if (IsNull(record[i]) || IsNull(row[i]))
            return kNullMet;
        if (const int32_t c = record[i]->Compare(*row[i], kCompareCollate))
            return Sign(c);
    }
    return 0;
}

// Whether the record equals the row at every position where the row is not NULL
// (all of them unless `partial`); a NULL of the record there never equals.
bool Matches(const Subquery::Row& record, const Subquery::Row& row, bool partial)
{
    for (size_t i = 0; i < row.size(); ++i)
    {
        if (IsNull(row[i]))
        {
            // A NULL of the row is skipped only for MATCH PARTIAL. Row (1, NULL) equals record (1,
            // 7) when partial is set and fails without it. A row of NULLs only would equal every
            // record here, so ENode_Pred_Row_Match answers that case before calling.
            if (partial)
                continue;
            return false;
        }
        if (IsNull(record[i]) || record[i]->Compare(*row[i], kCompareCollate) != 0)
            return false;
    }
    return true;
}

bool HasNull(const Subquery::Row& row)
{
    return std::any_of(row.begin(), row.end(), IsNull);
}

// The sign is that of the record against the row, while the predicate reads row op record, so the
// inequalities look mirrored. For row 3 < record 5, CompareRecord gives 1 and kPred_Less asks for
// c > 0. kNullMet must be sorted out by the caller first, since -100 would pass as "row greater".
bool Satisfies(EPredType code, int32_t c)
{
    switch (code)
    {
    case kPred_Less:
        return c > 0;
    case kPred_LessEqual:
        return c >= 0;
    case kPred_NotEqual:
        return c != 0;
    case kPred_GreaterEqual:
        return c <= 0;
    case kPred_Greater:
        return c < 0;
    case kPred_Equal:
        return c == 0;
    default:
        return false;
    }
}

} // namespace

// ---- ENode_Pred_Sql_OverRows

ENode_Pred_Sql_OverRows::ENode_Pred_Sql_OverRows(const RowPtr& row, const QueryExprPtr& query)
    : mRow(CopyRow(row)), mSubquery(query)
{
    // The base is handed the same array that mRow points to, not another copy, so the elements it
    // prepares are the ones ReadRow evaluates later.
    HoldRows({mRow});
}

void ENode_Pred_Sql_OverRows::PreprocessSql(SqlEnvironment& environment)
{
    ENode_Pred_Primary_Sql::PreprocessSql(environment);
    mSubquery.Prepare(environment);
    const uint32_t width = mSubquery.get_Query()->get_ColumnCount();
    // An empty row means that there is no operand to pair (UNIQUE), and a width of 0 means that
    // the column count is not known yet; ReadRow repeats the check against the real result. A row
    // of 2 over a subquery of 3 columns is refused here.
    if (mRow->get_Count() > 0 && width != 0 && width != mRow->get_Count())
        throw xCardinalitySQLError(kErrFieldCount);
    mStale = true;
}

EPredType ENode_Pred_Sql_OverRows::get_PredType() const
{
    // Planning marks the result stale although the method is const, which is why the flag is
    // mutable. Without this a second run of a prepared statement would test against the records of
    // the first.
    mStale = true;
    return kPred_None;
}

bool ENode_Pred_Sql_OverRows::ReadRow(uint32_t recId)
{
    if (mStale)
    {
        Subquery::Row prototypes;
        // Rows also fills one prototype value per result column, so the width is known even when
        // the result has no records. The stale flag is cleared only after the width check, so a
        // run that throws before that is tried again at the next evaluation.
        mRecords = mSubquery.Rows(&prototypes);
        if (mRow->get_Count() > 0 && prototypes.size() != mRow->get_Count())
            throw xCardinalitySQLError(kErrFieldCount);
        mLeftValues = std::move(prototypes);
        // The size follows the result's columns, not the row. For UNIQUE, which has no row, the
        // entries stay empty and the loop below does nothing.
        mLeft.assign(mLeftValues.size(), nullptr);
        mStale = false;
        Refreshed();
    }
    bool hasNull = false;
    for (uint32_t i = 1; i <= mRow->get_Count(); ++i)
    {
        // The element's own null flag decides: a value of a column that holds no
        // NULL cannot become NULL.
        const smart_ptr<I_ENode> element = mRow->get_ItemAt(i);
        // The element is evaluated into a value of the result column's type, so that both sides of
        // a later Compare have one type. The value objects are reused for each record, and mLeft
        // points to them, so its contents hold only until the next ReadRow. The null flag is read
        // after the evaluation because it belongs to the record just evaluated.
        AssignToValue(mLeftValues[i - 1], element, recId);
        const bool isNull = element->is_null();
        mLeft[i - 1] = isNull ? nullptr : mLeftValues[i - 1];
        hasNull = hasNull || isNull;
    }
    return hasNull;
}

// ---- ENode_Pred_In_Subq

ENode_Pred_In_Subq::ENode_Pred_In_Subq(const smart_ptr<I_ENode>& tested, const QueryExprPtr& query, bool isNot)
    : ENode_Pred_Sql_OverRows(RowOf(tested), query), mIsNot(isNot)
{
    InitInfo("Pred_In_Subq", 0, 0);
}

ENode_Pred_In_Subq::~ENode_Pred_In_Subq() = default;

void ENode_Pred_In_Subq::Refreshed()
{
    // NULLs are left out because they can match nothing and would have no place in the sort order.
    // The sort must use the same comparison and collation flag as the search in long_val, or the
    // binary search could miss a member.
    mSorted.clear();
    for (const Subquery::Row& record : mRecords)
        if (!record[0]->get_IsNull())
            mSorted.push_back(record[0]);
    std::sort(mSorted.begin(), mSorted.end(),
              [](const smart_ptr<I_Value>& a, const smart_ptr<I_Value>& b)
              { return a->Compare(*b, kCompareCollate) < 0; });
    // The values stay alive through the pointers in mSorted, so the records themselves are no
    // longer needed until the next run replaces them.
    mRecords.clear();
}

int32_t ENode_Pred_In_Subq::long_val(uint32_t recId)
{
    mIsNull = false;
    if (ReadRow(recId))
        return 0;
    const I_Value& tested = *mLeft[0];
    // lower_bound gives the first value not less than the tested one, which still has to be
    // checked for equality. With 2, 5, 9 sorted, testing 5 lands on 5 and is a member; testing 6
    // lands on 9 and is not; testing 10 lands on the end.
    const auto found = std::lower_bound(mSorted.begin(), mSorted.end(), tested,
                                        [](const smart_ptr<I_Value>& a, const I_Value& b)
                                        { return a->Compare(b, kCompareCollate) < 0; });
    const bool member = found != mSorted.end() && (*found)->Compare(tested, kCompareCollate) == 0;
    // The flag inverts the answer: a member gives 1 for IN and 0 for NOT IN. Over an empty result,
    // NOT IN gives 1 for a tested value that is not NULL.
    return member != mIsNot ? 1 : 0;
}

bool ENode_Pred_In_Subq::is_const() const
{
    const smart_ptr<I_ENode> tested = get_Tested();
    return tested && tested->is_const();
}

EPredType ENode_Pred_In_Subq::get_PredType() const
{
    // The base is called for its side effect of marking the result stale; its return value is
    // dropped in favour of kPred_In.
    ENode_Pred_Sql_OverRows::get_PredType();
    return kPred_In;
}

void ENode_Pred_In_Subq::DumpOperands(I_OStream& stream)
{
    print(stream, mIsNot ? 1 : 0, "mIsNot");
    DumpRow(stream, mRow);
    DumpQuery(stream, get_Query());
}

// ---- ENode_Pred_Row_Match

ENode_Pred_Row_Match::ENode_Pred_Row_Match(const RowPtr& row, const QueryExprPtr& query, bool isUnique, EMatch kind)
    : ENode_Pred_Sql_OverRows(row, query), mIsUnique(isUnique), mKind(kind)
{
    InitInfo("Row_Match", 2, 3);
}

ENode_Pred_Row_Match::~ENode_Pred_Row_Match() = default;

int32_t ENode_Pred_Row_Match::long_val(uint32_t recId)
{
    mIsNull = false;
    // The answer of ReadRow is not enough here, because the kinds of MATCH differ between some
    // NULLs and only NULLs, so the empty entries of mLeft are counted instead. The subquery has
    // run by this point even when the NULLs alone decide.
    ReadRow(recId);
    const size_t nulls = static_cast<size_t>(std::count_if(mLeft.begin(), mLeft.end(), IsNull));
    if (nulls == mLeft.size())
        return 1;
    // Only a partly NULL row gets here. Row (1, NULL) matches at once in the simple form, fails at
    // once under FULL, and goes on to the records under PARTIAL, where only the 1 is compared.
    if (nulls > 0)
    {
        if (mKind == kMatch_Simple)
            return 1;
        if (mKind == kMatch_Full)
            return 0;
    }
    const bool partial = mKind == kMatch_Partial;
    uint32_t found = 0;
    // The scan stops as soon as the answer is settled: at the first match without UNIQUE, at the
    // second with it. Two matching records under UNIQUE leave found at 2, which answers 0; a
    // single one answers 1.
    for (const Subquery::Row& record : mRecords)
        if (Matches(record, mLeft, partial) && (++found > 1 || !mIsUnique))
            break;
    return mIsUnique ? (found == 1 ? 1 : 0) : (found > 0 ? 1 : 0);
}

void ENode_Pred_Row_Match::DumpOperands(I_OStream& stream)
{
    DumpRow(stream, mRow);
    DumpQuery(stream, get_Query());
    printIf(stream, mIsUnique ? 1 : 0, String("mUnique"));
    printIf(stream, mKind, String("mMatch"));
}

ENode_Pred_Match::ENode_Pred_Match(const smart_ptr<I_ENode>& tested, const QueryExprPtr& query, bool isUnique,
                                   EMatch kind)
    : ENode_Pred_Row_Match(RowOf(tested), query, isUnique, kind)
{
    InitInfo("MATCH", 2, 3);
}

ENode_Pred_Match::~ENode_Pred_Match() = default;

// ---- ENode_Pred_Row_In_Subq

ENode_Pred_Row_In_Subq::ENode_Pred_Row_In_Subq(const RowPtr& row, const QueryExprPtr& query, bool isNot)
    : ENode_Pred_Sql_OverRows(row, query), mIsNot(isNot)
{
    InitInfo(isNot ? "Row_Not_In_Subq" : "Row_In_Subq", 2, 2);
}

ENode_Pred_Row_In_Subq::~ENode_Pred_Row_In_Subq() = default;

int32_t ENode_Pred_Row_In_Subq::long_val(uint32_t recId)
{
    mIsNull = false;
    if (ReadRow(recId))
        return 0;
    // The records are scanned in turn rather than searched, so the cost for each tested record
    // grows with the size of the result. ReadRow has already turned away rows with a NULL, hence
    // the false for partial.
    const bool found = std::any_of(mRecords.begin(), mRecords.end(),
                                   [this](const Subquery::Row& record) { return Matches(record, mLeft, false); });
    return found != mIsNot ? 1 : 0;
}

void ENode_Pred_Row_In_Subq::DumpOperands(I_OStream& stream)
{
    DumpRow(stream, mRow);
    DumpQuery(stream, get_Query());
}

// ---- ENode_Pred_Row_QuantCmp

ENode_Pred_Row_QuantCmp::ENode_Pred_Row_QuantCmp(const RowPtr& row, const QueryExprPtr& query, EPredType code,
                                                 EQuantifier quantifier)
    : ENode_Pred_Sql_OverRows(row, query), mCode(code), mQuantifier(quantifier)
{
    InitInfo("Row_Quant_Cmp", 0, 0);
}

ENode_Pred_Row_QuantCmp::~ENode_Pred_Row_QuantCmp() = default;

void ENode_Pred_Row_QuantCmp::PreprocessSql(SqlEnvironment& environment)
{
    // The base must come first: it prepares the row and the subquery, whose result types the check
    // compares. When names are bound at the run, only the shape of the list is checked now and
    // Refreshed checks the types.
    ENode_Pred_Sql_OverRows::PreprocessSql(environment);
    CheckSelectList(!mSubquery.get_BindsNamesAtRun());
}

void ENode_Pred_Row_QuantCmp::Refreshed()
{
    // The select list of a block that binds its names at the run has the types of
    // this run's columns now.
    if (mSubquery.get_BindsNamesAtRun())
        CheckSelectList(true);
}

void ENode_Pred_Row_QuantCmp::CheckSelectList(bool typesBound) const
{
    auto* select = dynamic_cast<Node_QuerySelect*>(get_Query().get());
    if (!select)
        throw xCardinalitySQLError(kErrCardinalityViolation);
    const smart_ptr<Node_SelectList> list = select->get_SelectList();
    // A missing list counts as 0 elements and so fails against any row that has elements, before
    // the loop touches the list.
    const uint32_t count = list && list->mElements ? list->mElements->get_Count() : 0;
    if (count != mRow->get_Count())
        throw xCardinalitySQLError(kErrFieldCount);
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<SelectList_Elem> element = list->mElements->get_ItemAt(i);
        const auto* expression = dynamic_cast<const SelectList_Elem_Expr*>(element.get());
        if (!expression || !expression->mExpr)
            throw xCardinalitySQLError(kErrCardinalityViolation);
        if (typesBound && expression->mExpr->get_ResultType() != mRow->get_ItemAt(i)->get_ResultType())
            throw xCardinalitySQLError(kErrCardinalityViolation);
    }
}

int32_t ENode_Pred_Row_QuantCmp::long_val(uint32_t recId)
{
    mIsNull = false;
    ReadRow(recId);
    // An empty result is answered before the loop because the loop's fallthrough would give true
    // for ALL.
    if (mRecords.empty())
        return 0;
    const bool all = mQuantifier == kQuant_All;
    for (const Subquery::Row& record : mRecords)
    {
        const int32_t c = CompareRecord(record, mLeft);
        // A NULL ends the scan with false for every quantifier, so the records after it are not
        // looked at. For row 5 = ANY over 5, NULL the first record has already answered true.
        if (c == kNullMet)
            return 0;
        const bool satisfied = Satisfies(mCode, c);
        if (!all && satisfied)
            return 1;
        if (all && !satisfied)
            return 0;
    }
    // Reaching the end means that no record settled the answer: under ALL none failed, under SOME
    // or ANY none satisfied the comparison.
    return all ? 1 : 0;
}

void ENode_Pred_Row_QuantCmp::DumpOperands(I_OStream& stream)
{
    DumpRow(stream, mRow);
    DumpQuery(stream, get_Query());
    print(stream, mCode, "mComp");
    print(stream, mQuantifier, "mQuantifier");
}

// ---- ENode_Pred_Unique

ENode_Pred_Unique::ENode_Pred_Unique(const QueryExprPtr& query) : ENode_Pred_Sql_OverRows(RowPtr(), query)
{
    InitInfo("Row_Pred_Uniq", 1, 1);
}

ENode_Pred_Unique::~ENode_Pred_Unique() = default;

void ENode_Pred_Unique::Refreshed()
{
    // Pointers are sorted instead of the records, so no row is copied; they stay valid because
    // mRecords is not changed until the end of the method. Dropping records with a NULL also keeps
    // kNullMet out of the sort, where it would break the ordering.
    std::vector<const Subquery::Row*> rows;
    for (const Subquery::Row& record : mRecords)
        if (!HasNull(record))
            rows.push_back(&record);
    std::sort(rows.begin(), rows.end(),
              [](const Subquery::Row* a, const Subquery::Row* b) { return CompareRecord(*a, *b) < 0; });
    // After sorting, equal records are neighbours, so one pass finds a duplicate. From (1, 2), (3,
    // NULL), (1, 2), (3, NULL) only the two (1, 2) remain, and they make the answer false; an
    // empty result gives true.
    mUnique = std::adjacent_find(rows.begin(), rows.end(),
                                 [](const Subquery::Row* a, const Subquery::Row* b)
                                 { return CompareRecord(*a, *b) == 0; }) == rows.end();
    mRecords.clear();
}

int32_t ENode_Pred_Unique::long_val(uint32_t recId)
{
    mIsNull = false;
    ReadRow(recId);
    return mUnique ? 1 : 0;
}

void ENode_Pred_Unique::DumpOperands(I_OStream& stream)
{
    DumpQuery(stream, get_Query());
}

// ---- ENode_Pred_Exists

ENode_Pred_Exists::ENode_Pred_Exists(const QueryExprPtr& query) : mSubquery(query)
{
    InitInfo("EXISTS", 1, 1);
}

ENode_Pred_Exists::~ENode_Pred_Exists() = default;

void ENode_Pred_Exists::PreprocessSql(SqlEnvironment& environment)
{
    // All state of an earlier preparation is dropped first, since the choice between correlated
    // and uncorrelated, the outer tables and the join row belong to one preparation only.
    mPending = true;
    mCorrelated = false;
    mUndecided = nullptr;
    mOuterTables = nullptr;
    mOuterTableCount = 0;
    mEnclosingTableCount = 0;
    mStatementTableCount = static_cast<uint16_t>(environment.mTables ? environment.mTables->get_Count() : 0);
    mJoinTable = nullptr;
    mJoinRow.clear();
    if (!mSubquery.get_Query())
        throw xSyntaxOrAccessSQLError(kErrSyntaxOrAccess);
    try
    {
        mSubquery.Prepare(environment);
        // A preparation that succeeds proves nothing yet when names are bound at the run, so a
        // copy of the environment is kept for long_val to fall back on. It is a copy because the
        // caller's environment is only borrowed for this call.
        if (mSubquery.get_BindsNamesAtRun())
            mUndecided = std::make_unique<SqlEnvironment>(environment);
        return;
    }
    catch (const xException&)
    {
        // Taken to name columns of the outer query: tried again where they are in
        // scope; an error now is the subquery's own.
    }
    PrepareCorrelated(environment);
}

void ENode_Pred_Exists::PrepareCorrelated(const SqlEnvironment& outer)
{
    mSubquery.PrepareCorrelated(outer);
    mOuterTables = outer.mTables;
    // The table list is shared with the outer environment and may grow later, so the count is
    // fixed here. With 3 tables in scope, 1 of them enclosing, PositionOuterTables moves tables 2
    // and 3 only.
    mOuterTableCount = static_cast<uint16_t>(mOuterTables ? mOuterTables->get_Count() : 0);
    mEnclosingTableCount = static_cast<uint16_t>(std::min<uint32_t>(outer.mOuterTableCount, mOuterTableCount));
    mCorrelated = true;
}

int32_t ENode_Pred_Exists::long_val(uint32_t recId)
{
    mIsNull = false;
    // An uncorrelated subquery runs here once and its answer is kept until get_PredType or a new
    // preparation sets mPending again. A successful run also drops the kept environment, so a
    // failure in a later run is thrown on instead of leading to a correlated preparation.
    if (!mCorrelated && mPending)
    {
        try
        {
            mAnswer = mSubquery.Run()->get_RecordCount() != 0;
            mPending = false;
            mUndecided = nullptr;
        }
        catch (const xException&)
        {
            if (!mUndecided)
                throw;
            // Names bound at this run were not all the subquery's own, as a failed
            // preparation would have shown.
            const std::unique_ptr<SqlEnvironment> outer = std::move(mUndecided);
            PrepareCorrelated(*outer);
        }
    }
    // This is a separate test, not an else, because the fallback above may just have made the
    // subquery correlated; the current record must still be answered in this same call. The tables
    // are positioned before the run, which reads their current records.
    if (mCorrelated)
    {
        PositionOuterTables(recId);
        mAnswer = mSubquery.Run()->get_RecordCount() != 0;
    }
    return mAnswer ? 1 : 0;
}

void ENode_Pred_Exists::PositionOuterTables(uint32_t recId)
{
    const auto* join = dynamic_cast<const Table_Join*>(mJoinTable.get());
    const smart_ptr<TableStorage_Join> storage = join ? join->get_JoinStorage() : nullptr;
    std::vector<uint32_t> current;
    if (storage)
    {
        // The buffer needs one entry per column of the join storage, because Read fills it with
        // the record numbers of the current join row.
        current.resize(storage->get_ColumnCount());
        if (!current.empty())
            storage->Read(current.data());
    }
    for (uint32_t i = mEnclosingTableCount + 1u; i <= mOuterTableCount && i <= mOuterTables->get_Count(); ++i)
    {
        const smart_ptr<TableOrAlias>& entry = mOuterTables->get_ItemAt(i);
        const smart_ptr<I_TableEx> table = entry ? entry->get_Table() : nullptr;
        if (!table)
            continue;
        uint32_t record = recId;
        if (storage)
        {
            // The table's column in the join row is looked up by its entry in the scope, counted
            // from 1, with 0 for a table that the join does not hold; such a table keeps its
            // position. With a current row of 7, 4 the table in column 2 is put on record 4.
            const uint32_t column = storage->FindIndex(entry);
            if (column == 0 || column > current.size())
                continue;
            record = current[column - 1];
        }
        else if (!mJoinRow.empty())
        {
            // Without a join table, the row last given by Set_JoinMixedFields_Values applies,
            // indexed by the table's place in the statement. A table beyond its end is left where
            // it is.
            if (i > mJoinRow.size())
                continue;
            record = mJoinRow[i - 1];
        }
        // A row without a record of the table leaves it on none: the subquery reads
        // NULL in its columns.
        table->put_RecID(record);
    }
}

void ENode_Pred_Exists::PrepareLeftExpressionAfterJoin(const smart_ptr<I_TableEx>& joinTable)
{
    ENode_Pred_Primary_Sql::PrepareLeftExpressionAfterJoin(joinTable);
    // The join table is only remembered; its current row is read anew for every tested record in
    // PositionOuterTables, where it takes precedence over mJoinRow.
    mJoinTable = joinTable;
}

void ENode_Pred_Exists::Set_JoinMixedFields_Values(const uint32_t* recIds)
{
    ENode_Pred_Primary_Sql::Set_JoinMixedFields_Values(recIds);
    // The numbers are copied, as the caller's array may not outlive the call. It must hold at
    // least mStatementTableCount entries, the table count taken at preparation. A null pointer
    // leaves the previous row in force.
    if (recIds)
        mJoinRow.assign(recIds, recIds + mStatementTableCount);
}

void ENode_Pred_Exists::DumpOperands(I_OStream& stream)
{
    DumpQuery(stream, get_Query());
}

EPredType ENode_Pred_Exists::get_PredType() const
{
    // This matters for an uncorrelated subquery only: long_val ignores the flag once the subquery
    // is correlated, because it then runs for each record anyway.
    mPending = true;
    return kPred_Exists;
}

} // namespace zsql
} // namespace qmx
