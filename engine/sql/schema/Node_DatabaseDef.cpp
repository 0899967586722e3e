/*
 * Creates and deletes whole databases on disk, addressed by path; none of these methods reads the
 * SQL environment it is given. Preparation binds a new database object to the path and keeps it in
 * mDatabase. Execution then asks that object whether the database exists, and creates it, throws
 * it out, returns or raises an error. Since execution uses mDatabase directly, preparation must
 * have run first.
 */
#include "engine/sql/schema/Node_DatabaseDef.h"

#include "base/io/I_Location.h"
#include "base/io/I_Stream.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/NodePrint.h"
#include "engine/startup/CreateDatabase.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrDatabaseAlreadyExists = 0x51506; // ERR_DATABASE_ALREADY_EXISTS
constexpr uint32_t kErrDbNotFound = 0x51504;            // ERR_DB_NOT_FOUND

smart_ptr<I_Database> DiskDatabase(const String& path)
{
    const smart_ptr<I_Database> database = CreateDatabase(kStorage_Disk);
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
    return database;
}

// The label is printed only when the flag is set, and the indent is undone at the end so that
// whatever is dumped next keeps its level.
void DumpDatabaseStatement(I_OStream& stream, const char* heading, const String& name, bool flag,
                           const char* flagLabel)
{
    print(stream, heading);
    stream.IndentRight();
    print(stream, name);
    printIf(stream, flag, String(flagLabel));
    stream.IndentLeft();
}

} // namespace

Node_DatabaseCreateDef::Node_DatabaseCreateDef(const std::string& name, bool ifNotExists)
    : mName(toString(name)), mIfNotExists(ifNotExists)
{
}

Node_DatabaseCreateDef::~Node_DatabaseCreateDef() = default;

void Node_DatabaseCreateDef::PreprocessSql(SqlEnvironment&)
{
    mDatabase = DiskDatabase(mName);
}

void Node_DatabaseCreateDef::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>)
{
    // Preparation does not ask whether the database exists, so a name conflict first shows here.
    if (mDatabase->get_Exists())
    {
        if (mIfNotExists)
            return;
        throw xDBError(kErrDatabaseAlreadyExists, mName.c_str());
    }
    // Closed at once: the statement does not use the database, and only the close
    // completes its description file.
    mDatabase->Create();
    mDatabase->Close();
}

void Node_DatabaseCreateDef::Dump(I_OStream& stream)
{
    DumpDatabaseStatement(stream, "Create Database", mName, mIfNotExists, "IfNotExists");
}

Node_DatabaseDropDef::Node_DatabaseDropDef(const std::string& name, bool ifExists)
    : mName(toString(name)), mIfExists(ifExists)
{
}

Node_DatabaseDropDef::~Node_DatabaseDropDef() = default;

void Node_DatabaseDropDef::PreprocessSql(SqlEnvironment&)
{
    mDatabase = DiskDatabase(mName);
}

void Node_DatabaseDropDef::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>)
{
    // IF EXISTS matters only when the database is missing; an existing one is thrown out with or
    // without it.
    if (mDatabase->get_Exists())
    {
        mDatabase->ThrowOut();
        return;
    }
    if (!mIfExists)
        throw xDBError(kErrDbNotFound, mName.c_str());
}

void Node_DatabaseDropDef::Dump(I_OStream& stream)
{
    DumpDatabaseStatement(stream, "Drop Database", mName, mIfExists, "IfExists");
}

} // namespace zsql
} // namespace qmx
