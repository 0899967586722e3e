// The format that a date, time or date-time value uses: either a caller's format,
// never deleted by the holder, or a format that the value made for itself from the
// locale and deletes. Never null. A caller's plain DTFormat is held by pointer and
// must outlive the value; a caller's SharedDTFormat is held by a counted
// reference, so it lives as long as the value refers to it.
#pragma once

#include "base/values/DateTimeEncoding.h"
#include "base/values/SharedDTFormat.h"

namespace qmx
{

class DTFormatHolder
{
public:
    // A caller's format; null makes an own format (the DTFormat defaults with the
    // locale's order and separators, see GetCurrentDateTimeFormat).
    explicit DTFormatHolder(const DTFormat* format);
    // For clones: a caller's format is shared, an own format is copied.
    DTFormatHolder(const DTFormatHolder& other);
    DTFormatHolder& operator=(const DTFormatHolder&) = delete;
    ~DTFormatHolder();

    // As the constructor. An own format that is not `format` is deleted first;
    // handing back the own format itself keeps it, still owned.
    void Reset(const DTFormat* format);

    const DTFormat* get() const { return mFormat; }
    const DTFormat& operator*() const { return *mFormat; }
    const DTFormat* operator->() const { return mFormat; }
    bool get_OwnsFormat() const { return mOwns; }

private:
    static const DTFormat* MakeOwn();
    // Takes a reference to `format` when it is a SharedDTFormat that is not owned.
    void RetainFormat();
    void ReleaseFormat();

    const DTFormat* mFormat;
    bool mOwns;
    const SharedDTFormat* mShared = nullptr;
};

} // namespace qmx
