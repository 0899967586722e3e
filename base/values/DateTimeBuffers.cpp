/*
 * Moves date and time text between UTF-16 and small zero-terminated 8-bit buffers, and stores
 * finished text in string values. A length as TextUnits gives it suits both narrowing functions:
 * NarrowCheckedText refuses text beyond the room, NarrowCutText shortens it.
 */
#include "base/values/DateTimeBuffers.h"

#include <cstring>

#include "base/errors/xException.h"
#include "base/text/NumberText.h"
#include "base/text/String.h"
#include "base/text/TextRoutines.h"
#include "base/values/I_Value.h"

namespace qmx
{

namespace
{

constexpr size_t kMostRoom = 24;

} // namespace

size_t TextUnits(const UChar* text, const UChar* end)
{
    if (!end)
        return static_cast<size_t>(pzu_strlen(text));
    return end > text ? static_cast<size_t>(end - text) : 0;
}

void NarrowCheckedText(const UChar* text, size_t length, char* buffer, size_t room, TextCheck check,
                       const DTFormat* format, uint32_t code, FormText form)
{
    if (length <= room)
    {
        pzu_u2a(text, buffer, static_cast<int32_t>(length), true);
        return;
    }
    // One character more than the room is enough for the check to find the first
    // character that does not fit.
    char probe[kMostRoom + 2];
    // With a room of 10 and a text of 14 units the check sees 11 characters; the cap keeps the
    // probe and its zero inside the array.
    const size_t probeLength = room < kMostRoom ? room + 1 : kMostRoom + 1;
    pzu_u2a(text, probe, static_cast<int32_t>(probeLength), true);
    int32_t position = check(probe, format);
    // When the check finds no misfit, the first character beyond the room is reported.
    if (position <= 0)
        position = static_cast<int32_t>(room + 1);
    const String whole(text, static_cast<int32_t>(length));
    const String expected(form(DTFormatOrDefault(format)).c_str());
    throw xValueError(code, whole.c_str(), ToUCharPtr(position).c_str(), expected.c_str());
}

void NarrowCutText(const UChar* text, size_t length, char* buffer, size_t room)
{
    pzu_u2a(text, buffer, static_cast<int32_t>(length < room ? length : room), true);
}

void PutTextIntoStringValue(const UChar* text, int32_t count, I_Value* target)
{
    // The allocation is in bytes: 9 bytes give 4 units, so at most 3 units of text and the zero.
    const uint32_t roomUnits = target->get_Allocated() / 2;
    UChar* out = reinterpret_cast<UChar*>(target->begin());
    if (roomUnits == 0 || !out)
        return;
    uint32_t n = count > 0 ? static_cast<uint32_t>(count) : 0;
    if (n > roomUnits - 1)
        n = roomUnits - 1;
    std::memcpy(out, text, n * sizeof(UChar));
    out[n] = 0;
    // The zero unit is not counted in the length.
    target->put_ByteLength(n * 2);
}

} // namespace qmx
