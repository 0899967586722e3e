// qmx::zsql::Node_Table_Join: a joined table of a FROM clause: its table references
// and one join clause (Node_JoinSpec) fewer. The parser builds one per JOIN, with two
// operands and one clause, and wraps it as a derived table; the table expression
// builds one over a comma-separated FROM list. Preparing it flattens the nested
// joins into one list of tables and one of clauses, registers every table with the
// statement (the entry list holds their entries in the tables' order), prepares the
// clauses and checks that they join every table exactly once. Executing it hands one
// join pair per clause to the join builder, whose join table becomes this node's
// table. Each clause keeps the tables written in its two operands, so the joins as
// written can still be told apart: a parenthesised join written as a right operand
// is joined as a whole (built apart) unless it and the clause joining it are inner
// joins only, which give the same rows in any order.
//
// Slot order: those of Node_TableRef, then setSelectSets.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/sets/BitSet.h"
#include "base/text/String.h"
#include "engine/sql/query/Node_JoinSpec.h"
#include "engine/sql/query/Node_TableRef.h"

namespace qmx
{

class I_ENode;
class JoinOperand;
class JoinPair;
class TableOrAlias;

namespace zsql
{

class Node_Table_NonJoin;

class Node_Table_Join : public Node_TableRef
{
public:
    using OperandArray = ArrayOfSmartPtrs<smart_ptr<Node_Table_NonJoin>>;
    using SpecArray = ArrayOfSmartPtrs<smart_ptr<Node_JoinSpec>>;
    using EntryArray = ArrayOfSmartPtrs<smart_ptr<TableOrAlias>>;
    using SelectionArray = ArrayOfSmartPtrs<smart_ptr<BitSet>>;
    using PairArray = ArrayOfSmartPtrs<smart_ptr<JoinPair>>;

    // Both arrays are kept, not copied; preparation rewrites them in place.
    Node_Table_Join(const smart_ptr<OperandArray>& operands, const smart_ptr<SpecArray>& clauses);
    ~Node_Table_Join() override;

    // Flattens, registers the tables (a view or derived table runs now and its
    // result is registered), prepares the clauses and checks them
    // (CheckClauses). Throws xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000)
    // "Natural join" for a join without a clause, and the count errors of
    // CheckClauseCount.
    void PreprocessSql(SqlEnvironment& environment) override;
    // Builds the join; the join table becomes mTable.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Table_Join", then each clause one step deeper and the two tables it joins in
    // the order written two steps deeper.
    void Dump(I_OStream& stream) override;

    // The same for a join over tables the statement has registered already; with
    // `sort` the clauses are ordered for the join builder.
    void QuickPreprocess(SqlEnvironment& environment, bool sort);
    // The statement's entry of every table, in the tables' order.
    void BuildTableList(SqlEnvironment& environment);
    // Orders the clauses by the entry positions of their tables, the later first
    // table first, so that the builder, walking them backwards, gets the earlier
    // pairs first.
    void SortSpecifications(SqlEnvironment& environment);
    // Gives every clause its entries in the tables' order; with `mirror` a turned
    // left or right outer join changes its type too.
    void SetJoinDirectionLikeFromOrder(bool mirror);
    // Whether an outer join adds rows in which the entry's table is NULL: the table is
    // written in the right operand of a LEFT JOIN, the left operand of a RIGHT JOIN or
    // either operand of a FULL JOIN, however deep in that operand.
    bool IsNullExtended(const smart_ptr<TableOrAlias>& entry) const;
    // The entry's table is filtered before the join by a condition that rejects its
    // NULL-extended rows: every outer join that would add them for it becomes inner
    // (a full outer join one-sided), wherever its operand holds the table.
    void ChangeJoinSpec(const smart_ptr<TableOrAlias>& entry, const smart_ptr<I_ENode>& condition);
    // The records of each table (in the entry list's order) that take part.
    virtual void setSelectSets(const smart_ptr<SelectionArray>& selections);
    // One pair per clause, each over the selected records of its two entries (all
    // records without selections): the last clause first, or, with a parenthesised
    // join as a right operand and an outer join anywhere, in the order written, that
    // join's pairs being nested in the pair that joins it (JoinOperand::put_NestedPairs)
    // unless they are flattened.
    smart_ptr<PairArray> BuildJoinPairs() const;
    // 1-based; no range check.
    smart_ptr<Node_Table_NonJoin> get_TableList_Element(uint32_t index) const;

    const smart_ptr<OperandArray> mOperands;
    smart_ptr<SpecArray> mSpecifications;
    bool mSelectionsGiven = false;
    smart_ptr<SelectionArray> mSelections;
    const smart_ptr<EntryArray> mEntries;

private:
    enum class Operand
    {
        kNeither,
        kLeft,
        kRight
    };
    // The operand of the clause that the entry's table is written in; a clause taken
    // from a WHERE comparison has no operands written and answers by its two entries.
    Operand OperandOf(const Node_JoinSpec& clause, const smart_ptr<TableOrAlias>& entry) const;
    // Whether a join of the type adds rows in which the tables of that operand are NULL.
    static bool AddsNullRowsTo(EJoinType type, Operand side);
    // The operand of the clause's pair for the entry: its selected records and the
    // clause's match condition for it.
    smart_ptr<JoinOperand> JoinOperandOf(const Node_JoinSpec& clause, const smart_ptr<TableOrAlias>& entry) const;
    // The clause's pair, its entries in the clause's order.
    smart_ptr<JoinPair> JoinPairOf(const Node_JoinSpec& clause) const;

    // ---- The joins as written (positions are 1-based, ascending, in the table list)
    // Some clause written in FROM has a parenthesised join as its right operand.
    bool HasJoinAsRightOperand() const;
    // The positions of the tables.
    std::vector<uint32_t> PositionsOf(const std::vector<const Node_Table_NonJoin*>& tables) const;
    // The clause whose two operands hold exactly the tables at `positions`; null for none.
    const Node_JoinSpec* ClauseJoining(const std::vector<uint32_t>& positions) const;
    // The joins among the tables at `positions` are inner joins only.
    bool OnlyInnerJoins(const std::vector<uint32_t>& positions) const;
    // Appends the pairs that join the tables at `positions`, each after those it joins
    // to: the pairs of the left operand of the clause joining them, then the clause's
    // pair and, for a right operand of several tables, its pairs nested in the pair
    // or, when the clause and that operand's joins are all inner, flattened after it.
    void AppendWrittenPairs(const std::vector<uint32_t>& positions, PairArray& pairs) const;
    // xCardinalitySQLError ERR_TOO_FEW_JOIN_CONDITIONS (0x21504) for fewer clauses
    // than tables - 1, xZSQL_Semantic ERR_SQL_SEMANTIC_ERROR (0x55000) for more.
    void CheckClauseCount() const;
    // Every clause joins two entries of the list, and together they join every table
    // once: a table no clause reaches throws xLinkError ERR_LINK_TABLES_NOT_LINKED
    // (0x81514) with TablesNotLinkedText of the entries' names, a clause between
    // tables already joined ERR_LINK_LINKS_AMBIGUITY (0x81515).
    void CheckClauses() const;
};

// Flattens the parenthesised joins among `tables` in place: their tables come first,
// in order, then the remaining references; their clauses are appended to
// `clauses` (none when it is null), each join's before those of the joins nested in
// it. A derived table stays in the list.
void PreprocessJoins(uint32_t count, const smart_ptr<Node_Table_Join::OperandArray>& tables,
                     const smart_ptr<Node_Table_Join::SpecArray>& clauses);
// Appends the tables and the clauses of the join a reference wraps, recursively.
void PreprocessNestedJoins(const smart_ptr<Node_Table_NonJoin>& reference,
                           const smart_ptr<Node_Table_Join::OperandArray>& tables,
                           const smart_ptr<Node_Table_Join::SpecArray>& clauses);
// The text of ERR_LINK_TABLES_NOT_LINKED: the names of the tables not linked, then
// " and ", then those linked, each group in the given order and separated by ", ".
String TablesNotLinkedText(const std::vector<String>& names, const std::vector<bool>& linked);

} // namespace zsql
} // namespace qmx
