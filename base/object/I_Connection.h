// qmx::I_Connection: a connection to a database server (the client library), or
// the engine's local stand-in for one. The engine's local connection and the
// client's connection implement the operations in exactly this slot order, after
// the five of I_Unknown.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Compressor;
class I_Connectable;
class I_IStream;
class I_OStream;
class I_PacketRcv;
class String;
template <class Key, class Value> class StubRegistry;

// A server state variable and its value. Only the numbers travel (every variable
// reads as 1 unless a server says otherwise); no names are fixed for them.
enum EStateVariable : int32_t
{
};
enum EStateVariableValue : int32_t
{
};

class I_Connection : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Connection;

    // Opens and logs in; answers the connection id.
    virtual uint32_t Open() = 0;
    // `send`: tell the server before closing.
    virtual void Close(bool send) = 0;
    // Takes effect at the next Open.
    virtual void UseSSL() = 0;
    virtual bool get_IsSingleByte() const = 0;
    // The streams of the connection with a reference added; null before the first Open.
    virtual smart_ptr<I_IStream> get_IStream() = 0;
    virtual smart_ptr<I_OStream> get_OStream() = 0;
    virtual bool get_IsConnected() = 0;
    virtual String get_HostName() const = 0;
    virtual String get_UserName() const = 0;
    virtual String get_Password() const = 0;
    virtual uint16_t get_Port() const = 0;
    // 0 while not connected.
    virtual uint32_t get_ID() const = 0;
    virtual uint32_t get_ResponseTimeout() const = 0;
    virtual void put_ResponseTimeout(uint32_t timeout) = 0;
    // Records the error of a failed connect or of an error answer and, when
    // `doThrow` is set, throws it as the connection's exception class.
    virtual void HandleError(bool connectFailure, I_PacketRcv* answer, bool doThrow) = 0;
    // Answers the answer's command when it is `expected`; otherwise HandleError
    // (false, answer, doThrow).
    virtual uint32_t VerifyResponse(I_PacketRcv& answer, bool doThrow, uint32_t expected) const = 0;
    // The text of the last error that the server reported: what an exception that
    // carries this connection and no first parameter reports.
    virtual String get_ErrorDescription() const = 0;
    virtual String get_FinalMessage() const = 0;
    virtual EStateVariableValue get_StateVariable(EStateVariable variable) const = 0;
    virtual void put_StateVariable(EStateVariable variable, EStateVariableValue value) = 0;
    // The map from remote object id to live proxy, without a reference; null
    // before the first Open.
    virtual StubRegistry<uint32_t, I_Connectable*>* get_ClientStubRegistry() = 0;
    // With a reference added.
    virtual smart_ptr<I_Compressor> get_Compressor() = 0;
};

} // namespace qmx
