// qmx::ZC_ZApproximate<P>: the final field proxy of Float (type 12,
// ZC_Float_BufferedPolicy) and Double (type 13, ZC_Double_BufferedPolicy) fields.
//
// Stub parts, first to last: the field stub, the encryptable stub, the approximate
// stub (precision and scale). One reference count for all of them (0 when built;
// the creator takes the first reference) and the interface table
//
//   301  I_Connectable     the field stub's connectable (also id 1; the registered part)
//   609  I_FldApproximate  the approximate stub
//   601  I_Field           the field stub, the object's I_Buffered_Field
//   502  I_Encryptable     the encryptable stub
//
// Construction registers the proxy (ZC_Field_imp).
#pragma once

#include <cstdint>
#include <utility>

#include "base/object/I_Connection.h"
#include "base/object/I_Encryptable.h"
#include "base/object/I_TypedFields.h"
#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "remote/fields/ZC_Field_imp.h"
#include "remote/fields/ZC_FixedWidthPolicies.h"

namespace qmx
{

template <class P> class ZC_ZApproximate final : public ZC_Field_imp<P>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // The proxy of server field `remoteID` on `connection` (which must be given:
    // xInternalError 0x99513 otherwise), entered in the connection's registry.
    ZC_ZApproximate(uint32_t remoteID, smart_ptr<I_Connection> connection)
        : ZC_Field_imp<P>(remoteID, std::move(connection))
    {
    }

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        const ZC_Gen_Field* field = this;
        static const INTERFACE_ITEM table[] = {
            {IID_I_Connectable, OffsetOfPart(this, static_cast<const I_Connectable*>(field))},
            {IID_I_FldApproximate, OffsetOfPart(this, static_cast<const I_FldApproximate*>(this))},
            {IID_I_Field, OffsetOfPart(this, static_cast<const I_Field*>(field))},
            {IID_I_Encryptable, OffsetOfPart(this, static_cast<const I_Encryptable*>(this))},
            {0, 0}};
        return table;
    }
};

extern template class ZC_ZApproximate<ZC_Float_BufferedPolicy>;
extern template class ZC_ZApproximate<ZC_Double_BufferedPolicy>;

} // namespace qmx
