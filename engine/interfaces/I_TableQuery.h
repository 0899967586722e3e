// qmx::I_TableQuery: a search of one table's records for a condition, kept so that
// it can run again. The search layer implements it (Query); the layers below it get
// one from the factory that it registers (schema/TableQueries.h).
#pragma once

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class ArraySet;
class BitSet;
class I_ENode;
class Node_Explain;

class I_TableQuery : public I_Unknown
{
public:
    // Takes the new condition and drops the plan: the next Execute plans anew.
    virtual void Assign(const smart_ptr<I_ENode>& where) = 0;
    // The records of the table that satisfy the condition, planning first when
    // there is no plan; with an explain entry the search records its steps under it.
    virtual smart_ptr<BitSet> Execute(const smart_ptr<Node_Explain>& explain) = 0;
    // The same records as a sorted array set in `answer` (null for none), where the
    // plan finds them without a set over the whole table; false otherwise, and always
    // with an explain entry, whose steps Execute records. Plans as Execute does.
    virtual bool ExecuteAsArraySet(const smart_ptr<Node_Explain>& explain, smart_ptr<ArraySet>& answer) = 0;
};

} // namespace qmx
