/*
 * Links or unlinks records of two tables by handing pairs of record ids to the link between them.
 * Preparation readies both record lists, finds the tables, settles on one link and notes which
 * list belongs to the link's first table. Execution runs the lists, compares their counts and
 * pairs their records either position by position or each with each. ExecuteSql depends on the
 * link and the side chosen by PreprocessSql, so preparation has to come first. A list takes its
 * ids from expressions or from a subquery's cursor, and both are read by positions counted from 1.
 */
#include "engine/sql/datachange/Node_LinkRecords.h"

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/object/InterfaceIds.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_Goods.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/Node_QueryExpr.h"
#include "engine/sql/query/Subquery.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrInvalidParameter = 0x99513;    // ERR_INTERNAL_INVALID_PARAMETER
constexpr uint32_t kErrInternal = 0x99000;            // ERR_INTERNAL_ERROR
constexpr uint32_t kErrTableNotFound = 0x70503;       // ERR_TABLE_NOT_FOUND
constexpr uint32_t kErrLinkNotFound = 0x81502;        // ERR_LINK_NOT_FOUND
constexpr uint32_t kErrLinkWrongTable = 0x81505;      // ERR_LINK_WRONG_TABLE
constexpr uint32_t kErrLinkTablesNotLinked = 0x81514; // ERR_LINK_TABLES_NOT_LINKED
constexpr uint32_t kErrLinkLinksAmbiguity = 0x81515;  // ERR_LINK_LINKS_AMBIGUITY
constexpr uint32_t kErrTooFewValues = 0x21501;        // ERR_TOO_FEW_VALUES
constexpr uint32_t kErrTooMuchValues = 0x21502;       // ERR_TOO_MUCH_VALUES
constexpr uint32_t kErrFieldCount = 0x21503;          // ERR_FIELD_COUNT

const char kListLabel[] = "Link records";

// Answers a reference, so callers need no check of their own: a missing database and one without
// the interface both end in the internal error.
I_Database& DatabaseOf(const SqlEnvironment& environment)
{
    I_Database* database = environment.mDatabase
                               ? static_cast<I_Database*>(environment.mDatabase->QueryInterface(IID_I_Database))
                               : nullptr;
    if (!database)
        throw xInternalError(kErrInternal);
    return *database;
}

// The table of that name; it joins the statement's used objects once.
smart_ptr<I_Table> FindTable(SqlEnvironment& environment, const String& name)
{
    smart_ptr<I_Table> table;
    {
        // The inner block ends the silence right after the lookup, before the missing table is
        // reported.
        WarningsOff quiet;
        table = DatabaseOf(environment).get_Table(name);
    }
    if (!table)
        throw xTableError(kErrTableNotFound, name.c_str());
    I_Goods* goods = static_cast<I_Goods*>(table->QueryInterface(IID_I_Goods));
    SqlEnvironment::UsedObjectList& used = *environment.mUsedObjects;
    // FindIndex gives 0 for an object not listed yet, so a table named on both sides is added
    // once.
    if (goods && used.FindIndex(goods) == 0)
        used.AddItem(goods);
    return table;
}

bool IsSameTable(const smart_ptr<I_Table>& a, const smart_ptr<I_Table>& b)
{
    // Two null pointers do not count as the same table.
    return a && b && a.get() == b.get();
}

} // namespace

// Record lists

Node_Link_ListOfRecords::Node_Link_ListOfRecords() = default;

Node_Link_ListOfRecords::~Node_Link_ListOfRecords() = default;

void Node_Link_ListOfRecords::AssignArray(const smart_ptr<ExpressionArray>& expressions)
{
    mExpressions = expressions;
}

void Node_Link_ListOfRecords::AssignSubquery(const smart_ptr<Node_QueryExpr>& subquery)
{
    mSubquery = subquery;
}

void Node_Link_ListOfRecords::PreprocessSql(SqlEnvironment& environment)
{
    if (mSubquery)
    {
        // Exactly one source is allowed: having both is refused here, having neither further down.
        if (mExpressions)
            throw xInternalError(kErrInvalidParameter, kListLabel);
        // The new environment is made before the old one is deleted, so a failure in making it
        // leaves the query with the one it had. The query holds it as a raw pointer, hence the
        // release and the explicit delete; on a first preparation the delete may meet null, which
        // does nothing.
        SqlEnvironment* own = MakeSubqueryEnvironment(environment).release();
        delete mSubquery->mEnvironment;
        mSubquery->mEnvironment = own;
        mSubquery->PreprocessSql(*own);
        return;
    }
    if (!mExpressions)
        throw xInternalError(kErrInvalidParameter, kListLabel);
    // For expressions the count is settled here and ExecuteSql leaves it alone; for a subquery
    // each run sets it.
    mRecordCount = mExpressions->get_Count();
    for (uint32_t i = 1; i <= mExpressions->get_Count(); ++i)
    {
        const smart_ptr<I_ENode> expression = mExpressions->get_ItemAt(i);
        if (!expression)
            continue;
        // A null answer means that the expression stays as it is.
        if (const smart_ptr<I_ENode> replacement = expression->Preprocess(&environment))
        {
            mExpressions->RemoveItemAt(i);
            // Inserting after i - 1 puts the replacement in the place just freed: for i = 3 it
            // goes after item 2 and is third again. The count is the same afterwards, so the loop
            // and mRecordCount stay right.
            mExpressions->InsertAfterAt(replacement, i - 1);
        }
    }
}

void Node_Link_ListOfRecords::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    // Expressions need no run; they are evaluated when a position is read.
    if (!mSubquery)
        return;
    SqlEnvironment& own = mSubquery->mEnvironment ? *mSubquery->mEnvironment : environment;
    mSubquery->ExecuteSql(own, explain);
    if (mSubquery->get_ColumnCount() != 1)
        throw xCardinalitySQLError(kErrFieldCount);
    // A run that leaves no result has no records: the ids of an earlier run must not
    // be read through a cursor that is gone.
    mCursor = mSubquery->get_Cursor();
    mIdField = mCursor ? mCursor->get_Field(1) : nullptr;
    // Without a cursor or an id field the count is 0, which the statement refuses as too few
    // values.
    mRecordCount = mCursor && mIdField ? mCursor->get_RecordCount() : 0;
}

void Node_Link_ListOfRecords::Dump(I_OStream& stream)
{
    print(stream, "Link_ListOfRecords");
    stream.IndentRight();
    stream.IndentRight();
    if (mSubquery)
        print(stream, smart_ptr<I_Node>(static_cast<Node*>(mSubquery.get())));
    stream.IndentLeft();
    stream.IndentLeft();
}

uint32_t Node_Link_ListOfRecords::get_RecordForPosition(uint32_t position) const
{
    // Valid positions run from 1 to mRecordCount; with 3 records, 0 and 4 are both refused.
    if (position == 0 || position > mRecordCount)
        throw xCardinalitySQLError(kErrTooMuchValues);
    smart_ptr<I_Value> value;
    if (mExpressions)
    {
        // Evaluated anew at each call. When each record is paired with each, 2 left and 3 right
        // expressions mean that every left one is evaluated three times.
        const smart_ptr<I_ENode> expression = mExpressions->get_ItemAt(position);
        value = expression ? expression->toValue() : nullptr;
    }
    else if (mCursor && mIdField)
    {
        // The cursor has to move first, because the id field gives the value of the row the cursor
        // stands on. The move outlasts the call, although the method is const.
        mCursor->put_Position(position);
        value = mIdField->get_Value();
    }
    // An id that is not there (a NULL value) names record 0, which no table has: the
    // link refuses it.
    return value ? value->get_ULong() : 0;
}

// The statement

Node_LinkRecords::Node_LinkRecords(const String& linkName, const String& firstTable,
                                   const smart_ptr<Node_Link_ListOfRecords>& firstRecords, const String& secondTable,
                                   const smart_ptr<Node_Link_ListOfRecords>& secondRecords, bool each, bool link)
    : mLinkName(linkName), mFirstTableName(firstTable), mSecondTableName(secondTable), mFirstRecords(firstRecords),
      mSecondRecords(secondRecords), mEach(each), mLinkOrUnlink(link)
{
}

Node_LinkRecords::~Node_LinkRecords() = default;

void Node_LinkRecords::PreprocessSql(SqlEnvironment& environment)
{
    if (!mFirstRecords || !mSecondRecords)
        throw xInternalError(kErrInvalidParameter, kListLabel);
    // The lists are prepared before the tables are looked up, so an error in a list is reported
    // ahead of a missing table.
    mFirstRecords->PreprocessSql(environment);
    mSecondRecords->PreprocessSql(environment);
    const smart_ptr<I_Table> table1 = FindTable(environment, mFirstTableName);
    const smart_ptr<I_Table> table2 = FindTable(environment, mSecondTableName);
    // Cleared so that, when the choice below throws, a link from an earlier preparation is not
    // left for ExecuteSql to use.
    mLink = nullptr;
    if (mLinkName.length() > 0)
        PreprocessWithLinkName(environment, table1, table2);
    else
        PreprocessWithOutLinkName(environment, table1, table2);
    // Compares with the link's own first table. If the link runs from A to B and the statement
    // names B first, this is false and the lists swap sides; for a link of a table with itself it
    // is true.
    mFirstTableIsLeft = IsSameTable(mLink->get_Table(1), table1);
}

void Node_LinkRecords::PreprocessWithLinkName(SqlEnvironment& environment, const smart_ptr<I_Table>& table1,
                                              const smart_ptr<I_Table>& table2)
{
    smart_ptr<I_Link> link;
    {
        WarningsOff quiet;
        link = DatabaseOf(environment).get_Link(mLinkName);
    }
    if (!link)
        throw xLinkError(kErrLinkNotFound, mLinkName.c_str());
    if (!link->get_IsBetween(smart_ptr<const I_Table>(table1.get()), smart_ptr<const I_Table>(table2.get())))
    {
        const String& named = IsSameTable(link->get_Table(1), table1) ? mSecondTableName : mFirstTableName;
        throw xLinkError(kErrLinkWrongTable, named.c_str(), mLinkName.c_str());
    }
    mLink = link;
}

void Node_LinkRecords::PreprocessWithOutLinkName(SqlEnvironment&, const smart_ptr<I_Table>& table1,
                                                 const smart_ptr<I_Table>& table2)
{
    smart_ptr<I_Link> chosen;
    // Looking through the first table's links is enough, since a link between the two tables has
    // that table at one end.
    const uint16_t count = table1->get_LinkCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_Link> link = table1->get_Link(i);
        if (!link ||
            !link->get_IsBetween(smart_ptr<const I_Table>(table1.get()), smart_ptr<const I_Table>(table2.get())))
            continue;
        // The search goes on after a match so that a second one is noticed: with two links between
        // the tables, neither is picked and the statement has to name one.
        if (chosen)
            throw xLinkError(kErrLinkLinksAmbiguity);
        chosen = link;
    }
    if (!chosen)
    {
        String tables(mFirstTableName);
        tables += String(" ");
        tables += mSecondTableName;
        throw xLinkError(kErrLinkTablesNotLinked, tables.c_str());
    }
    mLink = chosen;
}

// LeftList and RightList turn the statement's order into the link's order; code that builds pairs
// must go through them, not through mFirstRecords and mSecondRecords.
const Node_Link_ListOfRecords& Node_LinkRecords::LeftList() const
{
    return mFirstTableIsLeft ? *mFirstRecords : *mSecondRecords;
}

const Node_Link_ListOfRecords& Node_LinkRecords::RightList() const
{
    return mFirstTableIsLeft ? *mSecondRecords : *mFirstRecords;
}

void Node_LinkRecords::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    if (!mLink)
        throw xInternalError(kErrInternal);
    mFirstRecords->ExecuteSql(environment, explain);
    mSecondRecords->ExecuteSql(environment, explain);
    // From here on the counts follow the link's sides. If the statement names the link's second
    // table first, with 1 record against 4, then leftCount is 4 and rightCount 1, which does not
    // switch to EACH.
    const uint32_t leftCount = LeftList().get_RecordCount();
    const uint32_t rightCount = RightList().get_RecordCount();
    // Refused before any pair is handed over, so an empty list changes no links.
    if (leftCount == 0 || rightCount == 0)
        throw xCardinalitySQLError(kErrTooFewValues);
    // Decided anew at each run: one record of the first side against several of the
    // other switches to EACH; several against one do not.
    if (mEach || (leftCount == 1 && rightCount > 1))
        LinkEachRecord(leftCount, rightCount);
    else
        LinkRecordPlain(leftCount, rightCount);
}

void Node_LinkRecords::LinkRecordPlain(uint32_t leftCount, uint32_t rightCount)
{
    // Pairs go by equal position, as in 1 with 1 and 2 with 2, so unequal counts such as 3 and 2
    // are refused before the first pair.
    if (leftCount != rightCount)
        throw xCardinalitySQLError(kErrTooMuchValues);
    for (uint32_t i = 1; i <= leftCount; ++i)
        HandPair(i, i);
}

void Node_LinkRecords::LinkEachRecord(uint32_t leftCount, uint32_t rightCount)
{
    // Hands over leftCount times rightCount pairs, all those of one left record together: 2 and 3
    // records give 6 calls.
    for (uint32_t i = 1; i <= leftCount; ++i)
        for (uint32_t j = 1; j <= rightCount; ++j)
            HandPair(i, j);
}

// The braces fix the order of evaluation: the left id is read before the right one. Linking and
// unlinking take the same pair, which lives only for this call.
void Node_LinkRecords::HandPair(uint32_t leftPosition, uint32_t rightPosition)
{
    // Two 32-bit record ids in a row, the left table's first: the layout the links
    // and their remote proxies read.
    uint32_t pair[2] = {LeftList().get_RecordForPosition(leftPosition),
                        RightList().get_RecordForPosition(rightPosition)};
    if (mLinkOrUnlink)
        mLink->LinkRecords(pair);
    else
        mLink->UnlinkRecords(pair);
}

void Node_LinkRecords::Dump(I_OStream& stream)
{
    print(stream, "LinkRecords");
    stream.IndentRight();
    stream.IndentRight();
    print(stream, mLinkName);
    print(stream, mFirstTableName);
    print(stream, mSecondTableName);
    print(stream, smart_ptr<I_Node>(static_cast<Node*>(mFirstRecords.get())));
    print(stream, smart_ptr<I_Node>(static_cast<Node*>(mSecondRecords.get())));
    // Shows EACH as the statement was built with it, not the switch that ExecuteSql may make for
    // one record against several.
    print(stream, mEach ? 1 : 0);
    print(stream, mLinkOrUnlink ? 1 : 0);
    stream.IndentLeft();
    stream.IndentLeft();
}

} // namespace zsql
} // namespace qmx
