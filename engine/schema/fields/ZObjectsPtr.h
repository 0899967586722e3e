// qmx::ZObjectsPtr: the field class of type 31 (ObjectsPtr), the many-valued
// companion of the ObjectPtr field in the type and link-kind vocabularies. It has no
// behaviour of its own and cannot be made: it keeps no reference count, so AddRef,
// Release and QueryInterface stay pure, and the field factory refuses type 31.
#pragma once

#include <cstdint>

#include "engine/schema/fields/Field_Imp.h"

namespace qmx
{

class ZObjectsPtr : public Field_Imp
{
public:
    explicit ZObjectsPtr(const String& name);
    ~ZObjectsPtr() override;

    int32_t AddRef() const override = 0;
    int32_t Release() const override = 0;
    void* QueryInterface(uint32_t id) const override = 0;

    // The value is one of type 31 whatever the type and properties given, and the
    // previous value its clone. Type 31 has no value class: both stay null.
    void MakeValue(uint32_t type, uint16_t flags, const smart_ptr<const I_PropertyContainer>& properties) override;
};

} // namespace qmx
