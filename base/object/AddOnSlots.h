// Aspects: add-ons plugged into the numbered slots of a host object, which receive
// the host's broadcast messages. Files are hosts with three slots; the engine plugs
// its page cache (slot 0) and its byte swapper (slot 1) into them.
//
// An aspect normally holds no counted reference to its host, so the host's end
// releases its aspects and an aspect's end never ends its host.
#pragma once

#include <cstdint>
#include <memory>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_AspectHost;

// Sent by a file just before it closes, with a null parameter.
constexpr int32_t kAspectMessage_FileClosing = 1;

class I_Aspect : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Aspect;

    // The slot that the aspect occupies in its host.
    virtual uint16_t get_ID() const = 0;
    virtual smart_ptr<I_AspectHost> get_Host() const = 0;
    // The result is the aspect's own; hosts ignore it.
    virtual int32_t OnMessage(int32_t message, void* parameter) = 0;
};

class I_AspectHost : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_AspectHost;

    virtual uint16_t get_KnownAspectCount() const = 0;
    // The aspect in slot `id` (empty for a free slot); throws xAspectError
    // ERR_ASPECT_BAD_ID when `id` is not below the slot count.
    virtual smart_ptr<I_Aspect> get_Aspect(uint16_t id) const = 0;
    // Puts the aspect into the slot of its get_ID(). Throws xAspectError
    // ERR_ASPECT_BAD_ID for a null aspect or an id not below the slot count, and
    // ERR_ASPECT_ALREADY_EXIST
    // when the slot is taken (the slot keeps its aspect).
    virtual void AddAspect(const smart_ptr<I_Aspect>& aspect) = 0;
    // Empties slot `id`, releasing its aspect; throws ERR_ASPECT_BAD_ID like get_Aspect.
    virtual void RemoveAspect(uint16_t id) = 0;
    // Calls OnMessage of every aspect, slot by slot from the first; an exception of an
    // aspect ends the broadcast and reaches the caller.
    virtual void SendMessageToAll(int32_t message, void* parameter) = 0;
};

// The slots of a host, mixed into a concrete class that supplies AddRef, Release
// and QueryInterface. The number of slots never changes.
class AspectHost_imp : public I_AspectHost
{
public:
    explicit AspectHost_imp(uint16_t slotCount);
    // Empties the slots from the first to the last.
    ~AspectHost_imp() override;

    AspectHost_imp(const AspectHost_imp&) = delete;
    AspectHost_imp& operator=(const AspectHost_imp&) = delete;

    uint16_t get_KnownAspectCount() const override { return mSlotCount; }
    smart_ptr<I_Aspect> get_Aspect(uint16_t id) const override;
    void AddAspect(const smart_ptr<I_Aspect>& aspect) override;
    void RemoveAspect(uint16_t id) override;
    void SendMessageToAll(int32_t message, void* parameter) override;

private:
    void CheckId(uint16_t id) const;

    // Slots a host holds in itself; a host of more takes its table from the heap. A
    // file has three, and dozens of files are made on a database's open.
    static constexpr uint16_t kInlineSlots = 3;

    smart_ptr<I_Aspect> mInlineSlots[kInlineSlots];
    std::unique_ptr<smart_ptr<I_Aspect>[]> mHeapSlots;
    // mInlineSlots, or mHeapSlots when the host has more than kInlineSlots.
    smart_ptr<I_Aspect>* mSlots;
    uint16_t mSlotCount;
};

} // namespace qmx
