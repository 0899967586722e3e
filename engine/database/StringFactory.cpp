/*
 * Turns each form of text the interface accepts into a constructor call of String_ICU, adjusting
 * the arguments where the two differ. The factory holds no state besides its reference count.
 */
#include "engine/database/StringFactory.h"

#include "engine/database/String_ICU.h"

namespace qmx
{

void* StringFactory::QueryInterface(uint32_t id) const
{
    return InterfaceTableQueryInterface(this, GetInterfaceTable(), id);
}

const INTERFACE_ITEM* StringFactory::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_StringFactory, OffsetOf<I_StringFactory>(this)}, {0, 0}};
    return table;
}

I_String* StringFactory::CreateString(const UChar* text)
{
    return new String_ICU(text, -1);
}

I_String* StringFactory::CreateString(const UChar* begin, const UChar* end)
{
    if (!begin)
        return new String_ICU();
    // The difference counts units, not bytes; an end that lies before the beginning gives length
    // 0.
    return new String_ICU(begin, end > begin ? int32_t(end - begin) : 0);
}

I_String* StringFactory::CreateString(const UChar* text, int32_t length)
{
    return new String_ICU(text, length);
}

I_String* StringFactory::CreateString(const char* text, int32_t length, const char* encoding)
{
    return new String_ICU(text, length, encoding);
}

I_String* StringFactory::CreateString(const char* text, int32_t length, I_Converter* converter)
{
    return new String_ICU(text, length, converter);
}

I_String* StringFactory::CreateString(int32_t capacity, UChar fill, int32_t count)
{
    // The constructor refuses negative counts, so -1 has to be replaced by the capacity here.
    return new String_ICU(capacity, fill, count == -1 ? capacity : count);
}

I_String* StringFactory::CreateString(int32_t capacity, char fill, int32_t count)
{
    // Going through signed char gives the same widening on platforms where plain char is unsigned.
    return new String_ICU(capacity, UChar(int16_t(static_cast<signed char>(fill))), count);
}

I_StringFactory* GetStringFactory()
{
    // A function-local static is initialized once even when threads race on the first call.
    static StringFactory factory;
    return &factory;
}

} // namespace qmx
