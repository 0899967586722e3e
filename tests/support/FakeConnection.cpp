/*
 * Stands in for a connection where only reference counting and the error text matter. Calls to
 * AddRef, Release and get_ErrorDescription are tallied, so a test can check how the connection was
 * used. The stream and compressor getters throw an internal error, while host, user and password
 * come back empty.
 */
#include "tests/support/FakeConnection.h"

#include <utility>

#include "base/errors/xException.h"
#include "base/text/String.h"

namespace qmx
{
namespace test
{

namespace
{

constexpr uint32_t kFuncMustNotBeCalled = 0x99514;

} // namespace

FakeConnection::FakeConnection(std::u16string errorDescription) : mErrorDescription(std::move(errorDescription)) {}

int32_t FakeConnection::AddRef() const
{
    ++mAddRefCalls;
    return ++mRefCount;
}

int32_t FakeConnection::Release() const
{
    ++mReleaseCalls;
    // Reaching zero deletes nothing, so the creator must end the object's life and can still read
    // the tallies after the last release.
    return --mRefCount;
}

void* FakeConnection::QueryInterface(uint32_t id) const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Connection, OffsetOf<I_Connection>(this)}, {0, 0}};
    return InterfaceTableQueryInterface(this, table, id);
}

smart_ptr<I_IStream> FakeConnection::get_IStream()
{
    throw xInternalError(kFuncMustNotBeCalled, "FakeConnection::get_IStream");
}

smart_ptr<I_OStream> FakeConnection::get_OStream()
{
    throw xInternalError(kFuncMustNotBeCalled, "FakeConnection::get_OStream");
}

String FakeConnection::get_HostName() const
{
    return String();
}

String FakeConnection::get_UserName() const
{
    return String();
}

String FakeConnection::get_Password() const
{
    return String();
}

String FakeConnection::get_ErrorDescription() const
{
    ++mDescriptionCalls;
    return String(mErrorDescription.c_str());
}

String FakeConnection::get_FinalMessage() const
{
    // Same text as get_ErrorDescription, but mDescriptionCalls stays unchanged, so that tally
    // counts description reads alone.
    return String(mErrorDescription.c_str());
}

smart_ptr<I_Compressor> FakeConnection::get_Compressor()
{
    throw xInternalError(kFuncMustNotBeCalled, "FakeConnection::get_Compressor");
}

} // namespace test
} // namespace qmx
