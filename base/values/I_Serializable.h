// qmx::I_Serializable: the stream and packet forms of an object (values, record-id
// sets, properties). Each class's form carries its content only; whatever a reader
// needs to make the object (type code, null flag) travels in the caller's framing.
// The bool argument is passed as true by every caller and read by no implementation.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_IStream;
class I_OStream;
class I_PacketRcv;
class I_PacketSnd;

class I_Serializable : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Serializable;

    virtual void From(const smart_ptr<I_IStream>& stream, bool flag) = 0;
    virtual void From(I_PacketRcv* packet, bool flag) = 0;
    virtual void To(const smart_ptr<I_OStream>& stream, bool flag) const = 0;
    virtual void To(I_PacketSnd* packet, bool flag) const = 0;
};

} // namespace qmx
