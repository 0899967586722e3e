/*
 * Writes the diagnosis of a database, of listed tables or of listed columns into one report file.
 * The base class's PreprocessSql finds the folder and opens mReport; the table and column kinds
 * call it first and then check or resolve their names. Each ExecuteSql hands mReport and the level
 * to the Diagnose of its objects, so preparation has to come before execution. As the report is
 * opened before names are checked, a statement refused for an unknown table has already made the
 * file.
 */
#include "engine/sql/admin/Node_Diagnose.h"

#include "base/io/Factories.h"
#include "base/io/I_Location.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Database.h"
#include "base/object/I_Table.h"
#include "base/errors/xException.h"
#include "engine/expr/Name_List.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrTableNotFound = 0x70503; // ERR_TABLE_NOT_FOUND
constexpr uint32_t kErrFileNotFound = 0x59502; // ERR_OS_FILE_NOT_FOUND
constexpr const char* kReportName = "Diagnose_report.txt";

} // namespace

Node_Diagnose::Node_Diagnose(EVerboseLevel level, const String& folder) : mLevel(level), mFolder(folder) {}

void Node_Diagnose::PreprocessSql(SqlEnvironment& environment)
{
    I_Database& database = maintenance::DatabaseOf(environment);
    smart_ptr<I_Location> folder;
    if (mFolder.isEmpty())
    {
        // For a database in /data/shop.db the report becomes /data/Diagnose_report.txt. A null
        // location gives a null folder, which is dealt with below.
        const smart_ptr<I_Location> location = database.get_Location();
        folder = location ? location->get_ParentDirectory() : nullptr;
    }
    else
    {
        folder = smart_ptr<I_Location>(CreateDiskLocation(mFolder.c_str()));
        // A location that is not on disk fails the cast and gets the same error as a folder that
        // does not exist.
        const auto* disk = dynamic_cast<I_Disk_Location*>(folder.get());
        if (!disk || !disk->get_Exists())
            throw xOSFileError(kErrFileNotFound, mFolder.c_str());
    }
    const smart_ptr<I_Location> report = folder ? folder->get_ChildLocation(kReportName) : nullptr;
    // A database without a file (one in memory) has no folder to put the report in.
    if (!report)
        throw xOSFileError(kErrFileNotFound, kReportName);
    // The text stream object is its own output side.
    const smart_ptr<I_IStream> text(CreateTextStream(report));
    // mReport has to hold the stream by itself, since `text` ends with this method and execution
    // comes later.
    mReport = smart_ptr<I_OStream>(dynamic_cast<I_OStream*>(text.get()));
}

Node_DiagnoseDatabase::Node_DiagnoseDatabase(EVerboseLevel level, const String& folder) : Node_Diagnose(level, folder)
{
}

void Node_DiagnoseDatabase::Dump(I_OStream& stream) { print(stream, "Diagnose_Database"); }

void Node_DiagnoseDatabase::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    // The result, which Node_Backup tests, is dropped here: faults belong in the report and do not
    // stop the statement.
    maintenance::DatabaseOf(environment).Diagnose(mReport, mLevel);
}

Node_DiagnoseTable::Node_DiagnoseTable(const smart_ptr<TableName_List>& tables, EVerboseLevel level,
                                       const String& folder)
    : Node_Diagnose(level, folder), mTables(tables)
{
}

void Node_DiagnoseTable::Dump(I_OStream& stream)
{
    maintenance::DumpList(stream, "DiagnoseTable", smart_ptr<I_Node>(mTables.get()));
}

void Node_DiagnoseTable::PreprocessSql(SqlEnvironment& environment)
{
    Node_Diagnose::PreprocessSql(environment);
    // Every name is checked before any table is diagnosed: for a list "a, nosuch, b" the statement
    // stops here, with nothing yet written about a.
    if (const String* missing = maintenance::FirstMissingTable(maintenance::DatabaseOf(environment), *mTables))
        throw xTableError(kErrTableNotFound, missing->c_str());
}

void Node_DiagnoseTable::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    I_Database& database = maintenance::DatabaseOf(environment);
    const NameArray& names = *mTables->get_Names();
    // Positions in these arrays run from 1 up to and including get_Count(), so an empty list does
    // nothing.
    for (uint32_t i = 1; i <= names.get_Count(); ++i)
    {
        // Looked up again, as preparation kept no table. One that has gone in the meantime gives
        // the same error, but after the tables before it have been diagnosed.
        const smart_ptr<I_Table> table = database.get_Table(*names.get_ItemAt(i));
        if (!table)
            throw xTableError(kErrTableNotFound, names.get_ItemAt(i)->c_str());
        table->Diagnose(mReport, mLevel);
    }
}

// The columns become an expression list at construction, the form that both DumpColumns and
// ResolveColumns take.
Node_DiagnoseField::Node_DiagnoseField(const smart_ptr<ColumnFieldArray>& columns, EVerboseLevel level,
                                       const String& folder)
    : Node_Diagnose(level, folder), mColumns(maintenance::ToExpressionList(columns))
{
}

void Node_DiagnoseField::Dump(I_OStream& stream) { maintenance::DumpColumns(stream, "DiagnoseField", *mColumns); }

void Node_DiagnoseField::PreprocessSql(SqlEnvironment& environment)
{
    Node_Diagnose::PreprocessSql(environment);
    // Unlike the table kind, this one keeps what it found, so execution needs neither a second
    // lookup nor the environment.
    mFields = maintenance::ResolveColumns(mColumns, environment);
}

void Node_DiagnoseField::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>)
{
    // A null mFields, as before preparation, ends the loop at once.
    for (uint32_t i = 1; mFields && i <= mFields->get_Count(); ++i)
        mFields->get_ItemAt(i)->Diagnose(mReport, mLevel);
}

// The three overloads choose the scope by their arguments: no list for the whole database, a name
// list for tables, a column list for fields.
smart_ptr<SqlNode> make_diagnose(EVerboseLevel level, const std::string& folder)
{
    return smart_ptr<SqlNode>(new Node_DiagnoseDatabase(level, String(folder.c_str())));
}

smart_ptr<SqlNode> make_diagnose(const smart_ptr<TableName_List>& tables, EVerboseLevel level,
                                 const std::string& folder)
{
    return smart_ptr<SqlNode>(new Node_DiagnoseTable(tables, level, String(folder.c_str())));
}

smart_ptr<SqlNode> make_diagnose(const smart_ptr<ColumnFieldArray>& columns, EVerboseLevel level,
                                 const std::string& folder)
{
    return smart_ptr<SqlNode>(new Node_DiagnoseField(columns, level, String(folder.c_str())));
}

} // namespace zsql
} // namespace qmx
