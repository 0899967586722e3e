/*
 * Evaluates and simplifies the test of one expression against a list of items, with the tested
 * expression held outside the child list. Because the base class handles just the children, the
 * overrides that prepare, query or rebind the node pass the same call on to the tested expression.
 * Evaluation picks one comparison domain from the operands' result types, searches the items in
 * it, and turns a three-way result into a number plus the null flag. Optimisation either folds the
 * node to a constant or drops repeated items. The used field and collator are kept in members.
 */
#include "engine/search/predicates/ENode_Pred_In.h"

#include <memory>

#include "base/io/I_Stream.h"
#include "base/text/String.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/search/joins/JoinRebinding.h"
#include "engine/search/predicates/DomainOrder.h"

namespace qmx
{

namespace
{

// Unknown is kept apart from absent because NOT IN turns absent into 1, while unknown must stay
// unknown under both forms.
enum class Membership
{
    kAbsent,
    kFound,
    kUnknown
};

// Whether an item equals the tested expression's value for the record, both read in
// the domain. A NULL tested value, or a NULL item when no item equals, leaves it
// unknown.
template <class Read> Membership FindItem(const ENode_Pred_In& node, Read read)
{
    const auto tested = read(*node.get_Tested());
    // is_null tells of the latest evaluation, so the read above has to come first. A NULL tested
    // value ends the search before an item is read.
    if (node.get_Tested()->is_null())
        return Membership::kUnknown;
    bool nullItem = false;
    for (uint32_t i = 1; i <= node.get_ChildCount(); ++i)
    {
        // Declared before the value so that it is destroyed after it: a Text keeps a bare pointer
        // to this operand.
        const smart_ptr<I_ENode> item = node.get_Child(i);
        const auto value = read(*item);
        // A NULL item does not end the search, since a later item may still be equal. With
        // integers, 3 IN (NULL, 3) is found, while 3 IN (NULL, 4) is unknown.
        if (item->is_null())
            nullItem = true;
        else if (value == tested)
            return Membership::kFound;
    }
    return nullItem ? Membership::kUnknown : Membership::kAbsent;
}

// A text read as a whole with the operand it is read from, equal to another when
// CollatedOrder finds them so; none compares equal to none.
class Text
{
public:
    // Takes ownership of the string; the operand is just borrowed and must outlive this object.
    Text(String* text, I_ENode& operand) : mText(text), mOperand(&operand) {}
    bool operator==(const Text& other) const
    {
        // Settles a missing string on either side before the lengths and characters are read
        // through the pointers below.
        if (!mText || !other.mText)
            return !mText && !other.mText;
        return CollatedOrder(*mOperand, mText->c_str(), mText->length(), *other.mOperand, other.mText->c_str(),
                             other.mText->length()) == 0;
    }

private:
    std::unique_ptr<String> mText;
    I_ENode* mOperand;
};

} // namespace

ENode_Pred_In::ENode_Pred_In(const smart_ptr<I_ENode>& tested, const smart_ptr<ArgArray>& items, bool isNot)
    : ENode_Pred_CmpOp(items), mTested(tested), mIsNot(isNot)
{
    InitInfo("IN", 1, -1);
}

ENode_Pred_In::~ENode_Pred_In() = default;

bool ENode_Pred_In::get_IsAggregative() const
{
    // The tested expression is asked separately because it is not among the children that the base
    // looks at.
    return (mTested && mTested->get_IsAggregative()) || ENode_Pred_CmpOp::get_IsAggregative();
}

void ENode_Pred_In::SetGroup(uint32_t first, uint32_t last)
{
    if (mTested)
        mTested->SetGroup(first, last);
    ENode_Pred_CmpOp::SetGroup(first, last);
}

void ENode_Pred_In::SetSelection(const smart_ptr<ArraySet>& selection)
{
    if (mTested)
        mTested->SetSelection(selection);
    ENode_Pred_CmpOp::SetSelection(selection);
}

void ENode_Pred_In::SetSelection2(const smart_ptr<ArraySet>& selection)
{
    if (mTested)
        mTested->SetSelection2(selection);
    ENode_Pred_CmpOp::SetSelection2(selection);
}

int32_t ENode_Pred_In::long_val(uint32_t recId)
{
    // Cleared first, because an earlier record may have left the flag set.
    mIsNull = false;
    // Also guards get_Domain, which reads child 1 and the tested expression without checking them.
    if (!mTested || get_ChildCount() == 0)
        return 0;
    Membership membership = Membership::kAbsent;
    switch (get_Domain())
    {
    case kResult_Double:
        membership = FindItem(*this, [recId](I_ENode& e) { return e.double_val(recId); });
        break;
    case kResult_String:
        membership = FindItem(*this, [recId](I_ENode& e) { return Text(e.str_val(recId, -1), e); });
        break;
    case kResult_Int:
        membership = FindItem(*this, [recId](I_ENode& e) { return e.llong_val(recId); });
        break;
    default:
        return 0;
    }
    if (membership == Membership::kUnknown)
    {
        mIsNull = true;
        return 0;
    }
    // Found differs from the NOT flag in two cases: found under IN (true, false) and absent under
    // NOT IN (false, true). Both give 1, the other two 0.
    return (membership == Membership::kFound) != mIsNot ? 1 : 0;
}

I_ENode::ResultType ENode_Pred_In::get_Domain() const
{
    // The first item seeds the domain, then the tested expression and the remaining items can
    // widen it. An integer item, an integer tested expression and a double second item go integer,
    // integer, double, so all of them are read as doubles.
    ResultType domain = ChildAt(1)->get_ResultType();
    domain = NumericDomain(domain, mTested->get_ResultType());
    for (uint32_t i = 2; i <= get_ChildCount(); ++i)
        domain = NumericDomain(domain, ChildAt(i)->get_ResultType());
    return domain;
}

smart_ptr<I_ENode> ENode_Pred_In::Preprocess(Environment* environment)
{
    ENode_Pred_CmpOp::Preprocess(environment);
    // With no replacement the present node stays. Since long_val works out the domain on each
    // call, a replacement of another result type is taken into account.
    if (mTested)
        if (smart_ptr<I_ENode> replacement = mTested->Preprocess(environment))
            mTested = replacement;
    return nullptr;
}

bool ENode_Pred_In::is_const() const
{
    return mTested && mTested->is_const() && ENode_Pred_CmpOp::is_const();
}

namespace
{

// The item a repeats b, or a is known to equal b: constants equal in a's domain,
// widened to b's double.
bool KnownEqual(I_ENode& a, I_ENode& b)
{
    if (a.get_Type() == I_ENode::kNode_Field)
        return SameFieldLeaves(&a, &b);
    // Both must be constant before anything is evaluated: only then does the value for record 0
    // hold for every record.
    return a.is_const() && b.is_const() &&
           OrderInDomain(a, b, 0, NumericDomain(a.get_ResultType(), b.get_ResultType()), false) == 0;
}

} // namespace

smart_ptr<I_ENode> ENode_Pred_In::OptimiseSelf()
{
    // Folding goes first, as a folded node makes its item list irrelevant. For example, 2 IN (1,
    // 2, 2) becomes 1 at once, while 5 IN (1, 2, 1) is kept with the items (1, 2).
    if (smart_ptr<I_ENode> folded = FoldFound())
        return folded;
    RemoveDuplicates();
    return nullptr;
}

smart_ptr<I_ENode> ENode_Pred_In::FoldFound()
{
    if (!mTested)
        return nullptr;
    for (uint32_t i = 1; i <= get_ChildCount(); ++i)
    {
        // The item is passed first because KnownEqual is not symmetric: its first argument decides
        // the kind of comparison and leads the domain.
        if (KnownEqual(*ChildAt(i), *mTested))
            return smart_ptr<I_ENode>(new ENode_Int(mIsNot ? 0 : 1));
    }
    return nullptr;
}

void ENode_Pred_In::RemoveDuplicates()
{
    for (uint32_t i = 1; i <= get_ChildCount(); ++i)
        for (uint32_t j = i + 1; j <= get_ChildCount();)
        {
            // After a removal j stays put, because the next item has moved into its place. For (4,
            // 4, 4), j = 2 removes twice and the loop ends with one item.
            if (KnownEqual(*ChildAt(i), *ChildAt(j)))
                RemoveChild(j);
            else
                ++j;
        }
}

uint32_t ENode_Pred_In::get_JoinColumnIndex() const
{
    return mTested ? mTested->get_JoinColumnIndex() : 0;
}

I_FieldEx* ENode_Pred_In::DefineUsedField()
{
    mUsedField = mTested ? mTested->DefineUsedField() : nullptr;
    // One item that varies by record is enough to clear the field, and the loop then stops.
    for (uint32_t i = 1; i <= get_ChildCount() && mUsedField; ++i)
        if (!ChildAt(i)->is_const())
            mUsedField = nullptr;
    return mUsedField;
}

void ENode_Pred_In::Set_JoinMixedFields_Values(const uint32_t* recIds)
{
    ENode_Pred_CmpOp::Set_JoinMixedFields_Values(recIds);
    if (mTested)
        mTested->Set_JoinMixedFields_Values(recIds);
}

bool ENode_Pred_In::DependOn(const smart_ptr<const I_Field>& field) const
{
    return ENode_Pred_CmpOp::DependOn(field) || (mTested && mTested->DependOn(field));
}

void ENode_Pred_In::AddParticipatedFields(const smart_ptr<FieldExArray>& fields)
{
    ENode_Pred_CmpOp::AddParticipatedFields(fields);
    if (mTested)
        mTested->AddParticipatedFields(fields);
}

void ENode_Pred_In::PrepareLeftExpressionAfterJoin(const smart_ptr<I_TableEx>& joinTable)
{
    if (!mTested)
        return;
    if (mTested->get_Type() == kNode_Func)
    {
        PrepareENode_AfterJoin(joinTable, mTested, mTested, 0);
    }
    else if (mTested->get_Type() == kNode_Field)
    {
        // Without a leaf, or without a rebound one, the tested expression stays as it is.
        ENode_Field* leaf = FieldLeafOf(mTested.get());
        const smart_ptr<ENode_Field> rebound =
            leaf ? PrepareFieldNode_AfterJoin(joinTable, smart_ptr<ENode_Field>(leaf)) : smart_ptr<ENode_Field>();
        if (rebound)
            mTested = smart_ptr<I_ENode>(rebound.get());
    }
    else
    {
        return;
    }
    // The field kept so far may belong to the expression before rebinding, and GetSingleField
    // would go on returning it.
    mUsedField = mTested->DefineUsedField();
}

I_Field* ENode_Pred_In::GetSingleField()
{
    return mUsedField;
}

I_Collator* ENode_Pred_In::DefineUsedCollator()
{
    // Only a collator that was found is reused; after a null result the next call searches again.
    if (mUsedCollator || !mTested)
        return mUsedCollator;
    I_Collator* collator = mTested->DefineUsedCollator();
    for (uint32_t i = 1; i <= get_ChildCount() && collator; ++i)
        if (!ChildAt(i)->is_const())
            collator = nullptr;
    mUsedCollator = collator;
    return mUsedCollator;
}

void ENode_Pred_In::DumpSelf(I_OStream& stream)
{
    ENode_Pred_CmpOp::DumpSelf(stream);
    stream.IndentRight();
    print(stream, mIsNot ? 1 : 0, "mIsNot");
    print(stream, "[Left Expression]");
    stream.IndentRight();
    if (const smart_ptr<I_Node> tested{mTested})
        print(stream, tested);
    else
        print(stream, "NUL");
    // Undoes both indents made above, so that the caller's level is restored.
    stream.IndentLeft();
    stream.IndentLeft();
}

} // namespace qmx
