/*
 * Resolves the two tables, and the join column index of each, that a join names directly or
 * through a stored link. Preprocess does the work: it looks the link up by name, matches the right
 * operand to one side of it and takes the other side as the table wanted on the left. The left
 * operand is either given and checked, or searched for among the operands. Operands must have
 * their mTable set beforehand, since matching reads it.
 */
#include "engine/sql/query/Node_Table_JoinOnUsingLink.h"

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Database.h"
#include "base/object/I_Link.h"
#include "base/object/I_Table.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/NodePrint.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/Node_Table_NonJoin.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrSqlSemanticError = 0x55000;
constexpr uint32_t kErrLinkNotFound = 0x81502;
constexpr uint32_t kErrLinkWrongTable = 0x81505;
constexpr uint32_t kErrLinkTablesNotLinked = 0x81514;

String NameOf(const Node_Table_NonJoin& reference)
{
    return toString(reference.mTableName.empty() ? reference.mCorrelationName : reference.mTableName);
}

// Compares object identity through I_Unknown, because the two pointers have different interface
// types. A null on either side never matches, so an operand without a table fails the link checks.
bool SameTable(const smart_ptr<I_Table>& a, const smart_ptr<I_TableEx>& b)
{
    return a && b && smart_ptr<I_Unknown>(a).get() == smart_ptr<I_Unknown>(b).get();
}

} // namespace

Node_Table_JoinOnUsingLink::Node_Table_JoinOnUsingLink(const smart_ptr<Node_Table_Join::OperandArray>& operands,
                                                       const smart_ptr<Node_Table_NonJoin>& left,
                                                       const smart_ptr<Node_Table_NonJoin>& right,
                                                       const String& linkName)
    : mOperands(operands), mLeft(left), mRight(right), mLinkName(linkName)
{
}

Node_Table_JoinOnUsingLink::~Node_Table_JoinOnUsingLink() = default;

// Success returns null, not a condition node; the result is left in the table and index members.
// Failures throw.
smart_ptr<I_ENode> Node_Table_JoinOnUsingLink::Preprocess(Environment* environment)
{
    // The right operand names the table the link must reach; a parenthesised join or
    // a derived table there names none.
    if (!mRight)
        throw xZSQL_Semantic(kErrSqlSemanticError);
    smart_ptr<I_Table> linkTable1;
    smart_ptr<I_Table> linkTable2;
    if (!mLinkName.isEmpty())
    {
        I_Database* database = environment ? dynamic_cast<I_Database*>(environment->mDatabase) : nullptr;
        mLink = database ? database->get_Link(mLinkName) : nullptr;
        if (!mLink)
            throw xLinkError(kErrLinkNotFound, mLinkName.c_str());
        linkTable1 = mLink->get_Table(1);
        linkTable2 = mLink->get_Table(2);
        if (!smart_ptr<I_TableEx>(linkTable1) || !smart_ptr<I_TableEx>(linkTable2))
            throw xLinkError(kErrLinkWrongTable, String("NULL").c_str(), mLinkName.c_str());
    }

    mRightTable = mRight->mTable;
    mRightIndex = mRight->get_JoinColumnIndex();
    // The side of the link the left operand must stand on.
    smart_ptr<I_Table> otherSide;
    if (mLink)
    {
        // For a link between A (side 1) and B (side 2) with B as right operand, otherSide becomes
        // A. When both sides are the same table, side 2 matches first and otherSide is that table
        // again.
        if (SameTable(linkTable2, mRightTable))
            otherSide = linkTable1;
        else if (SameTable(linkTable1, mRightTable))
            otherSide = linkTable2;
        else
            throw xLinkError(kErrLinkWrongTable, NameOf(*mRight).c_str(), mLinkName.c_str());
    }

    if (mLeft)
    {
        mLeftTable = mLeft->mTable;
        mLeftIndex = mLeft->get_JoinColumnIndex();
        // Without a link, any two operands are accepted as given.
        if (mLink && !SameTable(otherSide, mLeftTable))
            throw xLinkError(kErrLinkWrongTable, NameOf(*mLeft).c_str(), mLinkName.c_str());
        return nullptr;
    }
    if (!mLink)
        throw xZSQL_Semantic(kErrSqlSemanticError);
    // Rewrites mOperands in place, so the loop below must read the count afterwards. The null
    // argument drops the nested joins' clauses.
    PreprocessJoins(mOperands->get_Count(), mOperands, nullptr);
    String looked;
    for (uint32_t i = 1; i <= mOperands->get_Count(); ++i)
    {
        const smart_ptr<Node_Table_NonJoin>& reference = mOperands->get_ItemAt(i);
        // Skips by reference, not by table, so a self-link can still match another reference to
        // the same table.
        if (reference == mRight)
            continue;
        if (SameTable(otherSide, reference->mTable))
        {
            // The first match in list order wins.
            mLeftTable = reference->mTable;
            mLeftIndex = reference->get_JoinColumnIndex();
            return nullptr;
        }
        looked += NameOf(*reference);
        looked += " ";
    }
    throw xLinkError(kErrLinkTablesNotLinked, looked.c_str());
}

void Node_Table_JoinOnUsingLink::Dump(I_OStream& stream)
{
    print(stream, "Node_Table_JoinOnUsingLink");
    stream.IndentRight();
    print(stream, mLinkName);
    stream.IndentRight();
    for (uint32_t i = 1; mOperands && i <= mOperands->get_Count(); ++i)
        mOperands->get_ItemAt(i)->Dump(stream);
    stream.IndentLeft();
    stream.IndentLeft();
}

void Node_Table_JoinOnUsingLink::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>) {}

void Node_Table_JoinOnUsingLink::PreprocessSql(SqlEnvironment&) {}

} // namespace zsql
} // namespace qmx
