/*
 * Turns select-list elements into result columns and finds which of those columns a name denotes.
 * PreprocessSql has to run first: it binds an expression, or takes the tables of a star form from
 * the environment, and the later steps read what it stored. AppendFieldsTo then adds the columns
 * in order, while get_InternalColumnIndex computes the position a name has in that same order.
 * Both sides rest on ShownByStar and on the record's field count, so a change to what one side
 * includes must reach the other. A failed lookup adds the element's width to a running count,
 * which lets a caller go on to the next element.
 */
#include "engine/sql/query/SelectList_Elem.h"

#include <cstdio>

#include "base/io/I_Stream.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/Enumerations.h"
#include "base/values/TypeCodes.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/FindTableEx.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_Record.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrMixAggregativeAndNormal = 0x42508;
constexpr uint32_t kErrTableNotFound = 0x70503;
constexpr uint32_t kErrMethodBadExpression = 0x90504;
// Taken off a position in a stored table's record to get the position among its user fields, since
// * does not show the leading system fields.
constexpr uint32_t kSystemFieldCount = 2;
constexpr uint32_t kInitialTableRoom = 10;

// The name that a CREATE VIEW column list imposes on the next result column, if any.
const String* NextViewName(SqlEnvironment& environment)
{
    // Each call takes a name from the list, so it must be made exactly once per appended column;
    // an extra or skipped call would shift the names of all later columns.
    ViewColumnNames* names = environment.mViewColumnNames.get();
    if (names == nullptr || !names->isNameListPresent())
        return nullptr;
    return &names->getNextName();
}

std::string ToUtf8(const String& text)
{
    return std::string(text.getBufferA("UTF-8"));
}

// Whether the qualifier is empty or names the table itself (not its alias).
bool TakesPart(const std::string& qualifier, const I_Table& table)
{
    return qualifier.empty() || table.get_Name().caseCompare(toString(qualifier)) == 0;
}

// Whether * shows the field. A stored table's calculated (METHOD) fields are left
// out; every column of a query result is shown, the calculated ones included: a
// view's or a derived table's computed columns are columns of its answer.
bool ShownByStar(const I_Field& field, bool resultTable)
{
    return resultTable || !field.get_IsMethod();
}

// Gives the width of a table under *, by the same test that AppendUserFields applies. If the two
// differed, columns of later tables would be found at the wrong position.
uint16_t StarFieldCount(const I_TableEx& table)
{
    const bool resultTable = IsResultTable(table);
    uint16_t count = 0;
    for (uint16_t i = 1; i <= table.get_FieldCount(); ++i)
        if (ShownByStar(*table.get_Field(i), resultTable))
            ++count;
    return count;
}

void AppendUserFields(const I_TableEx& table, uint32_t joinColumn, I_ResultColumns& result,
                      SqlEnvironment& environment)
{
    const bool resultTable = IsResultTable(table);
    for (uint16_t i = 1; i <= table.get_FieldCount(); ++i)
    {
        smart_ptr<I_Field> field = table.get_Field(i);
        if (ShownByStar(*field, resultTable))
            result.AppendField(field, NextViewName(environment), joinColumn);
    }
}

// Walks the record instead of the table's own field list, so system and calculated fields are
// appended too and nothing is filtered.
void AppendRecordFields(const I_TableEx& table, uint32_t joinColumn, I_ResultColumns& result,
                        SqlEnvironment& environment)
{
    I_Record* record = table.get_Record();
    for (uint16_t i = 1; i <= record->get_FieldCount(); ++i)
        result.AppendField(smart_ptr<I_Field>(record->get_Field(i)), NextViewName(environment), joinColumn);
}

} // namespace

// A table without storage counts as not being a query result, so its calculated fields stay hidden
// from * and its positions are corrected for system fields.
bool IsResultTable(const I_TableEx& table)
{
    smart_ptr<I_TableStorage> storage = table.get_Storage();
    return storage && storage->get_TableKind() == kTblResultTable;
}

uint32_t GetColumnIndexInTable(const smart_ptr<I_TableEx>& table, const std::string& column, uint32_t& count,
                               bool allFields)
{
    WarningsOff quiet;
    smart_ptr<I_FieldEx> found = table->get_FieldEx(toString(column));
    if (allFields)
    {
        // The width is added on a hit as well as on a miss. A caller that needs the columns before
        // this table must therefore save its count before the call.
        count += table->get_Record()->get_FieldCount();
        return found ? found->get_ColumnIndex() : 0;
    }
    // The position among the fields * shows, shifted past the system fields, which
    // get_ColumnIndex counts.
    const bool resultTable = IsResultTable(*table);
    uint32_t result = 0;
    uint32_t kept = 0;
    for (uint16_t i = 1; i <= table->get_FieldCount(); ++i)
    {
        smart_ptr<I_Field> field = table->get_Field(i);
        if (!ShownByStar(*field, resultTable))
            continue;
        ++kept;
        // Each hidden field before the match lowers the position by one, which is what kept - i
        // expresses. Take a stored table with fields A, M (calculated) and B: B has i = 3 and
        // column index 5, and kept is 2, so the result is 5 + 2 - 3 = 4. The callers then subtract
        // the 2 system fields and get 2, the place of B after A. Both pointers are compared as
        // I_Field, so the addresses refer to the same base.
        if (result == 0 && found && field.get() == static_cast<I_Field*>(found.get()))
            result = found->get_ColumnIndex() + kept - i;
    }
    count += kept;
    return result;
}

// ---- SelectList_Elem

bool SelectList_Elem::get_IsAggregative() const
{
    return false;
}

void SelectList_Elem::CreateAggrTableField(const smart_ptr<I_Table>&) {}

void SelectList_Elem::PreprocessAggregative(const smart_ptr<ENodeArray>&) const
{
    throw xSyntaxOrAccessSQLError(kErrMixAggregativeAndNormal);
}

// ---- SelectList_Elem_Expr

SelectList_Elem_Expr::SelectList_Elem_Expr(const smart_ptr<I_ENode>& expression, const std::string& alias)
    : mExpr(expression), mAlias(alias)
{
}

void SelectList_Elem_Expr::PreprocessSql(SqlEnvironment& environment)
{
    if (!mExpr)
        throw xMethodError(kErrMethodBadExpression, "<empty>");
    smart_ptr<I_ENode> bound = mExpr->Preprocess(&environment);
    // Without a bound node the element keeps the expression it had, and its alias is not touched.
    if (!bound)
        return;
    // The name must be read before mExpr is replaced below, because the reference points into the
    // old expression. At a repeated preparation mExpr may already be the bound node; the cast then
    // yields null and the alias set earlier stays.
    const ENode_Field_Desc* reference = dynamic_cast<const ENode_Field_Desc*>(mExpr.get());
    if (mAlias.empty() && bound->get_Type() == I_ENode::kNode_Field && reference != nullptr)
        mAlias = reference->get_FieldName();
    mExpr = bound;
}

bool SelectList_Elem_Expr::get_IsAggregative() const
{
    return mExpr && mExpr->get_IsAggregative();
}

void SelectList_Elem_Expr::AppendFieldsTo(const smart_ptr<I_ResultColumns>& result, SqlEnvironment& environment)
{
    // A name from the view's column list overrides even an alias written with AS.
    if (const String* viewName = NextViewName(environment))
        mAlias = ToUtf8(*viewName);
    if (mAlias.empty())
    {
        // The longest text is 7 characters plus an 11-character int and the terminator, 19 in all,
        // so it fits. With two columns already in the result the name is "No_name3".
        char name[24];
        std::snprintf(name, sizeof name, "No_name%i", static_cast<int>(result->get_FieldCount()) + 1);
        mAlias = name;
    }
    const String name = toString(mAlias);
    // An expression that comes down to a single field is appended as that field, together with the
    // position of its table; anything else is appended as an expression to be computed.
    if (ENode_Field* leaf = FieldLeafOf(mExpr.get()))
        result->AppendField(smart_ptr<I_Field>(static_cast<I_Field*>(leaf->get_Field())), &name,
                            mExpr->get_JoinColumnIndex());
    else
        result->AppendField(mExpr, name);
}

void SelectList_Elem_Expr::CreateAggrTableField(const smart_ptr<I_Table>& table)
{
    uint16_t flags = 0;
    int32_t length = 0;
    // Fills flags and length as well as returning the type, so it must run before either is used.
    // The expression has to be present, since it is not tested here.
    uint32_t type = mExpr->DefineFieldParameters(flags, length);
    smart_ptr<PropertyContainer> properties(new PropertyContainer());
    if (type == kTypeString || type == kTypeVarChar)
        properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(static_cast<uint32_t>(length))));
    if (type == kTypeRecID || type == kTypeObjectPtr)
        type = kTypeULong;
    else if (type == kTypeOID)
        type = kTypeLLong;
    // The same UTF-8 conversion as the result column's name, so that the two agree
    // for every alias.
    table->CreateField(toString(mAlias), type, flags, smart_ptr<const I_PropertyContainer>(properties));
}

void SelectList_Elem_Expr::PreprocessAggregative(const smart_ptr<ENodeArray>& groupBy) const
{
    // Only grouping items that are plain fields are collected. With GROUP BY a, selecting b
    // throws, while a, a + b and COUNT(b) pass, because reading any one grouped field is enough.
    // When no item is a plain field, or there is no list, the check lets everything through.
    smart_ptr<I_ENode::FieldArray> fields(new I_ENode::FieldArray(groupBy ? groupBy->get_Count() : 0, false));
    for (uint32_t i = 1; groupBy && i <= groupBy->get_Count(); ++i)
        if (ENode_Field* leaf = FieldLeafOf(groupBy->get_ItemAt(i).get()))
            fields->AddItem(smart_ptr<I_Field>(static_cast<I_Field*>(leaf->get_Field())));
    if (fields->get_Count() > 0 && !mExpr->DependOnAny(fields) && !mExpr->get_IsAggregative())
        throw xSyntaxOrAccessSQLError(kErrMixAggregativeAndNormal);
}

uint32_t SelectList_Elem_Expr::get_InternalColumnIndex(const std::string& qualifier, const std::string& column,
                                                       uint32_t& count) const
{
    bool found = false;
    if (qualifier.empty() && !mAlias.empty())
        found = mAlias == column;
    // An alias does not hide the column's own name: for price AS p, both p and price are found. A
    // qualified name skips the alias and is compared with the column itself.
    if (!found)
    {
        if (const ENode_Field_Desc* reference = dynamic_cast<const ENode_Field_Desc*>(mExpr.get()))
            found = reference->get_FieldName() == column &&
                    (qualifier.empty() || reference->get_TableQualifier() == qualifier);
        else if (const ENode_Field* leaf = FieldLeafOf(mExpr.get()))
            found = leaf->get_Name().caseCompare(toString(column)) == 0 &&
                    (qualifier.empty() || leaf->get_Qualifier().caseCompare(toString(qualifier)) == 0);
    }
    // An expression yields a single column, so a hit is always 1, and count grows only on a miss.
    if (found)
        return 1;
    ++count;
    return 0;
}

uint32_t SelectList_Elem_Expr::get_JoinColumnIndex() const
{
    return mExpr ? mExpr->get_JoinColumnIndex() : 0;
}

void SelectList_Elem_Expr::Dump(I_OStream& stream)
{
    print(stream, "SelectList_Elem_Expr");
    stream.IndentRight();
    print(stream, smart_ptr<I_Node>(dynamic_cast<I_Node*>(mExpr.get())));
    print(stream, toString(mAlias));
    stream.IndentLeft();
}

// ---- SelectList_Elem_Star

SelectList_Elem_Star::SelectList_Elem_Star() : mTables(new TableArray(kInitialTableRoom, true)) {}

void SelectList_Elem_Star::PreprocessSql(SqlEnvironment& environment)
{
    // A query over one view or derived table prepares its select list again at every
    // run, once the source's columns are known: the tables are those of this run.
    mTables->SetItemsCount(0);
    // Tables are added in scope order, so the index in mTables serves later as the join column
    // position. Without a scope the list stays empty and * yields no columns.
    for (uint32_t i = 1; environment.mTables && i <= environment.mTables->get_Count(); ++i)
        mTables->AddItem(smart_ptr<I_Table>(environment.mTables->get_ItemAt(i)->get_Table()));
}

void SelectList_Elem_Star::AppendFieldsTo(const smart_ptr<I_ResultColumns>& result, SqlEnvironment& environment)
{
    for (uint32_t p = 1; p <= mTables->get_Count(); ++p)
        if (smart_ptr<I_TableEx> table{mTables->get_ItemAt(p)})
            AppendUserFields(*table, p, *result, environment);
}

uint32_t SelectList_Elem_Star::FindInTables(const std::string& qualifier, const std::string& column,
                                            uint32_t& count, bool allFields) const
{
    // Collects the widths of the tables passed so far and reaches count only if no table matches.
    // Tables are tried in scope order, so an unqualified name found in several of them denotes the
    // first.
    uint32_t local = 0;
    for (uint32_t p = 1; p <= mTables->get_Count(); ++p)
    {
        smart_ptr<I_TableEx> table(mTables->get_ItemAt(p));
        if (!table)
            continue;
        if (!TakesPart(qualifier, *table))
        {
            local += allFields ? table->get_Record()->get_FieldCount() : StarFieldCount(*table);
            continue;
        }
        // Saved first because the search adds this table's width to local even on a hit. If a
        // stored table showing 3 columns comes first, the second column of the next stored table
        // has position 4, and the result is 3 + 4 - 2 = 5.
        const uint32_t before = local;
        const uint32_t position = GetColumnIndexInTable(table, column, local, allFields);
        if (position == 0)
            continue;
        // The user-field search counted the system fields of a stored table.
        if (!allFields && !IsResultTable(*table))
            return before + position - kSystemFieldCount;
        // No correction is due here: ** shows the system fields too, and a query result has none.
        return before + position;
    }
    count += local;
    return 0;
}

uint32_t SelectList_Elem_Star::get_InternalColumnIndex(const std::string& qualifier, const std::string& column,
                                                       uint32_t& count) const
{
    return FindInTables(qualifier, column, count, false);
}

void SelectList_Elem_Star::Dump(I_OStream& stream)
{
    print(stream, "SelectList_Elem_Star");
    stream.IndentRight();
    print(stream, "Fields from table (*)");
    stream.IndentLeft();
}

// ---- SelectList_Elem_DoubleStar

void SelectList_Elem_DoubleStar::AppendFieldsTo(const smart_ptr<I_ResultColumns>& result,
                                                SqlEnvironment& environment)
{
    for (uint32_t p = 1; p <= mTables->get_Count(); ++p)
        if (smart_ptr<I_TableEx> table{mTables->get_ItemAt(p)})
            AppendRecordFields(*table, p, *result, environment);
}

// Uses the tables gathered by the inherited PreprocessSql, but counts whole records, in line with
// what AppendFieldsTo adds.
uint32_t SelectList_Elem_DoubleStar::get_InternalColumnIndex(const std::string& qualifier,
                                                             const std::string& column, uint32_t& count) const
{
    return FindInTables(qualifier, column, count, true);
}

void SelectList_Elem_DoubleStar::Dump(I_OStream& stream)
{
    print(stream, "SelectList_Elem_DoubleStar");
    stream.IndentRight();
    print(stream, "Fields from tables (**)");
    stream.IndentLeft();
}

// ---- t.* and t.**

SelectList_Elem_OneTable::SelectList_Elem_OneTable(const std::string& tableName, bool allFields,
                                                   const char* heading)
    : mTableName(tableName), mAllFields(allFields), mHeading(heading)
{
}

void SelectList_Elem_OneTable::PreprocessSql(SqlEnvironment& environment)
{
    uint32_t position = 0;
    // Throws before any member is changed, so a failed lookup leaves the table and position of an
    // earlier preparation in place.
    smart_ptr<I_TableEx> table = FindTableEx(environment.mTables, toString(mTableName), position);
    if (!table)
        throw xTableError(kErrTableNotFound, mTableName.c_str());
    mTable = table;
    mJoinColumnIndex = position;
}

void SelectList_Elem_OneTable::AppendFieldsTo(const smart_ptr<I_ResultColumns>& result,
                                              SqlEnvironment& environment)
{
    if (!mTable)
        return;
    if (mAllFields)
        AppendRecordFields(*mTable, mJoinColumnIndex, *result, environment);
    else
        AppendUserFields(*mTable, mJoinColumnIndex, *result, environment);
}

uint32_t SelectList_Elem_OneTable::get_InternalColumnIndex(const std::string& qualifier, const std::string& column,
                                                           uint32_t& count) const
{
    // Before preparation the width is unknown, so count is left as it is.
    if (!mTable)
        return 0;
    uint32_t contributed = 0;
    uint32_t position = 0;
    if (TakesPart(qualifier, *mTable))
        position = GetColumnIndexInTable(mTable, column, contributed, mAllFields);
    else
        contributed = mAllFields ? mTable->get_Record()->get_FieldCount() : StarFieldCount(*mTable);
    // Position 5 in a stored table becomes 3. The comparison keeps the unsigned subtraction from
    // wrapping: a position of 1 or 2 becomes 0 and is treated as not found.
    if (position != 0 && !mAllFields && !IsResultTable(*mTable))
        position = position > kSystemFieldCount ? position - kSystemFieldCount : 0;
    if (position != 0)
        return position;
    count += contributed;
    return 0;
}

void SelectList_Elem_OneTable::Dump(I_OStream& stream)
{
    print(stream, mHeading);
    stream.IndentRight();
    print(stream, "Fields from table");
    stream.IndentLeft();
}

SelectList_Elem_TableStar::SelectList_Elem_TableStar(const std::string& tableName)
    : SelectList_Elem_OneTable(tableName, false, "SelectList_Elem_TableStar")
{
}

SelectList_Elem_TableDoubleStar::SelectList_Elem_TableDoubleStar(const std::string& tableName)
    : SelectList_Elem_OneTable(tableName, true, "SelectList_Elem_TableDoubleStar")
{
}

} // namespace zsql
} // namespace qmx
