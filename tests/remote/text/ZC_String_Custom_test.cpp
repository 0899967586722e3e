/*
 * Checks strings made by the client's string factory, which hold their text either as bytes or as
 * UTF-16 units and can switch between the two modes. Most tests build strings through small
 * helpers, call one group of operations, and then check both the text and the mode, because an
 * operation may leave the right text in the wrong mode. Large groups of cases are tables of
 * lambdas run in a loop, with a label that names the failing row. A bound client has to exist
 * before the first string is made and must outlive the strings.
 */
#include "remote/text/ZC_String_Custom.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/text/String.h"
#include "tests/remote/support/ClientBinding.h"

namespace qmx
{
namespace
{

using Imp = smart_ptr<I_String>;

// Puts the raw pointer from the factory into a smart pointer at once, so the tests hold strings
// only through Imp.
Imp Adopt(I_String* imp)
{
    return Imp(imp);
}

// The -1 has the factory measure the text up to its terminator. Pass ASCII when a test needs an
// 8-bit string: valid UTF-8 beyond ASCII comes back as UTF-16 units, as the factory table below
// expects.
Imp Make8(const char* text)
{
    return Adopt(GetStringFactory()->CreateString(text, -1, "UTF8"));
}

// A null text is allowed and gives an empty UTF-16 string without storage, which the comparison
// tests rely on.
Imp Make16(const UChar* text)
{
    return Adopt(GetStringFactory()->CreateString(text));
}

// The characters read one by one, so that reading changes nothing.
std::u16string TextOf(const I_String& s)
{
    std::u16string text;
    // GetBufferU would be shorter, but it turns an 8-bit string into UTF-16 and would spoil the
    // mode checks that follow a call of this helper.
    for (int32_t i = 0; i < s.get_Length(); ++i)
        text += s.get_CharAt(i);
    return text;
}

// Asks for the buffer of the current mode only, since asking for the other one could convert the
// string. Emptiness is a different question: this tells whether there is a buffer at all.
bool HasStorage(const I_String& s)
{
    return s.get_IsSingleByte() ? s.GetBufferA(nullptr) != nullptr : s.GetBufferU() != nullptr;
}

// Reduces a comparison result to -1, 0 or 1, so that the tests depend on its sign and not on its
// size: for -25 it computes 0 - 1 = -1.
int Sign(int32_t value)
{
    return (value > 0) - (value < 0);
}

class ClientStringTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test and destroys it after the body, so strings
    // local to the body are gone before the client is.
    test::BoundClient mClient;
};

struct FactoryCase
{
    const char* label;
    // Returns the raw factory result; the loop that runs the table hands it to Adopt.
    std::function<I_String*(I_StringFactory&)> make;
    bool singleByte;
    std::u16string text;
    // Room in characters of the string's own mode, not counting a terminator: "abc" is expected to
    // report 3.
    int32_t capacity;
    bool storage;
};

TEST_F(ClientStringTest, FactoryFormsGiveTheirModeTextAndCapacity)
{
    // Static, so that the lambdas without a capture can use the array; as an automatic variable it
    // would have to be captured.
    static const UChar kAbcd[] = u"abcd";
    // The casts on null pick the overload, as a bare null would fit several. The end pointer is
    // exclusive: kAbcd + 1 to kAbcd + 3 covers indexes 1 and 2, "bc". A fill stops at its room, so
    // 5 units into room for 2 give "xx", while 3 into 10 keep the spare capacity. The UTF-16LE row
    // has four bytes below 0x80 that decode to two units, so looking for high bytes alone would
    // not be enough to keep text as bytes.
    const FactoryCase cases[] = {
        {"8-bit with a name", [](I_StringFactory& f) { return f.CreateString("abc", -1, "UTF8"); }, true, u"abc", 3,
         true},
        {"8-bit with a converter", [](I_StringFactory& f) { return f.CreateString("abc", 2, (I_Converter*)nullptr); },
         true, u"ab", 2, true},
        {"8-bit null", [](I_StringFactory& f) { return f.CreateString((const char*)nullptr, -1, "UTF8"); }, true, u"",
         0, false},
        {"8-bit empty", [](I_StringFactory& f) { return f.CreateString("", -1, (I_Converter*)nullptr); }, true, u"",
         0, false},
        {"UTF-16", [](I_StringFactory& f) { return f.CreateString(u"abc"); }, false, u"abc", 3, true},
        {"UTF-16 null", [](I_StringFactory& f) { return f.CreateString((const UChar*)nullptr); }, false, u"", 0,
         false},
        {"UTF-16 with a length", [](I_StringFactory& f) { return f.CreateString(kAbcd, 2); }, false, u"ab", 2, true},
        {"UTF-16 with -1", [](I_StringFactory& f) { return f.CreateString(kAbcd, -1); }, false, u"abcd", 4, true},
        {"first and end units", [](I_StringFactory& f) { return f.CreateString(kAbcd + 1, kAbcd + 3); }, false,
         u"bc", 2, true},
        {"unit fill", [](I_StringFactory& f) { return f.CreateString(10, u'x', 3); }, false, u"xxx", 10, true},
        {"unit fill beyond the room", [](I_StringFactory& f) { return f.CreateString(2, u'x', 5); }, false, u"xx", 2,
         true},
        {"byte fill", [](I_StringFactory& f) { return f.CreateString(4, 'y', 1); }, true, u"y", 4, true},
        // Text that is not ASCII is held as units, read in its encoding.
        {"UTF-8 beyond ASCII", [](I_StringFactory& f) { return f.CreateString("\xC3\xA9t\xC3\xA9", -1, "utf-8"); },
         false, u"\u00E9t\u00E9", 3, true},
        {"Latin-1 beyond ASCII", [](I_StringFactory& f) { return f.CreateString("\xE9t\xE9", -1, "ISO-8859-1"); },
         false, u"\u00E9t\u00E9", 3, true},
        {"ASCII of an encoding that does not keep it",
         [](I_StringFactory& f) { return f.CreateString("a\0b\0", 4, "UTF-16LE"); }, false, u"ab", 2, true},
    };
    for (const FactoryCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        const Imp s = Adopt(c.make(*GetStringFactory()));
        EXPECT_EQ(c.singleByte, s->get_IsSingleByte());
        EXPECT_EQ(c.text, TextOf(*s));
        EXPECT_EQ(int32_t(c.text.size()), s->get_Length());
        EXPECT_EQ(c.capacity, s->get_Capacity());
        EXPECT_EQ(c.storage, HasStorage(*s));
    }
}

TEST_F(ClientStringTest, AFillWhoseRoomCannotBeHadThrowsInsufficientMemory)
{
    // Both modes are tried because the two fills are separate overloads, chosen by the type of the
    // fill character.
    for (const bool units : {true, false})
    {
        try
        {
            // Only one character is to be written, so it is the requested room of 2147483647
            // characters that makes the call fail, not the filling.
            Adopt(units ? GetStringFactory()->CreateString(INT32_MAX, u'x', 1)
                        : GetStringFactory()->CreateString(INT32_MAX, 'x', 1));
            ADD_FAILURE() << "no exception";
        }
        catch (const xInsufficientError& e)
        {
            // Catching by hand, rather than with EXPECT_THROW, gives access to the code. An
            // exception of another type leaves the body and GoogleTest reports it as a failure.
            EXPECT_EQ(0x53502u, e.get_ErrorCode());
        }
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// Runs in the death test's child: exits 0 when the fill throws 0x53502.
void FillBeyondTheAddressSpace()
{
    // 300 million units are 600 MB, more than the address space left to the child.
    const rlimit limit{512u << 20, 512u << 20};
    // The limit is 512 * 1048576 = 536870912 bytes, below the 600000000 that the units need. It
    // holds for the whole process, and the hard limit is lowered along with the soft one, so this
    // must not run in the test process itself.
    setrlimit(RLIMIT_AS, &limit);
    try
    {
        Adopt(GetStringFactory()->CreateString(300000000, u'x', 1));
    }
    catch (const xInsufficientError& e)
    {
        // The exit status is the only result the parent sees: 0 for the expected code, 1 for
        // another code, and 2 below when nothing was thrown.
        std::exit(e.get_ErrorCode() == 0x53502 ? 0 : 1);
    }
    std::exit(2);
}

// Not built under AddressSanitizer, whose shadow memory reserves far more address space than the
// limit allows.
TEST_F(ClientStringTest, AFillThatTheSystemRefusesThrowsInsufficientMemory)
{
    // EXPECT_EXIT runs the statement in a child process, so the lowered limit does not reach the
    // tests that follow.
    EXPECT_EXIT(FillBeyondTheAddressSpace(), ::testing::ExitedWithCode(0), "");
}
#endif

TEST_F(ClientStringTest, ModeChangesHappenOnlyWhereTheyAreAskedFor)
{
    const Imp narrow = Make8("abc");
    EXPECT_TRUE(narrow->get_IsSingleByte());
    // Reading the units of an 8-bit string converts the string itself, which is why the mode is
    // checked before and after this call.
    const UChar* units = narrow->GetBufferU();
    EXPECT_EQ(u"abc", std::u16string(units));
    EXPECT_EQ(3, narrow->get_Length());
    EXPECT_FALSE(narrow->get_IsSingleByte());

    // Narrowing in place is for ASCII: any other text is encoded into a buffer of
    // the string's and stays the same units.
    const Imp ascii = Make16(u"ab");
    // Called for its side effect: the ASCII units become bytes in place.
    ascii->GetBufferA("UTF8");
    EXPECT_TRUE(ascii->get_IsSingleByte());
    const Imp wide = Make16(u"\u0416");
    EXPECT_EQ(std::string("\xD0\x96"), wide->GetBufferA("UTF8"));
    // The second encoding has to be made afresh from the units. Handing back the buffer of the
    // previous call would give D0 96 again instead of F6.
    EXPECT_EQ(std::string("\xF6"), wide->GetBufferA("KOI8-R"));
    EXPECT_FALSE(wide->get_IsSingleByte());
    EXPECT_EQ(0x0416, wide->get_CharAt(0));

    const Imp set = Make8("abc");
    // SetTo takes over the mode of its argument, whatever the string held before: here bytes give
    // way to units, and further down a UTF-16 string becomes 8-bit.
    set->SetTo(u"xy", -1);
    EXPECT_FALSE(set->get_IsSingleByte());
    EXPECT_EQ(u"xy", TextOf(*set));
    // Null is more than an empty text here: the string must also give up its buffer.
    set->SetTo(static_cast<const UChar*>(nullptr), -1);
    EXPECT_TRUE(set->get_IsEmpty());
    EXPECT_FALSE(HasStorage(*set));

    const Imp fromOther = Make16(u"q");
    fromOther->SetTo(smart_ptr<const I_String>(Make8("bytes")));
    EXPECT_TRUE(fromOther->get_IsSingleByte());
    EXPECT_EQ(u"bytes", TextOf(*fromOther));
}

TEST_F(ClientStringTest, EightBitOperationsLeaveAWideArgumentAsItWas)
{
    // These operations take their argument as a pointer to const, yet reading its bytes through
    // GetBufferA could narrow it behind the caller's back. The table runs them on an 8-bit string,
    // where that temptation exists.
    const std::vector<std::pair<const char*, std::function<void(I_String&, const smart_ptr<const I_String>&)>>> ops = {
        {"Compare", [](I_String& s, const smart_ptr<const I_String>& o) { s.Compare(o); }},
        {"CaseCompare", [](I_String& s, const smart_ptr<const I_String>& o) { s.CaseCompare(o, 0); }},
        {"Append", [](I_String& s, const smart_ptr<const I_String>& o) { s.Append(o); }},
        {"Insert", [](I_String& s, const smart_ptr<const I_String>& o) { s.Insert(1, o); }},
        {"SetTo", [](I_String& s, const smart_ptr<const I_String>& o) { s.SetTo(o); }},
    };
    for (const auto& op : ops)
    {
        SCOPED_TRACE(op.first);
        const Imp narrow = Make8("abc");
        // Holds one character beyond ASCII and one within it, so a conversion of the argument
        // would show in its mode or in its text.
        const Imp other = Make16(u"\u0416z");
        op.second(*narrow, smart_ptr<const I_String>(other));
        EXPECT_FALSE(other->get_IsSingleByte());
        EXPECT_EQ(u"\u0416z", TextOf(*other));
    }
}

TEST_F(ClientStringTest, SetToItsOwnTextKeepsTheText)
{
    const Imp wide = Make16(u"abc");
    // The source lies inside the string's own buffer, so releasing or overwriting that buffer
    // before the copy is done would lose the text. From index 1 to the terminator, "abc" leaves
    // "bc".
    wide->SetTo(wide->GetBufferU() + 1, -1);
    EXPECT_EQ(u"bc", TextOf(*wide));
    const Imp narrow = Make8("abc");
    narrow->SetTo(narrow->GetBufferA(nullptr) + 1, 2);
    EXPECT_EQ(u"bc", TextOf(*narrow));
    // Source and target are now the same object; clearing the target first would empty the source
    // too.
    narrow->SetTo(smart_ptr<const I_String>(narrow));
    EXPECT_EQ(u"bc", TextOf(*narrow));
}

struct GrowthCase
{
    const char* label;
    bool singleByte;
    int32_t capacity;
    int32_t length;
    int32_t appended;
    // Capacity expected after the append; equal to the starting capacity where the text fits.
    int32_t grownCapacity;
};

TEST_F(ClientStringTest, AppendGrowsByTheLargerOfTheTextAnd16)
{
    // Growth is added to the old capacity, not to the length: 3 + max(5, 16) = 19, 3 + max(20, 16)
    // = 23, and in the last row 10 + 16 = 26. The modes differ at the edge: units may fill the
    // room exactly (3 + 7 = 10 stays 10), whereas bytes must end up shorter than it, so 9 of 10
    // stays and 10 of 10 grows.
    const GrowthCase cases[] = {
        {"5 units to a full string", false, 3, 3, 5, 19},
        {"20 units to a full string", false, 3, 3, 20, 23},
        {"units that fill the room exactly", false, 10, 3, 7, 10},
        {"bytes shorter than the room", true, 10, 3, 6, 10},
        {"bytes that would fill the room exactly", true, 10, 3, 7, 26},
    };
    for (const GrowthCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The fill form sets capacity and length apart from each other, which leaves known spare
        // room; the type of the fill character selects the mode.
        const Imp s = c.singleByte ? Adopt(GetStringFactory()->CreateString(c.capacity, 'a', c.length))
                                   : Adopt(GetStringFactory()->CreateString(c.capacity, u'a', c.length));
        const std::string added(size_t(c.appended), 'b');
        const std::u16string addedUnits(size_t(c.appended), u'b');
        if (c.singleByte)
            s->Append(added.c_str(), -1);
        else
            s->Append(addedUnits.c_str(), -1);
        EXPECT_EQ(c.grownCapacity, s->get_Capacity());
        EXPECT_EQ(c.length + c.appended, s->get_Length());
        // The leading part shows that the old text survived the move to a larger buffer.
        EXPECT_EQ(std::u16string(size_t(c.length), u'a') + addedUnits, TextOf(*s));
        EXPECT_EQ(c.singleByte, s->get_IsSingleByte());
    }
}

TEST_F(ClientStringTest, AppendConvertsToTheStringsMode)
{
    // An 8-bit string takes ASCII as bytes and widens itself for anything else.
    const Imp narrow = Make8("a");
    // A UTF-16 unit, but one that fits in ASCII, so it is stored as a byte and the mode stays.
    narrow->Append(u'c');
    EXPECT_TRUE(narrow->get_IsSingleByte());
    narrow->Append(u"\u00E9", -1);
    EXPECT_FALSE(narrow->get_IsSingleByte());
    EXPECT_EQ(u"ac\u00E9", TextOf(*narrow));
    const Imp bytes = Make8("a");
    // The two bytes are decoded, not copied: they become the single unit U+00E9, and a one-byte
    // string ends up with two characters, not three.
    bytes->Append("\xC3\xA9", -1);
    EXPECT_FALSE(bytes->get_IsSingleByte());
    EXPECT_EQ(u"a\u00E9", TextOf(*bytes));
    // Bytes are read in the default code page (UTF-8 here, as ICU's default).
    const Imp wide = Make16(u"a");
    wide->Append("\xC3\xA9", -1);
    wide->Append(smart_ptr<const I_String>(Make8("z")));
    EXPECT_FALSE(wide->get_IsSingleByte());
    EXPECT_EQ(u"a\u00E9z", TextOf(*wide));
}

struct CompareCase
{
    const char* label;
    // The lambdas capture the test's local strings by reference, so they may run only while that
    // test body does.
    std::function<int32_t()> compare;
    // A sign, to be matched against the result of Sign.
    int expected;
};

TEST_F(ClientStringTest, CompareAndCaseCompareInBothModes)
{
    const Imp wide = Make16(u"abc");
    const Imp narrow = Make8("abc");
    const Imp upperWide = Make16(u"ABC");
    const Imp upperNarrow = Make8("ABC");
    const Imp emptyWide = Make16(nullptr);
    const Imp emptyNarrow = Adopt(GetStringFactory()->CreateString((const char*)nullptr, -1, "UTF8"));
    const smart_ptr<const I_String> otherAbc(Make16(u"abc"));
    const smart_ptr<const I_String> otherNone(Make16(nullptr));
    // What a length means depends on the argument. With UTF-16 text it limits both sides, so "abc"
    // against 2 units of "ab" is 0, while -1 compares whole texts and gives 1. With 8-bit text on
    // an 8-bit string it limits the argument only: "abc" against 2 bytes of "abx" is still 1.
    // Length 0 and null count as an empty text, not as equal. U+FF41 against "A" would come out
    // negative if units were compared as signed 16-bit values.
    const CompareCase cases[] = {
        {"UTF-16: the first 2 units", [&] { return wide->Compare(u"ab", 2); }, 0},
        {"UTF-16: whole texts, a prefix", [&] { return wide->Compare(u"ab", -1); }, 1},
        {"UTF-16: whole texts, longer", [&] { return wide->Compare(u"abcd", -1); }, -1},
        {"UTF-16: equal", [&] { return wide->Compare(u"abc", -1); }, 0},
        {"UTF-16: unsigned units", [&] { return Make16(u"\uFF41")->Compare(u"A", -1); }, 1},
        {"UTF-16: 8-bit text, a prefix", [&] { return wide->Compare("ab", -1); }, 1},
        {"UTF-16: 8-bit text, equal", [&] { return wide->Compare("abc", -1); }, 0},
        {"UTF-16: null text", [&] { return wide->Compare(static_cast<const UChar*>(nullptr), -1); }, 1},
        {"UTF-16: length 0", [&] { return wide->Compare(u"abc", 0); }, 1},
        {"8-bit: a prefix", [&] { return narrow->Compare("ab", -1); }, 1},
        {"8-bit: a prefix with its length", [&] { return narrow->Compare("abx", 2); }, 1},
        {"8-bit: longer", [&] { return narrow->Compare("abcd", -1); }, -1},
        {"8-bit: equal", [&] { return narrow->Compare("abc", -1); }, 0},
        {"8-bit: null 8-bit text", [&] { return narrow->Compare(static_cast<const char*>(nullptr), -1); }, 1},
        {"8-bit: the first 2 units", [&] { return narrow->Compare(u"ab", 2); }, 0},
        {"8-bit: whole units, a prefix", [&] { return narrow->Compare(u"ab", -1); }, 1},
        {"8-bit: bytes above 0x7F are unsigned", [&] { return Make8("\xE9")->Compare("a", -1); }, 1},
        {"empty: null text", [&] { return emptyWide->Compare(static_cast<const UChar*>(nullptr), -1); }, 0},
        {"empty: length 0", [&] { return emptyWide->Compare(u"a", 0); }, 0},
        {"empty: a text", [&] { return emptyWide->Compare(u"a", -1); }, -1},
        {"empty: the empty text", [&] { return emptyWide->Compare(u"", -1); }, 0},
        {"empty 8-bit: 8-bit text", [&] { return emptyNarrow->Compare("a", -1); }, -1},
        {"strings: 8-bit and UTF-16 alike", [&] { return narrow->Compare(otherAbc); }, 0},
        {"strings: storage against none", [&] { return wide->Compare(otherNone); }, 1},
        {"strings: none against storage", [&] { return emptyWide->Compare(otherAbc); }, -1},
        {"strings: neither has storage", [&] { return emptyNarrow->Compare(otherNone); }, 0},
        {"case UTF-16: UTF-16 text", [&] { return upperWide->CaseCompare(u"abc", -1, 0); }, 0},
        {"case UTF-16: 8-bit text", [&] { return upperWide->CaseCompare("abc", -1, 0); }, 0},
        {"case UTF-16: a prefix", [&] { return upperWide->CaseCompare(u"ab", -1, 0); }, 1},
        {"case UTF-16: the text's length", [&] { return upperWide->CaseCompare(u"abcd", 3, 0); }, 0},
        {"case UTF-16: null text", [&] { return upperWide->CaseCompare(static_cast<const UChar*>(nullptr), -1, 0); },
         1},
        {"case UTF-16: the empty text", [&] { return upperWide->CaseCompare(u"", -1, 0); }, 1},
        {"case 8-bit: 8-bit text", [&] { return upperNarrow->CaseCompare("abc", -1, 0); }, 0},
        {"case 8-bit: UTF-16 text", [&] { return upperNarrow->CaseCompare(u"abd", -1, 0); }, -1},
        {"case 8-bit: null text", [&] { return upperNarrow->CaseCompare(static_cast<const char*>(nullptr), -1, 0); },
         1},
        {"case 8-bit: the empty text", [&] { return upperNarrow->CaseCompare("", -1, 0); }, 1},
        {"case empty: the empty text", [&] { return emptyNarrow->CaseCompare("", -1, 0); }, 0},
        {"case strings", [&] { return upperNarrow->CaseCompare(otherAbc, 0); }, 0},
    };
    for (const CompareCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.expected, Sign(c.compare()));
    }
}

TEST_F(ClientStringTest, CaseCompareKnowsNonAsciiLettersUnderAUtf8Locale)
{
    // Kept in a named object so that it lives through both comparisons; a temporary would be gone
    // before the first.
    const test::Utf8Locale locale;
    EXPECT_EQ(0, Make16(u"\u00C9T\u00C9")->CaseCompare(u"\u00E9t\u00E9", -1, 0));
    EXPECT_EQ(0, Make8("\xC9T\xC9")->CaseCompare("\xE9t\xE9", -1, 0));
}

struct EditCase
{
    const char* label;
    // Returns the text to check: that of the new string for Left, Right and Mid, and that of the
    // edited string itself for the others.
    std::function<std::u16string(I_String&)> edit;
    std::u16string expected;
};

TEST_F(ClientStringTest, EditsInBothModes)
{
    const auto text = [](const Imp& s) { return TextOf(*s); };
    // Counts that reach past the end are cut, not refused: Left(10) of three characters gives all
    // three and Remove(1, 10) removes the last two. In Mid, -1 means up to the end, and a start
    // beyond the end gives an empty string. Arguments come in either mode but hold ASCII only, so
    // they do not force the edited string to change its own mode.
    const EditCase cases[] = {
        {"Left(10)", [&](I_String& s) { return text(s.Left(10)); }, u"abc"},
        {"Left(0)", [&](I_String& s) { return text(s.Left(0)); }, u""},
        {"Right(2)", [&](I_String& s) { return text(s.Right(2)); }, u"bc"},
        {"Mid(1, 1)", [&](I_String& s) { return text(s.Mid(1, 1)); }, u"b"},
        {"Mid(1, -1)", [&](I_String& s) { return text(s.Mid(1, -1)); }, u"bc"},
        {"Mid(5, 1)", [&](I_String& s) { return text(s.Mid(5, 1)); }, u""},
        {"Insert(1, XY)",
         [&](I_String& s)
         {
             s.Insert(1, smart_ptr<const I_String>(Make16(u"XY")));
             return TextOf(s);
         },
         u"aXYbc"},
        {"Remove(1, 10)",
         [](I_String& s)
         {
             s.Remove(1, 10);
             return TextOf(s);
         },
         u"a"},
        {"Replace(1, 1, XY)",
         [&](I_String& s)
         {
             s.Replace(1, 1, smart_ptr<const I_String>(Make8("XY")));
             return TextOf(s);
         },
         u"aXYc"},
        {"Truncate(1)",
         [](I_String& s)
         {
             EXPECT_TRUE(s.Truncate(1));
             // The text has one character by now; a length beyond it is refused with false and
             // changes nothing.
             EXPECT_FALSE(s.Truncate(5));
             return TextOf(s);
         },
         u"a"},
        {"Reverse",
         [](I_String& s)
         {
             s.Reverse();
             return TextOf(s);
         },
         u"cba"},
        {"ToUpper",
         [](I_String& s)
         {
             s.ToUpper();
             return TextOf(s);
         },
         u"ABC"},
        {"Find, ReverseFind, FindOneOf, IndexOf",
         [&](I_String& s)
         {
             EXPECT_EQ(2, s.Find(u'c', 0));
             EXPECT_EQ(-1, s.Find(u'a', 1));
             EXPECT_EQ(1, s.Find(u"bc", 0));
             EXPECT_EQ(2, s.ReverseFind(u'c'));
             // The answer is the earliest position in the string, not that of the first listed
             // character: 'b' at 1 wins although 'c' is listed first.
             EXPECT_EQ(1, s.FindOneOf(u"cb", 0));
             EXPECT_EQ(2, s.FindOneOf("xc", 0));
             EXPECT_EQ(1, s.IndexOf(smart_ptr<const I_String>(Make8("bc"))));
             EXPECT_EQ(-1, s.IndexOf(smart_ptr<const I_String>(Make8("cb"))));
             return TextOf(s);
         },
         u"abc"},
        {"StartsWith, EndsWith",
         [&](I_String& s)
         {
             EXPECT_TRUE(s.StartsWith(smart_ptr<const I_String>(Make8("ab"))));
             EXPECT_TRUE(s.EndsWith(smart_ptr<const I_String>(Make16(u"bc"))));
             // The whole text does not count as its own start, so the prefix has to be shorter
             // than the string.
             EXPECT_FALSE(s.StartsWith(smart_ptr<const I_String>(Make16(u"abc"))));
             return TextOf(s);
         },
         u"abc"},
        {"get_CharAt outside the text",
         [](I_String& s)
         {
             EXPECT_EQ(0, s.get_CharAt(-1));
             // The index just past the last character already gives 0, like a negative one;
             // neither throws.
             EXPECT_EQ(0, s.get_CharAt(s.get_Length()));
             return TextOf(s);
         },
         u"abc"},
    };
    for (const bool singleByte : {false, true})
    {
        for (const EditCase& c : cases)
        {
            SCOPED_TRACE(std::string(c.label) + (singleByte ? " (8-bit)" : " (UTF-16)"));
            // Made anew for each row, because many of the edits change the string.
            const Imp s = singleByte ? Make8("abc") : Make16(u"abc");
            EXPECT_EQ(c.expected, c.edit(*s));
            EXPECT_EQ(singleByte, s->get_IsSingleByte());
        }
    }
}

TEST_F(ClientStringTest, TrimAndLowerCase)
{
    // Tabs and line ends are trimmed along with spaces at both ends, while the space inside the
    // text stays.
    const Imp wide = Make16(u" \tAb c \n");
    wide->Trim();
    wide->ToLower();
    EXPECT_EQ(u"ab c", TextOf(*wide));
    // With nothing but blanks, trimming from the two ends must stop at an empty text.
    const Imp blanks = Make8("   ");
    blanks->Trim();
    EXPECT_TRUE(blanks->get_IsEmpty());
}

TEST_F(ClientStringTest, PutCharAtStoresOnlyTheCharacter)
{
    const Imp narrow = Make8("abc");
    narrow->put_CharAt(0, 'x');
    // An index outside the text is moved to the nearest character: 9 becomes 2 and turns "xbc"
    // into "xbz", and -4 on the wide string below becomes 0.
    narrow->put_CharAt(9, 'z');
    // A character of the other mode's type is ignored, even when it is ASCII: 'x' stays at index 0
    // here, and 'b' stays at index 1 of the wide string.
    narrow->put_CharAt(0, u'Q');
    EXPECT_EQ(u"xbz", TextOf(*narrow));
    EXPECT_EQ(std::string("xbz"), narrow->GetBufferA(nullptr));
    const Imp wide = Make16(u"abc");
    wide->put_CharAt(-4, u'\u0416');
    wide->put_CharAt(1, 'q');
    EXPECT_EQ(u"\u0416bc", TextOf(*wide));
}

TEST_F(ClientStringTest, NumbersAreWrittenAndReadInTheStringsMode)
{
    const Imp narrow = Make8("x");
    narrow->ConvertInt_16(255);
    EXPECT_EQ(std::string("0xFF"), narrow->GetBufferA(nullptr));
    // Negative numbers are written as their two's complement bits, so the width of the type shows:
    // 8 digits for 32 bits here, 16 for 64 bits below. Positive ones are not padded, as 255 gives
    // 0xFF.
    narrow->ConvertInt_16(-1);
    EXPECT_EQ(std::string("0xFFFFFFFF"), narrow->GetBufferA(nullptr));
    narrow->ConvertLLong_16(-1);
    EXPECT_EQ(std::string("0xFFFFFFFFFFFFFFFF"), narrow->GetBufferA(nullptr));
    narrow->ConvertInt_10(-42);
    // Convert replaces the text and ConvertAndAppend adds to it, so "-42" followed by "7" reads
    // back as -427.
    narrow->ConvertAndAppendUInt_10(7);
    EXPECT_EQ(std::string("-427"), narrow->GetBufferA(nullptr));
    EXPECT_EQ(-427, narrow->ParseInt());
    EXPECT_TRUE(narrow->get_IsSingleByte());

    const Imp wide = Make16(u"x");
    wide->ConvertUInt_10(7);
    EXPECT_FALSE(wide->get_IsSingleByte());
    EXPECT_EQ(u"7", TextOf(*wide));
    wide->ConvertAndAppendLLong_10(-9000000000LL);
    EXPECT_EQ(u"7-9000000000", TextOf(*wide));
    // The largest unsigned 64-bit value; a path through a signed type would not bring it back.
    wide->ConvertULLong_10(18446744073709551615ULL);
    EXPECT_EQ(18446744073709551615ULL, wide->ParseULLong());
    // 2.5 has an exact binary form, so plain equality is enough after the round trip.
    wide->ConvertDouble(2.5);
    EXPECT_EQ(2.5, wide->ParseDouble());

    // Above INT32_MAX (2147483647), so the text has to be parsed as unsigned.
    EXPECT_EQ(3000000000u, Make8("3000000000")->ParseUInt());
}

TEST_F(ClientStringTest, TheBufferCallsOfTheOtherModeThrowAnInternalError)
{
    // Unlike GetBufferU() and GetBufferA with an encoding, which convert, these calls finish or
    // give away a buffer of a given mode and throw when the string is in the other one.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"ReleaseBufferU on 8-bit", [] { Make8("abc")->ReleaseBufferU(1); }},
        {"GetBufferOwnershipU on 8-bit", [] { Make8("abc")->GetBufferOwnershipU(); }},
        {"ReleaseBufferA on UTF-16", [] { Make16(u"abc")->ReleaseBufferA(1); }},
        {"GetBufferOwnershipA on UTF-16", [] { Make16(u"abc")->GetBufferOwnershipA(); }},
    };
    for (const auto& call : calls)
    {
        SCOPED_TRACE(call.first);
        try
        {
            call.second();
            ADD_FAILURE() << "no exception";
        }
        catch (const xInternalError& e)
        {
            EXPECT_EQ(0x99514u, e.get_ErrorCode());
        }
    }
}

TEST_F(ClientStringTest, WritableBuffersStartTheirModeAndEndAtTheGivenLength)
{
    const Imp s = Make8("old");
    // With a size, GetBufferU hands out room to write in: the old text is dropped, the length
    // becomes 0 and the mode switches even though nothing has been written yet.
    UChar* units = s->GetBufferU(4);
    EXPECT_FALSE(s->get_IsSingleByte());
    EXPECT_EQ(4, s->get_Capacity());
    EXPECT_EQ(0, s->get_Length());
    units[0] = u'h';
    units[1] = u'i';
    // Needed because ReleaseBufferU(-1) finds the length by looking for the terminator.
    units[2] = 0;
    s->ReleaseBufferU(-1);
    EXPECT_EQ(u"hi", TextOf(*s));
    char* bytes = s->GetBufferA(2);
    EXPECT_TRUE(s->get_IsSingleByte());
    bytes[0] = 'o';
    bytes[1] = 'k';
    // No terminator was written, so the length is passed; -1 would have to search for one.
    s->ReleaseBufferA(2);
    EXPECT_EQ(u"ok", TextOf(*s));
    // The buffer now belongs to the caller, who frees it with delete[], and the string is left
    // without storage or capacity.
    char* owned = s->GetBufferOwnershipA();
    EXPECT_EQ(std::string("ok"), owned);
    delete[] owned;
    EXPECT_FALSE(HasStorage(*s));
    EXPECT_EQ(0, s->get_Capacity());
}

TEST_F(ClientStringTest, QmxStringWorksOverTheClientFactory)
{
    String text("abc");
    EXPECT_TRUE(text.isSingleByte());
    text += u"d";
    EXPECT_EQ(u"abcd", std::u16string(text.getBuffer()));
    EXPECT_EQ(0, text.caseCompare("ABCD"));
    // The temporary string from mid lives until the end of the full expression, long enough for
    // its buffer to be copied into the u16string.
    EXPECT_EQ(u"bc", std::u16string(text.mid(1, 2).getBuffer()));
    EXPECT_EQ(1, text.find(u"bc"));
    EXPECT_EQ(0, String(u"x").compare(String("x")));
}

TEST(ClientStringHelpers, BufferHelpersCopyWhatFits)
{
    // This test has no fixture and binds the client itself, before the first helper is called.
    const test::BoundClient client;
    std::unique_ptr<char[]> a(AllocAndCopyA(2, "abc", -1));
    EXPECT_EQ(std::string("ab"), a.get());
    // A null source still yields a buffer, holding an empty text, unlike AllocByCopyA at the end,
    // which returns null for null.
    std::unique_ptr<UChar[]> u(AllocAndCopyU(5, nullptr, -1));
    EXPECT_EQ(0, u[0]);
    // The length goes in and comes out: 2 copies two characters and stays 2, while -1 measures the
    // text and is replaced by 3.
    int32_t length = 2;
    std::unique_ptr<char[]> b(AllocByCopyA("abc", length));
    EXPECT_EQ(std::string("ab"), b.get());
    EXPECT_EQ(2, length);
    length = -1;
    std::unique_ptr<UChar[]> w(AllocByCopyU(u"abc", length));
    EXPECT_EQ(u"abc", std::u16string(w.get()));
    EXPECT_EQ(3, length);
    EXPECT_EQ(nullptr, AllocByCopyA(nullptr, length));
}

} // namespace
} // namespace qmx
