// The twelve trigger slots of a qmx::Table: checked, filled and emptied for SQL
// triggers, and read by the record changes that fire them.
#include "engine/schema/tables/Table.h"

#include "base/errors/xException.h"
#include "engine/diagnostics/EngineErrors.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrTriggerTime = 0x91504;   // ERR_TRIGGER_TIME
constexpr uint32_t kErrTriggerExists = 0x91506; // ERR_TRIGGER_EXISTS

struct SlotEvent
{
    ETriggerEvent event;
    uint32_t group;           // 0 insert, 1 update, 2 delete: four slots each
    const char* beforeName;   // how ERR_TRIGGER_EXISTS names the slot
    const char* afterName;
};

// In the order the slots are checked.
constexpr SlotEvent kSlotEvents[] = {
    {kTriggerEvent_Insert, 0, "InsertBefore", "InsertAfter"},
    {kTriggerEvent_Update, 1, "UpdateBefore", "UpdateAfter"},
    {kTriggerEvent_Delete, 2, "DeleteBefore", "DeleteAfter"},
};

const SlotEvent* FindSlotEvent(ETriggerEvent event)
{
    for (const SlotEvent& slot : kSlotEvents)
        if (slot.event == event)
            return &slot;
    return nullptr;
}

bool HasSlots(uint32_t time)
{
    return time == kTriggerTime_Before || time == kTriggerTime_After;
}

// Position in the slot array; the time must have slots.
uint32_t SlotIndex(const SlotEvent& event, uint32_t time, bool forEachRow)
{
    return event.group * 4 + (time - 1) * 2 + (forEachRow ? 0 : 1);
}

I_Goods* GoodsOf(const smart_ptr<I_Trigger>& trigger)
{
    return static_cast<I_Goods*>(trigger->QueryInterface(IID_I_Goods));
}

} // namespace

void Table::RegistryTrigger_(const smart_ptr<I_Trigger>& trigger, bool registering)
{
    if (!trigger)
        return;
    if (!registering)
    {
        // By identity, whatever the trigger's events, time and level are now: they may
        // have changed since it registered, and another trigger may fill a slot of the
        // same key.
        for (smart_ptr<I_Trigger>& slot : mTriggers)
            if (slot.get() == trigger.get())
                slot = nullptr;
        return;
    }
    const uint32_t time = trigger->get_TriggerTime();
    if (!HasSlots(time))
        return;
    const uint32_t events = trigger->get_TriggerEvents() & 0xFFFF;
    const bool forEachRow = trigger->get_ForEachRow();
    for (const SlotEvent& event : kSlotEvents)
        if (events & event.event)
            mTriggers[SlotIndex(event, time, forEachRow)] = trigger;
}

void Table::RegisterTrigger(smart_ptr<I_Trigger> trigger)
{
    if (!trigger)
        return;
    RegistryTrigger_(trigger, true);
    if (I_Goods* goods = GoodsOf(trigger))
        AddGoods(goods);
}

void Table::UnRegisterTrigger(smart_ptr<I_Trigger> trigger)
{
    if (!trigger)
        return;
    RegistryTrigger_(trigger, false);
    I_Goods* goods = GoodsOf(trigger);
    for (uint32_t i = 1; goods && i <= get_GoodsCount(); ++i)
        if (get_Goods(i) == goods)
        {
            RemoveGoods(goods);
            break;
        }
}

void Table::CheckTrigger(smart_ptr<I_Trigger> trigger)
{
    if (!trigger)
        return;
    const uint32_t time = trigger->get_TriggerTime();
    if (time == kTriggerTime_None)
        throw xTriggerError(kErrTriggerTime, trigger->get_Name().c_str(), u"Unknown");
    if (time == kTriggerTime_InsteadOf)
        throw xTriggerError(kErrTriggerTime, trigger->get_Name().c_str(), u"InsteadOf");
    if (!HasSlots(time))
        return;
    const uint32_t events = trigger->get_TriggerEvents() & 0xFFFF;
    const bool forEachRow = trigger->get_ForEachRow();
    for (const SlotEvent& event : kSlotEvents)
    {
        if (!(events & event.event) || !mTriggers[SlotIndex(event, time, forEachRow)])
            continue;
        const String slotName(time == kTriggerTime_Before ? event.beforeName : event.afterName);
        throw xTriggerError(kErrTriggerExists, trigger->get_Name().c_str(), slotName.c_str(), mName.c_str());
    }
}

smart_ptr<I_Trigger> Table::get_Trigger(ETriggerEvent event, ETriggerActionTime time, bool forEachRow) const
{
    const SlotEvent* slot = FindSlotEvent(event);
    if (!slot || !HasSlots(time))
        return smart_ptr<I_Trigger>();
    return mTriggers[SlotIndex(*slot, time, forEachRow)];
}

uint16_t Table::get_TriggerCount() const
{
    uint16_t filled = 0;
    for (const smart_ptr<I_Trigger>& slot : mTriggers)
        if (slot)
            ++filled;
    return filled;
}

} // namespace qmx
