/*
 * Carries out USE when the statement executes: the stored UTF-8 name is converted, looked up in
 * the database manager and queried for its SQL interface, and only then are the connection and the
 * environment changed.
 */
#include "engine/sql/admin/Node_UseDB.h"

#include "base/errors/ZsqlInterfaces.h"
#include "base/io/I_Stream.h"
#include "base/loader/DatabaseManager.h"
#include "base/object/I_Database.h"
#include "base/object/InterfaceIds.h"
#include "base/text/String.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/NodePrint.h"
#include "engine/sql/frontend/LocalConnection.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrDbNotFound = 0x51504; // ERR_DB_NOT_FOUND

} // namespace

Node_UseDB::Node_UseDB(const std::string& name) : mName(name) {}

void Node_UseDB::Dump(I_OStream& stream)
{
    print(stream, "Use Database");
    stream.IndentRight();
    if (!mName.empty())
        print(stream, mName.c_str());
    stream.IndentLeft();
}

void Node_UseDB::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    const String name = toString(mName);
    I_Database* found = DatabaseManager::get_DatabaseManager()->get_Database(name.getBuffer());
    // An unknown name and a database lacking the SQL interface both leave this null, so the one
    // test below covers both before anything is changed.
    auto* sql = found ? static_cast<I_SqlDatabase*>(found->QueryInterface(IID_I_SqlDatabase)) : nullptr;
    if (!sql)
        throw xDBError(kErrDbNotFound, mName.c_str());
    GetLocalConnection()->put_ActiveDatabase(smart_ptr<I_SqlDatabase>(sql));
    environment.mDatabaseSwitched = true;
    // Or-ed in so that bits already set stay: flags of 1 become 3.
    environment.mQueryFlags |= kQueryFlagDatabaseSwitched;
}

smart_ptr<SqlNode> make_use_database(const std::string& name) { return smart_ptr<SqlNode>(new Node_UseDB(name)); }

} // namespace zsql
} // namespace qmx
