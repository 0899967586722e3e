// SET PROPERTY and GET PROPERTY OF SERVER: the names are checked against the fixed
// list of the host server's settings (letter case ignored, whole names) and passed,
// upper-cased as the list spells them, to the server object registered with
// SetServer, which keeps their values. Without a registered server SET changes
// nothing and GET returns a cursor without rows. A name outside the list (for SET
// also the read-only CONNECTIONSAVAILABLE, CONNECTIONSMAX and VERSION) and a NULL
// value in SET are refused at preparation with xDataSQLError
// ERR_INVALID_PARAMETER_VALUE (0x22023).
#pragma once

#include "engine/sql/properties/Node_GetProperty.h"
#include "engine/sql/properties/Node_SetProperty.h"
#include "engine/sql/properties/Node_ShowProperty.h"

namespace qmx
{
namespace zsql
{

class Node_SetProperty_Server : public Node_SetProperty
{
public:
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    // "Server".
    void DumpOn(I_OStream& stream) override;
};

class Node_GetProperty_Server : public Node_GetProperty
{
public:
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    void DumpOn(I_OStream& stream) override;
};

// SHOW PROPERTIES OF SERVER: with a registered server, the 21 settable settings and
// then the three read-only ones, each with the server's answer; without one, no rows.
class Node_ShowProperty_Server : public Node_ShowProperty
{
public:
    // "Show_Property_Server".
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    void MakeRow() override;
};

} // namespace zsql
} // namespace qmx
