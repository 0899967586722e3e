// The elements of a select list: an expression with an optional alias, and the star
// forms * and ** over every table of the FROM clause and t.* and t.** over one.
//
// ** and t.** differ from * and t.* in walking the table's record: they also return
// a stored table's calculated (METHOD) fields and its system fields "RecID" and
// "OID", which head the record. A query result (table kind 3, the table of a view or
// a derived table) has no system fields, and * shows all its columns, the
// calculated ones included.
//
// Slot order of SelectList_Elem, after those of SqlNode: get_IsAggregative,
// AppendFieldsTo, CreateAggrTableField, PreprocessAggregative,
// get_InternalColumnIndex.
#pragma once

#include <cstdint>
#include <string>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/expr/I_ENode.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/sql/frontend/I_ResultColumns.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{
namespace zsql
{

using ENodeArray = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

class SelectList_Elem : public SqlNode
{
public:
    // Whether the element computes an aggregate; false but for expressions.
    virtual bool get_IsAggregative() const;
    // Appends the element's result columns. With view column names that carry a
    // list, every column takes the next name of that list.
    virtual void AppendFieldsTo(const smart_ptr<I_ResultColumns>& result, SqlEnvironment& environment) = 0;
    // The element's column of an aggregate table; nothing but for expressions.
    virtual void CreateAggrTableField(const smart_ptr<I_Table>& table);
    // Checks the element against the GROUP BY list. Throws xSyntaxOrAccessSQLError
    // ERR_MIX_AGREGATIVE_AND_NORMAL (0x42508): star forms always do.
    virtual void PreprocessAggregative(const smart_ptr<ENodeArray>& groupBy) const;
    // The 1-based column among the element's own result columns that the name
    // (with an optional qualifier) denotes, or 0 with the element's column count
    // added to `count`.
    virtual uint32_t get_InternalColumnIndex(const std::string& qualifier, const std::string& column,
                                             uint32_t& count) const = 0;

protected:
    SelectList_Elem() = default;
};

class SelectList_Elem_Expr : public SelectList_Elem
{
public:
    // `alias` is UTF-8, empty when no AS was written.
    SelectList_Elem_Expr(const smart_ptr<I_ENode>& expression, const std::string& alias);

    // Binds the expression; a plain column without alias is named as written.
    // Throws xMethodError ERR_METHOD_BAD_EXPRESSION (0x90504) "<empty>" without one.
    void PreprocessSql(SqlEnvironment& environment) override;
    bool get_IsAggregative() const override;
    // Unnamed columns become "No_name" and the result's field count + 1; the
    // element keeps that alias.
    void AppendFieldsTo(const smart_ptr<I_ResultColumns>& result, SqlEnvironment& environment) override;
    // A nullable column of the type that holds the expression's value; RecID and
    // ObjectPtr become Unsigned Long, OID Long Long; String and VarChar carry the
    // expression's maximal length. The UTF-8 alias names it.
    void CreateAggrTableField(const smart_ptr<I_Table>& table) override;
    // Throws when the GROUP BY list holds columns and the expression is neither an
    // aggregate nor reads one of them.
    void PreprocessAggregative(const smart_ptr<ENodeArray>& groupBy) const override;
    // An unqualified name matches the alias with case; a column reference matches
    // its name (and qualifier) with case; a bound column its field name (and
    // qualifier) without case.
    uint32_t get_InternalColumnIndex(const std::string& qualifier, const std::string& column,
                                     uint32_t& count) const override;
    // The 1-based position of the one table the expression reads, 0 for none or several.
    uint32_t get_JoinColumnIndex() const;
    // The line "SelectList_Elem_Expr", then the expression and the alias one step deeper.
    void Dump(I_OStream& stream) override;

    smart_ptr<I_ENode> mExpr;
    std::string mAlias;
};

// * over every table in scope, in FROM order; the calculated fields are left out.
class SelectList_Elem_Star : public SelectList_Elem
{
public:
    SelectList_Elem_Star();

    // Takes the table of every entry in scope.
    void PreprocessSql(SqlEnvironment& environment) override;
    void AppendFieldsTo(const smart_ptr<I_ResultColumns>& result, SqlEnvironment& environment) override;
    // A qualifier selects the tables whose own name equals it ignoring case.
    uint32_t get_InternalColumnIndex(const std::string& qualifier, const std::string& column,
                                     uint32_t& count) const override;
    void Dump(I_OStream& stream) override;

    using TableArray = ArrayOfSmartPtrs<smart_ptr<I_Table>>;
    const smart_ptr<TableArray> mTables;

protected:
    // The search over the tables, through their user fields or their records.
    uint32_t FindInTables(const std::string& qualifier, const std::string& column, uint32_t& count,
                          bool allFields) const;
};

// ** over every table in scope: every field of each table's record.
class SelectList_Elem_DoubleStar : public SelectList_Elem_Star
{
public:
    void AppendFieldsTo(const smart_ptr<I_ResultColumns>& result, SqlEnvironment& environment) override;
    uint32_t get_InternalColumnIndex(const std::string& qualifier, const std::string& column,
                                     uint32_t& count) const override;
    void Dump(I_OStream& stream) override;
};

// t.* and t.**: the fields of the one table in scope named by `tableName`; t.**
// walks the table's record like **.
class SelectList_Elem_OneTable : public SelectList_Elem
{
public:
    // Finds the entry whose alias, or table name when it has none, equals the name
    // ignoring case. Throws xTableError ERR_TABLE_NOT_FOUND (0x70503) with the name.
    void PreprocessSql(SqlEnvironment& environment) override;
    // Nothing before preparation found the table.
    void AppendFieldsTo(const smart_ptr<I_ResultColumns>& result, SqlEnvironment& environment) override;
    // A qualifier must equal the table's own name ignoring case.
    uint32_t get_InternalColumnIndex(const std::string& qualifier, const std::string& column,
                                     uint32_t& count) const override;
    uint32_t get_JoinColumnIndex() const { return mJoinColumnIndex; }
    void Dump(I_OStream& stream) override;

    // UTF-8, as written before the dot.
    const std::string mTableName;
    // Counted, so that the element never reads a table its environment let go.
    smart_ptr<I_TableEx> mTable;
    uint32_t mJoinColumnIndex = 0;

protected:
    SelectList_Elem_OneTable(const std::string& tableName, bool allFields, const char* heading);

private:
    const bool mAllFields;
    const char* const mHeading;
};

class SelectList_Elem_TableStar : public SelectList_Elem_OneTable
{
public:
    explicit SelectList_Elem_TableStar(const std::string& tableName);
};

class SelectList_Elem_TableDoubleStar : public SelectList_Elem_OneTable
{
public:
    explicit SelectList_Elem_TableDoubleStar(const std::string& tableName);
};

// Whether the table is a query result, whose record has no system fields.
bool IsResultTable(const I_TableEx& table);

// The 1-based position of the column among the table's result columns, the table's
// system fields counted (all fields: its record position; else its place among the
// columns * shows plus 2, or plus 0 for a result table); 0 when the table has no
// such column or * leaves it out and not all fields are asked for.
// Adds to `count` the number of columns the table contributes. Warnings are off
// for the lookup.
uint32_t GetColumnIndexInTable(const smart_ptr<I_TableEx>& table, const std::string& column, uint32_t& count,
                               bool allFields);

} // namespace zsql
} // namespace qmx
