/*
 * Builds error texts by putting up to three parameters into a message template. The 8-bit form
 * converts its parameters to UTF-16, calls the UTF-16 form and converts the answer back; the
 * UTF-16 form finds the placeholders and writes through a bounded writer that cuts long text.
 * Formatted results stay in static storage, so a caller must copy one it wants to keep. The two
 * shared strings stand apart from this path: they are made on demand and deleted together.
 */
#include "base/errors/ErrorMessage.h"

#include <string>

#include "base/errors/ErrorMap.h"
#include "base/text/Converters.h"
#include "base/text/String.h"

namespace qmx
{

namespace
{

constexpr uint32_t kMessageCapacity = 1024;
constexpr uint32_t kParamCapacity = 256;

// Appends text to a buffer, dropping whatever does not fit before `mLast`, the
// unit kept for the terminator.
class BoundedWriter
{
public:
    // The capacity must be at least 1, since with 0 the unsigned capacity - 1 would wrap round;
    // FormatErrorMessage_printf returns early for 0.
    BoundedWriter(UChar* buffer, uint32_t capacity) : mOut(buffer), mLast(buffer + capacity - 1) {}

    void Put(const UChar* from, const UChar* to)
    {
        while (from < to && mOut < mLast)
            *mOut++ = *from++;
    }
    void Put(const UChar* text)
    {
        while (*text && mOut < mLast)
            *mOut++ = *text++;
    }
    void Terminate() { *mOut = 0; }

private:
    UChar* mOut;
    UChar* const mLast;
};

} // namespace

const UChar* FormatErrorMessage_LocateS(const UChar* text)
{
    for (; *text; ++text)
    {
        // Reading text[1] stays inside the text: after a per-cent sign comes, at worst, the
        // terminator.
        if (text[0] == u'%' && text[1] == u'S')
            return text;
    }
    return nullptr;
}

void FormatErrorMessage_printf(UChar* buffer, uint32_t capacity, const UChar* templ, const UChar* p1, const UChar* p2,
                               const UChar* p3)
{
    if (capacity == 0)
        return;
    BoundedWriter out(buffer, capacity);
    if (templ)
    {
        const UChar* const params[3] = {p1, p2, p3};
        const UChar* rest = templ;
        for (const UChar* param : params)
        {
            const UChar* mark = FormatErrorMessage_LocateS(rest);
            if (!mark)
                break;
            out.Put(rest, mark);
            if (param)
                out.Put(param);
            else
                out.Put(mark, mark + 2);
            // The search goes on in the template behind the placeholder, so a "%S" inside a
            // parameter is not expanded.
            rest = mark + 2;
        }
        out.Put(rest);
    }
    out.Terminate();
}

const UChar* FormatErrorMessage(ErrorEntry* entry, const UChar* const* params)
{
    if (!entry || !entry->message)
        return nullptr;
    // The caller gets the loader's own text here, uncut and with its placeholders, and it lasts
    // only until the loader replaces it.
    if (!params || (!params[0] && !params[1] && !params[2]))
        return entry->message;

    static UChar sBuffer[kMessageCapacity];
    FormatErrorMessage_printf(sBuffer, kMessageCapacity, entry->message, params[0], params[1], params[2]);
    return sBuffer;
}

namespace
{

// Converts `text` with the default converter into `buffer` (kParamCapacity units),
// keeping at most its first kParamCapacity - 1 units.
void CopyParam(StToUTF16& wide, const char* text, UChar* buffer)
{
    wide.Convert(text, -1);
    int32_t length = wide.u_str() ? wide.length() : 0;
    if (length > int32_t(kParamCapacity - 1))
        length = kParamCapacity - 1;
    if (length > 0)
        std::char_traits<UChar>::copy(buffer, wide.u_str(), length);
    buffer[length] = 0;
}

} // namespace

const char* FormatErrorMessage(ErrorEntry* entry, const char* const* params)
{
    if (!entry || !entry->message)
        return nullptr;

    static UChar sParams[3][kParamCapacity];
    StToUTF16 wide(0u, static_cast<const char*>(nullptr));
    for (int i = 0; i < 3; ++i)
        CopyParam(wide, params ? params[i] : nullptr, sParams[i]);

    // These pointers are non-null even for missing parameters, so the UTF-16 form does not return
    // the raw template.
    const UChar* const texts[3] = {sParams[0], sParams[1], sParams[2]};
    const UChar* message = FormatErrorMessage(entry, texts);

    // The holder is made for each call rather than kept: the default converter
    // belongs to the installed localisation object, which a shut-down may replace.
    static std::string sResult;
    const StFromUTF16 narrow(message, static_cast<int32_t>(std::char_traits<UChar>::length(message)),
                             static_cast<const char*>(nullptr));
    sResult.assign(narrow.c_str() ? narrow.c_str() : "", narrow.length());
    return sResult.c_str();
}

namespace
{

String* sSharedErrorString = nullptr;
String* sSharedSqlErrorString = nullptr;

// Taking the pointer by reference stores the new string in the caller's static variable.
String& MadeOnFirstUse(String*& shared)
{
    if (!shared)
        shared = new String();
    return *shared;
}

} // namespace

String& SharedErrorString()
{
    return MadeOnFirstUse(sSharedErrorString);
}

String& SharedSqlErrorString()
{
    return MadeOnFirstUse(sSharedSqlErrorString);
}

void ReleaseSharedErrorStrings()
{
    delete sSharedErrorString;
    // Null again, so that a later use makes a new string instead of returning the deleted one.
    sSharedErrorString = nullptr;
    delete sSharedSqlErrorString;
    sSharedSqlErrorString = nullptr;
}

} // namespace qmx
