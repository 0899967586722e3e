/*
 * Maps each supported interface id to the offset of the matching base part within the object; the
 * static table is built on the first call and shared by later ones, and the entry with id 0 ends
 * it.
 */
#include "engine/schema/fields/ZField_Numeric_imp.h"

namespace qmx
{

const INTERFACE_ITEM* ZField_Numeric_imp::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Field, OffsetOf<I_Field>(this)},
                                           {IID_I_FieldEx, OffsetOf<I_FieldEx>(this)},
                                           {IID_I_Encryptable, OffsetOf<I_Encryptable>(this)},
                                           {IID_I_EncryptableEx, OffsetOf<I_EncryptableEx>(this)},
                                           {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                           {IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)},
                                           {0, 0}};
    return table;
}

} // namespace qmx
