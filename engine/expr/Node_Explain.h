// qmx::Node_Explain: one step of a statement run under an explain or profile
// request: what kind of object it worked on, which one, what it did, whether an
// index was used, how many rows it expected and found, and how long it took. Each
// step asks its parent's record for a child record before it starts; the finished
// tree is dumped one line per step, indented by depth:
//
//   FOR <kind> [<object>]  DO <action> :  USES INDEX = TRUE : ROWS TO SCAN = n : TIME = t : ROWS = r
//
// Each part appears only when set (kind, object and action not empty; the other
// parts by their shown flags), except "TIME = t : ", which is always written.
//
// The members are open to the code that fills them.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/expr/Node.h"

namespace qmx
{

class Node_Explain : public Node
{
public:
    using ChildArray = ArrayOfSmartPtrs<smart_ptr<Node>>;

    Node_Explain() = default;

    // Appends the child (which gains a reference), making the child list on the first call.
    void AddChild(const smart_ptr<Node_Explain>& child);
    // A new empty record appended as the last child.
    smart_ptr<Node_Explain> MakeNewChild();

    // The record's line, then its children one step deeper in the order they were added.
    void Dump(I_OStream& stream) override;

    String mKind;            // "Table", "Field", "EXPR" ...
    String mObject;          // a table or field name
    String mAction;          // "resolve WHERE statement" ...
    uint32_t mStartTime = 0; // GetMiliseconds readings; TIME is end - start modulo 2^32
    uint32_t mEndTime = 0;
    bool mUsesIndex = false;
    uint32_t mRowsToScan = 0;
    uint32_t mRows = 0;              // rows found
    smart_ptr<ChildArray> mChildren; // none until the first child
    bool mRowsShown = false;
    bool mUsesIndexShown = false;
    bool mRowsToScanShown = false;
};

// A reading of a monotonic millisecond clock; the origin is arbitrary, so only the
// difference of two readings means anything (a wrap is harmless for intervals
// below 2^32 ms). It reads the clock through pMilisecondsClock.
uint32_t GetMiliseconds();

// The clock GetMiliseconds reads: the monotonic clock unless replaced (tests count
// or script the readings through it).
extern uint32_t (*pMilisecondsClock)();

} // namespace qmx
