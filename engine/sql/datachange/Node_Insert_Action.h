// qmx::zsql::Node_Insert_Action: the base of the sources of an INSERT statement
// (a query, a column list with a query, DEFAULT VALUES). The statement gives it the
// target table when it is prepared.
//
// Slot order: those of SqlNode, then get_IsAnyBLOB.
#pragma once

#include "engine/interfaces/I_TableEx.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{
namespace zsql
{

class Node_Insert_Action : public SqlNode
{
public:
    // Recomputes mIsAnyBLOB from the target fields and answers it; the base keeps it.
    virtual bool get_IsAnyBLOB() { return mIsAnyBLOB; }

    // Counted, so that a table dropped before a later execution is never read
    // through a freed pointer. Null until the statement is prepared.
    smart_ptr<I_TableEx> mTable;
    // Whether a target field is of a BLOB-like kind (type codes 23, 25, 26, 27);
    // true until a source has looked.
    bool mIsAnyBLOB = true;

protected:
    // Only a kind of source is ever made.
    Node_Insert_Action() = default;
};

} // namespace zsql
} // namespace qmx
