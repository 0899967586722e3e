/*
 * Turns a comma-separated FROM list into one join and runs it. ExtractJoinConditions moves
 * comparisons between two tables out of mWhere into clauses; PreprocessSql_Join adds clauses from
 * table links where too few were written and puts a single join into mFrom. PrepareWhereBeforeJoin
 * then files conditions on one table into mBeforeJoinWhere, and needs the join in mFrom by that
 * time to learn which entries are NULL-extended. Execute_Select_FromN_Where runs the filed
 * conditions, then the join, then what is left of mWhere. Positions count from 1, and 0 stands for
 * no single table.
 */
#include "engine/sql/query/Node_TableExpr_Join.h"

#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/errors/xZSQLException.h"
#include "base/object/I_Link.h"
#include "base/object/I_Table.h"
#include "base/sets/BitSet.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Pred.h"
#include "engine/expr/Node_Explain.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/schema/tables/TableStorage_Join_Array.h"
#include "engine/schema/tables/Table_Indirect.h"
#include "engine/schema/tables/Table_Join.h"
#include "engine/search/Query.h"
#include "engine/search/joins/JoinRebinding.h"
#include "engine/search/plan/PNode_Scan.h"
#include "engine/search/plan/Plan.h"
#include "engine/search/predicates/ENode_Pred_AndOr.h"
#include "engine/search/predicates/ENode_Pred_In.h"
#include "engine/search/predicates/ENode_Pred_IsNull.h"
#include "engine/search/predicates/ENode_Truth_Value.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/LinkAlias.h"
#include "engine/sql/query/Node_JoinSpec.h"
#include "engine/sql/query/Node_Table_Join.h"
#include "engine/sql/query/Node_Table_NonJoin.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrFeatureNotSupported = 0xA000;
constexpr uint32_t kErrDuplicatedJoinCondition = 0x21505;
constexpr uint32_t kErrSqlSemanticError = 0x55000;
constexpr uint32_t kErrLinkTablesNotLinked = 0x81514;
constexpr uint32_t kErrLinkLinksAmbiguity = 0x81515;
// EXISTS has a predicate class of the SQL layer; its kind is not among the search's own.
constexpr int32_t kPredExists = 18;
constexpr uint32_t kErrInternalInvalidParameter = 0x99513;
// A result that shares the record storage of a join table.
constexpr uint32_t kStorageOverJoin = 5;

ENode_Pred* AsPredicate(const smart_ptr<I_ENode>& node)
{
    return PredicateOf(node.get());
}

// A leaf without a bound field counts as no column, so RejectsNull answers false for it and the
// condition stays behind the join.
bool IsColumnOf(const smart_ptr<I_ENode>& node, uint32_t index)
{
    const ENode_Field* leaf = FieldLeafOf(node.get());
    return leaf && leaf->get_Field() && leaf->get_JoinColumnIndex() == index;
}

// The joined table of a prepared FROM list that is one.
Node_Table_Join* JoinOf(const Node_TableExpr::TableRefArray* from)
{
    return from && from->get_Count() == 1 ? dynamic_cast<Node_Table_Join*>(from->get_ItemAt(1).get()) : nullptr;
}

// An outer join of the FROM list adds NULL-extended rows for the entry.
bool IsNullExtended(const Node_Table_Join* join, const smart_ptr<TableOrAlias>& entry)
{
    return join && join->IsNullExtended(entry);
}

bool IsOwnLink(const I_Table& table, const smart_ptr<I_Link>& link)
{
    for (uint16_t i = 1; i <= table.get_LinkCount(); ++i)
        if (table.get_Link(i) == link)
            return true;
    return false;
}

// One empty slot per entry of the statement's table list, made once.
void EnsureSlots(smart_ptr<Node_TableExpr::ENodeArray>& slots, uint32_t count)
{
    if (slots)
        return;
    // The count matters on the first call alone; later calls return early and keep the conditions
    // already filed.
    slots = new Node_TableExpr::ENodeArray(count > 0 ? count : 1, true);
    slots->SetItemsCount(count);
}

// Replaces one slot without moving the others: for index 3 the third item goes out and the new one
// is put in after the second. The index must lie between 1 and the slot count.
void PutSlot(Node_TableExpr::ENodeArray& slots, uint32_t index, const smart_ptr<I_ENode>& condition)
{
    slots.RemoveItemAt(index);
    slots.InsertAfterAt(condition, index - 1);
}

} // namespace

// ---- Join comparisons of WHERE

void Node_TableExpr::ExtractJoinConditions(SqlEnvironment& environment, const smart_ptr<JoinClauseArray>& clauses)
{
    const smart_ptr<I_ENode> where(mWhere.get());
    // True means the root itself became a clause, as in `WHERE a.x = b.x`. It has no parent that
    // could remove it, so the WHERE is cleared here.
    if (RecursiveBuild_JoinLSpecList(clauses, environment, where, true))
    {
        mWhere = nullptr;
        return;
    }
    // Clauses taken out leave AND nodes with fewer children. A null answer from FixENodeTree keeps
    // mWhere as it stands.
    if (const smart_ptr<ENode_Pred> single = FixENodeTree(mWhere))
        mWhere = single;
}

// Walks the condition depth first and appends a clause for each join comparison it meets. It
// returns true when the node itself became a clause, which tells the caller to take that node out
// of its parent; false leaves the node in place, though its subtree may have lost nodes.
bool Node_TableExpr::RecursiveBuild_JoinLSpecList(const smart_ptr<JoinClauseArray>& clauses,
                                                  SqlEnvironment& environment, const smart_ptr<I_ENode>& node,
                                                  bool onAndChain)
{
    ENode_Pred* predicate = AsPredicate(node);
    if (predicate)
    {
        if (const smart_ptr<Node_JoinSpec> clause = GetJoinCondition(smart_ptr<ENode_Pred>(predicate)))
        {
            // Under an OR or a NOT the comparison does not restrict every row, so it
            // cannot become a join of the two tables.
            if (!onAndChain)
                throw xFeatureError(kErrFeatureNotSupported, "Not AND-type join");
            // The clause is prepared before the duplicate check because that check compares its
            // link and its two entries.
            clause->PreprocessSql(environment);
            if (Is_JoinSpec_AlreadyProcessed(*clauses, *clause))
                throw xCardinalitySQLError(kErrDuplicatedJoinCondition);
            clauses->AddItem(clause);
            return true;
        }
    }
    // The mark survives only along an unbroken run of ANDs from the root. Any other node clears it
    // for its whole subtree, so a join comparison found further down throws.
    const bool childrenOnChain = onAndChain && predicate && predicate->get_PredType() == kPred_And;
    uint32_t count = node->get_ChildCount();
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_ENode> child = node->get_Child(i);
        if (child && RecursiveBuild_JoinLSpecList(clauses, environment, child, childrenOnChain))
        {
            // The next child slides into the freed position, so both counters step back. In `a.x =
            // b.x AND a.y > 5` the first child leaves, count falls to 1, i goes to 0 and then to
            // 1, where `a.y > 5` now stands.
            node->RemoveChild(i);
            --count;
            --i;
        }
    }
    return false;
}

// Two clauses are the same when they share the link and the pair of entries, in either direction.
// The join type is not compared. A repeat written in WHERE is an error for the caller, one found
// through links is skipped.
bool Node_TableExpr::Is_JoinSpec_AlreadyProcessed(const JoinClauseArray& clauses, const Node_JoinSpec& clause)
{
    for (uint32_t i = 1; i <= clauses.get_Count(); ++i)
    {
        const Node_JoinSpec& other = *clauses.get_ItemAt(i);
        if (other.mLink == clause.mLink && ((other.mLeft == clause.mLeft && other.mRight == clause.mRight) ||
                                            (other.mLeft == clause.mRight && other.mRight == clause.mLeft)))
            return true;
    }
    return false;
}

// ---- Comma joins

void Node_TableExpr::PreprocessSql_Join(SqlEnvironment& environment, const smart_ptr<JoinClauseArray>& clauses)
{
    // The table list is taken while mFrom still holds the single items, since the last step
    // empties it. The middle step appends to the very clause array the join is then built on.
    const smart_ptr<NonJoinArray> tables = ToTableList(*mFrom);
    PreprocessImplicitJoin(environment, mFrom->get_Count(), tables, clauses);
    Replace_FromList_To_FromJoin(environment, tables, clauses, true);
}

void Node_TableExpr::PreprocessImplicitJoin(SqlEnvironment& environment, uint32_t count,
                                            const smart_ptr<NonJoinArray>& tables,
                                            const smart_ptr<JoinClauseArray>& clauses)
{
    // A tree over n tables has n - 1 clauses: three tables with two comparisons in WHERE need no
    // links, while with one comparison the links are looked up.
    if (clauses->get_Count() + 1 == count)
        return;
    // The result also covers temporary links of the clauses already present. These come back as
    // clauses of the same link and entries, and the check in the loop drops them.
    const smart_ptr<LinkAliasArray> links = GetLinks(*tables, *clauses);
    for (uint32_t i = 1; i <= links->get_Count(); ++i)
    {
        const LinkAlias& found = *links->get_ItemAt(i);
        const smart_ptr<Node_JoinSpec> clause(new Node_JoinSpec(kJoin_Inner, found.mLink,
                                                                environment.mTables->get_ItemAt(found.mLeftIndex),
                                                                environment.mTables->get_ItemAt(found.mRightIndex)));
        clause->mLeftIndex = found.mLeftIndex;
        clause->mRightIndex = found.mRightIndex;
        if (!Is_JoinSpec_AlreadyProcessed(*clauses, *clause))
            clauses->AddItem(clause);
    }
}

void Node_TableExpr::Replace_FromList_To_FromJoin(SqlEnvironment& environment, const smart_ptr<NonJoinArray>& tables,
                                                  const smart_ptr<JoinClauseArray>& clauses, bool sort)
{
    const smart_ptr<Node_Table_Join> join(new Node_Table_Join(tables, clauses));
    // Runs before mFrom is emptied, so a join that fails its checks throws with the FROM list
    // unchanged.
    join->QuickPreprocess(environment, sort);
    // The count check has passed, so no clauses means a single table, which stays in mFrom as it
    // is.
    if (join->mSpecifications->get_Count() == 0)
        return;
    while (mFrom->get_Count() > 0)
        mFrom->RemoveItemAt(mFrom->get_Count());
    mFrom->AddItem(smart_ptr<Node_TableRef>(join.get()));
    mIsJoin = true;
}

smart_ptr<Node_JoinSpec> GetJoinCondition(const smart_ptr<ENode_Pred>& predicate)
{
    EJoinType type;
    switch (predicate->get_PredType())
    {
    case kPred_Equal:
        type = kJoin_Inner;
        break;
    case kPred_StarEqual:
        type = kJoin_LeftOuter;
        break;
    case kPred_EqualStar:
        type = kJoin_RightOuter;
        break;
    case kPred_StarEqualStar:
        type = kJoin_FullOuter;
        break;
    default:
        // Any other predicate is an ordinary condition and stays in WHERE.
        return nullptr;
    }
    if (predicate->get_ChildCount() < 2)
        return nullptr;
    const ENode_Field* first = FieldLeafOf(predicate->get_Child(1).get());
    const ENode_Field* second = FieldLeafOf(predicate->get_Child(2).get());
    // Both sides must be fields of different tables. `a.x = a.y` and `a.x = 5` join nothing and
    // stay in WHERE as filters.
    if (!first || !second || first->get_JoinColumnIndex() == second->get_JoinColumnIndex())
        return nullptr;
    return smart_ptr<Node_JoinSpec>(new Node_JoinSpec(type, predicate, false));
}

smart_ptr<Node_TableExpr::NonJoinArray> ToTableList(const Node_TableExpr::TableRefArray& from)
{
    const uint32_t count = from.get_Count();
    const smart_ptr<Node_TableExpr::NonJoinArray> tables(new Node_TableExpr::NonJoinArray(count > 0 ? count : 1, true));
    for (uint32_t i = 1; i <= count; ++i)
    {
        Node_Table_NonJoin* reference = dynamic_cast<Node_Table_NonJoin*>(from.get_ItemAt(i).get());
        if (reference == nullptr)
            throw xZSQL_Semantic(kErrSqlSemanticError);
        tables->AddItem(smart_ptr<Node_Table_NonJoin>(reference));
    }
    return tables;
}

smart_ptr<LinkAliasArray> GetLinks(const Node_TableExpr::NonJoinArray& tables,
                                   const Node_TableExpr::JoinClauseArray& clauses)
{
    const uint32_t count = tables.get_Count();
    const smart_ptr<LinkAliasArray> result(new LinkAliasArray(10, true));
    std::vector<bool> linked(count, false);
    for (uint32_t i = 1; i < count; ++i)
    {
        const Node_Table_NonJoin& first = *tables.get_ItemAt(i);
        const smart_ptr<const I_Table> firstTable(first.mTable);
        const uint32_t ownLinks = first.mTable->get_LinkCount();
        // One counter runs over two sources. With 3 own links and 2 clauses, j from 1 to 3 takes
        // the table's links, and 4 and 5 take the links of clauses 1 and 2.
        for (uint32_t j = 1; j <= ownLinks + clauses.get_Count(); ++j)
        {
            smart_ptr<I_Link> link;
            if (j <= ownLinks)
                link = first.mTable->get_Link(static_cast<uint16_t>(j));
            else if (const smart_ptr<I_Link>& made = clauses.get_ItemAt(j - ownLinks)->mLink)
                // A link made for the statement; a table's own link (every link of a
                // database in memory is temporary too) is counted once, above.
                link = made->get_IsTemporary() && !IsOwnLink(*first.mTable, made) ? made : nullptr;
            if (!link)
                continue;
            // Starting after i reports a link between two list positions once, from the earlier
            // one, and never pairs a position with itself.
            for (uint32_t k = i + 1; k <= count; ++k)
            {
                const Node_Table_NonJoin& second = *tables.get_ItemAt(k);
                if (!link->get_IsBetween(firstTable, smart_ptr<const I_Table>(second.mTable)))
                    continue;
                linked[i - 1] = true;
                linked[k - 1] = true;
                result->AddItem(smart_ptr<LinkAlias>(
                    new LinkAlias(link, first.get_JoinColumnIndex(), second.get_JoinColumnIndex())));
            }
        }
    }
    // One table without a link is enough to throw, and the text then names both groups. A lone
    // table would fail here too; PreprocessImplicitJoin returns earlier for one table without
    // clauses.
    for (uint32_t i = 0; i < count; ++i)
    {
        if (linked[i])
            continue;
        std::vector<String> names;
        for (uint32_t n = 1; n <= count; ++n)
            names.push_back(tables.get_ItemAt(n)->mTable->get_Name());
        throw xLinkError(kErrLinkTablesNotLinked, TablesNotLinkedText(names, linked).c_str());
    }
    // Three tables need exactly two links; a third leaves the choice open. The count alone does
    // not prove a tree: two links between a and b plus one between c and d also make three for
    // four tables, and that cycle is found later by Node_Table_Join::CheckClauses.
    if (count != result->get_Count() + 1)
        throw xLinkError(kErrLinkLinksAmbiguity);
    return result;
}

// ---- Conditions before the join

void Node_TableExpr::PrepareWhereBeforeJoin(SqlEnvironment& environment)
{
    const uint32_t count = mWhere->get_ChildCount();
    if (count == 0)
        return;
    // A nonzero index means the condition as a whole belongs to one table, whatever its kind, so
    // even an OR can move in one piece.
    const uint32_t index = mWhere->get_JoinColumnIndex();
    if (index != 0)
    {
        EnsureSlots(mBeforeJoinWhere, environment.mTables->get_Count());
        if (!Can_WherePart_BeOptimized_To_Execute_BeforeJoin(environment, index))
            return;
        const smart_ptr<TableOrAlias>& entry = environment.mTables->get_ItemAt(index);
        // With b on the NULL-extended side, `b.x IS NULL` has to see the rows the join adds, so it
        // stays in mWhere. `b.x > 5` would drop those rows anyway and may run first.
        if (IsNullExtended(JoinOf(mFrom.get()), entry) && !RejectsNull(smart_ptr<I_ENode>(mWhere.get()), index))
            return;
        PutSlot(*mBeforeJoinWhere, index, smart_ptr<I_ENode>(mWhere.get()));
        mWhere = nullptr;
        return;
    }
    // Only the conjuncts of a top-level AND restrict every row on their own.
    if (mWhere->get_PredType() == kPred_And)
        ExtractBeforeJoinPredicatesFromWhere(environment, count);
}

// Files each conjunct that belongs to a single table, under the same two conditions as a whole
// WHERE. Conjuncts over several tables, or over none, stay where they are and filter the joined
// rows.
void Node_TableExpr::ExtractBeforeJoinPredicatesFromWhere(SqlEnvironment& environment, uint32_t count)
{
    const Node_Table_Join* join = JoinOf(mFrom.get());
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_ENode> child = mWhere->get_Child(i);
        if (!AsPredicate(child))
            continue;
        const uint32_t index = child->get_JoinColumnIndex();
        if (index == 0 || index > environment.mTables->get_Count())
            continue;
        EnsureSlots(mBeforeJoinWhere, environment.mTables->get_Count());
        if (!Can_WherePart_BeOptimized_To_Execute_BeforeJoin(environment, index))
            continue;
        if (IsNullExtended(join, environment.mTables->get_ItemAt(index)) && !RejectsNull(child, index))
            continue;
        // Conjuncts on one table gather in its slot: `a.x > 1 AND a.y < 9 AND b.z = 2` gives a a
        // merged condition of two parts and b a condition of one.
        PutSlot(*mBeforeJoinWhere, index, MergeConditions(child, mBeforeJoinWhere->get_ItemAt(index)));
        // TRUE takes the place of the moved conjunct instead of removing it, so the child count
        // and the positions still to visit stay valid.
        mWhere->ReplaceChild(i, smart_ptr<I_ENode>(new ENode_Truth_Value(kTruth_True)));
    }
}

void Node_TableExpr::ExecuteWhereBeforeJoin(SqlEnvironment& environment, const smart_ptr<Node_Table_Join>& join,
                                            const smart_ptr<Node_Explain>& explain)
{
    smart_ptr<Node_Explain> step;
    if (explain)
    {
        step = explain->MakeNewChild();
        step->mStartTime = GetMiliseconds();
    }
    const uint32_t count = join->mEntries->get_Count();
    const smart_ptr<Node_Table_Join::SelectionArray> sets(
        new Node_Table_Join::SelectionArray(count > 0 ? count : 1, true));
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<TableOrAlias>& entry = join->mEntries->get_ItemAt(i);
        // Slots follow the statement's table list, not the join's entry list, so the position is
        // looked up anew. An entry outside that list gets 0 and has no slot.
        const uint32_t position = environment.mTables->FindIndex(entry);
        const smart_ptr<I_ENode> before = mBeforeJoinWhere && position >= 1 && position <= mBeforeJoinWhere->get_Count()
                                              ? mBeforeJoinWhere->get_ItemAt(position)
                                              : nullptr;
        // Preparation leaves a WHERE part only for entries without an ON condition,
        // so at most one of the two is there.
        const smart_ptr<I_ENode> condition = before ? before : entry->get_TableCondition();
        if (condition)
        {
            // Only a WHERE part may change the join type. It drops NULL-extended rows, whereas an
            // ON condition merely decides which records match.
            if (before)
                join->ChangeJoinSpec(entry, condition);
            const smart_ptr<Query> query(new Query(entry->get_Table(), condition, true));
            sets->AddItem(query->Execute(step));
            continue;
        }
        const uint32_t start = step ? GetMiliseconds() : 0;
        const smart_ptr<BitSet> all = entry->get_Table()->SelectAllRecords();
        // An entry without a condition still adds a set, because the join finds its sets by entry
        // position.
        sets->AddItem(all);
        if (step)
        {
            const smart_ptr<Node_Explain> node = step->MakeNewChild();
            node->mKind = String("Table");
            node->mObject = entry->get_Table()->get_Name();
            node->mStartTime = start;
            node->mEndTime = GetMiliseconds();
            node->mAction = String("SelectAllRecords");
            node->mRows = all ? all->get_Count() : 0;
            node->mRowsShown = true;
        }
    }
    join->setSelectSets(sets);
    if (step)
    {
        step->mAction = String(("For each Table from " + std::to_string(count) +
                                " resolve its WHERE conditions that we can do before Joins")
                                   .c_str());
        step->mEndTime = GetMiliseconds();
    }
}

smart_ptr<I_TableEx> Node_TableExpr::Execute_Select_FromN_Where(SqlEnvironment& environment,
                                                                const smart_ptr<Node_Explain>& explain)
{
    smart_ptr<Node_Explain> step;
    if (explain)
    {
        step = explain->MakeNewChild();
        step->mStartTime = GetMiliseconds();
    }
    const smart_ptr<Node_Table_Join> join(JoinOf(mFrom.get()));
    if (!join)
        throw xZSQL_Semantic(kErrSqlSemanticError);
    // Comes before the conditions, which select records from these operands' tables.
    for (uint32_t i = 1; i <= join->mOperands->get_Count(); ++i)
        join->mOperands->get_ItemAt(i)->ReadRowsAgain(environment);
    // Hands the join its record sets, so it must precede ExecuteSql, which reads them while
    // building the pairs.
    ExecuteWhereBeforeJoin(environment, join, step);
    join->ExecuteSql(environment, step);
    const smart_ptr<I_TableEx> joined = join->mTable;
    AddCursorTable(smart_ptr<I_Table>(joined));
    AddJoinedResultCursors(*join);
    // Conjuncts that ran on single tables stand here as TRUE, so they filter nothing a second
    // time.
    if (mWhere)
    {
        // Whatever its kind, the rest of the WHERE filters the joined rows.
        PrepareENode_AfterJoin(joined, smart_ptr<I_ENode>(mWhere.get()), smart_ptr<I_ENode>(mWhere.get()), 0);
        const smart_ptr<Plan> plan(new Plan(joined));
        const smart_ptr<PNode_Scan> scan(new PNode_Scan(plan, smart_ptr<I_ENode>(mWhere.get()), true));
        const smart_ptr<BitSet> rows = scan->Execute(nullptr, step);
        const auto* table = dynamic_cast<const Table_Join*>(joined.get());
        auto* storage = table ? dynamic_cast<TableStorage_Join_Array*>(table->get_JoinStorage().get()) : nullptr;
        if (!storage)
            throw xInternalError(kErrInternalInvalidParameter, "Node_TableExpr::Execute_Select_FromN_Where");
        // A null set from the scan counts as no restriction. The selection is placed on the join's
        // own storage before the result is built over that table.
        storage->SetSelection(rows ? rows : joined->SelectAllRecords());
    }
    const smart_ptr<Table_Indirect> result = CreateResultTable_WithWhere(environment, joined, kStorageOverJoin, step);
    if (step)
    {
        step->mEndTime = GetMiliseconds();
        step->mAction = String("Build JoinTable");
        step->mRows = result->get_RecordCount();
        step->mRowsShown = true;
    }
    return smart_ptr<I_TableEx>(result.get());
}

// Gives the position of the one child of WHERE that belongs to the table. 0 covers both none and
// several: for children with indexes 1, 2, 1, a search for 2 gives 2 and a search for 1 gives 0.
uint32_t Node_TableExpr::ExecuteWhereBeforeJoin_FindIndexOfExclusiveENode(uint32_t index) const
{
    uint32_t found = 0;
    const uint32_t count = mWhere ? mWhere->get_ChildCount() : 0;
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_ENode> child = mWhere->get_Child(i);
        if (!child || child->get_JoinColumnIndex() != index)
            continue;
        if (found != 0)
            return 0;
        found = i;
    }
    return found;
}

bool Is_Or_Type_Predicate(const smart_ptr<ENode_Pred>& predicate)
{
    const int32_t kind = predicate->get_PredType();
    return kind == kPred_Or || kind == kPred_In || kind == kPredExists;
}

bool Can_WherePart_BeOptimized_To_Execute_BeforeJoin(const SqlEnvironment& environment, uint32_t index)
{
    // The range test comes first so that the list is not read outside its bounds. An entry with an
    // ON condition is refused because ExecuteWhereBeforeJoin runs just one condition per entry,
    // and the WHERE part would displace it.
    return index >= 1 && index <= environment.mTables->get_Count() &&
           !environment.mTables->get_ItemAt(index)->get_TableCondition();
}

// False is the cautious answer: the condition then runs after the join, where it is correct for
// NULL-extended rows too. True allows it to move and lets ChangeJoinSpec narrow the outer join.
bool RejectsNull(const smart_ptr<I_ENode>& condition, uint32_t index)
{
    const ENode_Pred* predicate = AsPredicate(condition);
    if (!predicate)
        return false;
    switch (predicate->get_PredType())
    {
    case kPred_Less:
    case kPred_LessEqual:
    case kPred_NotEqual:
    case kPred_GreaterEqual:
    case kPred_Greater:
    case kPred_Equal:
    case kPred_Between:
    case kPred_Like:
    case kPred_RegEx:
        // Only the first operand is looked at, so `b.x > 5` qualifies and `5 < b.x` stays behind
        // the join.
        return IsColumnOf(predicate->get_Child(1), index);
    case kPred_In:
    {
        // A NULL tested value is in no list, NOT IN included.
        const auto* in = dynamic_cast<const ENode_Pred_In*>(predicate);
        return in ? IsColumnOf(in->get_Tested(), index) : IsColumnOf(predicate->get_Child(1), index);
    }
    case kPred_IsNull:
    {
        const auto* test = dynamic_cast<const ENode_Pred_IsNull*>(predicate);
        // Plain IS NULL accepts the added rows, so only the negated form counts.
        return test && test->get_NotFlag() && IsColumnOf(predicate->get_Child(1), index);
    }
    case kPred_And:
        // One conjunct that is not true keeps the whole AND from being true, so the first one
        // found settles it.
        for (uint32_t i = 1; i <= predicate->get_ChildCount(); ++i)
            if (RejectsNull(predicate->get_Child(i), index))
                return true;
        return false;
    default:
        // OR and NOT end here, even if each of their branches would reject NULL.
        return false;
    }
}

} // namespace zsql
} // namespace qmx
