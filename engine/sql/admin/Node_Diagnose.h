// DIAGNOSE of the statement's database, of a list of its tables or of a list of
// columns: the objects' own Diagnose at the statement's verbose level, written into
// the text file "Diagnose_report.txt" in the given folder, or beside the database
// file when the statement names none. The file is made (replacing an earlier one)
// when the statement is prepared; the findings never fail the statement.
#pragma once

#include "base/object/Enumerations.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/sql/admin/Node_Maintenance.h"

namespace qmx
{

class I_OStream;

namespace zsql
{

class Node_Diagnose : public SqlNode
{
public:
    // Opens the report; a given folder that does not exist throws xOSFileError
    // ERR_OS_FILE_NOT_FOUND (0x59502) with its text, a report that cannot be made
    // the file error of its creation.
    void PreprocessSql(SqlEnvironment& environment) override;

    EVerboseLevel get_Level() const { return mLevel; }
    const String& get_Folder() const { return mFolder; }

protected:
    Node_Diagnose(EVerboseLevel level, const String& folder);

    EVerboseLevel mLevel;
    String mFolder;
    smart_ptr<I_OStream> mReport;
};

class Node_DiagnoseDatabase : public Node_Diagnose
{
public:
    Node_DiagnoseDatabase(EVerboseLevel level, const String& folder);

    void Dump(I_OStream& stream) override;
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
};

class Node_DiagnoseTable : public Node_Diagnose
{
public:
    Node_DiagnoseTable(const smart_ptr<TableName_List>& tables, EVerboseLevel level, const String& folder);

    void Dump(I_OStream& stream) override;
    // After the report is open, the first name without a table throws
    // xZSQLException ERR_TABLE_NOT_FOUND (0x70503) with it.
    void PreprocessSql(SqlEnvironment& environment) override;
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;

    const smart_ptr<TableName_List>& get_Tables() const { return mTables; }

private:
    smart_ptr<TableName_List> mTables;
};

class Node_DiagnoseField : public Node_Diagnose
{
public:
    Node_DiagnoseField(const smart_ptr<ColumnFieldArray>& columns, EVerboseLevel level, const String& folder);

    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;

    const smart_ptr<ENodeArray>& get_Columns() const { return mColumns; }

private:
    smart_ptr<ENodeArray> mColumns;
    smart_ptr<I_ENode::FieldExArray> mFields;
};

// The folder is 8-bit text; empty for the database's own folder.
smart_ptr<SqlNode> make_diagnose(EVerboseLevel level, const std::string& folder);
smart_ptr<SqlNode> make_diagnose(const smart_ptr<TableName_List>& tables, EVerboseLevel level,
                                 const std::string& folder);
smart_ptr<SqlNode> make_diagnose(const smart_ptr<ColumnFieldArray>& columns, EVerboseLevel level,
                                 const std::string& folder);

} // namespace zsql
} // namespace qmx
