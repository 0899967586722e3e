/*
 * Checks the string class through the implementation object it holds. Plain test strings show the
 * results of the operations, while a probe implementation supplies a chosen Compare answer, counts
 * releases and throws on request, to show how the wrapper reacts. A String made from an
 * implementation holds a clone of it, so tests reach the probe in use through a static pointer.
 * The fixture installs the test services before each test, among them the factory that one test
 * takes away for a while. Live counts and release counts are global, so tests compare them with a
 * value taken beforehand.
 */
#include "base/text/String.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "tests/support/TestServices.h"
#include "tests/support/TestString.h"

namespace qmx
{
namespace
{

// An implementation whose Compare answers a chosen number and which counts the
// Release calls of all probes; its clones are probes too.
class ProbeString : public test::TestString
{
public:
    explicit ProbeString(std::u16string text, int32_t compareResult = 0)
        : TestString(std::move(text)), mCompareResult(compareResult)
    {
    }

    // The String under test keeps this clone, not the probe it was given, so sLastClone is the way
    // to reach it, and mThrowOnRemove has to be copied or the flag would be lost.
    I_String* Clone() const override
    {
        sLastClone = new ProbeString(get_Text(), mCompareResult);
        sLastClone->mThrowOnRemove = mThrowOnRemove;
        return sLastClone;
    }
    int32_t Release() const override
    {
        ++sReleaseCalls;
        return TestString::Release();
    }
    int32_t Compare(const smart_ptr<const I_String>&) const override { return mCompareResult; }
    void Remove() override
    {
        // Throwing before the base class runs leaves the text in place, which lets a test check
        // that a failed clear() changes nothing.
        if (mThrowOnRemove)
            throw std::runtime_error("cannot empty");
        TestString::Remove();
    }
    UChar* GetBufferOwnershipU() override { throw std::runtime_error("cannot hand over"); }

    bool mThrowOnRemove = false;
    // Not an owner: the pointer dangles once the String holding that clone has released it.
    static ProbeString* sLastClone;
    static int32_t sReleaseCalls;

private:
    int32_t mCompareResult;
};

ProbeString* ProbeString::sLastClone = nullptr;
int32_t ProbeString::sReleaseCalls = 0;

// A string holding a clone of `probe` (the probe itself is released on the way).
String StringOver(ProbeString* probe)
{
    return String(smart_ptr<const I_String>(probe));
}

std::u16string TextOf(const String& s)
{
    // Built from the range, so the length comes from the string and a zero unit inside would not
    // end the text.
    return std::u16string(s.begin(), s.end());
}

class StringTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }
};

TEST_F(StringTest, ComparisonOperatorsFollowTheSignOfCompare)
{
    // Answers of -5 and 7 rather than -1 and 1 make sure that the operators look at the sign
    // alone.
    struct Case
    {
        int32_t compare;
        bool eq, ne, lt, gt, le, ge;
    } cases[] = {
        {0, true, false, false, false, true, true},
        {-5, false, true, true, false, true, false},
        {7, false, true, false, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.compare);
        // The probe is on the left, so its answer decides: in the first row "a" equals "b" because
        // Compare said 0.
        const String a = StringOver(new ProbeString(u"a", c.compare));
        const String b(u"b");
        EXPECT_EQ(a == b, c.eq);
        EXPECT_EQ(a != b, c.ne);
        EXPECT_EQ(a < b, c.lt);
        EXPECT_EQ(a > b, c.gt);
        EXPECT_EQ(a <= b, c.le);
        EXPECT_EQ(a >= b, c.ge);
    }
}

TEST_F(StringTest, ComparesTextsUnitByUnit)
{
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        // A prefix is the smaller text, and upper case precedes lower case: 'a' is 0x61 and 'A' is
        // 0x41, so "abc" is above "ABC".
        int sign;
    } cases[] = {{u"abc", u"abc", 0}, {u"abc", u"abd", -1}, {u"abd", u"abc", 1}, {u"", u"a", -1},
                 {u"ab", u"abc", -1}, {u"abc", u"ABC", 1}, {u"", u"", 0}};
    for (const Case& c : cases)
    {
        // The temporary Strings live to the end of the full expression, long enough for the
        // buffers they lend to be copied into the message.
        SCOPED_TRACE(std::string(String(c.a).getBufferA(nullptr)) + " vs " + String(c.b).getBufferA(nullptr));
        const String a(c.a);
        const String b(c.b);
        EXPECT_EQ(a <= b, c.sign <= 0);
        EXPECT_EQ(a > b, c.sign > 0);
        EXPECT_EQ(a == b, c.sign == 0);
        EXPECT_EQ(a.sameUnits(b), c.sign == 0);
        EXPECT_EQ(a == c.b, c.sign == 0);
        EXPECT_EQ(a != String(c.b).getBufferA(nullptr), c.sign != 0);
    }
}

TEST_F(StringTest, EndIsBeginPlusLength)
{
    for (const String& s : {String(), String(u"abc"), String(100, u'x', 100), String("h\xE9llo")})
    {
        ASSERT_NE(s.begin(), nullptr);
        EXPECT_EQ(s.end(), s.begin() + s.length());
    }
    // The escape ends at the l, which is no hex digit, so this is five bytes and the converter
    // makes one unit of each.
    EXPECT_EQ(String("h\xE9llo").length(), 5);
}

TEST_F(StringTest, DestroyedWithoutFactoryNeverCallsItsImplementation)
{
    String* s = new String(StringOver(new ProbeString(u"kept")));
    ProbeString* imp = ProbeString::sLastClone;
    // Taken after the clone is made, because building the String has already released the original
    // probe.
    const int32_t releases = ProbeString::sReleaseCalls;

    String::sFactory = nullptr;
    delete s;
    test::InstallTestServices();

    EXPECT_EQ(ProbeString::sReleaseCalls, releases);
    EXPECT_EQ(imp->get_Text(), u"kept");
    // The deleted String left its reference behind, so the test gives it up here; 0 says that
    // nobody else held one.
    EXPECT_EQ(imp->Release(), 0);
}

TEST_F(StringTest, DestroyedWithFactoryReleasesItsImplementation)
{
    const int32_t live = test::TestString::get_LiveCount();
    {
        String s(u"abc");
        String copy(s);
        // Two live implementations for two Strings: the copy cloned the text instead of sharing
        // it.
        EXPECT_EQ(test::TestString::get_LiveCount(), live + 2);
    }
    EXPECT_EQ(test::TestString::get_LiveCount(), live);
}

TEST_F(StringTest, CopiesNeverShareText)
{
    String original(u"abc");
    String copy(original);
    copy += u"d";
    copy.setCharAt(0, u'X');
    EXPECT_EQ(TextOf(original), u"abc");
    EXPECT_EQ(TextOf(copy), u"Xbcd");

    String assigned;
    assigned = original;
    assigned.toUpper();
    EXPECT_EQ(TextOf(original), u"abc");
    EXPECT_EQ(TextOf(assigned), u"ABC");
}

TEST_F(StringTest, StringWithoutImplementation)
{
    // The braces matter: with round brackets this line would declare a function.
    String none{smart_ptr<const I_String>()};
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.getBufferOwnership(), nullptr);
    none.clear();

    none = u"made";
    EXPECT_FALSE(none.isEmpty());
    EXPECT_EQ(TextOf(none), u"made");
}

TEST_F(StringTest, ClearAndOwnershipNeverThrow)
{
    auto* probe = new ProbeString(u"text");
    // The flag has to be set before StringOver, which clones the probe and releases it; the
    // pointer is not usable afterwards.
    probe->mThrowOnRemove = true;
    String s = StringOver(probe);
    EXPECT_NO_THROW(s.clear());
    EXPECT_EQ(TextOf(s), u"text");
    // A null answer stands for the exception thrown by GetBufferOwnershipU.
    EXPECT_EQ(s.getBufferOwnership(), nullptr);
}

TEST_F(StringTest, OwnershipHandsOverTheText)
{
    String s(u"abc");
    UChar* units = s.getBufferOwnership();
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(std::u16string(units), u"abc");
    // The caller owns the array now, and the String is left empty instead of pointing at it.
    delete[] units;
    EXPECT_TRUE(s.isEmpty());

    String a("xyz");
    char* bytes = a.getBufferOwnershipA();
    ASSERT_NE(bytes, nullptr);
    EXPECT_STREQ(bytes, "xyz");
    delete[] bytes;
}

// Each member reaches the implementation operation of the same meaning: the
// values are chosen so that a neighbouring operation gives another text.
TEST_F(StringTest, MembersForwardToTheirOperation)
{
    struct Case
    {
        const char* name;
        std::function<void(String&)> apply;
        // Each row starts from "ab". Wide values expose a narrower operation: 2^40 would be lost
        // in 32 bits, and 3000000000 would turn negative as a signed int. Ranges are a start and a
        // count, so replace(1, 3) on "abcdef" swaps "bcd" and leaves "aZef"; remove(-3, INT32_MAX)
        // is cut to the text and empties it.
        const char16_t* expected;
    } cases[] = {
        {"setInt", [](String& s) { s.setInt(INT32_MIN); }, u"-2147483648"},
        {"setUInt", [](String& s) { s.setUInt(4000000000u); }, u"4000000000"},
        {"setLLong", [](String& s) { s.setLLong(-(int64_t(1) << 40)); }, u"-1099511627776"},
        {"setULLong", [](String& s) { s.setULLong(UINT64_MAX); }, u"18446744073709551615"},
        {"setDouble", [](String& s) { s.setDouble(2.5); }, u"2.5"},
        {"setIntAsHex", [](String& s) { s.setIntAsHex(255); }, u"FF"},
        {"setLLongAsHex", [](String& s) { s.setLLongAsHex(int64_t(1) << 36); }, u"1000000000"},
        {"addInt", [](String& s) { s.addInt(-7); }, u"ab-7"},
        {"addUInt", [](String& s) { s.addUInt(3000000000u); }, u"ab3000000000"},
        {"addLLong", [](String& s) { s.addLLong(int64_t(1) << 40); }, u"ab1099511627776"},
        {"addULLong", [](String& s) { s.addULLong(UINT64_MAX); }, u"ab18446744073709551615"},
        {"addDouble", [](String& s) { s.addDouble(0.5); }, u"ab0.5"},
        {"operator+= String", [](String& s) { s += String(u"cd"); }, u"abcd"},
        {"operator+= UTF-16", [](String& s) { s += u"cd"; }, u"abcd"},
        {"operator+= 8-bit", [](String& s) { s += "cd"; }, u"abcd"},
        {"operator+= unit", [](String& s) { s += u'c'; }, u"abc"},
        {"operator<<", [](String& s) { s << String(u"c") << String(u"d"); }, u"abcd"},
        {"append UTF-16", [](String& s) { s.append(u"cdef", 2); }, u"abcd"},
        {"append 8-bit", [](String& s) { s.append("cdef", 3); }, u"abcde"},
        {"operator= 8-bit", [](String& s) { s = "xy"; }, u"xy"},
        {"setTo UTF-16", [](String& s) { s.setTo(u"wxyz", 3); }, u"wxy"},
        {"setTo 8-bit", [](String& s) { s.setTo("wxyz", 1); }, u"w"},
        {"setTo String", [](String& s) { s.setTo(String(u"q")); }, u"q"},
        {"clear", [](String& s) { s.clear(); }, u""},
        {"remove", [](String& s) { s.remove(); }, u""},
        {"remove part", [](String& s) { s.setTo(u"abcdef", -1).remove(1, 2); }, u"adef"},
        {"remove all", [](String& s) { s.remove(-3, INT32_MAX); }, u""},
        {"reverse", [](String& s) { s.reverse(); }, u"ba"},
        {"trim", [](String& s) { s.setTo(u"  a b \t", -1).trim(); }, u"a b"},
        {"toUpper", [](String& s) { s.toUpper(); }, u"AB"},
        {"toLower", [](String& s) { s.setTo(u"AbC", -1).toLower(); }, u"abc"},
        {"insert", [](String& s) { s.insert(1, String(u"XY")); }, u"aXYb"},
        {"replace", [](String& s) { s.setTo(u"abcdef", -1).replace(1, 3, String(u"Z")); }, u"aZef"},
        {"setCharAt unit", [](String& s) { s.setCharAt(1, u'\u0100'); }, u"a\u0100"},
        {"setCharAt 8-bit", [](String& s) { s.setCharAt(0, 'z'); }, u"zb"},
        {"addXmlEncoding", [](String& s) { s.setTo(u"a<b&'c'", -1).addXmlEncoding(); }, u"a&lt;b&amp;&apos;c&apos;"},
        {"removeXmlEncoding", [](String& s) { s.setTo(u"&lt;x&gt;&quot;", -1).removeXmlEncoding(); }, u"<x>\""},
        {"escape", [](String& s) { s.setTo(u"it's", -1).escape(u'\\'); }, u"it\\'s"},
        {"releaseBuffer",
         [](String& s)
         {
             // Index 2 is where the terminator of "ab" was, so the String learns its new length
             // from releaseBuffer(3).
             s.getBuffer(4)[2] = u'c';
             s.releaseBuffer(3);
         },
         u"abc"},
        {"releaseBufferA",
         [](String& s)
         {
             char* b = s.getBufferA(4);
             b[2] = 'c';
             s.releaseBufferA(3);
         },
         u"abc"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        String s(u"ab");
        c.apply(s);
        EXPECT_EQ(TextOf(s), c.expected);
    }
}

TEST_F(StringTest, TruncateTellsWhetherTheTextWasCut)
{
    String s(u"abcdef");
    EXPECT_FALSE(s.truncate(10));
    EXPECT_TRUE(s.truncate(2));
    EXPECT_EQ(TextOf(s), u"ab");
}

TEST_F(StringTest, SearchesAnswerZeroBasedPositionsOrMinusOne)
{
    const String s(u"abcabc");
    EXPECT_EQ(s.find(u'c'), 2);
    // The answer counts from the beginning of the text, not from the start position: searching
    // from 3 finds the c at 5.
    EXPECT_EQ(s.find(u'c', 3), 5);
    EXPECT_EQ(s.find(u'z'), -1);
    EXPECT_EQ(s.find(u"ca"), 2);
    EXPECT_EQ(s.find(u"ca", 3), -1);
    EXPECT_EQ(s.reverseFind(u'a'), 3);
    EXPECT_EQ(s.findOneOf(u"xc"), 2);
    EXPECT_EQ(s.findOneOf("xb", 2), 4);
    EXPECT_EQ(s.indexOf(String(u"bca")), 1);
    EXPECT_EQ(s[4], u'b');
    EXPECT_EQ(s.charAt(0), u'a');
    EXPECT_TRUE(s.startsWith(String(u"abc")));
    EXPECT_FALSE(s.startsWith(String(u"bc")));
    EXPECT_TRUE(s.endsWith(String(u"cabc")));
}

TEST_F(StringTest, SubStringsAreNewStrings)
{
    const String s(u"abcdef");
    String middle = s.mid(1, 3);
    EXPECT_EQ(TextOf(middle), u"bcd");
    EXPECT_EQ(TextOf(s.left(2)), u"ab");
    EXPECT_EQ(TextOf(s.right(2)), u"ef");
    middle += u"!";
    EXPECT_EQ(TextOf(s), u"abcdef");
}

TEST_F(StringTest, ParsesNumbers)
{
    EXPECT_EQ(String(u"-42").parseInt(), -42);
    EXPECT_EQ(String(u"4000000000").parseUInt(), 4000000000u);
    EXPECT_EQ(String(u"-9223372036854775808").parseLLong(), INT64_MIN);
    EXPECT_EQ(String(u"18446744073709551615").parseULLong(), UINT64_MAX);
    EXPECT_DOUBLE_EQ(String(u"2.25").parseDouble(), 2.25);
}

TEST_F(StringTest, CaseCompareIgnoresCase)
{
    const String s(u"Hello");
    EXPECT_EQ(s.caseCompare(String(u"hELLO")), 0);
    EXPECT_EQ(s.caseCompare("HELLO"), 0);
    EXPECT_LT(s.caseCompare(u"help"), 0);
    EXPECT_NE(s.compare(u"hello"), 0);
    EXPECT_EQ(s.compare("Hello"), 0);
    // Three characters are compared: "Hello" is longer than "Hel", hence above it, while the whole
    // "Help" would be above "Hello".
    EXPECT_GT(s.compare("Help", 3), 0);
}

TEST_F(StringTest, ConstructorForms)
{
    const char16_t units[] = u"abcdef";
    EXPECT_EQ(TextOf(String(units + 1, units + 4)), u"bcd");
    EXPECT_EQ(TextOf(String(units, 2)), u"ab");
    EXPECT_EQ(TextOf(String("abc", 2)), u"ab");
    EXPECT_EQ(TextOf(String(static_cast<const UChar*>(nullptr))), u"");
    EXPECT_EQ(TextOf(String(10, u'z', 3)), u"zzz");
    // The char fill is widened as a number, not converted: where char is signed, 0xFF is -1 and
    // becomes 0xFFFF instead of U+00FF.
    EXPECT_EQ(TextOf(String(10, '\xFF', 2)), u"\xFFFF\xFFFF");
    // Room for the capacity, the terminating zero included, as the engine's factory.
    EXPECT_EQ(String(10, u'z', 3).getCapacity(), 11);
    EXPECT_EQ(String(40, u'\0', 0).getCapacity(), 41);
    // A count of -1 fills the whole capacity; a count above the capacity is refused further down.
    EXPECT_EQ(String(10, u'z', -1).length(), 10);
    EXPECT_EQ(String(u"abc").getCapacity(), 4);
    EXPECT_THROW(String(2, u'z', 3), xInternalError);
    EXPECT_TRUE(String().isEmpty());
    EXPECT_TRUE(String(u"x").isSingleByte());
}

TEST_F(StringTest, SharedEmptyStringLivesUntilCleanup)
{
    const String& first = String::sEmpty();
    EXPECT_EQ(&String::sEmpty(), &first);
    EXPECT_TRUE(first.isEmpty());

    // Counted while the shared string exists, so Cleanup() has to lower the number by one; the
    // second call finds nothing to free.
    const int32_t live = test::TestString::get_LiveCount();
    String::Cleanup();
    EXPECT_EQ(test::TestString::get_LiveCount(), live - 1);
    String::Cleanup();
    EXPECT_TRUE(String::sEmpty().isEmpty());
    EXPECT_EQ(test::TestString::get_LiveCount(), live);
}

TEST_F(StringTest, EightBitFormsUseTheConverter)
{
    // A length of -1 takes the text up to its terminator.
    const String s("caf\xE9", -1, "ISO-8859-1");
    EXPECT_EQ(TextOf(s), u"caf\u00E9");
    EXPECT_STREQ(s.getBufferA(nullptr), "caf\xE9");
    EXPECT_STREQ(s.getBufferA("ISO-8859-1"), "caf\xE9");
}

} // namespace
} // namespace qmx
