/*
 * Keeps a format together with the way to let it go: an own one is deleted, a counted one
 * released, a plain one left alone. RetainFormat reads mFormat and mOwns, so both must be set
 * before it runs; ReleaseFormat must run while they still describe the old format.
 */
#include "base/values/DTFormatHolder.h"

#include "base/text/DateTimeHelpers.h"

namespace qmx
{

DTFormatHolder::DTFormatHolder(const DTFormat* format) : mFormat(format ? format : MakeOwn()), mOwns(format == nullptr)
{
    RetainFormat();
}

DTFormatHolder::DTFormatHolder(const DTFormatHolder& other)
    : mFormat(other.mOwns ? new DTFormat(*other.mFormat) : other.mFormat), mOwns(other.mOwns)
{
    RetainFormat();
}

DTFormatHolder::~DTFormatHolder()
{
    ReleaseFormat();
}

void DTFormatHolder::Reset(const DTFormat* format)
{
    // A null never matches, so Reset(nullptr) replaces even an own format with one freshly read
    // from the locale.
    if (format == mFormat)
        return;
    // The new format is in hand before the old one goes, so a failed allocation
    // leaves the holder as it was.
    const DTFormat* next = format ? format : MakeOwn();
    ReleaseFormat();
    mFormat = next;
    mOwns = format == nullptr;
    RetainFormat();
}

void DTFormatHolder::RetainFormat()
{
    mShared = mOwns ? nullptr : dynamic_cast<const SharedDTFormat*>(mFormat);
    if (mShared)
        mShared->AddRef();
}

void DTFormatHolder::ReleaseFormat()
{
    if (mOwns)
        delete mFormat;
    else if (mShared)
        mShared->Release();
    mShared = nullptr;
}

const DTFormat* DTFormatHolder::MakeOwn()
{
    DTFormat* format = new DTFormat();
    GetCurrentDateTimeFormat(*format);
    return format;
}

} // namespace qmx
