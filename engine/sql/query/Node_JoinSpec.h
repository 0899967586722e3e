// qmx::zsql::Node_JoinSpec: how two tables of a joined table meet: the join type and
// the link that carries the join. Joins run only along links, so preparing a
// join clause finds that link: the one named or found by a link condition, an
// object-pointer field compared with the other table's RecID, a foreign key between
// the two compared fields, or else a temporary foreign key made for the statement
// (named "_LNK_" and the negated id, kept in no table's link list).
//
// Join clauses come from a JOIN of the FROM clause (with its ON condition or link
// condition), from a join comparison of a WHERE clause over a comma-separated FROM
// list, or from a link between two tables of such a list. Preparing an ON condition
// takes the one equality between fields of the two tables out of it; what is left
// must be a conjunction of conditions on one of the two tables each, which go to the
// tables' entries and run before the join.
//
// The two entries first follow the order of the compared operands as written; the
// joined table turns them to the FROM order (revert_Direction) and may narrow the
// type when the WHERE clause rejects the NULL-extended rows of a table.
//
// Slot order: those of Node_TableRef; it adds none.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/smart_ptr.h"
#include "engine/expr/ENode_Pred.h"
#include "engine/search/joins/EJoinType.h"
#include "engine/sql/query/Node_TableRef.h"

namespace qmx
{

class ENode_Field;
class I_Field;
class I_Link;
class TableOrAlias;

namespace zsql
{

class Node_Table_JoinOnUsingLink;
class Node_Table_NonJoin;

class Node_JoinSpec : public Node_TableRef
{
public:
    // A join of the FROM clause (`definedInFrom` true) or one WHERE comparison
    // (false); the condition may be null.
    Node_JoinSpec(EJoinType type, const smart_ptr<ENode_Pred>& condition, bool definedInFrom);
    // An inner join along a link found between two tables of a comma-separated list.
    Node_JoinSpec(EJoinType type, const smart_ptr<I_Link>& link, const smart_ptr<TableOrAlias>& left,
                  const smart_ptr<TableOrAlias>& right);
    ~Node_JoinSpec() override;

    // Nothing without a condition. Otherwise binds the condition to the statement's
    // tables and finds the link: a link condition through
    // Preprocess_Using_LinkSpec, an ON condition through
    // Preprocess_Spec_DefinedInFromClause, a WHERE comparison through
    // Preprocess_Using_FieldSpec with the operand check.
    void PreprocessSql(SqlEnvironment& environment) override;
    // The joined table executes its clauses.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Node_JoinSpec", then "mType = <n>" and the condition one step deeper.
    void Dump(I_OStream& stream) override;

    void Preprocess_Using_SearchCondition(SqlEnvironment& environment);
    // Takes the join equality out of the ON condition and hands the rest to the
    // tables. xZSQL_Semantic ERR_SQL_SEMANTIC_ERROR (0x55000) for an ON condition
    // without such an equality, with two of them, with an outer-join comparison,
    // or with an equality that is not the whole condition or a conjunct of the
    // AND chain from its root.
    void Preprocess_Spec_DefinedInFromClause(SqlEnvironment& environment);
    // Entries and link from one comparison of two fields. With `check`,
    // 0x55000 for a comparison that has not exactly two field operands.
    void Preprocess_Using_FieldSpec(SqlEnvironment& environment, const smart_ptr<ENode_Pred>& comparison, bool check);
    // The link of a prepared link condition, or the one link between its tables:
    // xLinkError ERR_LINK_LINKS_AMBIGUITY (0x81515) for several,
    // ERR_LINK_TABLES_NOT_LINKED (0x81514) "<left>, <right>" for none.
    void Preprocess_Using_LinkSpec(SqlEnvironment& environment,
                                   const smart_ptr<Node_Table_JoinOnUsingLink>& linkCondition);
    // Gives each conjunct of what is left of the ON condition to the entry of its
    // table, or keeps it as the clause's match condition when the join preserves
    // that table. 0x55000 for a conjunct over both tables, and for a rest over both
    // tables that is not a conjunction; xFeatureError ERR_FEATURE_NOT_SUPPORTED
    // (0xA000) for a conjunct over another table of the join.
    void Preprocess_ENodeTree_For_BeforeJoin(SqlEnvironment& environment);
    // Whether the outer join preserves the table at the statement's index: the side
    // written left of a LEFT JOIN, right of a RIGHT JOIN, both of a FULL JOIN.
    bool Preserves(uint32_t index) const;
    // The match condition kept for the entry; none.
    smart_ptr<I_ENode> MatchConditionOf(const smart_ptr<TableOrAlias>& entry) const;
    // Indexes and entries from the operands, in the order written.
    void GetJoinDirection(SqlEnvironment& environment, const smart_ptr<ENode_Field>& first,
                          const smart_ptr<ENode_Field>& second);
    // An object-pointer field against a RecID, else a foreign key between the two.
    smart_ptr<I_Link> FindExistedLink(SqlEnvironment& environment, const smart_ptr<I_Field>& first,
                                      const smart_ptr<I_Field>& second);
    static smart_ptr<I_Link> FindExistedObjectPtr(const smart_ptr<I_Field>& first, const smart_ptr<I_Field>& second);
    // A link on values of the first field's table whose key and pointer fields are
    // the two fields in either order; none unless one of them is unique.
    static smart_ptr<I_Link> FindExistedRDB(const smart_ptr<I_Field>& first, const smart_ptr<I_Field>& second);
    // A temporary link on values with the next temporary link id, kept in no table's
    // list; restrict on deletion and on update.
    smart_ptr<I_Link> CreateTmpFK(SqlEnvironment& environment, const smart_ptr<I_Field>& key,
                                  const smart_ptr<I_Field>& pointer);
    // Left outer becomes right outer and back; full and inner stay.
    void ChangeType();
    // Swaps the entries; the indexes stay.
    void revert_Direction();
    void Preprocess_Cross_Join(SqlEnvironment&) {}

    EJoinType mType;
    smart_ptr<ENode_Pred> mCondition;
    const bool mDefinedInFrom;
    smart_ptr<I_Link> mLink;
    smart_ptr<TableOrAlias> mLeft;
    smart_ptr<TableOrAlias> mRight;
    // The entry whose compared field holds the link's parent side (the key of a link
    // on values, the RecID of an object pointer): on a link of a table to itself only
    // this tells which way the comparison follows it. Null for a link named or found
    // between the tables.
    smart_ptr<TableOrAlias> mParentEntry;
    // The tables written left and right of a JOIN clause, before nested joins are
    // flattened (both empty for a clause taken from a WHERE): flattening registers the
    // tables of a nested join first, so the entry order alone does not tell which side
    // an outer join preserves; and an outer join NULL-extends every table of the side it
    // does not preserve, not only the entry its condition names (in
    // `a JOIN b ON ... RIGHT JOIN c ON b.x = c.y` the rows of c without a match have a
    // NULL a too). Not counted: the join's operand list holds them.
    std::vector<const Node_Table_NonJoin*> mLeftOperandTables;
    std::vector<const Node_Table_NonJoin*> mRightOperandTables;
    uint32_t mLeftIndex = 0;
    uint32_t mRightIndex = 0;
    // The parts of the ON condition over one preserved table: they decide which of
    // its records match, not which take part (a table condition would narrow the
    // table in every clause that joins it). At most one per entry.
    struct MatchCondition
    {
        smart_ptr<TableOrAlias> entry;
        smart_ptr<I_ENode> condition;
    };
    std::vector<MatchCondition> mMatchConditions;
};

// False for the outer-join comparisons "*=", "=*" and "*=*".
bool IsItAllowedCondition(const smart_ptr<ENode_Pred>& predicate);
// An equality of two field leaves of different tables.
bool IsItJoinCondition(const smart_ptr<ENode_Pred>& predicate);
// Walks the ON condition from `node` and takes out the join equality, which lands in
// `condition`; true when `node` itself is it. `onAndChain` tells that `node` is the
// root or a conjunct of the AND chain from the root: only there may the equality
// stand. Throws 0x55000 as Preprocess_Spec_DefinedInFromClause tells.
bool Recursive_Predicate_Preprocess(SqlEnvironment& environment, const smart_ptr<I_ENode>& node,
                                    smart_ptr<ENode_Pred>& condition, bool onAndChain = true);
// The conjunction of the two; either may be null. An AND among them takes the other
// as its last child in place.
smart_ptr<I_ENode> MergeConditions(const smart_ptr<I_ENode>& a, const smart_ptr<I_ENode>& b);
// The only child of an AND of one predicate; null otherwise.
smart_ptr<ENode_Pred> FixENodeTree(const smart_ptr<ENode_Pred>& predicate);

} // namespace zsql
} // namespace qmx
