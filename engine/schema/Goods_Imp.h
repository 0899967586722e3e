// qmx::Goods_Imp and qmx::Consumer_Imp: the mix-ins that carry dependencies between
// schema objects. The class that mixes them in supplies the reference counting,
// QueryInterface and, for a consumer, its kind and description.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/interfaces/I_Goods.h"

namespace qmx
{

class Goods_Imp : public I_Goods
{
public:
    Goods_Imp();
    // Every consumer, last to first, forgets these goods and is marked out of date.
    // Each is counted for the moment, so it must be held elsewhere.
    ~Goods_Imp() override;

    Goods_Imp(const Goods_Imp&) = delete;
    Goods_Imp& operator=(const Goods_Imp&) = delete;

    uint32_t get_ConsumerCount() const override { return mConsumers->get_Count(); }
    I_Consumer* get_Consumer(uint32_t index) const override;
    uint32_t AddConsumer(I_Consumer* consumer) override;
    void RemoveConsumer(I_Consumer* consumer) override;
    // Takes the first consumer as long as there is one: a trigger erases its compiled
    // tree, a stored procedure or a view gets a null query (which tells its own
    // consumers in turn), a table is left alone; then the consumer forgets these goods.
    void NotifyAllConsumers() override;

private:
    smart_ptr<ArrayOfPtrs<I_Consumer*>> mConsumers;
};

class Consumer_Imp : public I_Consumer
{
public:
    Consumer_Imp();
    // Releases the list only: the class that mixes this in unregisters first.
    ~Consumer_Imp() override;

    Consumer_Imp(const Consumer_Imp&) = delete;
    Consumer_Imp& operator=(const Consumer_Imp&) = delete;

    uint32_t get_GoodsCount() const override { return mGoods->get_Count(); }
    I_Goods* get_Goods(uint32_t index) const override;
    uint32_t AddGoods(I_Goods* goods) override;
    void RemoveGoods(I_Goods* goods) override;
    void UnregisterFromAllGoods() override;
    void put_OutOfDate(bool outOfDate) override { mOutOfDate = outOfDate; }
    bool get_OutOfDate() const override { return mOutOfDate; }

private:
    smart_ptr<ArrayOfPtrs<I_Goods*>> mGoods;
    bool mOutOfDate = false;
};

} // namespace qmx
