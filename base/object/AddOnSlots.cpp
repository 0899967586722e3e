/*
 * Keeps counted references to add-ons in a fixed table and passes messages to them. Access by id
 * goes through CheckId before it touches a slot. An add-on names its own slot.
 */
#include "base/object/AddOnSlots.h"

#include "base/errors/xException.h"

namespace qmx
{

namespace
{
constexpr uint32_t kErrAspectBadId = 0x98501;
constexpr uint32_t kErrAspectAlreadyExist = 0x98502;
} // namespace

// The initialiser of mSlots reads mHeapSlots, so mHeapSlots must stay declared before it.
AspectHost_imp::AspectHost_imp(uint16_t slotCount)
    : mHeapSlots(slotCount > kInlineSlots ? new smart_ptr<I_Aspect>[slotCount] : nullptr),
      mSlots(mHeapSlots ? mHeapSlots.get() : mInlineSlots), mSlotCount(slotCount)
{
}

AspectHost_imp::~AspectHost_imp()
{
    // Array destruction alone would release the slots from last to first.
    for (uint16_t i = 0; i < mSlotCount; ++i)
        mSlots[i] = nullptr;
}

void AspectHost_imp::CheckId(uint16_t id) const
{
    // With three slots, id 2 passes and 3 throws.
    if (id >= mSlotCount)
        throw xAspectError(kErrAspectBadId);
}

smart_ptr<I_Aspect> AspectHost_imp::get_Aspect(uint16_t id) const
{
    CheckId(id);
    return mSlots[id];
}

void AspectHost_imp::AddAspect(const smart_ptr<I_Aspect>& aspect)
{
    // A null aspect has no slot of its own.
    if (!aspect)
        throw xAspectError(kErrAspectBadId);
    const uint16_t id = aspect->get_ID();
    CheckId(id);
    if (mSlots[id])
        throw xAspectError(kErrAspectAlreadyExist);
    mSlots[id] = aspect;
}

void AspectHost_imp::RemoveAspect(uint16_t id)
{
    CheckId(id);
    mSlots[id] = nullptr;
}

void AspectHost_imp::SendMessageToAll(int32_t message, void* parameter)
{
    for (uint16_t i = 0; i < mSlotCount; ++i)
    {
        // Held for the call, so an aspect that removes itself survives until it returns.
        smart_ptr<I_Aspect> aspect = mSlots[i];
        // Slots are read as the loop reaches them, so an aspect added to a later slot meanwhile
        // also gets the message.
        if (aspect)
            aspect->OnMessage(message, parameter);
    }
}

} // namespace qmx
