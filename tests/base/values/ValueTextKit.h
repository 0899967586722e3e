// Text views shared by the tests of the typed values: the three printers of a
// value read into std strings with their end pointers and buffer guards checked,
// the code and parameters of a thrown xValueError, and put_String of a text that
// nothing ends but its last pointer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/values/DTFormat.h"
#include "base/values/I_Value.h"
#include "tests/support/TestString.h"

namespace qmx::test
{

using Bytes = std::vector<uint8_t>;

inline std::u16string Widen(const std::string& text)
{
    return TestString::Widen(text.c_str(), static_cast<int32_t>(text.size()));
}

inline std::string Narrow(const String& text)
{
    return text.isEmpty() ? std::string() : TestString::Narrow(std::u16string(text.c_str(), text.length()));
}

// Room of the caller's buffer: get_MaxChars() + 1 units. Guard units after it show
// any write beyond.
constexpr size_t kGuard = 16;

// The 8-bit text form; the printer must return the address of its zero and stay
// within get_MaxChars() + 1 characters.
inline std::string Text8(const I_Value& value, int32_t maxChars = 50)
{
    const size_t room = value.get_MaxChars() + 1;
    std::vector<char> buffer(room + kGuard, 'Z');
    const char* end = value.get_String(buffer.data(), maxChars);
    EXPECT_EQ(*end, '\0');
    EXPECT_TRUE(
        std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(room), buffer.end(), [](char c) { return c == 'Z'; }))
        << "written past get_MaxChars() + 1";
    return std::string(static_cast<const char*>(buffer.data()), end);
}

inline std::u16string Text16(const I_Value& value, int32_t maxChars = 50)
{
    const size_t room = value.get_MaxChars() + 1;
    std::vector<UChar> buffer(room + kGuard, u'Z');
    const UChar* end = value.get_String(buffer.data(), maxChars);
    EXPECT_EQ(*end, 0);
    EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(room), buffer.end(),
                            [](UChar c) { return c == u'Z'; }))
        << "written past get_MaxChars() + 1";
    return std::u16string(static_cast<const UChar*>(buffer.data()), end);
}

// All three printers agree; returns their text.
inline std::string TextOf(const I_Value& value)
{
    const std::string text = Text8(value);
    EXPECT_EQ(Text16(value), Widen(text));
    EXPECT_EQ(Narrow(value.get_String(-1)), text);
    return text;
}

struct Thrown
{
    bool thrown = false;
    uint32_t code = 0;
    std::string text;
    std::string position;
};

template <class F> Thrown CatchValueError(F&& f)
{
    Thrown result;
    try
    {
        f();
    }
    catch (const xValueError& e)
    {
        result.thrown = true;
        result.code = e.get_ErrorCode();
        result.text = Narrow(e.get_Param(1));
        result.position = Narrow(e.get_Param(2));
    }
    return result;
}

// What put_String(first, last) leaves: the value's text form, or "error", the code
// and the error's text.
template <class CharT> std::string PutOutcome(I_Value& value, const CharT* first, const CharT* last)
{
    const Thrown e = CatchValueError([&] { value.put_String(first, last); });
    if (!e.thrown)
        return Narrow(value.get_String(-1));
    char code[16];
    std::snprintf(code, sizeof code, "%#x", e.code);
    return std::string("error ") + code + " " + e.text;
}

// put_String of `text` (ASCII) in CharT, bounded by last alone, must do what the
// same text ending at its zero does: from a heap buffer of exactly its length, so
// that AddressSanitizer sees any read past last, and followed in memory by `tail`,
// which a reader that ignores last would take in. Returns that outcome.
template <class CharT> std::string PutBounded(I_Value& value, const std::string& text, const std::string& tail = "987")
{
    const std::basic_string<CharT> chars(text.begin(), text.end());
    const std::string terminated = PutOutcome(value, chars.c_str(), static_cast<const CharT*>(nullptr));
    const std::unique_ptr<CharT[]> exact(new CharT[chars.size()]);
    std::copy(chars.begin(), chars.end(), exact.get());
    EXPECT_EQ(PutOutcome(value, exact.get(), exact.get() + chars.size()), terminated) << "exact buffer: " << text;
    const std::basic_string<CharT> followed = chars + std::basic_string<CharT>(tail.begin(), tail.end());
    EXPECT_EQ(PutOutcome(value, followed.data(), followed.data() + chars.size()), terminated)
        << "followed by " << tail << ": " << text;
    return terminated;
}

// PutBounded in 8-bit text and in UTF-16 both give `outcome`.
inline void ExpectBoundedPuts(I_Value& value, const std::string& text, const std::string& tail,
                              const std::string& outcome)
{
    EXPECT_EQ(PutBounded<char>(value, text, tail), outcome);
    EXPECT_EQ(PutBounded<UChar>(value, text, tail), outcome);
}

// One case of a temporal value's bounded text: the date order of its format (the
// other settings default), the text, what follows it in memory, the outcome.
struct OrderedBoundedPut
{
    EDateFormat order;
    const char* text;
    const char* tail;
    const char* outcome;
};

// ExpectBoundedPuts of each case on a new Temporal value under the case's order.
template <class Temporal, size_t N> void ExpectBoundedPutsUnderOrders(const OrderedBoundedPut (&cases)[N])
{
    for (const OrderedBoundedPut& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " order " + std::to_string(c.order));
        DTFormat format;
        format.DateFormat = c.order;
        Temporal value(&format);
        ExpectBoundedPuts(value, c.text, c.tail, c.outcome);
    }
}

} // namespace qmx::test
