// SET PROPERTY and GET PROPERTY of the engine's global switches (no OF part) and of
// the connection (OF CONNECTION).
//
// Global names, compared exactly (letter case included): "WarningMode"
// (gWarningsMode), "TuneMode" (gTunesMode), "OnChangeTypeZeroPtr"
// (gOnChangeTypeZeroedObjectPtr). SET turns a switch on for a value whose integer is
// not 0; GET reads "ON" or "OFF", taken when the statement is prepared. Any other
// name is refused at preparation with xDataSQLError ERR_INVALID_PARAMETER_VALUE
// (0x22023). The connection has no property: SET checks only the counts, at
// execution; GET produces no cursor.
#pragma once

#include "engine/sql/properties/Node_GetProperty.h"
#include "engine/sql/properties/Node_SetProperty.h"
#include "engine/sql/properties/Node_ShowProperty.h"

namespace qmx
{
namespace zsql
{

class Node_SetProperty_Global : public Node_SetProperty
{
public:
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    // "Global".
    void DumpOn(I_OStream& stream) override;
};

class Node_GetProperty_Global : public Node_GetProperty
{
public:
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    void DumpOn(I_OStream& stream) override;

protected:
    smart_ptr<ENode> GetOwnProperty(int id) override;
};

class Node_SetProperty_Connection : public Node_SetProperty
{
public:
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    // "Connection".
    void DumpOn(I_OStream& stream) override;
};

class Node_GetProperty_Connection : public Node_GetProperty
{
public:
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    void DumpOn(I_OStream& stream) override;
};

// SHOW PROPERTIES: the three switches, "ON" or "OFF" as they are when the rows are
// made, system, writable and temporary.
class Node_ShowProperty_Global : public Node_ShowProperty
{
public:
    // "Show_Property_Global".
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    void MakeRow() override;
};

// SHOW PROPERTIES of the connection: no rows.
class Node_ShowProperty_Connection : public Node_ShowProperty
{
public:
    // "Show_Property_Connection".
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    void MakeRow() override;
};

} // namespace zsql
} // namespace qmx
