// qmx::Socket_Stream_T: the reference-counted socket stream over a handle class,
// qmx::SOCK_Stream (plain TCP) or qmx::SSL_SOCK_Stream (TLS). Its interface table
// answers I_IStream (902) and I_OStream (1501).
#pragma once

#include "base/object/I_Unknown.h"
#include "remote/net/Binary_Socket_Stream.h"

namespace qmx
{

template <class Stream, class H> class Socket_Stream_T : public Stream, public H
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit Socket_Stream_T(uint32_t bufferSize) : Stream(bufferSize) {}

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {
            {IID_I_IStream, OffsetOf<I_IStream>(this)}, {IID_I_OStream, OffsetOf<I_OStream>(this)}, {0, 0}};
        return table;
    }

    // Closes the socket descriptor.
    void Close() override { H::close(); }

protected:
    int Descriptor() const override { return H::get_Handle(); }
    ptrdiff_t SendAll(const void* data, size_t size) override { return H::send_n(data, size); }
    ptrdiff_t ReceiveSome(void* buffer, size_t least, size_t most) override
    {
        return H::recv_some(buffer, least, most);
    }
    void StartTransferTime() override { H::StartTransfer(); }
    bool TransferTimedOut() const override { return H::get_TimedOut(); }
    bool TransferTimeOver() override { return H::IsTransferTimeOver(); }
};

// A stream without a socket yet (its handle is for SOCK_Connector::connect), with a
// send buffer of `bufferSize` bytes (0: unbuffered), over TLS when `useSSL`. The
// answer carries no reference; its I_OStream side is QueryInterface(1501).
I_IStream* CreateSocketStream(uint32_t bufferSize, bool useSSL);

} // namespace qmx
