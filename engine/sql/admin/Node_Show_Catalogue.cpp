/*
 * Reads stored procedures and triggers out of a database's schema catalogue into plain structs.
 * Both readers build a CatalogueItems, which finds the items of one kind under the database's own
 * item, and then fetch the properties of each item by number. A database without a schema simply
 * gives no items, so the readers return an empty vector instead of throwing. The structs hold no
 * reference to the catalogue items they came from.
 */
#include "engine/sql/admin/Node_Show_Catalogue.h"

#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_Schema.h"
#include "engine/schema/I_SchemaStorable_Impl.h"
#include "engine/schema/catalogue/Schema_OnSysTables.h"
#include "engine/schema/catalogue/SysItem.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr auto kProcedureText = static_cast<SysItemKind>(113);
constexpr auto kTriggerEnabled = static_cast<SysItemKind>(134);
constexpr auto kTriggerForEachRow = static_cast<SysItemKind>(135);
constexpr auto kTriggerTime = static_cast<SysItemKind>(137);
constexpr auto kTriggerEvents = static_cast<SysItemKind>(138);
constexpr auto kTriggeringObjectType = static_cast<SysItemKind>(139);
constexpr auto kTriggeringObject = static_cast<SysItemKind>(140);
constexpr auto kTriggerText = static_cast<SysItemKind>(141);

// The catalogue, the database's own item and the items of `kind` under it.
class CatalogueItems
{
public:
    CatalogueItems(I_DatabaseEx& database, SysItemKind kind)
    {
        const I_SchemaStorable_Impl* storable = dynamic_cast<const I_SchemaStorable_Impl*>(&database);
        mSchema = storable ? storable->get_Schema() : nullptr;
        // A schema is set only when the cast above succeeded, so storable is not null here.
        if (mSchema)
            mItems = mSchema->FindSubItems(storable->get_SchemaObjectID(), kind);
    }

    // Returns 0 when there is no schema or no item list. Text, Number and get_Item use their
    // pointers unchecked and rely on callers looping up to this count.
    uint32_t get_Count() const { return mItems ? mItems->get_Count() : 0; }
    uint32_t get_Item(uint32_t position) const { return mItems->get_ItemAt(position); }

    String Text(uint32_t item, SysItemKind kind) const { return mSchema->GetProperty(item, kind, nullptr); }
    int32_t Number(uint32_t item, SysItemKind kind) const { return mSchema->GetPropertyAsLong(item, kind, nullptr); }

    // The short value, or the long text when the short value is empty.
    String LongText(uint32_t item, SysItemKind kind) const
    {
        const String text = Text(item, kind);
        // Only a Schema_OnSysTables has the long-text column. With another kind of schema the
        // short value is final, even when it is empty.
        const Schema_OnSysTables* tables = dynamic_cast<const Schema_OnSysTables*>(mSchema.get());
        if (!text.isEmpty() || tables == nullptr)
            return text;
        return tables->get_SysItem().GetPropertyText(item, Schema_OnSysTables::KindCode(kind), nullptr);
    }

private:
    smart_ptr<I_Schema> mSchema;
    smart_ptr<ItemIdArray> mItems;
};

} // namespace

std::vector<StoredProcedureItem> ReadStoredProcedures(I_DatabaseEx& database)
{
    const CatalogueItems items(database, kSysItem_Procedure);
    std::vector<StoredProcedureItem> procedures;
    // Item positions count from 1 up to and including the count.
    for (uint32_t i = 1; i <= items.get_Count(); ++i)
    {
        const uint32_t item = items.get_Item(i);
        procedures.push_back({items.Text(item, kSysItem_ProcedureName), items.LongText(item, kProcedureText)});
    }
    return procedures;
}

std::vector<TriggerItem> ReadTriggers(I_DatabaseEx& database)
{
    const CatalogueItems items(database, kSysItem_Trigger);
    std::vector<TriggerItem> triggers;
    for (uint32_t i = 1; i <= items.get_Count(); ++i)
    {
        const uint32_t item = items.get_Item(i);
        TriggerItem trigger;
        trigger.name = items.Text(item, kSysItem_TriggerName);
        trigger.text = items.LongText(item, kTriggerText);
        // Flags are stored as numbers; any value other than 0 counts as set.
        trigger.enabled = items.Number(item, kTriggerEnabled) != 0;
        trigger.forEachRow = items.Number(item, kTriggerForEachRow) != 0;
        trigger.time = static_cast<uint32_t>(items.Number(item, kTriggerTime));
        // Only the low 16 bits are kept as events: a stored 0x10003 becomes 3.
        trigger.events = static_cast<uint32_t>(items.Number(item, kTriggerEvents)) & 0xFFFF;
        trigger.objectType = static_cast<uint32_t>(items.Number(item, kTriggeringObjectType));
        trigger.objectId = items.Number(item, kTriggeringObject);
        triggers.push_back(trigger);
    }
    return triggers;
}

} // namespace zsql
} // namespace qmx
