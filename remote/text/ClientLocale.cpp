#include "remote/text/ClientLocale.h"

#include <cstring>

#include "base/text/String.h"
#include "remote/text/ClientTextRoutines.h"

namespace qmx
{

namespace
{

// How many characters of a text of `length` the destination takes: all of them when
// they fit into `capacity` units, then followed by a terminator only when room is
// left (the caller of a conversion that fills the capacity ends the text itself).
// A text that does not fit is cut before the last unit, which takes the terminator,
// and the status reports the cut.
int32_t FittingCount(int32_t length, int32_t capacity, int32_t* status)
{
    if (length <= capacity)
        return length;
    if (status)
        *status = I_Converter::kStatusBufferTooSmall;
    return capacity > 0 ? capacity - 1 : -1;
}

} // namespace

const String& Converter_wchar::get_Encoding() const
{
    return String::sEmpty();
}

int32_t Converter_wchar::fromUChars(char* destination, int32_t capacity, const UChar* source, int32_t length,
                                    int32_t* status) const
{
    if (!source)
        length = 0;
    else if (length < 0)
        length = zu_strlen_wchar(source);
    const int32_t count = FittingCount(length, capacity, status);
    if (count >= 0)
    {
        if (source)
            zu_u2a_wchar(source, destination, count, false);
        if (count < capacity)
            destination[count] = 0;
    }
    return length;
}

int32_t Converter_wchar::toUChars(UChar* destination, int32_t capacity, const char* source, int32_t length,
                                  int32_t* status) const
{
    if (!source)
        length = 0;
    else if (length < 0)
        length = int32_t(std::strlen(source));
    const int32_t count = FittingCount(length, capacity, status);
    if (count >= 0)
    {
        if (source)
            zu_a2u_wchar(source, destination, count, false);
        if (count < capacity)
            destination[count] = 0;
    }
    return length;
}

void Converter_wchar::toUChars(UChar**, const UChar*, const char**, const char*, bool, int32_t*) const {}

I_Converter* CreateConverter_void_client()
{
    return new Converter_wchar();
}

I_Converter* CreateConverter_a_client(const char*)
{
    return new Converter_wchar();
}

I_Locale* CreateLocale_client(const char*)
{
    return new Locale_wchar();
}

} // namespace qmx
