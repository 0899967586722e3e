// SET PROPERTY and GET PROPERTY OF DATABASE [name]: the settings of the database that
// runs the statement (the name is only printed): its date and time format,
// separators and century rules, mode, segment size and schema version, and, read
// only, its path, size, storage type and object counts; with the localizable,
// encryptable and custom properties of the database.
//
// Own ids: 16 Mode, 17 Path, 18 SegmentSize, 19 DateTimeFormat, 20 DateSeparator
// (SET also DateSep), 21 TimeSeparator, 22 CenturyBound, 23 SchemaVersion,
// 24 Century1, 25 Century2, 26 StorageType, 27 Size, 28 TableCount, 29 IndexCount,
// 30 LinkCount, 31 ViewCount, 34 TriggerCount, 35 ProcedureCount, 36 PropertyCount.
// SET refuses the read-only ones (from 17 Path and 26 on) with xZSQL_Semantic
// ERR_COMMAND_NOT_ALLOWED (0x55502) "Assignment" at preparation.
#pragma once

#include "base/text/String.h"
#include "engine/sql/properties/Node_GetProperty.h"
#include "engine/sql/properties/Node_SetProperty.h"
#include "engine/sql/properties/Node_ShowProperty.h"

namespace qmx
{

class I_Database;
class I_DatabaseEx;

namespace zsql
{

class Node_SetProperty_Database : public Node_SetProperty
{
public:
    explicit Node_SetProperty_Database(const String& name) : mName(name) {}

    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    // "Database" and the name.
    void DumpOn(I_OStream& stream) override;

    const String& get_Name() const { return mName; }

private:
    const String mName;
    I_Database* mDatabase = nullptr;
};

class Node_GetProperty_Database : public Node_GetProperty
{
public:
    explicit Node_GetProperty_Database(const String& name) : mName(name) {}

    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    void DumpOn(I_OStream& stream) override;

    const String& get_Name() const { return mName; }

protected:
    smart_ptr<ENode> GetOwnProperty(int id) override;

private:
    const String mName;
    I_Database* mDatabase = nullptr;
};

// SHOW PROPERTIES OF DATABASE [name]: eighteen rows of the database's settings and
// counts, then the shared rows.
class Node_ShowProperty_Database : public Node_ShowProperty
{
public:
    explicit Node_ShowProperty_Database(const String& name);
    ~Node_ShowProperty_Database() override;

    // "Show_Property_Database" and, one step deeper, the name.
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    void MakeRow() override;

private:
    const String mName;
    smart_ptr<I_DatabaseEx> mDatabase;
};

} // namespace zsql
} // namespace qmx
