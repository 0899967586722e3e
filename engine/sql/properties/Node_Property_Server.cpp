/*
 * Maps the server settings written in SQL to ids of one fixed table and back to the table's
 * spelling, which is the name handed to gpServer. Preparation resolves every name through
 * SettingOf and stores the id, so an unacceptable name stops the statement before a setting is
 * changed. Execution walks the stored ids in written order and calls gpServer for each one. SHOW
 * skips the ids and reads straight from the table. gpServer is looked at only when rows are made
 * or values are passed, so preparation works without it.
 */
#include "engine/sql/properties/Node_Property_Server.h"

#include <cstddef>

#include "base/errors/ZsqlInterfaces.h"
#include "base/io/I_Stream.h"
#include "base/text/String.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/NodePrint.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "engine/sql/frontend/xDataSQLError.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrInvalidParameterValue = 0x22023; // ERR_INVALID_PARAMETER_VALUE

struct ServerSetting
{
    const char* name;
    int id;
    bool settable;
};

// In id order; SHOW lists the settable ones first, then the read-only ones.
constexpr ServerSetting kServerSettings[] = {
    {"BACKLOG", 69, true},
    {"BONJOURENABLE", 70, true},
    {"BONJOURPROTOCOLNAME", 71, true},
    {"BONJOURSERVICENAME", 72, true},
    {"CACHESIZE", 73, true},
    {"CONNECTIONSAVAILABLE", 74, false},
    {"CONNECTIONSMAX", 75, false},
    {"DISABLEDNS", 76, true},
    {"FLUSHEACHDATACHANGES", 77, true},
    {"LOGTOCONSOLE", 78, true},
    {"LOGTOFILE", 79, true},
    {"LOGCONNECTIONTRAFFIC", 80, true},
    {"MAXCLIENTTIMEOUT", 81, true},
    {"PORT", 82, true},
    {"PORT_HTTP", 83, true},
    {"PORT_SSL", 84, true},
    {"SCHEDULEENABLE", 85, true},
    {"SYSTEMCATALOG", 86, true},
    {"SSL_CERTIFICATE", 87, true},
    {"SSL_PRIVATEKEY", 88, true},
    {"THREADS", 89, true},
    {"USEOLDPASSWORDS", 90, true},
    {"VERSION", 91, false},
    {"VERBOSELEVEL", 92, true},
};

// The id of the first row above. NameOf subtracts it to get an index, so the ids must run without
// gaps in row order: PORT has id 82, and 82 - 69 = 13 is its index.
constexpr int kFirstServerId = 69;

// The id of the setting of that name (letter case ignored); refused when there is
// none, or when it cannot be set and `forSet`.
int SettingOf(const String& name, bool forSet)
{
    for (const ServerSetting& setting : kServerSettings)
        if (name.caseCompare(setting.name) == 0)
        {
            // Leaving the loop reaches the throw below, so a read-only name in SET gets the same
            // error as an unknown one.
            if (forSet && !setting.settable)
                break;
            return setting.id;
        }
    throw xDataSQLError(kErrInvalidParameterValue);
}

String NameOf(int id)
{
    // The id must come from SettingOf, which yields 69 to 92; no range check is made here.
    return String(kServerSettings[static_cast<std::size_t>(id - kFirstServerId)].name);
}

} // namespace

void Node_SetProperty_Server::PreprocessSql(SqlEnvironment& environment)
{
    // Must run first: it counts the names and creates the lists that Append fills.
    Node_SetProperty::PreprocessSql(environment);
    for (uint32_t i = 1; i <= mNameCount; ++i)
    {
        const int id = SettingOf(NameAt(i), true);
        PreprocessIsSystem(i);
        // The integer is not used for servers; the 0 keeps both lists equally long.
        Append(id, 0);
    }
}

void Node_SetProperty_Server::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    // Adds the query flag before the server test, so it is set even when no server is registered.
    Node_SetProperty::ExecuteSql(environment, explain);
    if (!gpServer)
        return;
    for (uint32_t i = 1; i <= mNameCount; ++i)
        gpServer->put_Variable(NameOf(mPropIds->get_ItemAt(i)), PropertyValueText(ValueAt(i)));
}

void Node_SetProperty_Server::DumpOn(I_OStream& stream)
{
    print(stream, "Server");
}

void Node_GetProperty_Server::PreprocessSql(SqlEnvironment& environment)
{
    Node_GetProperty::PreprocessSql(environment);
    for (uint32_t i = 1; i <= mNameCount; ++i)
        Append(SettingOf(NameAt(i), false));
}

void Node_GetProperty_Server::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    const smart_ptr<ValueRows> rows(new ValueRows(1, true));
    if (gpServer)
    {
        const smart_ptr<ValueRow> row(new ValueRow(mNameCount > 0 ? mNameCount : 1, true));
        for (uint32_t i = 1; i <= mNameCount; ++i)
        {
            const smart_ptr<ENode> value = PropertyText(gpServer->get_Variable(NameOf(mPropIds->get_ItemAt(i))));
            row->AddItem(smart_ptr<I_ENode>(value.get()));
        }
        rows->AddItem(row);
    }
    // Reached with or without a server, so the caller gets a result in both cases.
    MakeResult(environment, rows);
}

void Node_GetProperty_Server::DumpOn(I_OStream& stream)
{
    print(stream, "Server");
}

void Node_ShowProperty_Server::Dump(I_OStream& stream)
{
    print(stream, "Show_Property_Server");
}

void Node_ShowProperty_Server::PreprocessSql(SqlEnvironment&) {}

void Node_ShowProperty_Server::MakeRow()
{
    if (!gpServer)
        return;
    for (const bool settable : {true, false})
        for (const ServerSetting& setting : kServerSettings)
            if (setting.settable == settable)
            {
                const String name(setting.name);
                MakeRow_Helper(name, gpServer->get_Variable(name), true, !settable, false);
            }
}

} // namespace zsql
} // namespace qmx
