/*
 * Turns a join condition into two table entries, the link that joins them and leftover conditions
 * on single tables. PreprocessSql prepares the condition and then follows one of three paths: a
 * link specification, a bare field comparison, or an ON condition of the FROM clause. For an ON
 * condition, the field equality is first cut out of the tree and resolved to a link, and the rest
 * is then handed to the tables. That order is required, because the handing out checks against the
 * two indexes that resolving the equality sets. The tree helpers at the end change condition nodes
 * in place.
 */
#include "engine/sql/query/Node_JoinSpec.h"

#include <algorithm>
#include <utility>

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "base/object/I_Table.h"
#include "engine/database/Database_imp.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/SchemaNames.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/schema/links/LinkOnValuesFactory.h"
#include "engine/search/predicates/ENode_Pred_AndOr.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/Node_Table_JoinOnUsingLink.h"
#include "engine/sql/query/Node_Table_NonJoin.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrSqlSemanticError = 0x55000;
constexpr uint32_t kErrInternalInvalidParameter = 0x99513;
constexpr uint32_t kErrLinkTablesNotLinked = 0x81514;
constexpr uint32_t kErrLinkLinksAmbiguity = 0x81515;
constexpr uint32_t kTypeRecID = 28;
constexpr uint32_t kTypeObjectPtr = 30;

[[noreturn]] void SemanticError()
{
    throw xZSQL_Semantic(kErrSqlSemanticError);
}

// The callers take null to mean that the operand is not a plain field.
ENode_Field* AsField(const smart_ptr<I_ENode>& node)
{
    return FieldLeafOf(node.get());
}

smart_ptr<I_Field> FieldOf(const ENode_Field& leaf)
{
    return smart_ptr<I_Field>(leaf.get_Field());
}

// Compares the I_Unknown pointers, because one object reached through different interfaces can
// show different addresses. Two nulls do not count as the same object.
bool SameObject(const smart_ptr<I_Field>& a, const smart_ptr<I_Field>& b)
{
    return a && b && smart_ptr<I_Unknown>(a).get() == smart_ptr<I_Unknown>(b).get();
}

// The entry at a join column index of the statement's table list.
smart_ptr<TableOrAlias> EntryAt(const SqlEnvironment& environment, uint32_t index)
{
    // Indexes start at 1; 0 means that a node belongs to no single table. With three tables, 1 to
    // 3 pass, while 0 and 4 throw.
    if (index == 0 || index > environment.mTables->get_Count())
        SemanticError();
    return environment.mTables->get_ItemAt(index);
}

} // namespace

Node_JoinSpec::Node_JoinSpec(EJoinType type, const smart_ptr<ENode_Pred>& condition, bool definedInFrom)
    : mType(type), mCondition(condition), mDefinedInFrom(definedInFrom)
{
}

// A join made over a known link has no condition, so PreprocessSql returns at once and leaves the
// entries given here untouched.
Node_JoinSpec::Node_JoinSpec(EJoinType type, const smart_ptr<I_Link>& link, const smart_ptr<TableOrAlias>& left,
                             const smart_ptr<TableOrAlias>& right)
    : mType(type), mDefinedInFrom(false), mLink(link), mLeft(left), mRight(right)
{
}

Node_JoinSpec::~Node_JoinSpec() = default;

void Node_JoinSpec::PreprocessSql(SqlEnvironment& environment)
{
    // Also the case on a repeated preparation after an ON condition was used up by its equality:
    // the link found the first time stays.
    if (!mCondition)
        return;
    // The prepared node replaces the condition only if it is a predicate; otherwise the present
    // one, prepared in place, is kept.
    const smart_ptr<I_ENode> prepared = mCondition->Preprocess(&environment);
    if (ENode_Pred* predicate = PredicateOf(prepared.get()))
        mCondition = predicate;
    // Tested first, because a link specification has its own way to the tables whether or not it
    // was written in FROM.
    if (auto* linkCondition = dynamic_cast<Node_Table_JoinOnUsingLink*>(mCondition.get()))
        Preprocess_Using_LinkSpec(environment, smart_ptr<Node_Table_JoinOnUsingLink>(linkCondition));
    else
        Preprocess_Using_SearchCondition(environment);
}

void Node_JoinSpec::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>) {}

void Node_JoinSpec::Preprocess_Using_SearchCondition(SqlEnvironment& environment)
{
    // Outside FROM, the condition must itself be a comparison of two fields and stays in
    // mCondition; nothing is split off it.
    if (mDefinedInFrom)
        Preprocess_Spec_DefinedInFromClause(environment);
    else
        Preprocess_Using_FieldSpec(environment, mCondition, true);
}

void Node_JoinSpec::Preprocess_Spec_DefinedInFromClause(SqlEnvironment& environment)
{
    smart_ptr<ENode_Pred> join;
    // True when the condition is nothing but the equality, as in `a.id = b.a_id`. With `AND a.x =
    // 1` added it is false, and the equality has been removed from the tree.
    const bool whole = Recursive_Predicate_Preprocess(environment, smart_ptr<I_ENode>(mCondition.get()), join);
    // An ON condition without an equality between fields of two tables, such as `a.x > 5`, gives
    // no link to join on.
    if (!join)
        SemanticError();
    // Must run before the rest is handed out: it sets mLeftIndex and mRightIndex, which decide the
    // tables that may receive a part.
    Preprocess_Using_FieldSpec(environment, join, false);
    if (whole)
    {
        mCondition = nullptr;
        return;
    }
    // From `a.id = b.a_id AND a.x = 1` an AND with the single child `a.x = 1` is left; that child
    // takes its place.
    if (const smart_ptr<ENode_Pred> single = FixENodeTree(mCondition))
        mCondition = single;
    Preprocess_ENodeTree_For_BeforeJoin(environment);
}

void Node_JoinSpec::Preprocess_Using_FieldSpec(SqlEnvironment& environment, const smart_ptr<ENode_Pred>& comparison,
                                               bool)
{
    // The operands are checked whatever the caller asked: a comparison chosen from an
    // ON condition passes by construction.
    const bool twoOperands = comparison && comparison->get_ChildCount() == 2;
    ENode_Field* first = twoOperands ? AsField(comparison->get_Child(1)) : nullptr;
    ENode_Field* second = twoOperands ? AsField(comparison->get_Child(2)) : nullptr;
    // A constant, a calculation or a leaf not bound to a field cannot be an end of a link, so both
    // operands must resolve before anything below dereferences them.
    if (!first || !second || !first->get_Field() || !second->get_Field())
        SemanticError();
    GetJoinDirection(environment, smart_ptr<ENode_Field>(first), smart_ptr<ENode_Field>(second));
    // An existing link is preferred; a temporary one is made only when none fits the two fields.
    mLink = FindExistedLink(environment, FieldOf(*first), FieldOf(*second));
    // A temporary link takes the first field as its key.
    bool firstIsParent = true;
    if (mLink)
    {
        // A link on values names its primary key, which marks the parent side. For an object
        // pointer link the side with the record id is the parent.
        const smart_ptr<I_LinkOnValues> values(mLink);
        firstIsParent = values ? SameObject(values->get_PrimaryKeyField(1), FieldOf(*first))
                               : first->get_Field()->get_Type() == kTypeRecID;
    }
    else
        mLink = CreateTmpFK(environment, FieldOf(*first), FieldOf(*second));
    // With `b.a_id = a.id` and a.id as the primary key, the first field is not the key, so the
    // parent is mRight, the entry of a.
    mParentEntry = firstIsParent ? mLeft : mRight;
}

void Node_JoinSpec::Preprocess_Using_LinkSpec(SqlEnvironment& environment,
                                              const smart_ptr<Node_Table_JoinOnUsingLink>& linkCondition)
{
    mLeftIndex = linkCondition->mLeftIndex;
    mRightIndex = linkCondition->mRightIndex;
    mLeft = EntryAt(environment, mLeftIndex);
    mRight = EntryAt(environment, mRightIndex);
    // Overwrites a link kept from an earlier preparation, so the search below starts from null and
    // cannot mistake the old link for a second match.
    mLink = linkCondition->mLink;
    if (mLink)
        return;
    const smart_ptr<I_TableEx>& left = mLeft->get_Table();
    const smart_ptr<I_TableEx>& right = mRight->get_Table();
    const uint16_t count = left->get_LinkCount();
    // The search goes on after a match, because a second link between the same tables makes the
    // join ambiguous and must throw.
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_Link> link = left->get_Link(i);
        if (!link || !link->get_IsBetween(smart_ptr<const I_Table>(left), smart_ptr<const I_Table>(right)))
            continue;
        if (mLink)
            throw xLinkError(kErrLinkLinksAmbiguity);
        mLink = link;
    }
    if (!mLink)
    {
        // The error names both tables, for example "Orders, Customers".
        String names = mLeft->get_Name();
        names += ", ";
        names += mRight->get_Name();
        throw xLinkError(kErrLinkTablesNotLinked, names.c_str());
    }
}

void Node_JoinSpec::Preprocess_ENodeTree_For_BeforeJoin(SqlEnvironment& environment)
{
    const smart_ptr<I_ENode> rest(mCondition.get());
    if (!rest || rest->get_ChildCount() == 0)
        return;
    // On the preserved side of an outer join the condition is a match condition: the
    // join builder writes the records it does not select as NULL-extended rows.
    mMatchConditions.clear();
    const auto giveToTable = [&](const smart_ptr<I_ENode>& part)
    {
        // The index of the one table the part refers to. A part with 0 cannot be judged on the
        // records of a single table and is refused.
        const uint32_t index = part->get_JoinColumnIndex();
        if (index == 0)
            SemanticError();
        // The part would have to be judged on the joined rows of an operand (in `a LEFT
        // JOIN (b JOIN c ON ..) ON a.x = b.x AND c.y = 1` on those of b and c), not on
        // the records of one table before the join.
        if (index != mLeftIndex && index != mRightIndex)
            SemanticError();
        const smart_ptr<TableOrAlias> entry = EntryAt(environment, index);
        // In `a LEFT JOIN b ON a.id = b.a_id AND b.x = 1 AND a.y = 2`, b.x = 1 may filter b before
        // the join, since its rejected records would match nothing. Filtering a by a.y = 2 would
        // lose rows that the outer join must keep, so that part becomes a match condition.
        if (!Preserves(index))
        {
            // Joined by AND to what the table already carries, so an earlier condition on it is
            // not lost.
            entry->put_TableCondition(MergeConditions(entry->get_TableCondition(), part));
            return;
        }
        // One element is kept per table entry, so that MatchConditionOf finds the whole condition
        // at its first hit.
        for (MatchCondition& kept : mMatchConditions)
            if (kept.entry == entry)
            {
                kept.condition = MergeConditions(kept.condition, part);
                return;
            }
        mMatchConditions.push_back({entry, part});
    };
    // A condition on one table needs no splitting, so even an OR such as `a.x = 1 OR a.y = 2` is
    // handed over whole.
    if (rest->get_JoinColumnIndex() != 0)
    {
        giveToTable(rest);
        return;
    }
    // Over both tables: only a conjunction can be split into conditions on one table each.
    if (!dynamic_cast<ENode_Pred_And*>(rest.get()))
        SemanticError();
    // Only the direct children are handed out; a child whose own index is 0 is still refused by
    // giveToTable.
    for (uint32_t i = 1; i <= rest->get_ChildCount(); ++i)
        giveToTable(rest->get_Child(i));
}

bool Node_JoinSpec::Preserves(uint32_t index) const
{
    // A full outer join keeps the unmatched rows of both operands, so the side does not matter.
    if (mType == kJoin_FullOuter)
        return true;
    if ((mType != kJoin_LeftOuter && mType != kJoin_RightOuter) || mLeftOperandTables.empty())
        return false;
    // Goes by the operands as written in FROM, not by mLeft and mRight, which follow the
    // comparison: `a LEFT JOIN b ON b.a_id = a.id` has b as mLeft, yet a is preserved.
    const bool writtenLeft = std::any_of(mLeftOperandTables.begin(), mLeftOperandTables.end(),
                                         [index](const Node_Table_NonJoin* table)
                                         { return table->get_JoinColumnIndex() == index; });
    // A left outer join preserves the tables written left, a right outer join the others: there
    // both sides of this test are false for a right-hand table, which gives true.
    return writtenLeft == (mType == kJoin_LeftOuter);
}

smart_ptr<I_ENode> Node_JoinSpec::MatchConditionOf(const smart_ptr<TableOrAlias>& entry) const
{
    for (const MatchCondition& kept : mMatchConditions)
        if (kept.entry == entry)
            return kept.condition;
    // Null means that no match condition was kept for this table.
    return nullptr;
}

void Node_JoinSpec::GetJoinDirection(SqlEnvironment& environment, const smart_ptr<ENode_Field>& first,
                                     const smart_ptr<ENode_Field>& second)
{
    // Left and right follow the order of the operands, not that of FROM: with a as table 1 and b
    // as table 2, `b.a_id = a.id` gives 2 and 1.
    mLeftIndex = first->get_JoinColumnIndex();
    mRightIndex = second->get_JoinColumnIndex();
    mLeft = EntryAt(environment, mLeftIndex);
    mRight = EntryAt(environment, mRightIndex);
}

smart_ptr<I_Link> Node_JoinSpec::FindExistedLink(SqlEnvironment&, const smart_ptr<I_Field>& first,
                                                 const smart_ptr<I_Field>& second)
{
    // Null from both searches makes Preprocess_Using_FieldSpec create a temporary link.
    if (smart_ptr<I_Link> link = FindExistedObjectPtr(first, second))
        return link;
    return FindExistedRDB(first, second);
}

smart_ptr<I_Link> Node_JoinSpec::FindExistedObjectPtr(const smart_ptr<I_Field>& first,
                                                      const smart_ptr<I_Field>& second)
{
    const smart_ptr<I_Field>* pointer = nullptr;
    const smart_ptr<I_Field>* recId = nullptr;
    // The operands may come in either order, but one must be an object pointer and the other a
    // record id; two pointers do not qualify.
    if (first->get_Type() == kTypeObjectPtr && second->get_Type() == kTypeRecID)
    {
        pointer = &first;
        recId = &second;
    }
    else if (second->get_Type() == kTypeObjectPtr && first->get_Type() == kTypeRecID)
    {
        pointer = &second;
        recId = &first;
    }
    if (pointer == nullptr)
        return nullptr;
    // The pointer field is itself asked for its link interface, so no list of links has to be
    // searched.
    smart_ptr<I_Link> link(*pointer);
    // The pointer's own link joins only its table and the table it points to.
    if (!link || !link->get_IsBetween(smart_ptr<const I_Table>((*pointer)->get_Table()),
                                      smart_ptr<const I_Table>((*recId)->get_Table())))
        return nullptr;
    return link;
}

smart_ptr<I_Link> Node_JoinSpec::FindExistedRDB(const smart_ptr<I_Field>& first, const smart_ptr<I_Field>& second)
{
    // With no unique field on either side, neither can serve as the key of a link on values, so
    // the search is skipped.
    if (!first->get_Unique() && !second->get_Unique())
        return nullptr;
    const smart_ptr<I_Table> firstTable = first->get_Table();
    const smart_ptr<I_Table> secondTable = second->get_Table();
    if (!firstTable || !secondTable)
        return nullptr;
    const uint16_t count = firstTable->get_LinkCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_Link> link = firstTable->get_Link(i);
        if (!link || link->get_Kind() != kLinkKind_OnValues ||
            !link->get_IsBetween(smart_ptr<const I_Table>(firstTable), smart_ptr<const I_Table>(secondTable)))
            continue;
        const smart_ptr<I_LinkOnValues> values(link);
        // A link over several fields would compare more than the one equality that was written, so
        // it does not stand for it.
        if (!values || values->get_FieldCount() != 1)
            continue;
        const smart_ptr<I_Field> key = values->get_PrimaryKeyField(1);
        const smart_ptr<I_Field> pointer = values->get_ForeignKeyField(1);
        // Accepts the key on either side; the caller works out afterwards which operand is the
        // parent.
        if ((SameObject(key, first) && SameObject(pointer, second)) ||
            (SameObject(key, second) && SameObject(pointer, first)))
            return link;
    }
    return nullptr;
}

smart_ptr<I_Link> Node_JoinSpec::CreateTmpFK(SqlEnvironment& environment, const smart_ptr<I_Field>& key,
                                             const smart_ptr<I_Field>& pointer)
{
    // Link ids come from the concrete database class. The cast also gives null for a null
    // database, so both cases throw here.
    Database_imp* database = dynamic_cast<Database_imp*>(environment.mDatabase);
    if (database == nullptr)
        throw xInternalError(kErrInternalInvalidParameter, "Node_JoinSpec::CreateTmpFK");
    const smart_ptr<I_DatabaseEx> owner(environment.mDatabase);
    const int32_t id = database->GetNextLinkID(true);
    const String name = ChooseUniqueTmpLinkName(owner, -id);
    // The first operand becomes the key whether or not it is unique; Preprocess_Using_FieldSpec
    // counts on this when it takes the first field as parent.
    return smart_ptr<I_Link>(CreateLinkOnValues(owner, id, name, key, pointer, kOnDelete_Restrict,
                                                kOnUpdate_Restrict, false, true));
}

void Node_JoinSpec::ChangeType()
{
    // Inner and full joins treat both sides alike and stay as they are. The entries are not
    // swapped here, and Preserves, which reads mType, answers the other way round for an outer
    // join afterwards.
    if (mType == kJoin_LeftOuter)
        mType = kJoin_RightOuter;
    else if (mType == kJoin_RightOuter)
        mType = kJoin_LeftOuter;
}

void Node_JoinSpec::revert_Direction()
{
    // Swaps the entries alone: the type and the two indexes stay. mParentEntry refers to a table,
    // not to a side, so it remains right.
    std::swap(mLeft, mRight);
}

void Node_JoinSpec::Dump(I_OStream& stream)
{
    print(stream, "Node_JoinSpec");
    stream.IndentRight();
    print(stream, static_cast<int>(mType), "mType");
    print(stream, smart_ptr<I_Node>(dynamic_cast<I_Node*>(mCondition.get())));
    stream.IndentLeft();
}

// ---- Free functions

bool IsItAllowedCondition(const smart_ptr<ENode_Pred>& predicate)
{
    // Recursive_Predicate_Preprocess refuses these three star comparisons at whatever depth of an
    // ON condition they occur.
    const EPredType kind = predicate->get_PredType();
    return kind != kPred_StarEqual && kind != kPred_EqualStar && kind != kPred_StarEqualStar;
}

bool IsItJoinCondition(const smart_ptr<ENode_Pred>& predicate)
{
    // `a.x = b.y` with indexes 1 and 2 qualifies. `a.x = a.y` has the same index twice and `a.x =
    // 5` has one field, so both remain ordinary conditions.
    if (predicate->get_PredType() != kPred_Equal || predicate->get_ChildCount() != 2)
        return false;
    const ENode_Field* first = AsField(predicate->get_Child(1));
    const ENode_Field* second = AsField(predicate->get_Child(2));
    return first && second && first->get_JoinColumnIndex() != 0 && second->get_JoinColumnIndex() != 0 &&
           first->get_JoinColumnIndex() != second->get_JoinColumnIndex();
}

bool Recursive_Predicate_Preprocess(SqlEnvironment& environment, const smart_ptr<I_ENode>& node,
                                    smart_ptr<ENode_Pred>& condition, bool onAndChain)
{
    ENode_Pred* predicate = PredicateOf(node.get());
    if (predicate)
    {
        // Holds a reference so that the equality survives its removal from the parent node.
        const smart_ptr<ENode_Pred> held(predicate);
        if (!IsItAllowedCondition(held))
            SemanticError();
        if (IsItJoinCondition(held))
        {
            // Taken out of an OR or a NOT, the equality would join rows that the
            // condition as written rejects.
            if (!onAndChain || (condition && condition != held))
                SemanticError();
            condition = held;
            // Tells the caller that this node itself is the equality: a parent then removes it,
            // and at the root it means that the whole condition is used up.
            return true;
        }
    }
    // The chain holds only while each node from the root down is an AND. Below an OR or a NOT it
    // stays broken, even for a further AND.
    const bool childrenOnChain = onAndChain && predicate && predicate->get_PredType() == kPred_And;
    uint32_t count = node->get_ChildCount();
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_ENode> child = node->get_Child(i);
        if (child && Recursive_Predicate_Preprocess(environment, child, condition, childrenOnChain))
        {
            // Later children move down by one, so the index steps back: after removing child 2 of
            // 3, the old third child is visited as number 2.
            node->RemoveChild(i);
            --count;
            --i;
        }
    }
    // False even if an equality was removed further down; the caller learns of that through the
    // condition argument.
    return false;
}

smart_ptr<I_ENode> MergeConditions(const smart_ptr<I_ENode>& a, const smart_ptr<I_ENode>& b)
{
    // With one side null the other is returned as it is, without a copy.
    if (!a)
        return b;
    if (!b)
        return a;
    if (dynamic_cast<ENode_Pred_And*>(a.get()))
    {
        // Changes the given AND itself, so others that hold the node see the longer condition: `x
        // = 1 AND y = 2` merged with `z = 3` becomes one AND of three children.
        a->AddChild(b);
        return a;
    }
    if (dynamic_cast<ENode_Pred_And*>(b.get()))
    {
        b->AddChild(a);
        return b;
    }
    const smart_ptr<ENode_Pred_And> conjunction(new ENode_Pred_And());
    conjunction->AddChild(a);
    conjunction->AddChild(b);
    return smart_ptr<I_ENode>(conjunction.get());
}

smart_ptr<ENode_Pred> FixENodeTree(const smart_ptr<ENode_Pred>& predicate)
{
    // Null means that there is nothing to collapse and the caller keeps its tree; an AND with two
    // or more children is still needed.
    if (!predicate || !dynamic_cast<ENode_Pred_And*>(predicate.get()) || predicate->get_ChildCount() != 1)
        return nullptr;
    // Takes off one level only, and gives null if the remaining child is not a predicate.
    return smart_ptr<ENode_Pred>(PredicateOf(predicate->get_Child(1).get()));
}

} // namespace zsql
} // namespace qmx
