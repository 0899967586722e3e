/*
 * Prepares and runs one join over two or more tables. PreprocessSql flattens nested joins and
 * registers their tables, while QuickPreprocess starts from tables and clauses already bound; both
 * fill mEntries in operand order, so operand i and entry i are the same table, and check that the
 * clauses form one tree. ExecuteSql turns the clauses into JoinPairs over the sets from
 * setSelectSets and leaves the joined table in mTable. Since flattening loses the parentheses,
 * each written clause remembers the tables of its two operands, and the outer join logic relies on
 * those lists.
 */
#include "engine/sql/query/Node_Table_Join.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/sets/BitSet.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/search/Query.h"
#include "engine/search/joins/Join.h"
#include "engine/search/joins/JoinOperand.h"
#include "engine/search/joins/JoinPair.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/Node_Table_NonJoin.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrFeatureNotSupported = 0xA000;
constexpr uint32_t kErrTooFewJoinConditions = 0x21504;
constexpr uint32_t kErrSqlSemanticError = 0x55000;
constexpr uint32_t kErrLinkTablesNotLinked = 0x81514;
constexpr uint32_t kErrLinkLinksAmbiguity = 0x81515;
constexpr uint32_t kErrInternalInvalidParameter = 0x99513;

// The set of entry positions a position belongs to, for the check that the clauses
// join the tables into one tree.
uint32_t Root(std::vector<uint32_t>& parent, uint32_t position)
{
    // Follows the parents up to a position that is its own parent and shortens the path on the
    // way: with 1 under 2 and 2 under 3, a call for 1 hangs 1 directly under 3 and returns 3.
    while (parent[position] != position)
        position = parent[position] = parent[parent[position]];
    return position;
}

} // namespace

// The arrays are shared with the caller, not copied, and PreprocessJoins edits them in place. The
// entries start empty and preparation appends to them, so a node is to be prepared once.
Node_Table_Join::Node_Table_Join(const smart_ptr<OperandArray>& operands, const smart_ptr<SpecArray>& clauses)
    : mOperands(operands), mSpecifications(clauses), mEntries(new EntryArray(10, true))
{
}

Node_Table_Join::~Node_Table_Join() = default;

void Node_Table_Join::PreprocessSql(SqlEnvironment& environment)
{
    // Flattening comes first, so that the checks and the registration below see the tables and
    // clauses of nested joins as well.
    PreprocessJoins(mOperands->get_Count(), mOperands, mSpecifications);
    // A null clause stands for a natural join. It is refused before anything reads through the
    // clauses.
    for (uint32_t i = 1; i <= mSpecifications->get_Count(); ++i)
        if (!mSpecifications->get_ItemAt(i))
            throw xFeatureError(kErrFeatureNotSupported, "Natural join");
    CheckClauseCount();
    for (uint32_t i = 1; i <= mOperands->get_Count(); ++i)
    {
        const smart_ptr<Node_Table_NonJoin>& table = mOperands->get_ItemAt(i);
        table->PreprocessSql(environment);
        // Index 0 means the reference is not yet in the environment's table list. The view step
        // has to put it there, because the index is used right afterwards to fetch the entry.
        if (table->get_JoinColumnIndex() == 0)
            table->PreprocessSql_View(environment);
        mEntries->AddItem(environment.mTables->get_ItemAt(table->get_JoinColumnIndex()));
    }
    // An ON condition may name any table of the join, so clauses are bound after the last table is
    // registered. CheckClauses follows because it needs their bound entries.
    for (uint32_t i = 1; i <= mSpecifications->get_Count(); ++i)
        mSpecifications->get_ItemAt(i)->PreprocessSql(environment);
    CheckClauses();
}

// For operands that already have a join column index and clauses whose entries are set. Sorting
// comes last, since it counts on the clauses being a tree.
void Node_Table_Join::QuickPreprocess(SqlEnvironment& environment, bool sort)
{
    CheckClauseCount();
    BuildTableList(environment);
    CheckClauses();
    if (sort)
        SortSpecifications(environment);
}

void Node_Table_Join::CheckClauseCount() const
{
    const uint32_t tables = mOperands->get_Count();
    const uint32_t clauses = mSpecifications ? mSpecifications->get_Count() : 0;
    // Three tables need two clauses: one clause throws here, three throw below. Adding 1 to the
    // clauses rather than subtracting from the tables keeps the unsigned arithmetic right for an
    // empty list.
    if (clauses + 1 < tables)
        throw xCardinalitySQLError(kErrTooFewJoinConditions);
    if (clauses + 1 > tables)
        throw xZSQL_Semantic(kErrSqlSemanticError);
}

void Node_Table_Join::CheckClauses() const
{
    const uint32_t count = mEntries->get_Count();
    std::vector<bool> linked(count, false);
    // Position 0 stays unused, so left[i] and right[i] belong to clause i.
    std::vector<uint32_t> left(mSpecifications->get_Count() + 1), right(left.size());
    for (uint32_t i = 1; i <= mSpecifications->get_Count(); ++i)
    {
        const Node_JoinSpec& clause = *mSpecifications->get_ItemAt(i);
        left[i] = mEntries->FindIndex(clause.mLeft);
        right[i] = mEntries->FindIndex(clause.mRight);
        // A clause over a table outside the join (of an enclosing query, say) joins nothing here.
        if (left[i] == 0 || right[i] == 0)
            throw xZSQL_Semantic(kErrSqlSemanticError);
        linked[left[i] - 1] = true;
        linked[right[i] - 1] = true;
    }
    // Tables that no clause touches are reported first, with their names; a cycle is looked for
    // only when each table is linked.
    if (std::find(linked.begin(), linked.end(), false) != linked.end())
    {
        std::vector<String> names;
        for (uint32_t i = 1; i <= count; ++i)
            names.push_back(mEntries->get_ItemAt(i)->get_Name());
        throw xLinkError(kErrLinkTablesNotLinked, TablesNotLinkedText(names, linked).c_str());
    }
    // With one clause fewer than tables, clauses that never close a cycle join all tables.
    std::vector<uint32_t> parent(count + 1);
    std::iota(parent.begin(), parent.end(), 0u);
    // Each clause merges the groups of its two tables. With four tables and the clauses a-b, a-b
    // and c-d each table is linked, but the second a-b finds both ends in one group and throws, as
    // c and d could never be reached from a.
    for (uint32_t i = 1; i < left.size(); ++i)
    {
        const uint32_t a = Root(parent, left[i]);
        const uint32_t b = Root(parent, right[i]);
        if (a == b)
            throw xLinkError(kErrLinkLinksAmbiguity);
        parent[a] = b;
    }
}

void Node_Table_Join::BuildTableList(SqlEnvironment& environment)
{
    for (uint32_t i = 1; i <= mOperands->get_Count(); ++i)
    {
        const uint32_t index = mOperands->get_ItemAt(i)->get_JoinColumnIndex();
        // An operand that was never registered has index 0. Stopping here keeps mEntries in step
        // with mOperands.
        if (index == 0 || index > environment.mTables->get_Count())
            throw xZSQL_Semantic(kErrSqlSemanticError);
        mEntries->AddItem(environment.mTables->get_ItemAt(index));
    }
}

// Puts the clauses in the reverse of the order in which they are to be joined, because
// BuildJoinPairs reads them from the end. For entries a, b, c the result is b-c, a-b, so a-b is
// joined first and b-c after it.
void Node_Table_Join::SortSpecifications(SqlEnvironment&)
{
    const uint32_t count = mEntries->get_Count();
    // Two entries have a single clause, so there is nothing to order.
    if (count <= 2)
        return;
    const smart_ptr<SpecArray> sorted(new SpecArray(count - 1, true));
    for (uint32_t p = count; p >= 1; --p)
    {
        const smart_ptr<TableOrAlias>& first = mEntries->get_ItemAt(p);
        for (uint32_t q = p + 1; q <= count; ++q)
        {
            const smart_ptr<TableOrAlias>& second = mEntries->get_ItemAt(q);
            for (uint32_t i = 1; i <= mSpecifications->get_Count(); ++i)
            {
                const smart_ptr<Node_JoinSpec>& clause = mSpecifications->get_ItemAt(i);
                if ((clause->mLeft == first && clause->mRight == second) ||
                    (clause->mLeft == second && clause->mRight == first))
                {
                    sorted->AddItem(clause);
                    // One clause per pair of entries is enough: CheckClauses has already refused a
                    // second one as a cycle.
                    break;
                }
            }
        }
    }
    mSpecifications = sorted;
}

// Tells on which side of the clause a table stands. In `a LEFT JOIN (b JOIN c ON ..) ON a.x = b.x`
// c is on the right of the LEFT JOIN, although that clause compares only a and b.
Node_Table_Join::Operand Node_Table_Join::OperandOf(const Node_JoinSpec& clause,
                                                    const smart_ptr<TableOrAlias>& entry) const
{
    // Without recorded operands the clause comes from WHERE or from a link, and then just its two
    // entries have a side.
    if (clause.mLeftOperandTables.empty())
        return clause.mLeft == entry ? Operand::kLeft : clause.mRight == entry ? Operand::kRight : Operand::kNeither;
    const auto holds = [](const std::vector<const Node_Table_NonJoin*>& tables, const Node_Table_NonJoin* table)
    { return std::find(tables.begin(), tables.end(), table) != tables.end(); };
    for (uint32_t i = 1; i <= mOperands->get_Count() && i <= mEntries->get_Count(); ++i)
    {
        if (mEntries->get_ItemAt(i) != entry)
            continue;
        const Node_Table_NonJoin* table = mOperands->get_ItemAt(i).get();
        if (holds(clause.mLeftOperandTables, table))
            return Operand::kLeft;
        return holds(clause.mRightOperandTables, table) ? Operand::kRight : Operand::kNeither;
    }
    return Operand::kNeither;
}

// Turns clauses so that their left entry is the one that comes first. For an inner join that is
// entry order; for a written outer join it is the operand: `a LEFT JOIN b ON b.x = a.x` names b
// first but is turned, because a stands in the left operand.
void Node_Table_Join::SetJoinDirectionLikeFromOrder(bool mirror)
{
    for (uint32_t i = 1; i <= mSpecifications->get_Count(); ++i)
    {
        Node_JoinSpec& clause = *mSpecifications->get_ItemAt(i);
        // An outer join preserves the side it was written on; the others follow the
        // entry order.
        const bool written = clause.mType != kJoin_Inner && !clause.mLeftOperandTables.empty();
        const bool rightFirst = written ? OperandOf(clause, clause.mRight) == Operand::kLeft &&
                                              OperandOf(clause, clause.mLeft) != Operand::kLeft
                                        : mEntries->FindIndex(clause.mRight) < mEntries->FindIndex(clause.mLeft);
        if (rightFirst)
        {
            clause.revert_Direction();
            // With mirror the type changes together with the sides; otherwise the caller gets the
            // new direction under the old type.
            if (mirror)
                clause.ChangeType();
        }
    }
}

bool Node_Table_Join::AddsNullRowsTo(EJoinType type, Operand side)
{
    // A left outer join fills the right side with NULLs, a right outer join the left side, a full
    // outer join both. For kNeither and for inner joins the answer is false.
    return ((type == kJoin_LeftOuter || type == kJoin_FullOuter) && side == Operand::kRight) ||
           ((type == kJoin_RightOuter || type == kJoin_FullOuter) && side == Operand::kLeft);
}

// One clause is enough, and it need not name the table: in `a JOIN b ON .. RIGHT JOIN c ON ..`
// both a and b are NULL-extended, since both stand in the left operand of the RIGHT JOIN.
bool Node_Table_Join::IsNullExtended(const smart_ptr<TableOrAlias>& entry) const
{
    for (uint32_t i = 1; i <= mSpecifications->get_Count(); ++i)
    {
        const Node_JoinSpec& clause = *mSpecifications->get_ItemAt(i);
        if (AddsNullRowsTo(clause.mType, OperandOf(clause, entry)))
            return true;
    }
    return false;
}

// Narrows the outer joins after a WHERE part that rejects NULL has run on the entry. If the entry
// is on the right, FULL OUTER becomes RIGHT OUTER and LEFT OUTER becomes INNER. A second run of
// the statement changes nothing more, because the narrowed types no longer add NULL rows to that
// side.
void Node_Table_Join::ChangeJoinSpec(const smart_ptr<TableOrAlias>& entry, const smart_ptr<I_ENode>&)
{
    for (uint32_t i = 1; i <= mSpecifications->get_Count(); ++i)
    {
        Node_JoinSpec& clause = *mSpecifications->get_ItemAt(i);
        const Operand side = OperandOf(clause, entry);
        if (!AddsNullRowsTo(clause.mType, side))
            continue;
        // Only rows with a record of the entry's table are left, so the side that holds
        // it is the one preserved, if any.
        if (clause.mType == kJoin_FullOuter)
            clause.mType = side == Operand::kLeft ? kJoin_LeftOuter : kJoin_RightOuter;
        else
            clause.mType = kJoin_Inner;
    }
}

// Set i belongs to entry i. A null set is passed on as null and is not replaced by the whole
// table.
void Node_Table_Join::setSelectSets(const smart_ptr<SelectionArray>& selections)
{
    mSelections = selections;
    mSelectionsGiven = true;
}

// Builds one side of a pair: the entry, its records and, where the ON condition has a part for
// this entry, the records matching that part. With records {1, 2, 3} and matches {2, 3, 9} an
// inner join takes {2, 3}. An outer join keeps {1, 2, 3} and gets the matches separately, since a
// preserved record that fails ON still yields a NULL-extended row.
smart_ptr<JoinOperand> Node_Table_Join::JoinOperandOf(const Node_JoinSpec& clause,
                                                      const smart_ptr<TableOrAlias>& entry) const
{
    const uint32_t position = mEntries->FindIndex(entry);
    smart_ptr<Set> records;
    if (mSelectionsGiven && mSelections && position >= 1 && position <= mSelections->get_Count())
        records = mSelections->get_ItemAt(position);
    else
        records = entry->get_Table()->SelectAllRecords();
    const smart_ptr<I_ENode> match = clause.MatchConditionOf(entry);
    smart_ptr<Set> matching;
    if (match)
    {
        const smart_ptr<Query> query(new Query(entry->get_Table(), match, true));
        matching = query->Execute(nullptr);
        // A WHERE that rejects the NULL-extended rows made the join inner: there the
        // ON part only narrows the records that take part.
        if (clause.mType == kJoin_Inner)
            records = records && matching ? records->Intersection(matching) : nullptr;
    }
    const smart_ptr<JoinOperand> side(new JoinOperand(entry, records));
    if (match)
        side->put_Matching(matching);
    return side;
}

// In a self join whose parent entry is on the right, the pair is first built right to left under
// the mirrored type and then wrapped under the clause's own type, so the same entry stays
// preserved.
smart_ptr<JoinPair> Node_Table_Join::JoinPairOf(const Node_JoinSpec& clause) const
{
    const smart_ptr<JoinOperand> left = JoinOperandOf(clause, clause.mLeft);
    const smart_ptr<JoinOperand> right = JoinOperandOf(clause, clause.mRight);
    // The builders follow a link of a table to itself from a pair's left record to its
    // children unless the pair stands exchanged.
    if (clause.mParentEntry == clause.mRight && left->get_Table() == right->get_Table())
        return smart_ptr<JoinPair>(new JoinPair(
            smart_ptr<JoinPair>(new JoinPair(right, left, clause.mLink, Mirrored(clause.mType))), false, clause.mType));
    return smart_ptr<JoinPair>(new JoinPair(left, right, clause.mLink, clause.mType));
}

smart_ptr<Node_Table_Join::PairArray> Node_Table_Join::BuildJoinPairs() const
{
    const uint32_t count = mSpecifications->get_Count();
    const smart_ptr<PairArray> pairs(new PairArray(count > 0 ? count : 1, true));
    // Once a right operand is a join itself and an outer join takes part, the flat clause order no
    // longer gives the written result, so the pairs follow the parentheses. With inner joins alone
    // the flat order will do.
    if (HasJoinAsRightOperand())
    {
        std::vector<uint32_t> all(mOperands->get_Count());
        std::iota(all.begin(), all.end(), 1u);
        if (!OnlyInnerJoins(all))
        {
            AppendWrittenPairs(all, *pairs);
            return pairs;
        }
    }
    // Read backwards because nested clauses were appended after the clauses that join their rows,
    // and SortSpecifications also stores the first join last.
    for (uint32_t i = count; i >= 1; --i)
        pairs->AddItem(JoinPairOf(*mSpecifications->get_ItemAt(i)));
    return pairs;
}

// True for `a LEFT JOIN (b JOIN c ON ..) ON ..`, whose right operand has two tables. A single
// clause without recorded operands rules the written order out for the whole join.
bool Node_Table_Join::HasJoinAsRightOperand() const
{
    bool nested = false;
    for (uint32_t i = 1; i <= mSpecifications->get_Count(); ++i)
    {
        const Node_JoinSpec& clause = *mSpecifications->get_ItemAt(i);
        // A clause taken from WHERE, or made for a comma-separated list, has no operands written.
        if (clause.mLeftOperandTables.empty())
            return false;
        nested = nested || clause.mRightOperandTables.size() > 1;
    }
    return nested;
}

// The positions come out ascending whatever the order of the given tables; ClauseJoining depends
// on that when it compares lists.
std::vector<uint32_t> Node_Table_Join::PositionsOf(const std::vector<const Node_Table_NonJoin*>& tables) const
{
    std::vector<uint32_t> positions;
    for (uint32_t i = 1; i <= mOperands->get_Count(); ++i)
        if (std::find(tables.begin(), tables.end(), mOperands->get_ItemAt(i).get()) != tables.end())
            positions.push_back(i);
    return positions;
}

// Finds the clause whose two operands together are exactly these tables. `a JOIN (b JOIN c ON ..)
// ON ..` is flattened to b, c, a: positions {1, 2, 3} give the outer clause, {1, 2} that of b and
// c, and {2, 3} none. The positions must be ascending.
const Node_JoinSpec* Node_Table_Join::ClauseJoining(const std::vector<uint32_t>& positions) const
{
    for (uint32_t i = 1; i <= mSpecifications->get_Count(); ++i)
    {
        const Node_JoinSpec& clause = *mSpecifications->get_ItemAt(i);
        if (clause.mLeftOperandTables.size() + clause.mRightOperandTables.size() != positions.size())
            continue;
        std::vector<uint32_t> joined = PositionsOf(clause.mLeftOperandTables);
        const std::vector<uint32_t> right = PositionsOf(clause.mRightOperandTables);
        joined.insert(joined.end(), right.begin(), right.end());
        std::sort(joined.begin(), joined.end());
        if (joined == positions)
            return &clause;
    }
    return nullptr;
}

// Descends the written tree from the clause over these tables. A single table counts as inner; a
// group that no clause joins gives false.
bool Node_Table_Join::OnlyInnerJoins(const std::vector<uint32_t>& positions) const
{
    if (positions.size() <= 1)
        return true;
    const Node_JoinSpec* clause = ClauseJoining(positions);
    return clause && clause->mType == kJoin_Inner && OnlyInnerJoins(PositionsOf(clause->mLeftOperandTables)) &&
           OnlyInnerJoins(PositionsOf(clause->mRightOperandTables));
}

// Walks the written tree: the pairs of the left operand, then the clause's own pair, then the
// right operand, whose handling depends on its joins. The callers pass positions that form one
// operand, so a group without a clause is an internal error.
void Node_Table_Join::AppendWrittenPairs(const std::vector<uint32_t>& positions, PairArray& pairs) const
{
    const Node_JoinSpec* clause = ClauseJoining(positions);
    if (!clause)
        throw xInternalError(kErrInternalInvalidParameter, "Node_Table_Join::AppendWrittenPairs");
    const std::vector<uint32_t> left = PositionsOf(clause->mLeftOperandTables);
    const std::vector<uint32_t> right = PositionsOf(clause->mRightOperandTables);
    if (left.size() > 1)
        AppendWrittenPairs(left, pairs);
    smart_ptr<JoinPair> pair = JoinPairOf(*clause);
    if (right.size() == 1)
    {
        pairs.AddItem(pair);
        return;
    }
    if (clause->mType == kJoin_Inner && OnlyInnerJoins(right))
    {
        // Inner joins join the same rows in any order, but the planner takes an outer
        // pair's neighbours in the order given: each pair of the operand goes where it
        // meets a table joined already.
        pairs.AddItem(pair);
        // Collects the tables of the pairs placed so far, including the one just added, as the
        // starting point for placing the rest.
        const smart_ptr<JoinTableArray> joined(new JoinTableArray(10, false));
        for (uint32_t i = 1; i <= pairs.get_Count(); ++i)
        {
            pairs.get_ItemAt(i)->get_Left()->AppendTablesTo(*joined);
            pairs.get_ItemAt(i)->get_Right()->AppendTablesTo(*joined);
        }
        const smart_ptr<PairArray> operand(new PairArray(static_cast<uint32_t>(right.size()), false));
        AppendWrittenPairs(right, *operand);
        while (operand->get_Count() > 0)
        {
            // For `a JOIN (b JOIN c ON .. JOIN d ON c.y = d.y) ON a.x = d.x` a and d are joined
            // already: b-c meets neither, so c-d goes first and b-c after it. If no pair meets a
            // joined table, the first one is taken, so the loop still ends.
            uint32_t next = 1;
            for (uint32_t i = 1; i <= operand->get_Count(); ++i)
            {
                const JoinPair& candidate = *operand->get_ItemAt(i);
                if (joined->FindIndex(candidate.get_Left()->get_TableOrAlias()) != 0 ||
                    joined->FindIndex(candidate.get_Right()->get_TableOrAlias()) != 0)
                {
                    next = i;
                    break;
                }
            }
            const smart_ptr<JoinPair> placed = operand->get_ItemAt(next);
            placed->get_Left()->AppendTablesTo(*joined);
            placed->get_Right()->AppendTablesTo(*joined);
            pairs.AddItem(placed);
            operand->RemoveItemAt(next);
        }
        return;
    }
    // The operand is joined whole, as the pair's right operand.
    if (std::find(right.begin(), right.end(), mEntries->FindIndex(clause->mLeft)) != right.end())
        pair = new JoinPair(pair, false, Mirrored(pair->get_Type()));
    // At this point the pair's right side lies in the nested operand, exchanged above where ON
    // named it first. The nested pairs get a list of their own, so that in `a LEFT JOIN (b JOIN c
    // ON ..) ON ..` a row of a without a partner gets NULLs for b and c together.
    const smart_ptr<PairArray> nested(new PairArray(static_cast<uint32_t>(right.size()), true));
    AppendWrittenPairs(right, *nested);
    pair->get_Right()->put_NestedPairs(nested);
    pairs.AddItem(pair);
}

namespace
{

// An outer join uses up the table conditions of its entries; a statement run again
// from the plan pool needs them as its preparation left them.
class KeptTableConditions
{
public:
    explicit KeptTableConditions(const Node_Table_Join::EntryArray& entries) : mEntries(entries)
    {
        for (uint32_t i = 1; i <= entries.get_Count(); ++i)
            mConditions.push_back(entries.get_ItemAt(i)->get_TableCondition());
    }
    // A destructor does the restoring, so the conditions also come back when the join throws.
    ~KeptTableConditions()
    {
        for (uint32_t i = 1; i <= mEntries.get_Count() && i <= mConditions.size(); ++i)
            mEntries.get_ItemAt(i)->put_TableCondition(mConditions[i - 1]);
    }
    KeptTableConditions(const KeptTableConditions&) = delete;
    KeptTableConditions& operator=(const KeptTableConditions&) = delete;

private:
    // Only a reference: the guard must not outlive the entry array, which holds for a local of
    // ExecuteSql.
    const Node_Table_Join::EntryArray& mEntries;
    std::vector<smart_ptr<I_ENode>> mConditions;
};

} // namespace

void Node_Table_Join::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain> explain)
{
    // Has to stand before the call to Join, so that the conditions are saved while they are still
    // whole.
    const KeptTableConditions kept(*mEntries);
    // The join table's columns follow the entry list, so that the join column index
    // of every table is the same in the join table as in the statement.
    mTable = smart_ptr<I_TableEx>(Join(BuildJoinPairs(), nullptr, mEntries, explain));
    if (!mTable)
        throw xInternalError(kErrInternalInvalidParameter, "Node_Table_Join::ExecuteSql");
}

smart_ptr<Node_Table_NonJoin> Node_Table_Join::get_TableList_Element(uint32_t index) const
{
    return mOperands->get_ItemAt(index);
}

// Prints clause i with operands i and i + 1, by list position and not by the tables the clause
// names. For a, b, c that is clause 1 with a and b, then clause 2 with b and c.
void Node_Table_Join::Dump(I_OStream& stream)
{
    print(stream, "Table_Join");
    stream.IndentRight();
    const uint32_t tables = mOperands->get_Count();
    for (uint32_t i = 1; i < tables && i <= mSpecifications->get_Count(); ++i)
    {
        if (const smart_ptr<Node_JoinSpec>& clause = mSpecifications->get_ItemAt(i))
            clause->Dump(stream);
        stream.IndentRight();
        mOperands->get_ItemAt(i)->Dump(stream);
        mOperands->get_ItemAt(i + 1)->Dump(stream);
        stream.IndentLeft();
    }
    stream.IndentLeft();
}

// ---- Flattening

namespace
{

// Gathers the plain tables under an operand in written order. The pointers do not own; they name
// the tables themselves and not the wrapping references, because flattening drops the wrappers and
// keeps the tables in the operand list.
void CollectTables(const smart_ptr<Node_Table_NonJoin>& operand, std::vector<const Node_Table_NonJoin*>& tables)
{
    const smart_ptr<Node_Table_Join> join = operand->get_Node_Table_Join();
    if (!join)
    {
        tables.push_back(operand.get());
        return;
    }
    for (uint32_t i = 1; i <= join->mOperands->get_Count(); ++i)
        CollectTables(join->mOperands->get_ItemAt(i), tables);
}

// Clause i of a join relates what is written before operand i + 1 to that operand.
void RecordOperands(const Node_Table_Join::OperandArray& tables, const Node_Table_Join::SpecArray* clauses)
{
    // The left list grows from clause to clause: for a, b, c clause 1 gets {a} and {b}, clause 2
    // gets {a, b} and {c}. A null clause records nothing, but its table still counts for the
    // clauses after it.
    std::vector<const Node_Table_NonJoin*> left;
    for (uint32_t i = 1; clauses && i <= clauses->get_Count() && i <= tables.get_Count(); ++i)
    {
        CollectTables(tables.get_ItemAt(i), left);
        const smart_ptr<Node_JoinSpec>& clause = clauses->get_ItemAt(i);
        if (!clause)
            continue;
        clause->mLeftOperandTables = left;
        // CollectTables appends, so the old list is emptied first and recording again gives the
        // same result.
        clause->mRightOperandTables.clear();
        if (i < tables.get_Count())
            CollectTables(tables.get_ItemAt(i + 1), clause->mRightOperandTables);
    }
}

} // namespace

void PreprocessJoins(uint32_t, const smart_ptr<Node_Table_Join::OperandArray>& tables,
                     const smart_ptr<Node_Table_Join::SpecArray>& clauses)
{
    // Must come before the flattening below, which removes the nested references from which the
    // operands are read.
    RecordOperands(*tables, clauses.get());
    const smart_ptr<Node_Table_Join::OperandArray> nestedTables(new Node_Table_Join::OperandArray(10, true));
    const smart_ptr<Node_Table_Join::SpecArray> nestedClauses(clauses ? new Node_Table_Join::SpecArray(10, true)
                                                                      : nullptr);
    bool flattened = false;
    // Every parenthesised join is flattened, whichever side it stands on; a derived
    // table stays a table of the join and is run when the tables are registered.
    for (uint32_t i = 1; i <= tables->get_Count();)
    {
        const smart_ptr<Node_Table_NonJoin> reference = tables->get_ItemAt(i);
        if (!reference->get_Node_Table_Join())
        {
            ++i;
            continue;
        }
        PreprocessNestedJoins(reference, nestedTables, nestedClauses);
        // The next operand moves into position i, so i is not advanced here.
        tables->RemoveItemAt(i);
        flattened = true;
    }
    if (!flattened)
        return;
    // The tables of nested joins come first and the others follow: `a JOIN (b JOIN c ON ..) ON ..`
    // becomes b, c, a. The arrays are refilled rather than replaced, because the join node holds
    // these same objects.
    for (uint32_t i = 1; i <= tables->get_Count(); ++i)
        nestedTables->AddItem(tables->get_ItemAt(i));
    while (tables->get_Count() > 0)
        tables->RemoveItemAt(tables->get_Count());
    for (uint32_t i = 1; i <= nestedTables->get_Count(); ++i)
        tables->AddItem(nestedTables->get_ItemAt(i));
    // Nested clauses go behind the join's own ones, so that reading from the end builds the nested
    // joins first.
    for (uint32_t i = 1; clauses && i <= nestedClauses->get_Count(); ++i)
        clauses->AddItem(nestedClauses->get_ItemAt(i));
}

void PreprocessNestedJoins(const smart_ptr<Node_Table_NonJoin>& reference,
                           const smart_ptr<Node_Table_Join::OperandArray>& tables,
                           const smart_ptr<Node_Table_Join::SpecArray>& clauses)
{
    const smart_ptr<Node_Table_Join> join = reference->get_Node_Table_Join();
    if (!join)
        return;
    // Each nesting level records its own operands before its tables move into the flat list.
    RecordOperands(*join->mOperands, join->mSpecifications.get());
    // A join's clauses go before those of the joins nested in it: the join pairs are
    // made from the last clause to the first, and a nested join must be built before
    // the clause that joins its rows (in `a LEFT JOIN b ON .. JOIN c ON .. LEFT JOIN d
    // ON ..` the JOIN of c must follow the LEFT JOIN of b, not come before it).
    for (uint32_t i = 1; clauses && i <= join->mSpecifications->get_Count(); ++i)
        clauses->AddItem(join->mSpecifications->get_ItemAt(i));
    // Going down at the place where a nested join stands keeps the tables in written order.
    for (uint32_t i = 1; i <= join->mOperands->get_Count(); ++i)
    {
        const smart_ptr<Node_Table_NonJoin>& table = join->mOperands->get_ItemAt(i);
        if (table->get_Node_Table_Join())
            PreprocessNestedJoins(table, tables, clauses);
        else
            tables->AddItem(table);
    }
}

// Lists the unlinked names first, then the linked ones: a, b, c with only a unlinked gives "a and
// b, c". The flags run parallel to the names, one for each.
String TablesNotLinkedText(const std::vector<String>& names, const std::vector<bool>& linked)
{
    String text;
    for (bool group : {false, true})
    {
        if (group)
            text += " and ";
        bool first = true;
        for (size_t i = 0; i < names.size(); ++i)
        {
            if (linked[i] != group)
                continue;
            if (!first)
                text += ", ";
            text += names[i];
            first = false;
        }
    }
    return text;
}

} // namespace zsql
} // namespace qmx
