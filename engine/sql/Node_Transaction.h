// qmx::zsql::Node_Transaction: SET TRANSACTION. The statement is accepted and has
// no effect: preparation and execution (those of SqlNode) do nothing, so it leaves
// no cursor and no affected records. The tree parser sets the two modes.
#pragma once

#include <cstdint>

#include "engine/sql/SqlNode.h"

namespace qmx
{
namespace zsql
{

class Node_Transaction : public SqlNode
{
public:
    Node_Transaction() = default;

    // "Transaction", then one level deeper "IsolationLevel = n" and "AccessMode = n".
    void Dump(I_OStream& stream) override;

    // 1 READ UNCOMMITTED, 2 READ COMMITTED, 3 REPEATABLE READ, 4 SERIALIZABLE.
    uint32_t IsolationLevel = 2;
    // 0 READ ONLY, 1 READ WRITE.
    uint32_t AccessMode = 1;
};

} // namespace zsql
} // namespace qmx
