#include "remote/core/ServerErrors.h"

#include "base/errors/EngineErrors.h"
#include "base/text/String.h"
#include "remote/core/ClientErrors.h"

namespace qmx
{

namespace
{

// A read past the end of a file in memory (-39), which xOSFileError carries.
constexpr uint32_t kErrNoSuchPage = 0xFFFFFFD9;
// Raw errno values lie below this; the error tables' codes do not.
constexpr uint32_t kLastSystemCode = 0x1000;

using Raise = void (*)(uint32_t code, const String& text, I_Connection* connection);

template <class Error> [[noreturn]] void RaiseAs(uint32_t code, const String& text, I_Connection* connection)
{
    throw Error(code, text, connection);
}

struct Area
{
    // The code shifted right by 12 bits: 0x23 for 0x23504, 0x7 for 0x7004.
    uint32_t digits;
    Raise raise;
};

constexpr Area kAreas[] = {
    {0x1, RaiseAs<xWarning>},                       // warnings
    {0x7, RaiseAs<zsql::xDynamicSQLError>},         // dynamic SQL
    {0xA, RaiseAs<xFeatureError>},                  // features not supported
    {0x21, RaiseAs<zsql::xCardinalitySQLError>},    // cardinality
    {0x22, RaiseAs<zsql::xDataSQLError>},           // data
    {0x23, RaiseAs<xConstraintError>},              // constraints
    {0x42, RaiseAs<zsql::xSyntaxOrAccessSQLError>}, // syntax or access rules
    {0x50, RaiseAs<zsql::xUserError>},              // raised by the user
    {0x51, RaiseAs<xDBError>},                      // the database
    {0x53, RaiseAs<xInsufficientError>},            // resources
    {0x54, RaiseAs<xExternalError>},                // external
    {0x55, RaiseAs<zsql::xZSQL_Semantic>},          // semantics
    {0x56, RaiseAs<zsql::xCursorError>},            // cursors
    {0x57, RaiseAs<xInterruptError>},               // interrupted
    {0x59, RaiseAs<xOSFileError>},                  // files
    {0x60, RaiseAs<xExternalError>},                // streams
    {0x61, RaiseAs<xEncryptionError>},              // encryption
    {0x62, RaiseAs<xValueError>},                   // values
    {0x65, RaiseAs<zsql::xScheduleError>},          // events
    {0x66, RaiseAs<zsql::xBackupError>},            // backups
    {0x70, RaiseAs<xTableError>},                   // tables
    {0x71, RaiseAs<zsql::xZSQLException>},          // the SQL parser
    {0x80, RaiseAs<xFieldError>},                   // fields
    {0x81, RaiseAs<xLinkError>},                    // links
    {0x83, RaiseAs<xIndexError>},                   // indexes
    {0x84, RaiseAs<xIndexStyleError>},              // index styles
    {0x86, RaiseAs<xCompressorError>},              // compressors
    {0x87, RaiseAs<xXMLParserError>},               // XML dumps
    {0x88, RaiseAs<xViewError>},                    // views
    {0x89, RaiseAs<xExternalError>},                // record sets
    {0x90, RaiseAs<xMethodError>},                  // methods
    {0x91, RaiseAs<xTriggerError>},                 // triggers
    {0x92, RaiseAs<xStoredProcedureError>},         // stored procedures
    {0x93, RaiseAs<xZelkovaError>},                 // engine variables
    {0x94, RaiseAs<xUDFError>},                     // user functions
    {0x98, RaiseAs<xAspectError>},                  // aspects
    {0x99, RaiseAs<xInternalError>},                // internal
};

} // namespace

void ThrowServerError(uint32_t code, const String& text, I_Connection* connection)
{
    if ((code != 0 && code < kLastSystemCode) || code == kErrNoSuchPage)
        RaiseAs<xOSFileError>(code, text, connection);
    for (const Area& area : kAreas)
    {
        if (area.digits == code >> 12)
            area.raise(code, text, connection);
    }
    RaiseAs<xConnectionError>(code, text, connection);
}

} // namespace qmx
