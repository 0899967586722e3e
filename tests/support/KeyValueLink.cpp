/*
 * Applies update and deletion rules between a key field and the field that refers to it, by
 * looking values up in the fields themselves. The rules on the key side rest on Referring, which
 * works from the key as stored, not as pending. A table asks for permission first and then has the
 * linked records handled; for deletions, Restrict is enforced in both steps.
 */
#include "tests/support/KeyValueLink.h"

#include "base/errors/xException.h"
#include "base/object/I_Table.h"
#include "base/sets/BitSet.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"

namespace qmx
{
namespace test
{

namespace
{

// Through the field's index when it has one.
constexpr ESearch kIndexedSearch = kSearch_Indexed;

} // namespace

KeyValueLink::KeyValueLink(const UChar* name, I_FieldEx& key, I_FieldEx& pointer)
    : FakeLink(name, kLinkKind_OnValues), I_SchemaStorable_Impl(nullptr, kSysItem_Link), mKey(key), mPointer(pointer),
      mKeyTable(key.get_Table().get()), mPointerTable(pointer.get_Table().get())
{
}

const INTERFACE_ITEM* KeyValueLink::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {
        {IID_I_Link, OffsetOf<I_Link>(this)}, {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)}, {0, 0}};
    return table;
}

KeyValueLink::~KeyValueLink()
{
    if (destroyed)
        *destroyed = true;
}

smart_ptr<I_Table> KeyValueLink::get_Table(uint32_t branch) const
{
    return smart_ptr<I_Table>(branch == 1 ? mKeyTable : branch == 2 ? mPointerTable : nullptr);
}

smart_ptr<BitSet> KeyValueLink::Referring(uint32_t recId) const
{
    // The stored key is read into a separate value, so the field's pending value is not the target
    // of the read.
    const smart_ptr<I_Value> stored = mKey.get_Value()->Clone(false);
    mKey.ReadValue(recId, stored);
    if (stored->get_IsNull())
        return nullptr;
    const smart_ptr<BitSet> found = mPointer.FindValue(stored, nullptr, kIndexedSearch);
    // An empty result becomes null, so callers need to test only the pointer.
    return found && !found->get_IsEmpty() ? found : nullptr;
}

bool KeyValueLink::IsUpdateAllowedFor(smart_ptr<const I_Table> table, uint32_t recId, ERecursionDirection) const
{
    if (!table)
        throw xInternalError(0x99513, "KeyValueLink::IsUpdateAllowedFor");
    // A link of a table to itself does not enter this branch and is judged by the key rules below.
    if (table.get() == mPointerTable && mPointerTable != mKeyTable)
    {
        const smart_ptr<I_Value> pending = mPointer.get_Value();
        return pending->get_IsNull() || mKey.ValueExists(pending, nullptr, nullptr, kIndexedSearch);
    }
    // The search for referring records stands last, so it runs only for a dirty key that is not
    // NULL under Restrict.
    if (table.get() == mKeyTable)
        return mKey.get_Value()->get_IsNull() || !mKey.get_IsDirty() || onUpdate != kOnUpdate_Restrict ||
               !Referring(recId);
    return true;
}

bool KeyValueLink::IsDeletionAllowedFor(smart_ptr<const I_Table> table, uint32_t recId, ERecursionDirection) const
{
    if (recId == 0 || (table.get() != mKeyTable && table.get() != mPointerTable))
        return false;
    return table.get() != mKeyTable || onDelete != kOnDelete_Restrict || !Referring(recId);
}

void KeyValueLink::DeleteLinkedRecords(uint32_t recId, smart_ptr<const I_Table> table, bool, ERecursionDirection)
{
    if (table.get() != mKeyTable)
        return;
    // Referring reads the key from the record itself, so this must be called before the key record
    // is deleted.
    const smart_ptr<BitSet> referring = Referring(recId);
    if (!referring)
        return;
    if (onDelete == kOnDelete_Restrict)
        throw xLinkError(0x81521, get_LinkName().c_str());
    if (onDelete != kOnDelete_Cascade)
        UnexpectedCall("KeyValueLink::DeleteLinkedRecords (SetNull, Default)");
    // RecIDs run downwards and the loop stops at 0, which is no record: with referring records 2
    // and 5, record 5 is deleted first.
    for (uint32_t id = referring->get_MaxValue(); id > 0; --id)
        if (referring->Include(id))
            mPointerTable->DeleteRecord(id);
}

void KeyValueLink::UpdateLinkedRecords(uint32_t recId, smart_ptr<I_Table> table, bool, ERecursionDirection)
{
    if (table.get() != mKeyTable || !mKey.get_IsDirty() || !Referring(recId))
        return;
    UnexpectedCall("KeyValueLink::UpdateLinkedRecords (a referred key changes)");
}

} // namespace test
} // namespace qmx
