// SET PROPERTY and GET PROPERTY OF TABLE name: the settings and counts of a table of
// the statement's database, read only through SQL, with the table's localizable,
// encryptable and custom properties. A table of no such name is refused at
// preparation with xTableError ERR_TABLE_NOT_FOUND (0x70503) and the name, before
// the counts of names and values are compared.
//
// Own ids: 15 ID, 26 StorageType, 27 Size, 29 IndexCount, 30 LinkCount,
// 32 FieldCount, 33 MethodCount, 34 TriggerCount, 36 PropertyCount,
// 37 PhysicalRecordCount, 38 RecordCount, 39 PrimaryKey, 40 PrimaryKeyConstraint,
// 41 TableKind. SET refuses every one of them with xZSQL_Semantic
// ERR_COMMAND_NOT_ALLOWED (0x55502) "Assignment".
#pragma once

#include "base/text/String.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/sql/properties/Node_GetProperty.h"
#include "engine/sql/properties/Node_SetProperty.h"
#include "engine/sql/properties/Node_ShowProperty.h"

namespace qmx
{
namespace zsql
{

class Node_SetProperty_Table : public Node_SetProperty
{
public:
    explicit Node_SetProperty_Table(const String& name) : mName(name) {}

    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    // "Table" and the name.
    void DumpOn(I_OStream& stream) override;

    const String& get_Name() const { return mName; }

private:
    const String mName;
    smart_ptr<I_Table> mTable;
};

class Node_GetProperty_Table : public Node_GetProperty
{
public:
    explicit Node_GetProperty_Table(const String& name) : mName(name) {}

    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    void DumpOn(I_OStream& stream) override;

    const String& get_Name() const { return mName; }

protected:
    smart_ptr<ENode> GetOwnProperty(int id) override;

private:
    const String mName;
    smart_ptr<I_TableEx> mTable;
};

// SHOW PROPERTIES OF TABLE name: the thirteen read-only rows, then the shared ones.
class Node_ShowProperty_Table : public Node_ShowProperty
{
public:
    explicit Node_ShowProperty_Table(const String& name);
    ~Node_ShowProperty_Table() override;

    // "Show_Property_Table" and, one step deeper, the name.
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    void MakeRow() override;

private:
    const String mName;
    smart_ptr<I_TableEx> mTable;
};

} // namespace zsql
} // namespace qmx
