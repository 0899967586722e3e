// qmx::I_TableQuery: a search of one table's records for a condition, kept so that
// it can run again. The search layer implements it (Query); the layers below it get
// one from the factory that it registers (schema/TableQueries.h).
#pragma once

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "base/sets/ArraySet.h"
#include "engine/interfaces/I_FieldEx.h"

namespace qmx
{

class BitSet;
class I_ENode;
class Node_Explain;

// The records of an answer that one search of one index gave, in the index's order:
// by the searched field's values, equal values by ascending RecID. Empty (no field)
// where the answer came otherwise.
struct IndexOrderedAnswer
{
    smart_ptr<I_FieldEx> field;
    smart_ptr<ArraySet> ids;
};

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
    // `inIndexOrder`, when given, gets the same records in index order where one
    // index search gave them, and is emptied otherwise.
    virtual bool ExecuteAsArraySet(const smart_ptr<Node_Explain>& explain, smart_ptr<ArraySet>& answer,
                                   IndexOrderedAnswer* inIndexOrder) = 0;
};

} // namespace qmx
