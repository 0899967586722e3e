/*
 * Manages what an exception owns and turns its code into a message. Parameters are heap strings
 * that belong to one exception alone, and a connection is held by one counted reference, so a copy
 * duplicates the strings and adds a reference. Clear gives both up and serves the destructor,
 * assignment and the failure paths. The message is built when it is asked for, not when the
 * exception is made.
 */
#include "base/errors/xException.h"

#include <cstring>

#include "base/errors/ErrorMap.h"
#include "base/errors/ErrorMessage.h"
#include "base/object/I_Connection.h"
#include "base/text/String.h"

namespace qmx
{

namespace
{

// Raw errno values lie below this; the error table's codes and -39 do not.
constexpr uint32_t kLastSystemCode = 0x1000;

} // namespace

xException::xException(uint32_t code, const char* p1, const char* p2, const char* p3) : mCode(code)
{
    const char* texts[3] = {p1, p2, p3};
    try
    {
        for (int i = 0; i < 3; ++i)
        {
            if (texts[i])
                mParams[i] = new String(texts[i]);
        }
    }
    catch (...)
    {
        // The destructor does not run for an object whose constructor throws, so the strings made
        // so far are deleted here. If the second allocation fails, mParams[0] is set and the
        // others are still null, which delete accepts.
        Clear();
        throw;
    }
}

xException::xException(uint32_t code, const UChar* p1, const UChar* p2, const UChar* p3) : mCode(code)
{
    const UChar* texts[3] = {p1, p2, p3};
    try
    {
        for (int i = 0; i < 3; ++i)
        {
            if (texts[i])
                mParams[i] = new String(texts[i]);
        }
    }
    catch (...)
    {
        Clear();
        throw;
    }
}

xException::xException(uint32_t code, const String& text, I_Connection* connection) : mCode(code)
{
    // The only allocation comes before AddRef, so if it throws there is no string or reference to
    // give back.
    if (!text.isEmpty())
        mParams[0] = new String(text);
    if (connection)
    {
        connection->AddRef();
        mConnection = connection;
    }
}

xException::xException(const xException& other) : mCode(other.mCode)
{
    CopyFrom(other);
}

xException& xException::operator=(const xException& other)
{
    // Without this test Clear would delete the very strings that CopyFrom is about to read.
    if (this != &other)
    {
        Clear();
        mCode = other.mCode;
        CopyFrom(other);
    }
    return *this;
}

xException::~xException()
{
    Clear();
}

// Expects no parameters and no connection; on failure leaves none either.
void xException::CopyFrom(const xException& other)
{
    try
    {
        for (int i = 0; i < 3; ++i)
        {
            if (other.mParams[i])
                mParams[i] = new String(*other.mParams[i]);
        }
    }
    catch (...)
    {
        Clear();
        throw;
    }
    if (other.mConnection)
    {
        other.mConnection->AddRef();
        mConnection = other.mConnection;
    }
}

void xException::Clear()
{
    for (String*& param : mParams)
    {
        delete param;
        param = nullptr;
    }
    if (I_Connection* connection = mConnection)
    {
        // The field is emptied before Release, so a Clear reached again from inside that call
        // finds no connection to release twice.
        mConnection = nullptr;
        connection->Release();
    }
}

const String& xException::get_Param(uint32_t index) const
{
    if (index >= 1 && index <= 3 && mParams[index - 1])
        return *mParams[index - 1];
    return String::sEmpty();
}

const String& xOSFileError::get_ErrorString() const
{
    const uint32_t code = get_ErrorCode();
    // Only a small code without a row goes on to strerror. -39 arrives as 0xFFFFFFD9, which is
    // above the limit, and takes the base path.
    if (get_HasConnection() || code == 0 || code >= kLastSystemCode || FindErrorEntry(code))
        return xException::get_ErrorString();
    String& result = SharedErrorString();
    result = String(std::strerror(static_cast<int>(code)));
    if (!get_Param(1).isEmpty())
    {
        result += String(": ");
        result += get_Param(1);
    }
    return result;
}

const String& xException::get_ErrorString() const
{
    String& result = SharedErrorString();
    if (mConnection)
    {
        // This is the exception's own string, not the shared one, so the reference is valid only
        // until the exception is cleared or destroyed.
        if (mParams[0])
            return *mParams[0];
        result = mConnection->get_ErrorDescription();
        return result;
    }

    // A present parameter must replace its placeholder even when it is empty, so
    // it never reaches the formatter as a null text.
    const UChar* texts[3];
    for (int i = 0; i < 3; ++i)
    {
        const UChar* text = mParams[i] ? mParams[i]->c_str() : u"UNKNOWN";
        texts[i] = text ? text : u"";
    }
    const UChar* message = FormatErrorMessage(FindErrorEntry(mCode), texts);
    // The shared string may still hold an earlier message, so it is emptied when there is no new
    // one.
    if (message)
        result = message;
    else
        result.clear();
    return result;
}

} // namespace qmx
