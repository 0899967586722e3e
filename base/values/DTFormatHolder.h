// The format that a date, time or date-time value uses: either a caller's format,
// held by pointer and never deleted (it must outlive the value), or a format that
// the value made for itself from the locale and deletes. Never null.
#pragma once

#include "base/values/DateTimeEncoding.h"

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

    const DTFormat* mFormat;
    bool mOwns;
};

} // namespace qmx
