#include "engine/index/iterators/IndexIterator_Imp.h"

#include "base/values/I_Value.h"
#include "base/values/ValueConversion.h"
#include "engine/index/I_Index.h"

namespace qmx
{

const INTERFACE_ITEM* IndexIterator_Imp::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_IndexIterator, OffsetOf<I_IndexIterator>(this)}, {0, 0}};
    return table;
}

smart_ptr<I_Index> IndexIterator_Imp::get_Index() const
{
    return nullptr;
}

smart_ptr<I_Value> IndexIterator_Imp::get_BaseValue() const
{
    const smart_ptr<I_Index> index = get_Index();
    if (!index)
        return nullptr;
    const smart_ptr<I_Value> base = index->get_BaseValue();
    return base ? base->Clone(true) : nullptr;
}

uint32_t IndexIterator_Imp::get_DistinctValuesCount() const
{
    const smart_ptr<I_Index> index = get_Index();
    return index ? index->get_DistinctValuesCount() : 0;
}

bool IndexIterator_Imp::get_IsUnique() const
{
    const smart_ptr<I_Index> index = get_Index();
    return index && index->get_IsUnique();
}

uint32_t IndexIterator_Imp::FindForward(const I_Value& value, bool* end)
{
    const smart_ptr<I_Value> current = get_BaseValue();
    uint32_t recID = get_RecID();
    if (!current || recID == 0)
    {
        if (end)
            *end = true;
        return 0;
    }
    for (;;)
    {
        get_Value(*current);
        // A value's Compare reads the other's storage as its own type: a value of
        // another type (a join of two fields of different types seeks the keys of
        // one in the index of the other) is compared by what it holds.
        const int32_t order = value.get_Type() == current->get_Type()
                                  ? value.Compare(*current, kCompareCollate)
                                  : SmartCompare(smart_ptr<const I_Value>(&value), current);
        if (order == 0)
            return recID;
        if (order < 0)
        {
            if (end)
                *end = false;
            return 0;
        }
        recID = NextDistinctValue();
        if (recID == 0)
        {
            if (end)
                *end = true;
            return 0;
        }
    }
}

} // namespace qmx
