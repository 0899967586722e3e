/*
 * Packs the settings of a link into a new property container, which the caller receives as the
 * holder of the list. Single-field and multi-field links carry their fields under different
 * properties, and the foreign-key builders forward to the matching link builder, so both kinds of
 * request yield the same list. The arguments go in as given, with no checks here.
 */
#include "base/io/LinkProperties.h"

#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/Array.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"

namespace qmx
{

smart_ptr<I_PropertyContainer> Create_Link_On_Value_Properties(smart_ptr<I_Field> key, smart_ptr<I_Field> ptr,
                                                               EOnDeletion onDeletion, EOnUpdate onUpdate)
{
    smart_ptr<I_PropertyContainer> list(new PropertyContainer());
    list->Add(smart_ptr<I_Property>(new Prop_Key(key)));
    list->Add(smart_ptr<I_Property>(new Prop_Ptr(ptr)));
    list->Add(smart_ptr<I_Property>(new Prop_OnDeletion(onDeletion)));
    list->Add(smart_ptr<I_Property>(new Prop_OnUpdate(onUpdate)));
    return list;
}

smart_ptr<I_PropertyContainer> Create_ForeignKey_Properties(smart_ptr<I_Field> key, smart_ptr<I_Field> ptr,
                                                            EOnDeletion onDeletion, EOnUpdate onUpdate)
{
    // A change to the value-link list therefore changes foreign keys as well.
    return Create_Link_On_Value_Properties(key, ptr, onDeletion, onUpdate);
}

smart_ptr<I_PropertyContainer> Create_Link_On_Values_N_Properties(smart_ptr<FieldArray> keys,
                                                                  smart_ptr<FieldArray> ptrs, EOnDeletion onDeletion,
                                                                  EOnUpdate onUpdate)
{
    smart_ptr<I_PropertyContainer> list(new PropertyContainer());
    // Each side goes in as one property that holds the whole array. A container keeps one property
    // per name, so adding a second field under the same name would replace the first.
    list->Add(smart_ptr<I_Property>(new Prop_RDB_Keys(keys)));
    list->Add(smart_ptr<I_Property>(new Prop_RDB_Ptrs(ptrs)));
    list->Add(smart_ptr<I_Property>(new Prop_OnDeletion(onDeletion)));
    list->Add(smart_ptr<I_Property>(new Prop_OnUpdate(onUpdate)));
    return list;
}

smart_ptr<I_PropertyContainer> Create_ForeignKey_Properties(smart_ptr<FieldArray> keys, smart_ptr<FieldArray> ptrs,
                                                            EOnDeletion onDeletion, EOnUpdate onUpdate)
{
    return Create_Link_On_Values_N_Properties(keys, ptrs, onDeletion, onUpdate);
}

smart_ptr<I_PropertyContainer> Create_Binary_Link_Properties(smart_ptr<I_Table> left, smart_ptr<I_Table> right,
                                                             uint16_t leftType, uint16_t rightType,
                                                             EOnDeletion onDeletion, EStorageType storage)
{
    smart_ptr<I_PropertyContainer> list(new PropertyContainer());
    list->Add(smart_ptr<I_Property>(new Prop_LeftTable(left)));
    list->Add(smart_ptr<I_Property>(new Prop_RightTable(right)));
    // These settings are plain numbers under names spelled out here; lookup ignores case, but
    // otherwise a reader must use the same spelling. For many on the left and one on the right,
    // LeftType is 0 and RightType is 1. Every uint16_t value fits the signed 32-bit property.
    list->Add(smart_ptr<I_Property>(new PropertyLong(String(u"LeftType"), leftType)));
    list->Add(smart_ptr<I_Property>(new PropertyLong(String(u"RightType"), rightType)));
    list->Add(smart_ptr<I_Property>(new Prop_OnDeletion(onDeletion)));
    // This list has no OnUpdate entry, unlike those of the value links; the storage type goes in
    // as its enumeration number.
    list->Add(smart_ptr<I_Property>(new PropertyLong(String(u"StorageType"), storage)));
    return list;
}

} // namespace qmx
