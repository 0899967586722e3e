// qmx::PropertyContainer, the list of properties. It keeps the order of first
// insertion; re-adding a name (in any letter case) replaces the value object at
// its position. Look-ups and removals scan from the last item to the first.
#pragma once

#include <cstdint>

#include "base/io/I_Property.h"
#include "base/object/Array.h"

namespace qmx
{

class PropertyContainer : public I_PropertyContainer
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Room for one property; the room doubles when full.
    PropertyContainer();

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // The number of properties the items have room for.
    uint32_t get_Capacity() const { return mItems->get_Capacity(); }

    uint32_t get_Count() const override { return mItems->get_Count(); }
    smart_ptr<I_Property> get_Property(uint32_t index) const override;
    smart_ptr<I_Property> get_Property(const UChar* name) const override;
    smart_ptr<I_Property> get_Property(const String& name) const override;
    // A null property is ignored.
    void Add(smart_ptr<I_Property> property) override;
    // The same object (pointer identity); null is ignored.
    void Remove(smart_ptr<I_Property> property) override;
    // Only the last match is removed; a null text removes nothing.
    void Remove(const UChar* name) override;
    void Remove(const String& name) override;
    // Releases every property.
    void Clear() override { mItems->Resize(0); }

private:
    // 1-based position of the last property named by the `length` units of `name` ignoring case, or 0.
    uint32_t FindName(const UChar* name, int32_t length) const;

    smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Property>>> mItems;
};

} // namespace qmx
