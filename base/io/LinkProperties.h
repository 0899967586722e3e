// Builders of the property lists that links are created with. Each answers a new
// container filled in the order that its comment gives.
#pragma once

#include <cstdint>

#include "base/io/I_Property.h"
#include "base/object/Enumerations.h"

namespace qmx
{

class I_Field;
class I_Table;
template <class T> class ArrayOfSmartPtrs;

// Key, Ptr, OnDeletion, OnUpdate.
smart_ptr<I_PropertyContainer> Create_Link_On_Value_Properties(smart_ptr<I_Field> key, smart_ptr<I_Field> ptr,
                                                               EOnDeletion onDeletion, EOnUpdate onUpdate);
smart_ptr<I_PropertyContainer> Create_ForeignKey_Properties(smart_ptr<I_Field> key, smart_ptr<I_Field> ptr,
                                                            EOnDeletion onDeletion, EOnUpdate onUpdate);

// Keys, Ptrs, OnDeletion, OnUpdate.
smart_ptr<I_PropertyContainer> Create_Link_On_Values_N_Properties(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Field>>> keys,
                                                                  smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Field>>> ptrs,
                                                                  EOnDeletion onDeletion, EOnUpdate onUpdate);
smart_ptr<I_PropertyContainer> Create_ForeignKey_Properties(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Field>>> keys,
                                                            smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Field>>> ptrs,
                                                            EOnDeletion onDeletion, EOnUpdate onUpdate);

// LeftTable, RightTable, LeftType, RightType, OnDeletion, StorageType. The side
// types are 0 (many) or 1 (one).
smart_ptr<I_PropertyContainer> Create_Binary_Link_Properties(smart_ptr<I_Table> left, smart_ptr<I_Table> right,
                                                             uint16_t leftType, uint16_t rightType,
                                                             EOnDeletion onDeletion, EStorageType storage);

} // namespace qmx
