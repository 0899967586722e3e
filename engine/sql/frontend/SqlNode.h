// qmx::zsql::SqlNode: the base of every statement node: a printable tree node that
// prepares and executes itself. Its one reference count (the Node's, shared by both
// interfaces) starts at 0; the Release that brings it to 0 destroys the node.
//
// Interface table: 1451 I_Node (the Node part, also answered for 1), 1954 I_SqlNode.
// Slot order: destructor, deleting destructor, AddRef, Release, QueryInterface, Dump,
// Add, ExecuteSql, PreprocessSql.
#pragma once

#include <cstdint>

#include "engine/expr/Node.h"
#include "engine/sql/frontend/I_SqlNode.h"

namespace qmx
{
namespace zsql
{

class SqlNode : public Node, public I_SqlNode
{
public:
    SqlNode() = default;
    ~SqlNode() override = default;

    const INTERFACE_ITEM* GetInterfaceTable() const;
    void* QueryInterface(uint32_t id) const override;

    // Nothing: each statement kind replaces them.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    void PreprocessSql(SqlEnvironment& environment) override;
};

} // namespace zsql
} // namespace qmx
