/*
 * Keeps the two-way links between goods and the consumers that depend on them, each side holding a
 * list of the other. A link is made through the consumer's AddGoods, which records the goods and
 * then calls their AddConsumer, and is undone through RemoveGoods, which shortens both lists.
 * AddConsumer and RemoveConsumer change the goods' list only, so calling them alone leaves a
 * one-sided link. NotifyAllConsumers and the goods' destructor both cut links by calling
 * RemoveGoods on the consumer.
 */
#include "engine/schema/Goods_Imp.h"

#include "engine/expr/I_Node.h"
#include "engine/interfaces/I_StoredProcedure.h"
#include "engine/interfaces/I_Trigger.h"
#include "engine/interfaces/I_View.h"

namespace qmx
{

namespace
{

constexpr uint32_t kListCapacity = 10;

// Positions start at 1: with three entries, 1 to 3 give an item, while 0 and 4 give null.
template <class T> T* ItemOrNull(const ArrayOfPtrs<T*>& list, uint32_t index)
{
    return index >= 1 && index <= list.get_Count() ? list.get_ItemAt(index) : nullptr;
}

// The consumer's side of that interface, not counted; null when it has none.
template <class Interface> Interface* SideOf(I_Consumer* consumer)
{
    return static_cast<Interface*>(consumer->QueryInterface(Interface::kIID));
}

} // namespace

Goods_Imp::Goods_Imp() : mConsumers(new ArrayOfPtrs<I_Consumer*>(kListCapacity, false)) {}

Goods_Imp::~Goods_Imp()
{
    for (uint32_t i = mConsumers->get_Count(); i > 0; --i)
    {
        // Each step removes one entry; a consumer that took more leaves a shorter list.
        if (i > mConsumers->get_Count())
            continue;
        // Held until the end of the step, because put_OutOfDate is called after RemoveGoods has
        // already cut the link.
        const smart_ptr<I_Consumer> consumer(mConsumers->get_ItemAt(i));
        consumer->RemoveGoods(this);
        consumer->put_OutOfDate(true);
    }
}

I_Consumer* Goods_Imp::get_Consumer(uint32_t index) const
{
    return ItemOrNull(*mConsumers, index);
}

uint32_t Goods_Imp::AddConsumer(I_Consumer* consumer)
{
    mConsumers->AddItem(consumer);
    return mConsumers->get_Count();
}

void Goods_Imp::RemoveConsumer(I_Consumer* consumer)
{
    mConsumers->RemoveItemAt(mConsumers->FindIndex(consumer));
}

void Goods_Imp::NotifyAllConsumers()
{
    while (mConsumers->get_Count() > 0)
    {
        const smart_ptr<I_Consumer> consumer(mConsumers->get_ItemAt(1));
        switch (consumer->get_ObjectKind())
        {
        case kConsumer_Trigger:
            if (I_Trigger* trigger = SideOf<I_Trigger>(consumer.get()))
                trigger->EraseTree();
            break;
        case kConsumer_StoredProcedure:
            if (I_StoredProcedure* procedure = SideOf<I_StoredProcedure>(consumer.get()))
                procedure->put_Query(nullptr);
            break;
        case kConsumer_View:
            if (I_View* view = SideOf<I_View>(consumer.get()))
                view->put_Query(nullptr);
            break;
        default:
            break;
        }
        // RemoveGoods calls back RemoveConsumer, which shortens the list and so lets the loop end;
        // kinds without a case above get here too.
        consumer->RemoveGoods(this);
    }
}

Consumer_Imp::Consumer_Imp() : mGoods(new ArrayOfPtrs<I_Goods*>(kListCapacity, false)) {}

Consumer_Imp::~Consumer_Imp() = default;

I_Goods* Consumer_Imp::get_Goods(uint32_t index) const
{
    return ItemOrNull(*mGoods, index);
}

uint32_t Consumer_Imp::AddGoods(I_Goods* goods)
{
    // Adding the same goods twice keeps one link: the position found is not 0, and the goods are
    // not told again.
    if (const uint32_t position = mGoods->FindIndex(goods))
        return position;
    mGoods->AddItem(goods);
    return goods->AddConsumer(this);
}

void Consumer_Imp::RemoveGoods(I_Goods* goods)
{
    mGoods->RemoveItemAt(mGoods->FindIndex(goods));
    goods->RemoveConsumer(this);
}

void Consumer_Imp::UnregisterFromAllGoods()
{
    // RemoveConsumer does not call back, so mGoods keeps its length during the walk and its
    // entries afterwards.
    for (uint32_t i = mGoods->get_Count(); i > 0; --i)
        mGoods->get_ItemAt(i)->RemoveConsumer(this);
}

} // namespace qmx
