/*
 * Checks the ICU-backed string: its text, how its capacity and buffer change, and the hand-over of
 * its 16-bit and 8-bit buffers. Strings are built through small helpers, edited, then read back
 * with TextOf, while WellFormed checks the object after many of the edits. Edge cases recur
 * throughout: a string with no buffer, a length of -1 meaning up to the zero, positions out of
 * range, and a source text that lies in the string being changed. The exact capacities and kept
 * buffer pointers are part of what is tested, so a new growth rule means new numbers here.
 */
#include "engine/database/String_ICU.h"

#include <climits>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/text/Converters.h"
#include "icu/Converter_ICU.h"
#include "tests/engine/database/IcuTestBinding.h"

namespace qmx
{
namespace
{

using test::TextOf;
using test::WellFormed;

using Str = smart_ptr<String_ICU>;

// Passes the length explicitly, so a text with zeros inside keeps its full length; the new string
// has room for exactly the text and its closing zero.
Str Make(const std::u16string& text)
{
    return Str(new String_ICU(text.data(), int32_t(text.size())));
}

// Differs from Make(u""), which owns a buffer holding just the zero: this string has no buffer,
// and the edits must cope with that.
Str MakeNull()
{
    return Str(new String_ICU());
}

// The handle refers to the same object, not to a copy; the tests that insert a string into itself
// depend on that.
smart_ptr<const I_String> Const(const Str& s)
{
    return smart_ptr<const I_String>(s.get());
}

class StringICUTest : public test::IcuTest
{
};

TEST_F(StringICUTest, GrowthReservesSixteenUnitsOrAQuarter)
{
    Str fromNull = MakeNull();
    fromNull->Append(u"abc", 3);
    EXPECT_EQ(3, fromNull->get_Length());
    // The room is new length, spare and zero: 3 + 16 + 1 = 20 for this short text. For the longer
    // ones below the spare is a quarter of the new length, rounded down: 101 + 25 + 1 = 127 and 20
    // + 5 + 1 = 26.
    EXPECT_EQ(20, fromNull->get_Capacity());

    Str full = Make(std::u16string(100, u'a'));
    ASSERT_EQ(101, full->get_Capacity());
    full->Append(u'b');
    EXPECT_EQ(101, full->get_Length());
    EXPECT_EQ(127, full->get_Capacity());

    Str runs = MakeNull();
    const std::u16string twenty(20, u'x');
    runs->Append(twenty.data(), 20);
    ASSERT_EQ(26, runs->get_Capacity());
    const UChar* buffer = runs->GetBufferU();
    // Twenty units and five more, with the zero, fill the 26 exactly. The sixth append has no room
    // left and grows the buffer to 26 + 6 + 1 = 33.
    for (int i = 0; i < 5; ++i)
        runs->Append(u'y');
    EXPECT_EQ(buffer, runs->GetBufferU()) << "single units are stored in place while there is room";
    runs->Append(u'z');
    EXPECT_EQ(26, runs->get_Length());
    EXPECT_EQ(33, runs->get_Capacity());
    EXPECT_EQ(twenty + u"yyyyyz", TextOf(*runs));
    EXPECT_TRUE(WellFormed(*runs));
}

TEST_F(StringICUTest, ChangesWithinTheCapacityKeepTheBuffer)
{
    // Eight units give capacity 9, which removal does not shrink. "xy" then becomes "x123y" and
    // finally "Q23y", none of which needs more than that room.
    Str s = Make(u"abcdefgh");
    s->Remove(0, 8);
    s->Append(u"xy", 2);
    const UChar* buffer = s->GetBufferU();
    s->Insert(1, Const(Make(u"123")));
    s->Replace(0, 2, Const(Make(u"Q")));
    EXPECT_EQ(buffer, s->GetBufferU());
    EXPECT_EQ(9, s->get_Capacity());
    EXPECT_EQ(u"Q23y", TextOf(*s));
    EXPECT_TRUE(WellFormed(*s));
}

TEST_F(StringICUTest, EdgeRules)
{
    Str abc = Make(u"abc");
    Str six = Make(u"abcdef");
    Str empty = Make(u"");

    // A text of the same length does not count as a prefix or suffix, even when it is equal,
    // whereas the empty text counts as both for "abc".
    EXPECT_FALSE(abc->StartsWith(Const(abc)));
    EXPECT_FALSE(abc->EndsWith(Const(abc)));
    EXPECT_TRUE(abc->StartsWith(Const(empty)));
    EXPECT_TRUE(abc->EndsWith(Const(empty)));
    EXPECT_TRUE(six->StartsWith(Const(abc)));
    EXPECT_FALSE(six->EndsWith(Const(abc)));
    EXPECT_TRUE(six->EndsWith(Const(Make(u"def"))));

    // On an empty string the length argument matters even when the other text is empty too: -1
    // gives -1, and an explicit 0 gives equality.
    EXPECT_EQ(-1, empty->CaseCompare(u"", -1, 0));
    EXPECT_EQ(0, empty->CaseCompare(u"", 0, 0));
    EXPECT_EQ(1, abc->CaseCompare(u"", 0, 0));

    // 0xFFFF marks an index outside the text. Index 3 is already outside "abc", so the closing
    // zero is not returned as a character.
    EXPECT_EQ(0xFFFF, abc->get_CharAt(-1));
    EXPECT_EQ(0xFFFF, abc->get_CharAt(3));
    EXPECT_EQ(u'c', abc->get_CharAt(2));

    // A count of -1 takes everything from the start position on, and a count that runs past the
    // end is cut to what is there.
    EXPECT_EQ(u"cdef", TextOf(*six->Mid(2, -1)));
    EXPECT_EQ(u"cd", TextOf(*six->Mid(2, 2)));
    EXPECT_EQ(u"ef", TextOf(*six->Mid(4, 10)));
    smart_ptr<I_String> past = six->Mid(6, 3);
    EXPECT_EQ(0, past->get_Length());
    EXPECT_EQ(4, past->get_Capacity()) << "room for the count";
    EXPECT_EQ(u"ab", TextOf(*six->Left(2)));
    EXPECT_EQ(u"abcdef", TextOf(*six->Left(60)));
    EXPECT_EQ(u"ef", TextOf(*six->Right(2)));
    EXPECT_EQ(u"abcdef", TextOf(*six->Right(60)));
    EXPECT_EQ(u"", TextOf(*MakeNull()->Right(3)));

    // The result tells whether anything was cut, so a length equal to the present one returns
    // false, as does a negative one, and the text stays.
    EXPECT_FALSE(abc->Truncate(3));
    EXPECT_FALSE(abc->Truncate(-1));
    EXPECT_EQ(u"abc", TextOf(*abc));
    EXPECT_TRUE(six->Truncate(4));
    EXPECT_EQ(u"abcd", TextOf(*six));
    EXPECT_TRUE(WellFormed(*six));

    EXPECT_EQ(nullptr, empty->GetBufferA(static_cast<const char*>(nullptr)));
}

TEST_F(StringICUTest, CompareInCodePointOrderWithEmptyRules)
{
    Str empty = MakeNull();
    Str a = Make(u"a");
    // A string without a buffer and one with an empty buffer are equal, although they differ in
    // capacity.
    EXPECT_EQ(0, empty->Compare(Const(Make(u""))));
    EXPECT_EQ(-1, empty->Compare(Const(a)));
    EXPECT_EQ(1, a->Compare(Const(empty)));
    EXPECT_LT(a->Compare(Const(Make(u"b"))), 0);
    EXPECT_EQ(0, a->Compare(Const(Make(u"a"))));
    // U+10000 (a surrogate pair) sorts after U+FF5E by code point, before it by unit.
    EXPECT_GT(Make(u"\U00010000")->Compare(Const(Make(u"\uFF5E"))), 0);
    // The pair for U+10000 begins with unit 0xD800, which is below 0xFF5E, so comparing unit by
    // unit would reverse this result. The raw pointer form must use the same order as the string
    // form.
    EXPECT_GT(Make(u"\U00010000")->Compare(u"\uFF5E", -1), 0);
    // A string without a buffer is the empty text, not equal to everything.
    EXPECT_LT(empty->Compare(u"a", -1), 0);
    EXPECT_EQ(0, empty->Compare(static_cast<const UChar*>(nullptr), -1));
    // 8-bit text goes through the default converter (ISO-8859-1 here).
    EXPECT_EQ(0, Make(u"caf\u00E9")->Compare("caf\xE9", -1));
    EXPECT_EQ(-1, empty->Compare("x", -1));
    EXPECT_EQ(1, a->Compare("", -1));
}

TEST_F(StringICUTest, CaseCompareFoldsWithTheOptions)
{
    Str s = Make(u"Stra\u00DFe");
    // Folding turns U+00DF into "ss", so the six units here equal the seven of "STRASSE"; an early
    // exit on different lengths would be wrong.
    EXPECT_EQ(0, s->CaseCompare(u"STRASSE", -1, 0));
    EXPECT_EQ(0, s->CaseCompare(Const(Make(u"strasse")), 0));
    EXPECT_EQ(0, Make(u"ABC")->CaseCompare("abc", -1, 0));
    EXPECT_NE(0, Make(u"ABC")->CaseCompare("abd", -1, 0));
    // Turkic folding maps dotted capital I to plain i only with the option bit,
    // and then the ASCII capital I to dotless i.
    constexpr uint32_t kTurkic = 1; // U_FOLD_CASE_EXCLUDE_SPECIAL_I
    Str dotted = Make(u"\u0130");
    EXPECT_NE(0, dotted->CaseCompare(u"i", -1, 0));
    EXPECT_EQ(0, dotted->CaseCompare(u"i", -1, kTurkic));
    EXPECT_NE(0, Make(u"I")->CaseCompare(u"\u0131", -1, 0));
    EXPECT_EQ(0, Make(u"I")->CaseCompare(u"\u0131", -1, kTurkic));

    // The sign of the comparison of the folded texts, whether they are ASCII or not.
    struct Case
    {
        std::u16string a, b;
        int sign;
    };
    // Some pairs catch shortcuts in ASCII folding. '[' is 0x5B and '{' is 0x7B, so setting bit
    // 0x20 on every unit would make "a[" and "A{" equal. Folding to upper case would put 'Z'
    // (0x5A) before '_' (0x5F). U+212A, the Kelvin sign, folds to a plain 'k', so one side being
    // ASCII does not settle the result.
    const Case cases[] = {
        {u"abc", u"ABD", -1},
        {u"abd", u"ABC", 1},
        {u"ab", u"ABC", -1},
        {u"abc", u"AB", 1},
        {u"Z", u"_", 1} /* 'z' after '_' */,
        {u"a[", u"A{", -1},
        {u"kelvin", u"\u212Aelvin", 0},
        {u"ABC\u00DF", u"abcss", 0},
        {u"ABC\u00DF", u"abcst", -1},
        {u"name\u00C9", u"NAME\u00E9", 0},
    };
    for (const Case& c : cases)
    {
        const int32_t result = Make(c.a)->CaseCompare(c.b.data(), int32_t(c.b.size()), 0);
        EXPECT_EQ(c.sign, (result > 0) - (result < 0)) << std::string(c.a.begin(), c.a.end());
        // The swapped comparison must have the opposite sign. It also passes -1 as the length, so
        // both ways of giving the length are run on the same texts.
        const int32_t reverse = Make(c.b)->CaseCompare(c.a.data(), -1, 0);
        EXPECT_EQ(-c.sign, (reverse > 0) - (reverse < 0)) << std::string(c.b.begin(), c.b.end());
    }
}

TEST_F(StringICUTest, TrimAndReverse)
{
    struct Case
    {
        std::u16string text, trimmed;
    };
    // Trimming works on both ends and leaves the inner space of "a b". U+2003 is an em space, so
    // white space is judged by Unicode and not by ASCII alone.
    const Case trims[] = {
        {u"   ", u""}, {u"  a b  ", u"a b"}, {u"\t\na\r\n", u"a"}, {u"\u2003x\u2003", u"x"}, {u"ab", u"ab"}, {u"", u""},
    };
    for (const Case& c : trims)
    {
        Str s = Make(c.text);
        s->Trim();
        EXPECT_EQ(c.trimmed, TextOf(*s));
        EXPECT_TRUE(WellFormed(*s));
    }
    Str none = MakeNull();
    none->Trim();
    EXPECT_TRUE(WellFormed(*none));

    // Here the second field holds the reversed text. U+1F600 is the pair D83D DE00, whose halves
    // must keep their order; reversing plain units would leave DE00 D83D, which is no character.
    // Odd and even lengths are both covered.
    const Case reversals[] = {
        {u"a\U0001F600b", u"b\U0001F600a"},
        {u"a\U0001F600", u"\U0001F600a"},
        {u"\U0001F600\U0001F601", u"\U0001F601\U0001F600"},
        {u"abcd", u"dcba"},
        {u"abc", u"cba"},
    };
    for (const Case& c : reversals)
    {
        Str s = Make(c.text);
        s->Reverse();
        EXPECT_EQ(c.trimmed, TextOf(*s));
    }
}

TEST_F(StringICUTest, XmlEncodingBothWays)
{
    struct Case
    {
        std::u16string plain, encoded;
    };
    // Control characters, the tab and U+0085 among them, become two-digit hexadecimal entities.
    // Quotes stay as they are, so the encoded text is meant for element content rather than
    // attribute values.
    const Case cases[] = {
        {u"a<b&c", u"a&lt;b&amp;c"},      {u"\u0007", u"&#x07;"},
        {u"x>y\u0085", u"x&gt;y&#x85;"},  {u"\"quoted\" 'too'", u"\"quoted\" 'too'"},
        {u"tab\there", u"tab&#x09;here"},
    };
    for (const Case& c : cases)
    {
        Str s = Make(c.plain);
        s->AddXmlEncoding();
        EXPECT_EQ(c.encoded, TextOf(*s));
        EXPECT_TRUE(WellFormed(*s));
        s->RemoveXmlEncoding();
        EXPECT_EQ(c.plain, TextOf(*s));
        EXPECT_TRUE(WellFormed(*s));
    }
    Str grown = Make(u"a<b&c");
    grown->AddXmlEncoding();
    // The estimate adds the entity lengths without subtracting the units they replace: 5 + 4 + 5
    // and the zero make 15, while the encoded text needs 12 + 1.
    EXPECT_EQ(5 + 4 + 5 + 1, grown->get_Capacity()) << "the estimate: 4 for '<', 5 for '&'";
}

TEST_F(StringICUTest, RemoveXmlEncodingOfOddEntities)
{
    struct Case
    {
        std::u16string encoded, decoded;
    };
    const Case cases[] = {
        {u"&#x4a;", u"\u006A"}, // a lower-case digit is read as if upper case minus 0x37
        {u"&#x4A;", u"J"},
        {u"ab&#x4", u"ab&#x4"}, // cut off: fewer units left than the entity consumes
        {u"&#x4A", u"&#x4A"},
        {u"x&amp", u"x&amp"},
        {u"&lt", u"&lt"},
        {u"&lt;&gt;&amp;", u"<>&"},
        {u"&quot;&foo;", u"&quot;&foo;"},
        {u"no entity", u"no entity"},
    };
    for (const Case& c : cases)
    {
        Str s = Make(c.encoded);
        const int32_t oldLength = s->get_Length();
        s->RemoveXmlEncoding();
        EXPECT_EQ(c.decoded, TextOf(*s)) << std::string(c.encoded.begin(), c.encoded.end());
        // Decoding shortens the text but not its room: "&lt;&gt;&amp;" has 13 units and becomes 3,
        // yet the capacity is 14 afterwards. This holds even when no entity could be decoded.
        if (c.encoded.find(u'&') != std::u16string::npos)
        {
            EXPECT_EQ(oldLength + 1, s->get_Capacity());
        }
        EXPECT_TRUE(WellFormed(*s));
    }
}

TEST_F(StringICUTest, EscapePutsABackslashBeforeTheUnit)
{
    Str s = Make(u"say \"hi\" now");
    s->Escape(u'"');
    EXPECT_EQ(u"say \\\"hi\\\" now", TextOf(*s));
    // Twelve units, two backslashes and the closing zero make 15, so escaping reserves no spare
    // room.
    EXPECT_EQ(15, s->get_Capacity());
    EXPECT_TRUE(WellFormed(*s));
    const UChar* buffer = s->GetBufferU();
    s->Escape(u'#');
    EXPECT_EQ(buffer, s->GetBufferU()) << "nothing to escape: the string is left alone";
}

TEST_F(StringICUTest, NumberForms)
{
    Str s = MakeNull();
    s->ConvertInt_16(255);
    EXPECT_EQ(u"0xFF", TextOf(*s));
    // Negative numbers are shown as their two's complement bits: eight digits for 32 bits and
    // sixteen for 64. Each Convert call replaces the former text, unlike the ConvertAndAppend
    // calls further down.
    s->ConvertInt_16(-1);
    EXPECT_EQ(u"0xFFFFFFFF", TextOf(*s));
    s->ConvertLLong_16(-1);
    EXPECT_EQ(u"0xFFFFFFFFFFFFFFFF", TextOf(*s));
    s->ConvertInt_10(INT32_MIN);
    EXPECT_EQ(u"-2147483648", TextOf(*s));
    s->ConvertUInt_10(UINT32_MAX);
    EXPECT_EQ(u"4294967295", TextOf(*s));
    s->ConvertLLong_10(INT64_MIN);
    EXPECT_EQ(u"-9223372036854775808", TextOf(*s));
    s->ConvertULLong_10(UINT64_MAX);
    EXPECT_EQ(u"18446744073709551615", TextOf(*s));
    s->ConvertDouble(2.5);
    EXPECT_EQ(u"2.5", TextOf(*s));

    Str line = Make(u"n=");
    line->ConvertAndAppendInt_10(-5);
    line->ConvertAndAppendUInt_10(7);
    line->ConvertAndAppendLLong_10(-8);
    line->ConvertAndAppendULLong_10(9);
    line->ConvertAndAppendDouble(0.25);
    // Nothing separates the appended numbers: "-5", "7", "-8", "9" and "0.25" simply follow each
    // other after "n=".
    EXPECT_EQ(u"n=-57-890.25", TextOf(*line));

    // Parsing stops at the first character that cannot belong to the number, so the trailing "abc"
    // does no harm.
    EXPECT_EQ(-42, Make(u"-42abc")->ParseInt());
    EXPECT_EQ(4294967295u, Make(u"4294967295")->ParseUInt());
    EXPECT_EQ(INT64_MIN, Make(u"-9223372036854775808")->ParseLLong());
    EXPECT_EQ(UINT64_MAX, Make(u"18446744073709551615")->ParseULLong());
    EXPECT_DOUBLE_EQ(2.5, Make(u"2.5")->ParseDouble());
    EXPECT_EQ(0, MakeNull()->ParseInt());
}

TEST_F(StringICUTest, CaseMappingFollowsTheMappedLength)
{
    // Upper-casing makes six units seven, so the length must be taken from the mapped text.
    // Lower-casing then gives "strasse": the original U+00DF does not come back.
    Str s = Make(u"stra\u00DFe");
    s->ToUpper();
    EXPECT_EQ(u"STRASSE", TextOf(*s));
    EXPECT_EQ(7, s->get_Length());
    EXPECT_TRUE(WellFormed(*s));
    s->ToLower();
    EXPECT_EQ(u"strasse", TextOf(*s));

    // Long enough for the mapping to happen outside the on-stack area.
    Str longer = Make(std::u16string(300, u'\u00DF'));
    longer->ToUpper();
    EXPECT_EQ(std::u16string(600, u'S'), TextOf(*longer));
    EXPECT_TRUE(WellFormed(*longer));

    // Lower-casing U+0130 gives two units.
    Str dotted = Make(std::u16string(400, u'\u0130'));
    dotted->ToLower();
    // Each U+0130 becomes 'i' and the combining dot U+0307 outside the Turkic locales. Under a
    // Turkish locale it would map to one unit and the length would stay 400.
    EXPECT_EQ(800, dotted->get_Length());
    EXPECT_TRUE(WellFormed(*dotted));

    Str none = MakeNull();
    none->ToUpper();
    none->ToLower();
    EXPECT_TRUE(WellFormed(*none));
}

TEST_F(StringICUTest, FindFamily)
{
    // Nine units: commas at 1 and 5, the semicolon at 3, and the emoji as the pair D83D DE00 at 7
    // and 8.
    Str s = Make(u"a,b;c,d\U0001F600");
    EXPECT_EQ(1, s->Find(u',', 0));
    EXPECT_EQ(5, s->Find(u',', 2));
    EXPECT_EQ(1, s->Find(u',', -7)) << "a negative start is clamped to 0";
    EXPECT_EQ(-1, s->Find(u',', 99));
    EXPECT_EQ(8, s->Find(UChar(0xDE00), 0)) << "units are found even inside a pair";
    EXPECT_EQ(5, s->ReverseFind(u','));
    EXPECT_EQ(-1, s->ReverseFind(u'x'));
    // The earliest place in the text decides, not the order of the listed units: the comma at 1
    // wins although ';' is listed first.
    EXPECT_EQ(1, s->FindOneOf(u";,", 0));
    EXPECT_EQ(3, s->FindOneOf(u";,", 2)) << "the search starts at the start";
    EXPECT_EQ(-1, s->FindOneOf(static_cast<const UChar*>(nullptr), 0));
    EXPECT_EQ(-1, s->FindOneOf(u",", 10));
    EXPECT_EQ(3, s->FindOneOf(";", 2));
    EXPECT_EQ(4, s->Find(u"c,", 0));
    EXPECT_EQ(-1, s->Find(u"c,", 5));
    // An empty search text is reported as not found, not as found at the start position.
    EXPECT_EQ(-1, s->Find(u"", 0));
    EXPECT_EQ(-1, s->Find(static_cast<const UChar*>(nullptr), 0));
    EXPECT_EQ(2, s->IndexOf(Const(Make(u"b;"))));
    EXPECT_EQ(-1, MakeNull()->Find(u'a', 0));
    EXPECT_EQ(-1, MakeNull()->Find(u"a", 0));
}

TEST_F(StringICUTest, ReplacementEdits)
{
    Str s = Make(u"abc");
    s->Insert(1, Const(Make(u"XY")));
    EXPECT_EQ(u"aXYbc", TextOf(*s));
    s->Replace(1, 2, Const(Make(u"123")));
    EXPECT_EQ(u"a123bc", TextOf(*s));
    s->Remove(1, 3);
    EXPECT_EQ(u"abc", TextOf(*s));
    // A negative start is moved to 0 and the count is kept as given, so "ab" goes and "c" remains.
    s->Remove(-3, 2);
    EXPECT_EQ(u"c", TextOf(*s));
    // A position past the end means the end, so this insert acts as an append; likewise the count
    // of 50 below is cut to the one unit left.
    s->Insert(99, Const(Make(u"!")));
    EXPECT_EQ(u"c!", TextOf(*s));
    s->Replace(1, 50, Const(Make(u"")));
    EXPECT_EQ(u"c", TextOf(*s));

    const int32_t capacity = s->get_Capacity();
    // Without arguments the whole text goes but the buffer stays, with the zero written at its
    // start.
    s->Remove();
    EXPECT_EQ(0, s->get_Length());
    EXPECT_EQ(capacity, s->get_Capacity());
    EXPECT_EQ(0, s->GetBufferU()[0]);
    EXPECT_TRUE(WellFormed(*s));
}

TEST_F(StringICUTest, InsertingItsOwnText)
{
    Str grows = Make(u"abc");
    // "abc" has no room to spare, so the text moves to a larger buffer; the inserted units must be
    // read before the old buffer is given up.
    grows->Insert(1, Const(grows));
    EXPECT_EQ(u"aabcbc", TextOf(*grows));

    // Here 44 units of room remain after the cut to three, so the insert works in place and source
    // and target overlap. A plain forward copy would read back units it had just written and give
    // "aaaabc" instead of "aabcbc".
    Str inPlace = Make(u"abc" + std::u16string(40, u'-'));
    inPlace->Truncate(3);
    inPlace->Insert(1, Const(inPlace));
    EXPECT_EQ(u"aabcbc", TextOf(*inPlace));
    // Units 2 to 4 of "aabcbc" are "bcb"; they move to the front of the very buffer they are read
    // from.
    inPlace->SetTo(inPlace->GetBufferU() + 2, 3);
    EXPECT_EQ(u"bcb", TextOf(*inPlace));
    EXPECT_TRUE(WellFormed(*inPlace));
}

TEST_F(StringICUTest, SetTo)
{
    Str s = Make(u"abc");
    const UChar* buffer = s->GetBufferU();
    s->SetTo(u"xy", -1);
    EXPECT_EQ(u"xy", TextOf(*s));
    EXPECT_EQ(buffer, s->GetBufferU());
    // Eleven units do not fit into the capacity of 4. Unlike Append, SetTo adds no spare room when
    // it makes a new buffer.
    s->SetTo(u"longer text", -1);
    EXPECT_EQ(u"longer text", TextOf(*s));
    EXPECT_EQ(12, s->get_Capacity()) << "exactly length + 1";
    s->SetTo(Const(Make(u"")));
    EXPECT_EQ(u"", TextOf(*s));
    s->SetTo(Const(Make(u"other")));
    EXPECT_EQ(u"other", TextOf(*s));
    s->SetTo("caf\xE9", -1);
    EXPECT_EQ(u"caf\u00E9", TextOf(*s));
    // With a null pointer the length of 5 is ignored and the string becomes empty.
    s->SetTo(static_cast<const UChar*>(nullptr), 5);
    EXPECT_EQ(0, s->get_Length());
    EXPECT_TRUE(WellFormed(*s));
}

TEST_F(StringICUTest, BuffersU)
{
    Str s = Make(u"abc");
    // The argument counts units without the zero: 3 fits the capacity of 4. The request for 10
    // below needs 11, and the new buffer starts empty, so the old text must be saved beforehand if
    // it is still wanted.
    UChar* kept = s->GetBufferU(3);
    EXPECT_EQ(u"abc", TextOf(*s)) << "enough room: the text stays";
    EXPECT_EQ(kept, s->GetBufferU());

    UChar* fresh = s->GetBufferU(10);
    EXPECT_EQ(0, s->get_Length());
    EXPECT_EQ(11, s->get_Capacity());
    EXPECT_EQ(0, fresh[0]);
    std::memcpy(fresh, u"hello", 6 * sizeof(UChar));
    // Writing through the pointer does not update the string's length; releasing the buffer does.
    // -1 measures up to the zero, while a count cuts the text there.
    s->ReleaseBufferU(-1);
    EXPECT_EQ(u"hello", TextOf(*s));
    s->ReleaseBufferU(2);
    EXPECT_EQ(u"he", TextOf(*s));
    // A length beyond the buffer, or a buffer written to the end without a zero,
    // stops at the capacity.
    s->ReleaseBufferU(500);
    EXPECT_EQ(10, s->get_Length());
    EXPECT_TRUE(WellFormed(*s));
    UChar* all = s->GetBufferU(10);
    // This also overwrites the last unit, where the closing zero belongs. The release stops at 10
    // units, one less than the capacity, and puts the zero back.
    for (int i = 0; i < 11; ++i)
        all[i] = u'z';
    s->ReleaseBufferU(-1);
    EXPECT_EQ(std::u16string(10, u'z'), TextOf(*s));

    // The caller now owns the array and the string is left without a buffer, but it stays usable:
    // the next append allocates anew.
    std::unique_ptr<UChar[]> owned(s->GetBufferOwnershipU());
    EXPECT_EQ(std::u16string(10, u'z'), std::u16string(owned.get()));
    EXPECT_EQ(nullptr, s->GetBufferU());
    EXPECT_TRUE(WellFormed(*s));
    s->Append(u'q');
    EXPECT_EQ(u"q", TextOf(*s));
}

// The 8-bit form in the default encoding is the converter's, whether the text is
// ASCII (narrowed as it is) or not, short or past the object's own room.
TEST_F(StringICUTest, BufferAInTheDefaultEncodingIsTheConvertersBytes)
{
    const std::u16string longAscii = u"/a/folder/of/some/length/database_file.dat";
    // The accented letter stands last in one text and first in another, so a shortcut for ASCII
    // must check every unit before relying on it. The euro sign is outside ISO-8859-1, which is
    // why the expected bytes come from the converter and not from a literal.
    const std::u16string texts[] = {u"k", u"index_12", longAscii, longAscii + u"\u00E9",
                                    u"\u00E9" + longAscii, u"a\u20ACb", std::u16string(u"a\0b", 3)};
    for (const std::u16string& text : texts)
    {
        Str s = Make(text);
        const StFromUTF16 expected(text.data(), int32_t(text.size()), static_cast<const char*>(nullptr));
        const char* bytes = s->GetBufferA(static_cast<const char*>(nullptr));
        ASSERT_NE(nullptr, bytes);
        // Compared by length, because the text with a zero inside would end early in a C string
        // comparison.
        EXPECT_EQ(std::string(expected.c_str(), size_t(expected.length())),
                  std::string(bytes, size_t(expected.length())));
        EXPECT_EQ(0, bytes[expected.length()]);
        // Asked again, the form is made anew from the same units.
        EXPECT_STREQ(expected.c_str(), s->GetBufferA(static_cast<const char*>(nullptr)));
    }
}

TEST_F(StringICUTest, BuffersA)
{
    Str s = Make(u"caf\u00E9");
    EXPECT_STREQ("caf\xE9", s->GetBufferA(static_cast<const char*>(nullptr)));
    EXPECT_STREQ("caf\xC3\xA9", s->GetBufferA("UTF-8"));

    // The 8-bit buffer is separate from the 16-bit text and begins empty. Releasing it converts
    // the bytes back through the default converter and makes them the string's text.
    char* bytes = s->GetBufferA(8);
    EXPECT_EQ(0, bytes[0]);
    std::strcpy(bytes, "na\xEFve");
    s->ReleaseBufferA(-1);
    EXPECT_EQ(u"na\u00EFve", TextOf(*s));
    // The 8-bit buffer outlives a release, so the same bytes can be released again with another
    // length and the pointer may still be written to.
    s->ReleaseBufferA(2);
    EXPECT_EQ(u"na", TextOf(*s));
    // A length beyond the 8-bit buffer stops at its end.
    std::memset(bytes, 'q', 9);
    // Nine bytes were written, covering the place of the zero as well; the length is cut to the
    // eight asked for, and the zero is restored.
    s->ReleaseBufferA(100);
    EXPECT_EQ(u"qqqqqqqq", TextOf(*s));

    // Handing over the bytes leaves the 16-bit text alone. With no 8-bit buffer left, a second
    // request gives null and a further release changes nothing.
    std::unique_ptr<char[]> owned(s->GetBufferOwnershipA());
    EXPECT_STREQ("qqqqqqqq", owned.get());
    EXPECT_EQ(nullptr, s->GetBufferOwnershipA());
    s->ReleaseBufferA(-1);
    EXPECT_EQ(u"qqqqqqqq", TextOf(*s)) << "nothing to release";
}

TEST_F(StringICUTest, PutCharAt)
{
    Str s = Make(u"abc");
    // Writing moves an index outside the text to the nearest end, so 99 hits the last unit and -4
    // the first. Reading with get_CharAt gives 0xFFFF in such cases instead.
    s->put_CharAt(99, u'x');
    s->put_CharAt(-4, u'y');
    EXPECT_EQ(u"ybx", TextOf(*s));
    // Here the byte becomes U+00E9, not the sign-extended 0xFFE9 that the factory's 8-bit fill
    // gives.
    s->put_CharAt(1, '\xE9');
    EXPECT_EQ(u"y\u00E9x", TextOf(*s));
    Str empty = MakeNull();
    // An empty string has no nearest unit to write to, so both forms must leave it unchanged.
    empty->put_CharAt(0, u'x');
    empty->put_CharAt(0, 'x');
    EXPECT_TRUE(WellFormed(*empty));
    EXPECT_EQ(0, empty->get_Length());
}

TEST_F(StringICUTest, ConstructionAndClone)
{
    Str fill(new String_ICU(5, u'x', 5));
    EXPECT_EQ(u"xxxxx", TextOf(*fill));
    EXPECT_EQ(6, fill->get_Capacity());
    Str partial(new String_ICU(5, u'x', 2));
    EXPECT_EQ(u"xx", TextOf(*partial));
    EXPECT_EQ(6, partial->get_Capacity());

    // The pairs are a negative capacity, a count above the capacity, a negative count, and a
    // capacity whose extra unit for the zero would overflow int32_t. All four must raise the same
    // error code.
    for (auto bad : {std::pair<int32_t, int32_t>{-1, 0}, {3, 4}, {3, -2}, {INT32_MAX, 0}})
    {
        try
        {
            String_ICU s(bad.first, u'x', bad.second);
            ADD_FAILURE() << "capacity " << bad.first << " count " << bad.second;
        }
        catch (const xInternalError& e)
        {
            EXPECT_EQ(0x99513u, e.get_ErrorCode());
        }
    }

    Str converted(new String_ICU("caf\xC3\xA9", -1, "UTF-8"));
    EXPECT_EQ(u"caf\u00E9", TextOf(*converted));
    EXPECT_EQ(5, converted->get_Capacity());
    Str none(new String_ICU(static_cast<const char*>(nullptr), -1, "UTF-8"));
    EXPECT_TRUE(WellFormed(*none));
    EXPECT_EQ(nullptr, none->GetBufferU());

    Str grown = Make(u"abc");
    grown->Append(u"def", 3);
    smart_ptr<I_String> clone(grown->Clone());
    EXPECT_EQ(u"abcdef", TextOf(*clone));
    // The clone gets room for its six units and the zero, not the spare room its source gained by
    // appending.
    EXPECT_EQ(7, clone->get_Capacity());
    EXPECT_NE(grown->GetBufferU(), clone->GetBufferU());
    EXPECT_EQ(grown.get(), grown->QueryInterface(IID_I_String));
    EXPECT_EQ(nullptr, grown->QueryInterface(IID_I_StringFactory));
    EXPECT_FALSE(grown->get_IsSingleByte());
}

// ASCII bytes are widened only where the converter would give the same units: a
// converter of another kind still converts them, and other bytes are converted.
TEST_F(StringICUTest, BytesBecomeTheConvertersCharactersAsciiOrNot)
{
    Converter_ICU utf16le("UTF-16LE");
    Converter_ICU ebcdic("ibm-037");
    Converter_ICU latin1("ISO-8859-1");
    Converter_ICU utf8("UTF-8");
    // The last two converters show why plain widening is wrong for some encodings: UTF-16LE joins
    // the bytes 0x61 and 0x62 into the single unit 0x6261, and in EBCDIC the byte for ASCII 'K' is
    // a full stop.
    const struct
    {
        I_Converter* converter; // null: the default one, with no encoding named
        const char* bytes;
        int32_t length;
        std::u16string text;
    } cases[] = {
        {nullptr, "index_", -1, u"index_"},
        {nullptr, "abcdef", 3, u"abc"},
        {nullptr, "a\0b", 3, std::u16string(u"a\0b", 3)},
        {&utf8, "key", -1, u"key"},
        {&utf8, "caf\xC3\xA9", -1, u"caf\u00E9"},
        {&latin1, "xyz", -1, u"xyz"},
        {&latin1, "caf\xE9", -1, u"caf\u00E9"},
        {&utf16le, "abcd", -1, u"\u6261\u6463"},
        {&ebcdic, "Key", -1, u".\u00C1`"},
        // An empty text, widened or converted, is an empty text of its own.
        {nullptr, "", -1, u""},
        {nullptr, "abc", 0, u""},
        {&utf8, "", -1, u""},
        {&latin1, "xyz", 0, u""},
        {&utf16le, "", -1, u""},
    };
    for (const auto& c : cases)
    {
        const std::unique_ptr<String_ICU> made(c.converter
                                                   ? new String_ICU(c.bytes, c.length, c.converter)
                                                   : new String_ICU(c.bytes, c.length, static_cast<const char*>(nullptr)));
        EXPECT_EQ(c.text, TextOf(*made)) << c.bytes;
        EXPECT_EQ(int32_t(c.text.size()) + 1, made->get_Capacity()) << c.bytes;
        // An empty text still has a buffer with its zero, in contrast to a null byte pointer,
        // which gives a string without one.
        EXPECT_NE(nullptr, made->GetBufferU()) << c.bytes;
    }
}

// Short texts are kept inside the object: each length up to well past that room,
// through the moves between the object's room and a buffer of its own.
TEST_F(StringICUTest, ShortAndLongTextsMoveBetweenTheObjectsRoomAndABuffer)
{
    for (int32_t length = 0; length <= 40; ++length)
    {
        SCOPED_TRACE(length);
        std::u16string text;
        // Neighbouring letters differ, so a copy shifted by even one unit shows up in the
        // comparisons.
        for (int32_t i = 0; i < length; ++i)
            text += char16_t(u'a' + i % 26);
        Str s = Make(text);
        EXPECT_EQ(text, TextOf(*s));
        EXPECT_EQ(length + 1, s->get_Capacity());
        smart_ptr<I_String> clone(s->Clone());
        EXPECT_EQ(text, TextOf(*clone));
        EXPECT_NE(s->GetBufferU(), clone->GetBufferU());

        // Its own tail, then a text twice as long, then back to its start.
        s->SetTo(s->GetBufferU() + length / 2, length - length / 2);
        // For length 5 this is "cde", read from the string's own units 2 to 4 while they are being
        // replaced.
        EXPECT_EQ(text.substr(size_t(length / 2)), TextOf(*s));
        s->SetTo((text + text).data(), 2 * length);
        EXPECT_EQ(text + text, TextOf(*s));
        s->SetTo(text.data(), length);
        EXPECT_EQ(text, TextOf(*s));
        // The source is the string's own buffer, which may be replaced by a larger one during the
        // append, so the old units must stay readable until they are copied.
        s->Append(s->GetBufferU(), length);
        EXPECT_EQ(text + text, TextOf(*s));
        EXPECT_TRUE(WellFormed(*s));

        // The handed-over buffer is the caller's to delete[], whatever held the text.
        Str handed = Make(text);
        // A text held inside the object cannot be given to delete[], so short texts need an array
        // of their own at this point. Even length 0 must yield one, not null.
        std::unique_ptr<UChar[]> owned(handed->GetBufferOwnershipU());
        ASSERT_TRUE(owned);
        EXPECT_EQ(text, std::u16string(owned.get()));
        EXPECT_TRUE(WellFormed(*handed));
        EXPECT_EQ(0, handed->get_Length());
        handed->SetTo(text.data(), length);
        EXPECT_EQ(text, TextOf(*handed));
    }
}

// Freed objects are handed to later strings: strings alive together never share an
// object, however many were dropped before them, and strings may outlive the
// thread that made them or be dropped by another thread.
TEST_F(StringICUTest, KeptBlocksNeverServeTwoLiveStrings)
{
    // Three times kKeptBlocks, so that dropping half of the strings at once still frees about one
    // and a half times that number.
    constexpr int32_t kMany = 3 * String_ICU::kKeptBlocks;
    // Texts of 6 to 12 units whose last letters differ from one index to the next, so two strings
    // sharing an object would not both read back correctly.
    const auto textOf = [](int32_t i) { return u"text " + std::u16string(size_t(i % 7 + 1), char16_t(u'a' + i % 26)); };
    for (int32_t round = 0; round < 3; ++round)
    {
        std::vector<Str> alive;
        for (int32_t i = 0; i < kMany; ++i)
            alive.push_back(Make(textOf(i + round)));
        std::set<const String_ICU*> objects;
        for (int32_t i = 0; i < kMany; ++i)
        {
            objects.insert(alive[size_t(i)].get());
            EXPECT_EQ(textOf(i + round), TextOf(*alive[size_t(i)]));
        }
        // The set merges equal addresses, so a single shared object would make it smaller than the
        // number of live strings.
        EXPECT_EQ(size_t(kMany), objects.size());
        // The dropped half can be handed out again in the next round, where the shifted index
        // gives each place a new text, so leftovers from the round before would be noticed.
        alive.resize(size_t(kMany / 2)); // half go back, the rest at the round's end
    }

    std::vector<Str> madeThere;
    std::thread maker([&madeThere, &textOf] {
        for (int32_t i = 0; i < kMany; ++i)
            madeThere.push_back(Make(textOf(i)));
        madeThere.resize(size_t(kMany / 2)); // kept by the thread, freed when it ends
    });
    // The join has to come before the vector is read: no lock guards it, and only after the join
    // are the other thread's writes sure to be visible and its kept objects given up.
    maker.join();
    for (int32_t i = 0; i < kMany / 2; ++i)
        EXPECT_EQ(textOf(i), TextOf(*madeThere[size_t(i)]));
    // These strings were made by the ended thread and are dropped by this one; making another
    // string afterwards checks that reuse still works.
    madeThere.clear();
    Str after = Make(u"after");
    EXPECT_EQ(u"after", TextOf(*after));
}

TEST(StringAllocTest, AllocByCopyUAndAllocAndCopyU)
{
    int32_t length = -1;
    // The length goes both ways: -1 asks for measuring up to the zero, and the 4 found is written
    // back. A given length of 2 is used as it is.
    std::unique_ptr<UChar[]> copy(AllocByCopyU(u"abcd", length));
    EXPECT_EQ(4, length);
    EXPECT_EQ(u"abcd", std::u16string(copy.get()));
    length = 2;
    copy.reset(AllocByCopyU(u"abcd", length));
    EXPECT_EQ(u"ab", std::u16string(copy.get()));
    length = 7;
    // A null text gives a null pointer and leaves the length alone, so the caller must be ready
    // for both.
    EXPECT_EQ(nullptr, AllocByCopyU(nullptr, length));
    EXPECT_EQ(7, length);

    // The first argument is the room in units and limits the copy, so two of four units arrive
    // although -1 asks for the whole text; with room for eight, the count of 3 decides.
    copy.reset(AllocAndCopyU(2, u"abcd", -1));
    EXPECT_EQ(u"ab", std::u16string(copy.get()));
    copy.reset(AllocAndCopyU(8, u"abcd", 3));
    EXPECT_EQ(u"abc", std::u16string(copy.get()));
    // Unlike AllocByCopyU, this one returns an array for a null text too, holding the empty text.
    copy.reset(AllocAndCopyU(8, nullptr, 3));
    EXPECT_EQ(0, copy[0]);
}

} // namespace
} // namespace qmx
