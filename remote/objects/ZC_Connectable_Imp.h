// qmx::ZC_Connectable_Imp: the common base of the client proxies. A proxy's state
// on the client is the server object's 32-bit remote id and the connection that
// leads to it, plus the connection's streams as they were when the connection was
// set: a proxy keeps those streams even after its connection is closed and opened
// again.
//
// The base brings no reference count and no interface table; every final proxy
// class brings its own (QMX_IMPLEMENT_UNKNOWN and an interface table answering 301).
#pragma once

#include <cstdint>

#include "base/io/I_Stream.h"
#include "base/object/I_Connectable.h"
#include "base/object/I_Connection.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class ZC_Connectable_Imp : public I_Connectable
{
public:
    // Remote id 0, no connection, no streams, not static.
    ZC_Connectable_Imp() = default;
    // Takes the proxy's entry out of its connection's current stub registry when
    // the entry is this proxy's, then releases the output stream, the input stream
    // and the connection.
    ~ZC_Connectable_Imp() override;

    ZC_Connectable_Imp(const ZC_Connectable_Imp&) = delete;
    ZC_Connectable_Imp& operator=(const ZC_Connectable_Imp&) = delete;

    // The remote id as a big-endian u32 straight from the cached input stream (not
    // from a packet); nothing without one. Stream failures pass through.
    void ReadRemoteID() override;
    // The remote id as a big-endian u32 to the cached output stream; nothing
    // without one.
    void WriteRemoteID() const override;
    void RecvStructure() override {}
    void SendStructure() override {}
    smart_ptr<I_Connection> get_Connection() const override { return mConnection; }
    // Holds the connection. A connection that is not null also replaces the cached
    // streams by its current ones (null before its first Open); a null connection
    // leaves the cached streams as they were.
    void put_Connection(smart_ptr<I_Connection> connection) override;
    uint32_t get_RemoteID() const override { return mRemoteID; }
    void put_RemoteID(uint32_t id) override { mRemoteID = id; }
    bool get_IsStatic() const override { return mIsStatic; }

    // Whether every request of this part addresses its server object. Such a part
    // with remote id 0 (no server object) has its requests refused before anything
    // is sent (RemoteCall). Off by default: some proxies learn their id from the
    // server.
    bool get_NeedsServerObject() const { return mNeedsServerObject; }
    void put_NeedsServerObject(bool needs) { mNeedsServerObject = needs; }

    // The streams cached when the connection was set (null before that).
    const smart_ptr<I_IStream>& get_CachedIStream() const { return mIn; }
    const smart_ptr<I_OStream>& get_CachedOStream() const { return mOut; }

protected:
    uint32_t mRemoteID = 0;
    smart_ptr<I_Connection> mConnection;
    smart_ptr<I_IStream> mIn;
    smart_ptr<I_OStream> mOut;
    bool mIsStatic = false;
    bool mNeedsServerObject = false;
};

} // namespace qmx
