/*
 * Makes the client's proxies for fields and links from a type code or a link kind.
 * Field_CreateInstance and Field_CreateShaped go through MadeForType, which picks the proxy
 * template and policy for the code, constructs the proxy and presets its shape where the policy
 * calls for that; Init comes last. Link_CreateInstance goes its own way and takes no shape. An
 * unknown type code gives null, whereas an unknown link kind gives a plain ZC_Link.
 */
#include "remote/fields/FieldFactory.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "base/values/TypeCodes.h"
#include "remote/fields/ZC_Link.h"
#include "remote/fields/ZC_LinkOnValues.h"
#include "remote/fields/ZC_ZApproximate.h"
#include "remote/fields/ZC_ZBlob.h"
#include "remote/fields/ZC_ZField.h"
#include "remote/fields/ZC_ZObjectPtr.h"
#include "remote/fields/ZC_ZString.h"
#include "remote/packets/Packet.h"

namespace qmx
{

namespace
{

// The proxy enters the connection's registry in its constructor (not under id 0).
template <template <class> class Proxy, class Policy>
smart_ptr<I_Buffered_Field> Made(uint32_t remoteID, smart_ptr<I_Connection> connection, FieldShape shape)
{
    auto* proxy = new Proxy<Policy>(remoteID, std::move(connection));
    // The smart_ptr takes its reference before anything else is called on the proxy, so an
    // exception from PresetShape still releases the object.
    smart_ptr<I_Buffered_Field> field(proxy);
    // A policy with kInitAsksServer set gets no preset, and the shape passed in is ignored. For
    // the others the shape is in place before Field_CreateShaped calls Init.
    if (!Policy::kInitAsksServer)
        proxy->PresetShape(shape.nullable, shape.maxLength);
    return field;
}

// Serves the types that use the general ZC_ZField. A call that names just a policy lands here; one
// that names a proxy template first goes to the overload above.
template <class Policy>
smart_ptr<I_Buffered_Field> Made(uint32_t remoteID, smart_ptr<I_Connection> connection, FieldShape shape)
{
    return Made<ZC_ZField, Policy>(remoteID, std::move(connection), shape);
}

// Type codes without a client field class (Enum, LDouble, Decimal, Sound, Movie,
// ObjectsPtr and codes that are no field type) give null.
smart_ptr<I_Buffered_Field> MadeForType(uint32_t type, uint32_t remoteID, smart_ptr<I_Connection> connection,
                                        FieldShape shape)
{
    // One case runs per call, so the connection is moved at most once; when no case matches, it is
    // released with the parameter.
    switch (type)
    {
    case kTypeBoolean:
        return Made<ZC_Bool_BufferedPolicy>(remoteID, std::move(connection), shape);
    case kTypeByte:
        return Made<ZC_Byte_BufferedPolicy>(remoteID, std::move(connection), shape);
    case kTypeShort:
        return Made<ZC_Short_BufferedPolicy>(remoteID, std::move(connection), shape);
    case kTypeUShort:
        return Made<ZC_UShort_BufferedPolicy>(remoteID, std::move(connection), shape);
    case kTypeMedium:
        return Made<ZC_Medium_BufferedPolicy>(remoteID, std::move(connection), shape);
    case kTypeUMedium:
        return Made<ZC_UMedium_BufferedPolicy>(remoteID, std::move(connection), shape);
    case kTypeLong:
        return Made<ZC_Long_BufferedPolicy>(remoteID, std::move(connection), shape);
    case kTypeULong:
        return Made<ZC_ULong_BufferedPolicy>(remoteID, std::move(connection), shape);
    case kTypeLLong:
        return Made<ZC_LLong_BufferedPolicy>(remoteID, std::move(connection), shape);
    case kTypeULLong:
        return Made<ZC_ULLong_BufferedPolicy>(remoteID, std::move(connection), shape);
    case kTypeFloat:
        return Made<ZC_ZApproximate, ZC_Float_BufferedPolicy>(remoteID, std::move(connection), shape);
    case kTypeDouble:
        return Made<ZC_ZApproximate, ZC_Double_BufferedPolicy>(remoteID, std::move(connection), shape);
    case kTypeDate:
        return Made<ZC_Date_BufferedPolicy>(remoteID, std::move(connection), shape);
    case kTypeTime:
        return Made<ZC_Time_BufferedPolicy>(remoteID, std::move(connection), shape);
    case kTypeDateTime:
        return Made<ZC_DateTime_BufferedPolicy>(remoteID, std::move(connection), shape);
    case kTypeString:
        return Made<ZC_ZString, ZC_String_BufferedPolicy>(remoteID, std::move(connection), shape);
    case kTypeVarChar:
        return Made<ZC_ZString, ZC_VarChar_BufferedPolicy>(remoteID, std::move(connection), shape);
    case kTypeFixedBinary:
        return Made<ZC_FixedBinary_BufferedPolicy>(remoteID, std::move(connection), shape);
    case kTypeVarBinary:
        return Made<ZC_VarBinary_BufferedPolicy>(remoteID, std::move(connection), shape);
    case kTypeBLOB:
        return Made<ZC_ZBlob, ZC_Blob_BufferedPolicy>(remoteID, std::move(connection), shape);
    case kTypeText:
        return Made<ZC_ZText, ZC_Text_BufferedPolicy>(remoteID, std::move(connection), shape);
    case kTypePicture:
        return Made<ZC_ZPicture, ZC_Picture_BufferedPolicy>(remoteID, std::move(connection), shape);
    case kTypeRecID:
        return Made<ZC_RecID_BufferedPolicy>(remoteID, std::move(connection), shape);
    case kTypeOID:
        return Made<ZC_OID_BufferedPolicy>(remoteID, std::move(connection), shape);
    case kTypeObjectPtr:
    {
        // One object of three parts under the id: the ObjectPtr stub, the link layer
        // (which registers it) and the field layer handed out here.
        auto* proxy = new ZC_ZObjectPtr<ZC_ObjectPtr_BufferedPolicy>(remoteID, std::move(connection));
        // The object has several bases, so the pointer is first cast to its field layer and the
        // smart_ptr is made from that part.
        smart_ptr<I_Buffered_Field> field(static_cast<ZC_Gen_Field*>(proxy));
        // Preset without the kInitAsksServer test that Made applies, because this proxy does not
        // go through Made.
        proxy->PresetShape(shape.nullable, shape.maxLength);
        return field;
    }
    default:
        return nullptr;
    }
}

} // namespace

// Answers a bound from the type code and, for String, the current receive limit. It compares
// nothing itself; that is left to the caller.
uint32_t LongestClaimedMaxLength(uint32_t type)
{
    constexpr uint32_t kLongestVarLength = 2044;
    constexpr uint32_t kLongestFixedBinary = 65535;
    constexpr uint32_t kLongestText = 0x7FFFFFFE;
    switch (type)
    {
    case kTypeVarChar:
    case kTypeVarBinary:
        return kLongestVarLength;
    case kTypeFixedBinary:
        return kLongestFixedBinary;
    case kTypeString:
    {
        const uint32_t limit = get_ReceiveLimit();
        // Two is taken off the limit and the rest halved: a limit of 1002 gives 500. The inner min
        // keeps the unsigned subtraction from wrapping, so a limit of 0, 1 or 2 gives 0. The
        // largest limit, 0xFFFFFFFF, gives 0x7FFFFFFE, which equals kLongestText.
        return std::min(kLongestText, (limit - std::min(limit, 2u)) / 2);
    }
    case kTypeText:
        return kLongestText;
    default:
        // The largest uint32_t, so for the remaining types no length exceeds the bound.
        return std::numeric_limits<uint32_t>::max();
    }
}

smart_ptr<I_Buffered_Field> Field_CreateInstance(bool local, uint32_t remoteID, I_Table* table,
                                                 smart_ptr<I_Connection> connection, uint32_t type)
{
    // Uses a default FieldShape, which is what the proxy is preset with when its policy does not
    // ask the server.
    return Field_CreateShaped(local, remoteID, table, std::move(connection), type, FieldShape());
}

smart_ptr<I_Buffered_Field> Field_CreateShaped(bool local, uint32_t remoteID, I_Table* table,
                                               smart_ptr<I_Connection> connection, uint32_t type, FieldShape shape)
{
    smart_ptr<I_Buffered_Field> field = MadeForType(type, remoteID, std::move(connection), shape);
    // Init runs after the shape is preset and takes the table before the local flag, the reverse
    // of the order here. For a type code without a field class there is nothing to initialise, and
    // the null goes back to the caller, who has to test for it.
    if (field)
        field->Init(table, local);
    return field;
}

smart_ptr<I_Link> Link_CreateInstance(uint32_t remoteID, smart_ptr<I_Connection> connection, ELinkKind kind)
{
    switch (kind)
    {
    case kLinkKind_ObjectPtr:
    {
        // The link side of an ObjectPtr field: initialised without an owner table.
        auto* proxy = new ZC_ZObjectPtr<ZC_ObjectPtr_DataBufferedPolicy>(remoteID, std::move(connection));
        // The smart_ptr holds the link part before Init runs, so a throwing Init does not leak the
        // object. The policy differs from the one MadeForType uses for the same proxy template.
        smart_ptr<I_Link> link(static_cast<I_Link*>(proxy));
        // Init is reached through the field layer, although the caller gets the link part of the
        // same object.
        static_cast<ZC_Gen_Field*>(proxy)->Init(nullptr, false);
        return link;
    }
    case kLinkKind_OnValues:
        // The two link classes below are handed out as constructed, without an Init call from
        // here.
        return smart_ptr<I_Link>(new ZC_LinkOnValues(remoteID, std::move(connection)));
    // Any other kind ends here, so the function does not answer null.
    default:
        return smart_ptr<I_Link>(new ZC_Link(remoteID, std::move(connection)));
    }
}

} // namespace qmx
