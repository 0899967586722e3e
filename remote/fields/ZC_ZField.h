// qmx::ZC_ZField<P>: the final field proxy of the fixed-width types, over their
// column policy P:
//
//   type code   policy                         type code   policy
//   2           ZC_Bool_BufferedPolicy         11          ZC_ULLong_BufferedPolicy
//   3           ZC_Byte_BufferedPolicy         16          ZC_Date_BufferedPolicy
//   4           ZC_Short_BufferedPolicy        17          ZC_Time_BufferedPolicy
//   5           ZC_UShort_BufferedPolicy       18          ZC_DateTime_BufferedPolicy
//   6           ZC_Medium_BufferedPolicy       21          ZC_FixedBinary_BufferedPolicy
//   7           ZC_UMedium_BufferedPolicy      22          ZC_VarBinary_BufferedPolicy
//   8           ZC_Long_BufferedPolicy         28          ZC_RecID_BufferedPolicy
//   9           ZC_ULong_BufferedPolicy        29          ZC_OID_BufferedPolicy
//   10          ZC_LLong_BufferedPolicy
//
// It adds what makes the proxy an object: one reference count for all its parts
// (0 when built; the creator takes the first reference) and the interface table
//
//   301  I_Connectable  the field stub's connectable (also id 1; the registered part)
//   601  I_Field        the field stub, the object's I_Buffered_Field
//   502  I_Encryptable  the encryptable stub
//
// Nothing else is answered: not the encryptable stub's connectable, not the
// plug-in slot (608). Construction registers the proxy (ZC_Field_imp).
#pragma once

#include <cstdint>
#include <utility>

#include "base/object/I_Connection.h"
#include "base/object/I_Encryptable.h"
#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "remote/fields/ZC_Field_imp.h"
#include "remote/fields/ZC_FixedWidthPolicies.h"

namespace qmx
{

template <class P> class ZC_ZField final : public ZC_Field_imp<P>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // The proxy of server field `remoteID` on `connection` (which must be given:
    // xInternalError 0x99513 otherwise), entered in the connection's registry.
    ZC_ZField(uint32_t remoteID, smart_ptr<I_Connection> connection) : ZC_Field_imp<P>(remoteID, std::move(connection))
    {
    }

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        const ZC_Gen_Field* field = this;
        static const INTERFACE_ITEM table[] = {
            {IID_I_Connectable, OffsetOfPart(this, static_cast<const I_Connectable*>(field))},
            {IID_I_Field, OffsetOfPart(this, static_cast<const I_Field*>(field))},
            {IID_I_Encryptable, OffsetOfPart(this, static_cast<const I_Encryptable*>(this))},
            {0, 0}};
        return table;
    }
};

extern template class ZC_ZField<ZC_Bool_BufferedPolicy>;
extern template class ZC_ZField<ZC_Byte_BufferedPolicy>;
extern template class ZC_ZField<ZC_Short_BufferedPolicy>;
extern template class ZC_ZField<ZC_UShort_BufferedPolicy>;
extern template class ZC_ZField<ZC_Medium_BufferedPolicy>;
extern template class ZC_ZField<ZC_UMedium_BufferedPolicy>;
extern template class ZC_ZField<ZC_Long_BufferedPolicy>;
extern template class ZC_ZField<ZC_ULong_BufferedPolicy>;
extern template class ZC_ZField<ZC_LLong_BufferedPolicy>;
extern template class ZC_ZField<ZC_ULLong_BufferedPolicy>;
extern template class ZC_ZField<ZC_Date_BufferedPolicy>;
extern template class ZC_ZField<ZC_Time_BufferedPolicy>;
extern template class ZC_ZField<ZC_DateTime_BufferedPolicy>;
extern template class ZC_ZField<ZC_RecID_BufferedPolicy>;
extern template class ZC_ZField<ZC_OID_BufferedPolicy>;

} // namespace qmx
