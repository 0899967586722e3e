/*
 * Holds one join clause, derives further pairs from it with the sides kept or exchanged, and words
 * it for the explain output.
 */
#include "engine/search/joins/JoinPair.h"

namespace qmx
{

namespace
{

const UChar* JoinTypeText(EJoinType type)
{
    switch (type)
    {
    case kJoin_LeftOuter:
        return u"LEFT OUTER JOIN";
    case kJoin_RightOuter:
        return u"RIGHT OUTER JOIN";
    case kJoin_FullOuter:
        return u"FULL OUTER JOIN";
    case kJoin_Inner:
        return u"INNER JOIN";
    case kJoin_Filter:
        return u"FILTER JOIN";
    }
    return u"";
}

} // namespace

JoinPair::JoinPair(const smart_ptr<JoinOperand>& left, const smart_ptr<JoinOperand>& right,
                   const smart_ptr<I_Link>& link, EJoinType type)
    : mLeft(left), mRight(right), mLink(link), mType(type)
{
}

// The type is taken as given: turning A LEFT OUTER B round makes B the left side, so the caller
// must pass RIGHT OUTER to mean the same join. Exchanging flips the source pair's mark, so a pair
// turned twice reads as not exchanged again. The derived pair starts as not placed, whatever its
// source says.
JoinPair::JoinPair(const smart_ptr<JoinPair>& pair, bool keep, EJoinType type)
    : mLeft(keep ? pair->mLeft : pair->mRight), mRight(keep ? pair->mRight : pair->mLeft), mLink(pair->mLink),
      mType(type), mExchanged(keep ? pair->mExchanged : !pair->mExchanged)
{
}

const INTERFACE_ITEM* JoinPair::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

String JoinPair::BuildExplainString() const
{
    // TableOrAlias::get_Name is the alias when there is one, else the table's name.
    String text(u"[");
    text += mLeft->get_TableOrAlias()->get_Name();
    text += u"] ";
    text += JoinTypeText(mType);
    text += u" [";
    text += mRight->get_TableOrAlias()->get_Name();
    text += u"] ON [";
    text += mLink->get_LinkName();
    text += u"]";
    return text;
}

} // namespace qmx
