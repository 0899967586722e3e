// qmx::ZC_ZString<P>: the final field proxy of String (type 19,
// ZC_String_BufferedPolicy) and VarChar (type 20, ZC_VarChar_BufferedPolicy) fields.
//
// Stub parts, first to last: the string stub, the localizable part, the field
// stub, the encryptable stub. One reference count for all of them (0 when built;
// the creator takes the first reference) and the interface table
//
//   301   I_Connectable  the string stub's connectable (also id 1)
//   607   I_FldString    the string stub
//   601   I_Field        the field stub, the object's I_Buffered_Field
//   1004  I_Localizable  the localizable part
//   502   I_Encryptable  the encryptable stub
//
// The registry holds the field stub's connectable (ZC_Field_imp), not the one that
// answers 301; both carry the same remote id and connection.
#pragma once

#include <cstdint>
#include <utility>

#include "base/object/I_Connection.h"
#include "base/object/I_Encryptable.h"
#include "base/object/I_TypedFields.h"
#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "base/text/I_Localizable.h"
#include "remote/fields/ZC_Field_imp.h"
#include "remote/fields/ZC_StringPolicies.h"

namespace qmx
{

template <class P> class ZC_ZString final : public ZC_Field_imp<P>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // The proxy of server field `remoteID` on `connection` (which must be given:
    // xInternalError 0x99513 otherwise), entered in the connection's registry.
    ZC_ZString(uint32_t remoteID, smart_ptr<I_Connection> connection) : ZC_Field_imp<P>(remoteID, std::move(connection))
    {
    }

    // The field itself as its localizable part, with one more reference on the
    // field's count. Nothing is sent.
    virtual smart_ptr<I_Localizable> ToLocalizable()
    {
        return smart_ptr<I_Localizable>(static_cast<I_Localizable*>(this));
    }

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        const ZC_Gen_FldString* string = this;
        const ZC_Gen_Field* field = this;
        static const INTERFACE_ITEM table[] = {
            {IID_I_Connectable, OffsetOfPart(this, static_cast<const I_Connectable*>(string))},
            {IID_I_FldString, OffsetOfPart(this, static_cast<const I_FldString*>(this))},
            {IID_I_Field, OffsetOfPart(this, static_cast<const I_Field*>(field))},
            {IID_I_Localizable, OffsetOfPart(this, static_cast<const I_Localizable*>(this))},
            {IID_I_Encryptable, OffsetOfPart(this, static_cast<const I_Encryptable*>(this))},
            {0, 0}};
        return table;
    }
};

extern template class ZC_ZString<ZC_String_BufferedPolicy>;
extern template class ZC_ZString<ZC_VarChar_BufferedPolicy>;

} // namespace qmx
