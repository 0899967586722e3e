/*
 * Hands requests for a temporary index on to the field's storage once the field passes its checks;
 * a field that has no storage is left as it is, without an error.
 */
#include "engine/startup/TemporaryIndex.h"

#include "engine/interfaces/I_FldStorage.h"

namespace qmx
{

namespace
{

constexpr uint16_t kFlagIndexed = 0x0002;

} // namespace

void CreateTemporaryIndex(smart_ptr<I_FieldEx> field)
{
    if (!field || (field->get_FlagsAlwaysOFF() & kFlagIndexed))
        return;
    if (const smart_ptr<I_FldStorage> storage = field->get_Storage())
        storage->MakeTmpIndexed();
}

void DropTemporaryIndex(smart_ptr<I_FieldEx> field)
{
    if (!field || !field->get_Indexed())
        return;
    if (const smart_ptr<I_FldStorage> storage = field->get_Storage())
        storage->DropTmpIndexed();
}

} // namespace qmx
