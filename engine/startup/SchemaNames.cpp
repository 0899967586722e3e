/*
 * Tests a new name before it is used: its form, and whether a table, field or link already has it.
 * The uniqueness checks look the name up and throw when something is found.
 */
#include "engine/startup/SchemaNames.h"

#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "base/text/TextRoutines.h"
#include "engine/database/I_DatabaseEx.h"
#include "engine/database/WarningLog.h"
#include "engine/startup/EngineErrors.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrTableNameNotUnique = 0x70506; // ERR_TABLE_NAME_NOT_UNIQUE
constexpr uint32_t kErrFieldNameNotUnique = 0x80501; // ERR_FIELD_NAME_NOT_UNIQUE
constexpr uint32_t kErrLinkNameNotUnique = 0x81501;  // ERR_LINK_NAME_NOT_UNIQUE
constexpr int32_t kMaxNameLength = 128;

// Tables and links share one name space.
bool IsTableOrLinkName(const I_Database& database, const String& name)
{
    // Finding nothing is the good outcome here, so warnings stay off for both lookups.
    const WarningsOff silence;
    return database.get_Table(name) != nullptr || database.get_Link(name) != nullptr;
}

} // namespace

bool isWellFormedName(const UChar* name)
{
    if (!name || name[0] == 0)
        return false;
    int32_t length = 0;
    // Counting stops at 129, so an overlong text is not read to its end: 128 units pass, 129 are
    // refused.
    while (name[length] != 0 && length <= kMaxNameLength)
        ++length;
    if (length > kMaxNameLength)
        return false;
    return name[0] == u'_' || pzu_isalpha(name[0]);
}

void CheckTableNameIsUnique(const smart_ptr<I_DatabaseEx>& database, const String& name)
{
    // A null database or one without I_Database skips the check; CheckLinkNameIsUnique, by
    // contrast, needs a database that is not null.
    const I_Database* db =
        database ? static_cast<const I_Database*>(database->QueryInterface(IID_I_Database)) : nullptr;
    if (db && IsTableOrLinkName(*db, name))
        throw xTableError(kErrTableNameNotUnique, name.c_str());
}

void CheckFieldNameIsUnique(const smart_ptr<I_Table>& table, const String& name)
{
    bool taken = false;
    {
        const WarningsOff silence;
        taken = table->get_Field(name) != nullptr;
    }
    // The throw stands outside the block so that silence has ended before the exception is made.
    if (taken)
        throw xFieldError(kErrFieldNameNotUnique, name.c_str());
}

void CheckLinkNameIsUnique(const smart_ptr<I_Database>& database, const String& name)
{
    if (IsTableOrLinkName(*database, name))
        throw xLinkError(kErrLinkNameNotUnique, name.c_str());
}

} // namespace qmx
