// qmx::JoinPair: one join clause: two operands, the two-table link that
// relates their tables and the join type. The pair names its operands in the
// order it holds them; the join builders read it and never change it, except that
// the planner sets Placed once the pair is in its plan.
#pragma once

#include "base/object/I_Link.h"
#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/search/joins/EJoinType.h"
#include "engine/search/joins/JoinOperand.h"

namespace qmx
{

class JoinPair : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // `link` is never null.
    JoinPair(const smart_ptr<JoinOperand>& left, const smart_ptr<JoinOperand>& right, const smart_ptr<I_Link>& link,
             EJoinType type);
    // A pair derived from `pair`: the same operands, exchanged unless `keep`, the same
    // link and the given type (the caller adjusts a type that has a direction).
    JoinPair(const smart_ptr<JoinPair>& pair, bool keep, EJoinType type);

    // Answers only I_Unknown (id 1).
    const INTERFACE_ITEM* GetInterfaceTable() const;

    const smart_ptr<JoinOperand>& get_Left() const { return mLeft; }
    const smart_ptr<JoinOperand>& get_Right() const { return mRight; }
    const smart_ptr<I_Link>& get_Link() const { return mLink; }
    EJoinType get_Type() const { return mType; }
    bool get_Placed() const { return mPlaced; }
    void put_Placed(bool placed) { mPlaced = placed; }
    // Whether the operands stand the other way round from the pair the caller made:
    // on a link of a table to itself only this tells which side is the link's left.
    bool get_Exchanged() const { return mExchanged; }

    // "[left] TYPE [right] ON [link]": each side by its alias, or by its table's name
    // when it has none; a type outside 0 to 4 leaves its words out.
    String BuildExplainString() const;

private:
    smart_ptr<JoinOperand> mLeft;
    smart_ptr<JoinOperand> mRight;
    smart_ptr<I_Link> mLink;
    EJoinType mType;
    bool mPlaced = false;
    bool mExchanged = false;
};

} // namespace qmx
