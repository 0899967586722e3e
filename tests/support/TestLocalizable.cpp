/*
 * Supplies locale-dependent services with small, predictable rules: case mapping for ASCII letters
 * only, comparison by unit value, and text conversion through a TestConverter. TestLocalizable
 * holds a locale, a collator obtained from that locale and a converter for input and output.
 * Changing the locale name replaces both locale and collator, while changing the encoding replaces
 * only the converter. Errors travel as ICU-style status numbers, where a value above 0 is a
 * failure; TestLocalizable turns them into a default value or an end pointer, or drops them.
 */
#include "tests/support/TestLocalizable.h"

#include <algorithm>

namespace qmx
{
namespace test
{

namespace
{

// ICU's number for an illegal argument; being positive, it passes the status > 0 tests as a
// failure.
constexpr int32_t kStatusIllegalArgument = 1;

// Only A to Z change, by adding 32 ('A' 0x41 becomes 'a' 0x61). Accented and other letters come
// back as they are, so results do not depend on a language.
UChar FoldAscii(UChar unit)
{
    return unit >= u'A' && unit <= u'Z' ? static_cast<UChar>(unit + 32) : unit;
}

UChar UpperAscii(UChar unit)
{
    return unit >= u'a' && unit <= u'z' ? static_cast<UChar>(unit - 32) : unit;
}

// Maps unit by unit, so the result is as long as the source and its full length is returned even
// when it does not fit. With length 4, capacity 3 writes 3 units and sets the too-small status, 4
// writes all without a zero and without a warning, and 5 adds the zero.
int32_t MapCase(UChar* destination, int32_t capacity, const UChar* source, int32_t length, int32_t* status,
                UChar (*map)(UChar))
{
    const int32_t n = length >= 0 ? length : static_cast<int32_t>(std::char_traits<char16_t>::length(source));
    for (int32_t i = 0; i < std::min(n, capacity); ++i)
        destination[i] = map(source[i]);
    if (n > capacity)
        *status = I_Converter::kStatusBufferTooSmall;
    else if (n < capacity)
        destination[n] = 0;
    return n;
}

// A negative length marks zero-terminated text.
int32_t LengthOf(const UChar* text, int32_t length)
{
    return length >= 0 ? length : static_cast<int32_t>(std::char_traits<char16_t>::length(text));
}

} // namespace

UColAttributeValue TestCollator::getAttribute(UColAttribute attribute, int32_t& status) const
{
    // The attribute is an index into mAttributes, so the range is checked before the array is
    // touched. The status is written only on failure; the caller has to set it to 0 beforehand.
    if (attribute < 0 || attribute >= kColAttr_Count)
    {
        status = kStatusIllegalArgument;
        return kColVal_Default;
    }
    return mAttributes[attribute];
}

void TestCollator::setAttribute(UColAttribute attribute, UColAttributeValue value, int32_t& status)
{
    if (attribute < 0 || attribute >= kColAttr_Count)
        status = kStatusIllegalArgument;
    else
        mAttributes[attribute] = value;
}

bool TestCollator::IgnoresCase() const
{
    // Only these two strengths fold case; any other value, the default included, keeps upper and
    // lower case apart.
    const UColAttributeValue strength = mAttributes[kColAttr_Strength];
    return strength == kColVal_Primary || strength == kColVal_Secondary;
}

bool TestCollator::Equal(UChar a, UChar b) const
{
    return IgnoresCase() ? FoldAscii(a) == FoldAscii(b) : a == b;
}

int32_t TestCollator::compare(const UChar* a, int32_t lengthA, const UChar* b, int32_t lengthB, int32_t& status) const
{
    // Unlike the attribute methods, this clears the status itself, so an earlier error does not
    // survive the call.
    status = 0;
    const int32_t na = LengthOf(a, lengthA);
    const int32_t nb = LengthOf(b, lengthB);
    for (int32_t i = 0; i < std::min(na, nb); ++i)
    {
        // Both sides are folded before the order is decided, so the strength can turn a result
        // round. For "abc" and "ABD", exact comparison stops at 'a' > 'A' and gives 1, while
        // folded comparison reaches 'c' < 'd' and gives -1.
        const UChar x = IgnoresCase() ? FoldAscii(a[i]) : a[i];
        const UChar y = IgnoresCase() ? FoldAscii(b[i]) : b[i];
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When one text is the start of the other, the shorter comes first.
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

const UChar* TestCollator::strstr(const UChar* text, int32_t length, const UChar* pattern, int32_t patternLength,
                                  int32_t& status) const
{
    status = 0;
    const int32_t n = LengthOf(text, length);
    const int32_t m = LengthOf(pattern, patternLength);
    // Tries each start from the left, so the first match wins. An empty pattern matches at once
    // and returns text itself; a pattern longer than the text never enters the loop and gives
    // null.
    for (int32_t at = 0; at + m <= n; ++at)
    {
        int32_t i = 0;
        while (i < m && Equal(text[at + i], pattern[i]))
            ++i;
        if (i == m)
            return text + at;
    }
    return nullptr;
}

bool TestCollator::get_IsEqual(I_Collator* other)
{
    // A null pointer or another collator class gives null from the cast and so compares as
    // unequal.
    auto* collator = dynamic_cast<TestCollator*>(other);
    return collator && std::equal(std::begin(mAttributes), std::end(mAttributes), std::begin(collator->mAttributes));
}

TestLocale::TestLocale(const char* name) : mName(name ? name : "en_US") {}

int32_t TestLocale::strToLower(UChar* destination, int32_t capacity, const UChar* source, int32_t length,
                               int32_t* status) const
{
    return MapCase(destination, capacity, source, length, status, FoldAscii);
}

int32_t TestLocale::strToUpper(UChar* destination, int32_t capacity, const UChar* source, int32_t length,
                               int32_t* status) const
{
    return MapCase(destination, capacity, source, length, status, UpperAscii);
}

// The collator is created from the locale, so mLocale must be initialised first, which the order
// of declaration in the class decides.
TestLocalizable::TestLocalizable()
    : mLocale(std::make_unique<TestLocale>(nullptr)), mCollator(mLocale->CreateCollator()),
      mIOConverter(std::make_unique<TestConverter>())
{
}

const INTERFACE_ITEM* TestLocalizable::GetInterfaceTable() const
{
    // Built on the first call and reused afterwards; the zero entry is the last one.
    static const INTERFACE_ITEM table[] = {{IID_I_Localizable, OffsetOf<I_Localizable>(this)}, {0, 0}};
    return table;
}

void TestLocalizable::put_LocaleName(const char* name)
{
    mLocale = std::make_unique<TestLocale>(name);
    // Must follow the new locale, since it asks that locale for the collator. Attributes set on
    // the previous collator are not copied over here.
    mCollator.reset(mLocale->CreateCollator());
}

void TestLocalizable::put_LocaleName(const String& name)
{
    put_LocaleName(name.getBufferA(nullptr));
}

UColAttributeValue TestLocalizable::get_CollationAttribute(UColAttribute attribute) const
{
    int32_t status = 0;
    const UColAttributeValue value = mCollator->getAttribute(attribute, status);
    // The collator's error is not passed on: an attribute out of range reads as the default value.
    return status > 0 ? kColVal_Default : value;
}

void TestLocalizable::put_CollationAttribute(UColAttribute attribute, UColAttributeValue value)
{
    int32_t status = 0;
    // The status is dropped, so an attribute out of range changes nothing and the caller is not
    // told.
    mCollator->setAttribute(attribute, value, status);
}

String TestLocalizable::get_IOEncoding() const
{
    return mIOConverter->get_Encoding();
}

void TestLocalizable::put_IOEncoding(const char* encoding)
{
    // The new converter starts without a script or recorded calls, so a test has to script it
    // after this call.
    mIOConverter = std::make_unique<TestConverter>(encoding ? encoding : "ISO-8859-1");
}

void TestLocalizable::put_IOEncoding(const String& encoding)
{
    put_IOEncoding(encoding.getBufferA(nullptr));
}

String TestLocalizable::get_StorageEncoding() const
{
    // Fixed, and independent of put_IOEncoding.
    return String("UTF-16");
}

UChar* TestLocalizable::ConvertToUnicode(const char* text, int32_t length, UChar* destination, int32_t capacity,
                                         I_Converter* converter)
{
    I_Converter* used = converter ? converter : mIOConverter.get();
    int32_t status = 0;
    const int32_t produced = used->toUChars(destination, capacity, text, length, &status);
    // Returns the end of the buffer on failure. Five characters into a capacity of 3 give
    // destination + 3, and so do exactly three, because the warning -124 is not above 0; the
    // pointer alone does not tell the two apart.
    if (status > 0)
        return destination + capacity;
    // Terminates the text even when a scripted answer reported a size without writing anything.
    if (produced < capacity)
        destination[produced] = 0;
    return destination + produced;
}

char* TestLocalizable::ConvertFromUnicode(const UChar* text, int32_t length, char* destination, int32_t capacity,
                                          I_Converter* converter)
{
    // As in ConvertToUnicode, a converter passed in is used for this call only and the object's
    // own one stands in for null.
    I_Converter* used = converter ? converter : mIOConverter.get();
    int32_t status = 0;
    const int32_t produced = used->fromUChars(destination, capacity, text, length, &status);
    if (status > 0)
        return destination + capacity;
    if (produced < capacity)
        destination[produced] = 0;
    return destination + produced;
}

void TestLocalizable::RemoveLocalizable(I_Localizable* child)
{
    const auto at = std::find(mChildren.begin(), mChildren.end(), child);
    // A child that is not in the list is ignored; erasing at the end position would be undefined.
    // Only the first matching entry goes.
    if (at != mChildren.end())
        mChildren.erase(at);
}

} // namespace test
} // namespace qmx
