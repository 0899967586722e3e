// The exception family of the system. Every failure is thrown as a subclass of
// xException, by value, and caught by reference. An exception carries an error
// code (a row of the error table), up to three text parameters that fill the
// row's message template, and, for errors reported by a server, the connection
// they came from.
#pragma once

#include <cstdint>

#include "base/text/UChar.h"

namespace qmx
{

class I_Connection;
class String;

// Not reference counted. Only subclasses can be made (DummyCall is pure); they add
// no data and inherit the constructors, so `throw xInternalError(0x99000);` builds
// the xException part and the object has the subclass's type.
class xException
{
public:
    // Each non-null 8-bit text becomes a parameter converted with the default
    // converter; null texts leave the parameter absent. No connection.
    explicit xException(uint32_t code, const char* p1 = nullptr, const char* p2 = nullptr, const char* p3 = nullptr);
    // The same from zero-terminated UTF-16 texts.
    xException(uint32_t code, const UChar* p1, const UChar* p2 = nullptr, const UChar* p3 = nullptr);
    // An error reported through `connection` (which gains a reference when not
    // null). A non-empty `text` is the first parameter; an empty one leaves the
    // exception without parameters, so get_ErrorString asks the connection.
    xException(uint32_t code, const String& text, I_Connection* connection);

    // Own copies of the parameters and a new reference to the connection.
    xException(const xException& other);
    // Replaces everything by copies of `other`; assigning an exception to itself
    // changes nothing.
    xException& operator=(const xException& other);

    virtual ~xException();

    // The message: with a connection, the first parameter or else the connection's
    // error description; otherwise the row's template with the parameters put into
    // its placeholders ("UNKNOWN" for a missing one), or the empty string when the
    // code has no row or the row no message. The reference is to one shared
    // string that the next call of any exception overwrites.
    virtual const String& get_ErrorString() const;

    virtual void DummyCall() const = 0;

    uint32_t get_ErrorCode() const { return mCode; }

    // Parameter 1, 2 or 3; a missing one or any other index gives the shared
    // empty string.
    const String& get_Param(uint32_t index) const;

    // Deletes the parameters and releases the connection.
    void Clear();

protected:
    // Whether the error was reported through a connection, which then gives its text.
    bool get_HasConnection() const { return mConnection != nullptr; }

private:
    void CopyFrom(const xException& other);

    uint32_t mCode;
    String* mParams[3] = {nullptr, nullptr, nullptr};
    I_Connection* mConnection = nullptr;
};

class xAspectError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

class xCompressorError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

class xExternalError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

// Operations that are not offered (0xA000, 0xA501, 0xA502, 0xA503); shared by
// both libraries, so a host catches one type whichever it loaded.
class xFeatureError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

// Exhausted resources (0x535xx, ERR_INSUFFICIENT_MEMORY 0x53502).
class xInsufficientError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

class xInternalError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

// Code: a row of the table's file class (0x59xxx, the path as parameter), a raw
// errno value (the path as parameter when the file has one), or -39 (as uint32_t)
// for a read past the end of a file in memory.
class xOSFileError : public xException
{
public:
    using xException::xException;
    // A code of the error table: its message, as for every exception. A raw errno
    // value, which has no row: the system's text of it, then the path when there is
    // one ("No such file or directory: /data/shop.db").
    const String& get_ErrorString() const override;
    void DummyCall() const override {}
};

// Tables (0x705xx): thrown by the engine, and by the client library for a record
// operation of a table proxy without the record it names (0x70504).
class xTableError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

class xValueError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

} // namespace qmx
