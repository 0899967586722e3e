// qmx::zsql::Node_UseDB: USE [DATABASE] name. Makes the open SQL database that the
// database manager knows by that name (the part before the first '.', any case) the
// active database of the local connection; the rest of the batch runs against it.
// A name without such a database fails with xDBError ERR_DB_NOT_FOUND (0x51504)
// and the name, leaving everything as it was.
#pragma once

#include <string>

#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{
namespace zsql
{

class Node_UseDB : public SqlNode
{
public:
    // The name as UTF-8 text.
    explicit Node_UseDB(const std::string& name);

    // "Use Database", then the name one level deeper.
    void Dump(I_OStream& stream) override;
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;

    const std::string& get_Name() const { return mName; }

    // Bit of the query flags that tells the caller the active database changed.
    static constexpr uint16_t kQueryFlagDatabaseSwitched = 2;

private:
    std::string mName;
};

smart_ptr<SqlNode> make_use_database(const std::string& name);

} // namespace zsql
} // namespace qmx
