// The two sides of a dependency between schema objects: qmx::I_Goods is what is
// depended on (tables, views, procedures, triggers), qmx::I_Consumer what depends on
// it (a compiled view, procedure or trigger, and a table on its triggers).
//
// Neither side counts the other: each lists the other by plain pointer, and each
// removes itself from the other's list before it goes away.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceIds.h"
#include "base/text/String.h"

namespace qmx
{

class I_Consumer;

class I_Goods : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Goods;

    virtual uint32_t get_ConsumerCount() const = 0;
    // The consumer at the 1-based position, not counted; null for 0 or beyond the count.
    virtual I_Consumer* get_Consumer(uint32_t index) const = 0;
    // Appends the consumer, also when it is listed already; the new count.
    virtual uint32_t AddConsumer(I_Consumer* consumer) = 0;
    // Removes the first occurrence, when there is one.
    virtual void RemoveConsumer(I_Consumer* consumer) = 0;
    // Clears the compiled tree of every consumer and forgets them all.
    virtual void NotifyAllConsumers() = 0;
};

// The kinds of object a consumer says it is.
enum EConsumerKind : uint32_t
{
    kConsumer_Table = 1,
    kConsumer_View = 3,
    kConsumer_Trigger = 4,
    kConsumer_StoredProcedure = 5
};

class I_Consumer : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Consumer;

    virtual EConsumerKind get_ObjectKind() const = 0;
    // The object as a message names it, for example "view 'v1'".
    virtual String DescribeSelf() const = 0;
    virtual uint32_t get_GoodsCount() const = 0;
    // The goods at the 1-based position, not counted; null for 0 or beyond the count.
    virtual I_Goods* get_Goods(uint32_t index) const = 0;
    // Lists the goods and registers with it; a goods listed already only answers
    // its position. Returns the position.
    virtual uint32_t AddGoods(I_Goods* goods) = 0;
    // Forgets the goods, when listed, and always asks it to forget this consumer.
    virtual void RemoveGoods(I_Goods* goods) = 0;
    // Asks every listed goods, last to first, to forget this consumer; the own list
    // stays as it is. Called by the destructors of the objects that mix this in.
    virtual void UnregisterFromAllGoods() = 0;
    virtual void put_OutOfDate(bool outOfDate) = 0;
    virtual bool get_OutOfDate() const = 0;
};

} // namespace qmx
