// The final field proxies of the BLOB-kind types, over ZC_ZBlob_imp (local-file
// ToFile and FromFile, an empty Dump):
//
//   class        type  policy                      stub parts, first to last
//   ZC_ZBlob     23    ZC_Blob_BufferedPolicy      BLOB, field, encryptable
//   ZC_ZText     24    ZC_Text_BufferedPolicy      BLOB, string, localizable, field,
//                                                  encryptable
//   ZC_ZPicture  25    ZC_Picture_BufferedPolicy   picture, BLOB, field, encryptable
//
// Each has one reference count for all its parts (0 when built; the creator takes
// the first reference) and an interface table whose first row, 301 (also id 1), is
// the connectable of its first stub part:
//
//   ZC_ZBlob     301 BLOB stub's, 603 I_FldBlob, 601 I_Field, 502 I_Encryptable
//   ZC_ZText     301 BLOB stub's, 603 I_FldBlob, 601 I_Field, 1004 I_Localizable,
//                502 I_Encryptable, 607 I_FldString
//   ZC_ZPicture  301 picture stub's, 603 I_FldBlob, 601 I_Field, 502 I_Encryptable,
//                606 I_FldPicture
//
// 601 is the field stub, the object's I_Buffered_Field. The registry holds the
// field stub's connectable (ZC_Field_imp), not the one that answers 301; both carry
// the same remote id and connection.
#pragma once

#include <cstdint>
#include <utility>

#include "base/object/I_Connection.h"
#include "base/object/I_Encryptable.h"
#include "base/object/I_TypedFields.h"
#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "base/text/I_Localizable.h"
#include "remote/fields/ZC_BinaryPolicies.h"
#include "remote/fields/ZC_ZBlob_imp.h"

namespace qmx
{

template <class P> class ZC_ZBlob final : public ZC_ZBlob_imp<P>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // The proxy of server field `remoteID` on `connection` (which must be given:
    // xInternalError 0x99513 otherwise), entered in the connection's registry.
    ZC_ZBlob(uint32_t remoteID, smart_ptr<I_Connection> connection) : ZC_ZBlob_imp<P>(remoteID, std::move(connection))
    {
    }

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        const ZC_Gen_FldBlob* blob = this;
        const ZC_Gen_Field* field = this;
        static const INTERFACE_ITEM table[] = {
            {IID_I_Connectable, OffsetOfPart(this, static_cast<const I_Connectable*>(blob))},
            {IID_I_FldBlob, OffsetOfPart(this, static_cast<const I_FldBlob*>(this))},
            {IID_I_Field, OffsetOfPart(this, static_cast<const I_Field*>(field))},
            {IID_I_Encryptable, OffsetOfPart(this, static_cast<const I_Encryptable*>(this))},
            {0, 0}};
        return table;
    }
};

template <class P> class ZC_ZText final : public ZC_ZBlob_imp<P>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // As ZC_ZBlob.
    ZC_ZText(uint32_t remoteID, smart_ptr<I_Connection> connection) : ZC_ZBlob_imp<P>(remoteID, std::move(connection))
    {
    }

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        const ZC_Gen_FldBlob* blob = this;
        const ZC_Gen_Field* field = this;
        static const INTERFACE_ITEM table[] = {
            {IID_I_Connectable, OffsetOfPart(this, static_cast<const I_Connectable*>(blob))},
            {IID_I_FldBlob, OffsetOfPart(this, static_cast<const I_FldBlob*>(this))},
            {IID_I_Field, OffsetOfPart(this, static_cast<const I_Field*>(field))},
            {IID_I_Localizable, OffsetOfPart(this, static_cast<const I_Localizable*>(this))},
            {IID_I_Encryptable, OffsetOfPart(this, static_cast<const I_Encryptable*>(this))},
            {IID_I_FldString, OffsetOfPart(this, static_cast<const I_FldString*>(this))},
            {0, 0}};
        return table;
    }
};

template <class P> class ZC_ZPicture final : public ZC_ZBlob_imp<P>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // As ZC_ZBlob.
    ZC_ZPicture(uint32_t remoteID, smart_ptr<I_Connection> connection)
        : ZC_ZBlob_imp<P>(remoteID, std::move(connection))
    {
    }

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        const ZC_Gen_FldPicture* picture = this;
        const ZC_Gen_Field* field = this;
        static const INTERFACE_ITEM table[] = {
            {IID_I_Connectable, OffsetOfPart(this, static_cast<const I_Connectable*>(picture))},
            {IID_I_FldBlob, OffsetOfPart(this, static_cast<const I_FldBlob*>(this))},
            {IID_I_Field, OffsetOfPart(this, static_cast<const I_Field*>(field))},
            {IID_I_Encryptable, OffsetOfPart(this, static_cast<const I_Encryptable*>(this))},
            {IID_I_FldPicture, OffsetOfPart(this, static_cast<const I_FldPicture*>(this))},
            {0, 0}};
        return table;
    }
};

extern template class ZC_ZBlob<ZC_Blob_BufferedPolicy>;
extern template class ZC_ZText<ZC_Text_BufferedPolicy>;
extern template class ZC_ZPicture<ZC_Picture_BufferedPolicy>;

} // namespace qmx
