// CREATE DATABASE and DROP DATABASE: a disk database named by the statement, apart
// from the statement's own database. The name is the path of the database's
// description file. Preparation makes the database object; only execution touches
// the disk.
#pragma once

#include <string>

#include "base/object/I_Database.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{
namespace zsql
{

class Node_DatabaseCreateDef : public SqlNode
{
public:
    // `name`: the statement's UTF-8 text.
    Node_DatabaseCreateDef(const std::string& name, bool ifNotExists);
    ~Node_DatabaseCreateDef() override;

    void PreprocessSql(SqlEnvironment& environment) override;
    // An existing database: nothing with IF NOT EXISTS, else xDBError
    // ERR_DATABASE_ALREADY_EXISTS (0x51506) with the name. Otherwise Create, then Close.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Create Database", then the name and "IfNotExists".
    void Dump(I_OStream& stream) override;

    const String mName;
    const bool mIfNotExists;
    smart_ptr<I_Database> mDatabase;
};

class Node_DatabaseDropDef : public SqlNode
{
public:
    // `name`: the statement's UTF-8 text.
    Node_DatabaseDropDef(const std::string& name, bool ifExists);
    ~Node_DatabaseDropDef() override;

    void PreprocessSql(SqlEnvironment& environment) override;
    // An existing database is thrown out with the files it owns; a missing one is
    // nothing with IF EXISTS, else xDBError ERR_DB_NOT_FOUND (0x51504) with the name.
    // A description file that holds no database header is refused, also with IF
    // EXISTS, with xOSFileError ERR_OS_FILE_NOT_ZELKOVA_DATABASE (0x59509) and its
    // path, and nothing is deleted.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Drop Database", then the name and "IfExists".
    void Dump(I_OStream& stream) override;

    const String mName;
    const bool mIfExists;
    smart_ptr<I_Database> mDatabase;
};

} // namespace zsql
} // namespace qmx
