// Client proxies: objects of the client library that stand for objects on a
// database server. Every proxy implements I_Connectable; the slot order below is
// the one that the client's proxy base and its callers agree on.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Connection;

class I_Connectable : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Connectable;

    // Reads the 32-bit remote id straight from the connection's input stream.
    virtual void ReadRemoteID() = 0;
    virtual void WriteRemoteID() const = 0;
    // Fetch and send the object's structure (a table's fields, for instance).
    virtual void RecvStructure() = 0;
    virtual void SendStructure() = 0;
    // With a reference added; null while no connection is set.
    virtual smart_ptr<I_Connection> get_Connection() const = 0;
    virtual void put_Connection(smart_ptr<I_Connection> connection) = 0;
    // The id under which the server knows the object; every request carries it.
    virtual uint32_t get_RemoteID() const = 0;
    virtual void put_RemoteID(uint32_t id) = 0;
    virtual bool get_IsStatic() const = 0;
};

// Declared with one operation that no class implements and no code calls; it only
// fixes the slot layout. It has no interface id: kIID 0 is never answered, so a
// holder converted to it by id stays empty.
class I_RemoteProxy : public I_Unknown
{
public:
    static constexpr uint32_t kIID = 0;

    virtual void Slot1() = 0;
};

} // namespace qmx
