// The transaction statements. The engine has no transactions: COMMIT makes the
// statement's database write its pending changes to its files when it is prepared
// (a read-only database writes nothing), and ROLLBACK and SET TRANSACTION are
// accepted and change nothing. None of them leaves a cursor.
//
// qmx::zsql::Node_Commit, Node_Rollback: COMMIT [WORK], ROLLBACK [WORK].
// qmx::zsql::Node_Transaction: SET TRANSACTION; the tree parser sets the two modes,
// which only its dump shows.
#pragma once

#include <cstdint>

#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{
namespace zsql
{

class Node_Commit : public SqlNode
{
public:
    // "Commit".
    void Dump(I_OStream& stream) override;
    // Flush of the environment's database; its errors fail the statement.
    void PreprocessSql(SqlEnvironment& environment) override;
};

class Node_Rollback : public SqlNode
{
public:
    // "Rollback".
    void Dump(I_OStream& stream) override;
};

class Node_Transaction : public SqlNode
{
public:
    Node_Transaction() = default;

    // "Transaction", then one level deeper "IsolationLevel = n" and "AccessMode = n".
    void Dump(I_OStream& stream) override;

    // 1 READ UNCOMMITTED, 2 READ COMMITTED, 3 REPEATABLE READ, 4 SERIALIZABLE.
    int32_t IsolationLevel = 2;
    // 0 READ ONLY, 1 READ WRITE.
    uint8_t AccessMode = 1;
};

} // namespace zsql
} // namespace qmx
