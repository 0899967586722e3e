// qmx::Converter_ICU: a code-page converter on an ICU converter handle, and the
// default code page's routines on it. The engine and the client library both
// convert text through these (each links its own copy), so a text converts the
// same in either.
//
// A name that ICU does not know leaves the handle null; such a converter reports
// type -1, a largest character size of 0, single-byte true and an empty encoding
// name, and every conversion fails through its status (ICU's illegal-argument code).
#pragma once

#include <cstdint>

#include "base/text/I_Converter.h"

struct UConverter;

namespace qmx
{

class Converter_ICU final : public I_Converter
{
public:
    // ICU's default converter.
    Converter_ICU();
    // The converter of that name (null: the default one).
    explicit Converter_ICU(const char* name);
    Converter_ICU(const Converter_ICU&) = delete;
    Converter_ICU& operator=(const Converter_ICU&) = delete;
    ~Converter_ICU() override;

    // The display name under the default locale, at most 64 units, in one string
    // shared by all converters: it starts as "UTF-16", every call overwrites it,
    // and it is emptied when ICU gives no name.
    const String& get_Encoding() const override;
    // Deletes the shared name string; the engine's shut-down calls it while the
    // string factory still stands. A later get_Encoding makes it again.
    static void ReleaseSharedEncoding();
    // False exactly for the three UTF-16 converter types.
    bool get_IsSingleByte() const override { return mIsSingleByte; }
    // ICU's converter type, or -1 without a handle.
    int32_t getType() const override;
    // 0 without a handle.
    uint8_t getMaxCharSize() const override;
    // As ICU's ucnv_fromUChars. An ASCII text given to a converter that writes ASCII
    // as it is (UTF-8, US-ASCII, ISO-8859-1) is copied without ICU, with the same
    // answer: the length, the zero when there is room, and the warning when the text
    // just fills the buffer or the overflow error when it does not fit.
    int32_t fromUChars(char* destination, int32_t capacity, const UChar* source, int32_t length,
                       int32_t* status) const override;
    int32_t toUChars(UChar* destination, int32_t capacity, const char* source, int32_t length,
                     int32_t* status) const override;
    void toUChars(UChar** target, const UChar* targetLimit, const char** source, const char* sourceLimit, bool flush,
                  int32_t* status) const override;

private:
    void Init();

    UConverter* mConverter = nullptr;
    bool mIsSingleByte = true;
    // The converter writes each ASCII unit as the byte of the same value.
    bool mKeepsAscii = false;
};

// The converter factories that the bindings install into libzbase; the caller
// deletes the result.
I_Converter* CreateConverter_void_icu();
I_Converter* CreateConverter_a_icu(const char* encoding);

// Whether the converter turns every ASCII byte into the unit of the same value and
// back (UTF-8, US-ASCII, ISO-8859-1); false for null.
bool KeepsAscii(const I_Converter* converter);

// The default code page's routines that the bindings install into libzbase
// (pFromUnicodeToDefaultCP, pFromDefaultCPToUnicode), through a default converter
// made for the call. A length of -1 means up to the terminating zero; a null text
// converts nothing. They return the bytes (units) actually written, never more than
// the capacity, and write no terminator.
int32_t zu_FromUnicodeToDefaultCP_icu(const UChar* source, int32_t length, char* target, int32_t capacity);
int32_t zu_FromDefaultCPToUnicode_icu(const char* source, int32_t length, UChar* target, int32_t capacity);

} // namespace qmx
