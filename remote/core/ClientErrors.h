// The exceptions of the client library and the error codes it raises itself.
//
//   class              codes
//   xConnectionError   0x82000 general, 0x82514 packet version, 0x82515 broken
//                      packet, and the codes of a server's error answers that
//                      name no area of the engine
//   the engine's own   every other error answer of a server, in the class that
//   classes            the engine throws for its code (base/errors/EngineErrors.h,
//                      with the server's code and message)
//   xStreamError       0x60508 end of stream, 0x6050A read, 0x6050B write,
//                      0x6050D partial data
//   xSSLError          0x63000 TLS failure (the TLS error number as parameter),
//                      0x63501 certificate not obtained or not verified
//   xBonjourError      0x64501 a DNS-SD call refused or a reply not processed,
//                      0x64502 waiting on the DNS-SD sockets failed
//   xTableError        0x70504 a record operation of a table proxy without the
//                      record it names (base/errors/xException.h, shared with
//                      the engine)
//   zsql::xCursorError 0x56500 a change asked of a read-only cursor
//                      (base/errors/xZSQLException.h, shared with the engine)
#pragma once

#include <cstdint>

#include "base/errors/EngineErrors.h"
#include "base/errors/xException.h"
#include "base/errors/xZSQLException.h"

namespace qmx
{

constexpr uint32_t kErrConnectionError = 0x82000;       // ERR_CONNECTION_ERROR
constexpr uint32_t kErrInconsistentPacketVersion = 0x82514; // ERR_CONNECTION_INCONSISTENT_RECEIVED_PACKET_VERSION
constexpr uint32_t kErrBrokenPacket = 0x82515;          // ERR_CONNECTION_BROKEN_RECEIVED_PACKET
constexpr uint32_t kErrStreamEof = 0x60508;             // ERR_STREAM_EOF
constexpr uint32_t kErrStreamRead = 0x6050A;            // ERR_STREAM_READ_ERROR
constexpr uint32_t kErrStreamWrite = 0x6050B;           // ERR_STREAM_WRITE_ERROR
constexpr uint32_t kErrStreamPartialData = 0x6050D;     // ERR_STREAM_PARTIAL_DATA
constexpr uint32_t kErrSSL = 0x63000;                   // ERR_SSL_ERROR
constexpr uint32_t kErrSSLCertificate = 0x63501;        // ERR_SSL_CERTIFICATE_VALIDATION
constexpr uint32_t kErrBonjourService = 0x64501;        // ERR_BONJOUR_SERVICE_ERROR
constexpr uint32_t kErrBonjourSocket = 0x64502;         // ERR_BONJOUR_SOCKET_ERROR
constexpr uint32_t kErrTableRecordNotFound = 0x70504; // ERR_TABLE_RECORD_NOT_FOUND
constexpr uint32_t kErrCursorReadOnly = 0x56500;      // ERR_CURSOR_READONLY
constexpr uint32_t kErrInvalidParameter = 0x99513;   // ERR_INTERNAL_INVALID_PARAMETER
constexpr uint32_t kErrMustNotBeCalled = 0x99514;    // ERR_INTERNAL_FUNC_MUST_NOT_BE_CALLED
constexpr uint32_t kErrInsufficientMemory = 0x53502; // ERR_INSUFFICIENT_MEMORY
constexpr uint32_t kErrInternalError = 0x99000;      // ERR_INTERNAL_ERROR
constexpr uint32_t kErrEmptyConnection = 0xA503;     // ERR_FEATURE_NOT_SUPPORTED_EMPTY_CONNECTION
constexpr uint32_t kErrFeatureNotSupported = 0xA000; // ERR_FEATURE_NOT_SUPPORTED
// A server's answer to a login whose encoding it does not know.
constexpr uint32_t kErrInvalidCharacterSet = 0x2C000;   // ERR_INVALID_CHARACTER_SET

class xConnectionError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

class xStreamError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

class xSSLError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

class xBonjourError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

} // namespace qmx
