// LINK [RECORD | RECORDS] records OF t1 WITH [EACH] [RECORD | RECORDS] records OF t2
// [USING link], and UNLINK ... FROM ...: qmx::zsql::Node_LinkRecords connects (or
// disconnects) records of two tables through one link; each side's records are a
// qmx::zsql::Node_Link_ListOfRecords, either written record ids (literals or bound
// parameters) or a one-column subquery that yields them.
//
// Preparation fixes the link, the order of the sides and the subqueries'
// environments; every execution re-runs the subqueries, re-reads the bound values and
// forms the pairs anew, so a plan taken again from the pool with new values behaves
// like the first run. Pairs go to the link one at a time, the record of the link's
// first table first; the pairs handled before a failing one stay as they were made.
// Neither statement changes the affected-record count or the query flags.
#pragma once

#include <cstdint>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/Array.h"
#include "base/object/I_Link.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/expr/I_ENode.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{

class I_Field;
class I_Table;

namespace zsql
{

class Node_QueryExpr;

class Node_Link_ListOfRecords : public SqlNode
{
public:
    using ExpressionArray = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

    // Neither expressions nor a subquery, a count of 0.
    Node_Link_ListOfRecords();
    ~Node_Link_ListOfRecords() override;

    // The written record ids, in order; replaces what the list held.
    void AssignArray(const smart_ptr<ExpressionArray>& expressions);
    // The query whose only column yields the record ids; replaces what the list held.
    void AssignSubquery(const smart_ptr<Node_QueryExpr>& subquery);

    // Exactly one of expressions and subquery must be set, else xInternalError
    // ERR_INTERNAL_INVALID_PARAMETER (0x99513) "Link records". A subquery gets an
    // environment of its own (see MakeSubqueryEnvironment) and is prepared in it; the
    // expressions are prepared in order and the count becomes their number.
    void PreprocessSql(SqlEnvironment& environment) override;
    // Only with a subquery: runs it, refuses a result of other than one column
    // (xCardinalitySQLError ERR_FIELD_COUNT, 0x21503) and takes its records.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Link_ListOfRecords", then two levels deeper the subquery's dump when there is
    // one (the written ids are not dumped).
    void Dump(I_OStream& stream) override;

    // The written ids' number after preparation, the result's record count after an
    // execution.
    uint32_t get_RecordCount() const { return mRecordCount; }
    // The record id at a 1-based position, read as unsigned 32-bit; a position past
    // the count throws xCardinalitySQLError ERR_TOO_MUCH_VALUES (0x21502).
    uint32_t get_RecordForPosition(uint32_t position) const;

    const smart_ptr<ExpressionArray>& get_Expressions() const { return mExpressions; }
    const smart_ptr<Node_QueryExpr>& get_Subquery() const { return mSubquery; }

private:
    smart_ptr<ExpressionArray> mExpressions;
    smart_ptr<Node_QueryExpr> mSubquery;
    // The subquery's result and its first field, after an execution.
    smart_ptr<I_Cursor> mCursor;
    smart_ptr<I_Field> mIdField;
    uint32_t mRecordCount = 0;
};

class Node_LinkRecords : public SqlNode
{
public:
    // `linkName` empty: the one link between the two tables. `link` true for LINK,
    // false for UNLINK.
    Node_LinkRecords(const String& linkName, const String& firstTable,
                     const smart_ptr<Node_Link_ListOfRecords>& firstRecords, const String& secondTable,
                     const smart_ptr<Node_Link_ListOfRecords>& secondRecords, bool each, bool link);
    ~Node_LinkRecords() override;

    // Prepares both lists, then resolves the tables (xTableError ERR_TABLE_NOT_FOUND,
    // 0x70503, the name) and the link (with a name: ERR_LINK_NOT_FOUND 0x81502 or
    // ERR_LINK_WRONG_TABLE 0x81505; without: ERR_LINK_TABLES_NOT_LINKED 0x81514 or
    // ERR_LINK_LINKS_AMBIGUITY 0x81515, all xLinkError).
    void PreprocessSql(SqlEnvironment& environment) override;
    // Runs both lists and hands the pairs to the link: a side without records throws
    // xCardinalitySQLError ERR_TOO_FEW_VALUES (0x21501); plain mode with counts that
    // differ ERR_TOO_MUCH_VALUES (0x21502). The mode is EACH when EACH was written or
    // when one record of the link's first table meets several of the other.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "LinkRecords", then two levels deeper the link name, both table names (an empty
    // name writes no line), both lists, the EACH flag and the link flag as numbers.
    void Dump(I_OStream& stream) override;

    const String& get_LinkName() const { return mLinkName; }
    const String& get_FirstTableName() const { return mFirstTableName; }
    const String& get_SecondTableName() const { return mSecondTableName; }
    const smart_ptr<Node_Link_ListOfRecords>& get_FirstRecords() const { return mFirstRecords; }
    const smart_ptr<Node_Link_ListOfRecords>& get_SecondRecords() const { return mSecondRecords; }
    bool get_Each() const { return mEach; }
    bool get_LinkOrUnlink() const { return mLinkOrUnlink; }
    // The link chosen in preparation; null before.
    const smart_ptr<I_Link>& get_Link() const { return mLink; }

private:
    void PreprocessWithLinkName(SqlEnvironment& environment, const smart_ptr<I_Table>& table1,
                                const smart_ptr<I_Table>& table2);
    void PreprocessWithOutLinkName(SqlEnvironment& environment, const smart_ptr<I_Table>& table1,
                                   const smart_ptr<I_Table>& table2);
    // The pairs of the two modes, over the lists ordered by the link's sides.
    void LinkRecordPlain(uint32_t leftCount, uint32_t rightCount);
    void LinkEachRecord(uint32_t leftCount, uint32_t rightCount);
    // The records of the link's first table and of its second.
    const Node_Link_ListOfRecords& LeftList() const;
    const Node_Link_ListOfRecords& RightList() const;
    void HandPair(uint32_t leftPosition, uint32_t rightPosition);

    String mLinkName;
    String mFirstTableName;
    String mSecondTableName;
    smart_ptr<Node_Link_ListOfRecords> mFirstRecords;
    smart_ptr<Node_Link_ListOfRecords> mSecondRecords;
    bool mEach;
    bool mLinkOrUnlink;
    smart_ptr<I_Link> mLink;
    bool mFirstTableIsLeft = true;
};

} // namespace zsql
} // namespace qmx
