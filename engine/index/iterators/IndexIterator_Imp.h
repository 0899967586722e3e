// qmx::IndexIterator_Imp: the common base of the index iterators. It answers the
// index-wide questions through get_Index and finds values by stepping forward; each
// kind supplies the moves and the bulk-load appends.
#pragma once

#include <cstdint>

#include "engine/index/iterators/I_IndexIterator.h"

namespace qmx
{

class IndexIterator_Imp : public I_IndexIterator
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Null: the kinds give their index.
    smart_ptr<I_Index> get_Index() const override;
    // A copy of the index's base value with its content; null without an index.
    smart_ptr<I_Value> get_BaseValue() const override;
    // The index's; 0 without an index.
    uint32_t get_DistinctValuesCount() const override;
    // The index's; false without an index.
    bool get_IsUnique() const override;
    // From the current pair on, by distinct values; 0 with *end true when there is
    // no current pair.
    uint32_t FindForward(const I_Value& value, bool* end) override;

    // The bulk load of an empty index (Index_Imp::LoadMapSet): each distinct value
    // in ascending order with the number of its RecIDs, then each of its RecIDs.
    virtual void AppendDistinctValue(const I_Value& value, uint32_t count) = 0;
    virtual void AppendRecID(uint32_t recID) = 0;
};

} // namespace qmx
