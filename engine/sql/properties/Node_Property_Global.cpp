/*
 * Translates switch names into ids and moves the state of three global variables through them.
 * Each switch has a pair of ids, so a single number carries both which switch is meant and whether
 * it is on. SET picks the id from the value at preparation but changes the globals only at
 * execution; GET picks it from the current state at preparation and merely spells it out later.
 * SHOW skips the ids' off half and reads the globals directly.
 */
#include "engine/sql/properties/Node_Property_Global.h"

#include "base/io/I_Stream.h"
#include "base/text/String.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/NodePrint.h"
#include "engine/schema/fields/Convert_Data.h"
#include "engine/sql/frontend/xDataSQLError.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrInvalidParameterValue = 0x22023; // ERR_INVALID_PARAMETER_VALUE

// The statement ids of the switches: the on-id, and the off-id one above it.
constexpr int kWarningModeOn = 63;
// On-ids lie two apart to leave room for the off-ids: 64, 66 and 68.
constexpr int kOnChangeTypeZeroPtrOn = 65;
constexpr int kTuneModeOn = 67;

// The on-id of the switch of that exact name.
int SwitchOf(const String& name)
{
    if (name == "WarningMode")
        return kWarningModeOn;
    if (name == "TuneMode")
        return kTuneModeOn;
    if (name == "OnChangeTypeZeroPtr")
        return kOnChangeTypeZeroPtrOn;
    throw xDataSQLError(kErrInvalidParameterValue);
}

bool SwitchIsOn(int onId)
{
    switch (onId)
    {
    case kWarningModeOn:
        // Only the exact value 1 counts as on; any other mode reads as off.
        return gWarningsMode == 1;
    case kTuneModeOn:
        return gTunesMode == 1;
    // Callers pass the result of SwitchOf, which throws for unknown names, so only
    // kOnChangeTypeZeroPtrOn arrives here.
    default:
        return gOnChangeTypeZeroedObjectPtr;
    }
}

} // namespace

void Node_SetProperty_Global::PreprocessSql(SqlEnvironment& environment)
{
    // Comes first because it compares the counts of names and values, and the loop reads one value
    // for each name.
    Node_SetProperty::PreprocessSql(environment);
    for (uint32_t i = 1; i <= mNameCount; ++i)
    {
        const int on = SwitchOf(NameAt(i));
        // For TuneMode a value of 5 stores 67 and a value of 0 stores 68.
        Append(ValueAt(i).long_val(0) != 0 ? on : on + 1, 0);
    }
}

void Node_SetProperty_Global::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    // Relies on one id having been appended per name, in order. If a switch is named twice, the
    // later entry wins.
    for (uint32_t i = 1; i <= mNameCount; ++i)
    {
        switch (mPropIds->get_ItemAt(i))
        {
        case kWarningModeOn:
            gWarningsMode = 1;
            break;
        case kWarningModeOn + 1:
            gWarningsMode = 0;
            break;
        case kOnChangeTypeZeroPtrOn:
            gOnChangeTypeZeroedObjectPtr = true;
            break;
        case kOnChangeTypeZeroPtrOn + 1:
            gOnChangeTypeZeroedObjectPtr = false;
            break;
        case kTuneModeOn:
            gTunesMode = 1;
            break;
        // Stands for 68, TuneMode off. A new switch needs both of its cases above, or setting it
        // would turn TuneMode off.
        default:
            gTunesMode = 0;
            break;
        }
    }
    Node_SetProperty::ExecuteSql(environment, explain);
}

void Node_SetProperty_Global::DumpOn(I_OStream& stream)
{
    print(stream, "Global");
}

void Node_GetProperty_Global::PreprocessSql(SqlEnvironment& environment)
{
    Node_GetProperty::PreprocessSql(environment);
    for (uint32_t i = 1; i <= mNameCount; ++i)
    {
        const int on = SwitchOf(NameAt(i));
        Append(SwitchIsOn(on) ? on : on + 1);
    }
}

void Node_GetProperty_Global::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    ExecuteRow(environment);
}

smart_ptr<ENode> Node_GetProperty_Global::GetOwnProperty(int id)
{
    // Undoes the pairing made at preparation: 65 gives "ON", 66 gives "OFF".
    const bool on = id == kWarningModeOn || id == kOnChangeTypeZeroPtrOn || id == kTuneModeOn;
    return PropertyText(on ? "ON" : "OFF");
}

void Node_GetProperty_Global::DumpOn(I_OStream& stream)
{
    print(stream, "Global");
}

void Node_SetProperty_Connection::PreprocessSql(SqlEnvironment&) {}

void Node_SetProperty_Connection::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    // The base preparation is run here because PreprocessSql is empty, and it has to precede the
    // base execution. It is repeated on each execution.
    Node_SetProperty::PreprocessSql(environment);
    Node_SetProperty::ExecuteSql(environment, explain);
}

void Node_SetProperty_Connection::DumpOn(I_OStream& stream)
{
    print(stream, "Connection");
}

void Node_GetProperty_Connection::PreprocessSql(SqlEnvironment&) {}

void Node_GetProperty_Connection::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>) {}

void Node_GetProperty_Connection::DumpOn(I_OStream& stream)
{
    print(stream, "Connection");
}

void Node_ShowProperty_Global::Dump(I_OStream& stream)
{
    print(stream, "Show_Property_Global");
}

void Node_ShowProperty_Global::PreprocessSql(SqlEnvironment&) {}

void Node_ShowProperty_Global::MakeRow()
{
    // The names pass through SwitchOf, so they must match its spelling exactly; a mismatch would
    // make the whole SHOW throw.
    for (const char* name : {"WarningMode", "TuneMode", "OnChangeTypeZeroPtr"})
        MakeRow_Helper(String(name), String(SwitchIsOn(SwitchOf(String(name))) ? "ON" : "OFF"), true, false, true);
}

void Node_ShowProperty_Connection::Dump(I_OStream& stream)
{
    print(stream, "Show_Property_Connection");
}

void Node_ShowProperty_Connection::PreprocessSql(SqlEnvironment&) {}

void Node_ShowProperty_Connection::MakeRow() {}

} // namespace zsql
} // namespace qmx
