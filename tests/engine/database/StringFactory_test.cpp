/*
 * Checks the process-wide string factory, the text each creation form yields, and the String
 * handles and nullable values built on top. The factory tests look at text and capacity together,
 * because the capacity shows how much room a form reserved. The last test follows empty strings
 * into values, where an empty text and NULL must stay distinct.
 */
#include "engine/database/StringFactory.h"

#include <string>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/text/I_Localizable.h"
#include "base/values/Value_string.h"
#include "icu/Converter_ICU.h"
#include "tests/engine/database/IcuTestBinding.h"

namespace qmx
{
namespace
{

using test::TextOf;

class StringFactoryTest : public test::IcuTest
{
};

TEST_F(StringFactoryTest, OneInstanceThatReleaseNeverFrees)
{
    I_StringFactory* factory = GetStringFactory();
    EXPECT_EQ(factory, GetStringFactory());
    EXPECT_EQ(factory, factory->QueryInterface(IID_I_StringFactory));
    EXPECT_EQ(factory, factory->QueryInterface(IID_I_Unknown));
    EXPECT_EQ(nullptr, factory->QueryInterface(IID_I_String));
    const int32_t count = factory->AddRef();
    EXPECT_EQ(count - 1, factory->Release());
    // One release more than the references taken here; the instance must survive it. The AddRef
    // that follows restores the count, since later tests use the same instance.
    factory->Release();
    factory->AddRef();
    EXPECT_EQ(factory, GetStringFactory());
}

TEST_F(StringFactoryTest, CreateStringForms)
{
    I_StringFactory* factory = GetStringFactory();
    const UChar* text = u"hello";

    // A null pointer gives a string without a buffer, hence capacity 0, while two equal pointers
    // give an empty text with a buffer of one unit for the closing zero.
    smart_ptr<I_String> fromNull(factory->CreateString(static_cast<const UChar*>(nullptr)));
    EXPECT_EQ(nullptr, fromNull->GetBufferU());
    EXPECT_EQ(0, fromNull->get_Capacity());

    smart_ptr<I_String> equalPointers(factory->CreateString(text, text));
    EXPECT_EQ(0, equalPointers->get_Length());
    EXPECT_EQ(1, equalPointers->get_Capacity());

    EXPECT_EQ(u"ell", TextOf(*smart_ptr<I_String>(factory->CreateString(text + 1, text + 4))));
    EXPECT_EQ(u"hello", TextOf(*smart_ptr<I_String>(factory->CreateString(text))));
    EXPECT_EQ(u"hello", TextOf(*smart_ptr<I_String>(factory->CreateString(text, -1))));
    EXPECT_EQ(u"he", TextOf(*smart_ptr<I_String>(factory->CreateString(text, 2))));

    // Room is made for five units plus the zero whatever the fill count is; for a 16-bit unit, -1
    // means fill all of it, and 2 leaves the rest as spare capacity.
    smart_ptr<I_String> whole(factory->CreateString(5, u'x', -1));
    EXPECT_EQ(u"xxxxx", TextOf(*whole));
    EXPECT_EQ(6, whole->get_Capacity());
    smart_ptr<I_String> two(factory->CreateString(5, u'x', 2));
    EXPECT_EQ(u"xx", TextOf(*two));
    EXPECT_EQ(6, two->get_Capacity());

    // No converter is involved here: where char is signed, '\xE9' is -23 and widens to 0xFFE9
    // instead of U+00E9.
    smart_ptr<I_String> widened(factory->CreateString(5, '\xE9', 1));
    EXPECT_EQ(std::u16string(1, UChar(0xFFE9)), TextOf(*widened));
    EXPECT_EQ(u"aaa", TextOf(*smart_ptr<I_String>(factory->CreateString(5, 'a', 3))));
    EXPECT_THROW(factory->CreateString(5, 'a', -1), xInternalError) << "the 8-bit form takes the count as it is";

    EXPECT_EQ(u"\u00E9", TextOf(*smart_ptr<I_String>(factory->CreateString("\xE9", -1, "ISO-8859-1"))));
    // The length counts bytes, not characters: the first two bytes are one UTF-8 character, and
    // the '!' is left out.
    EXPECT_EQ(u"\u00E9", TextOf(*smart_ptr<I_String>(factory->CreateString("\xC3\xA9!", 2, "UTF-8"))));
    Converter_ICU utf8("UTF-8");
    EXPECT_EQ(u"\u00E9!", TextOf(*smart_ptr<I_String>(factory->CreateString("\xC3\xA9!", -1, &utf8))));
}

TEST_F(StringFactoryTest, StringHandlesWorkOnTheFactory)
{
    String s(u"abc");
    s += "def";
    s += u'!';
    EXPECT_EQ(u"abcdef!", TextOf(s));
    EXPECT_EQ(0, s.caseCompare("ABCDEF!"));
    String copy(s);
    copy.toUpper();
    EXPECT_EQ(u"ABCDEF!", TextOf(copy));
    EXPECT_EQ(u"abcdef!", TextOf(s));
    EXPECT_TRUE(String("b") > String("a"));
    String hex;
    hex.setIntAsHex(255);
    EXPECT_EQ(u"0xFF", TextOf(hex));
}

// The factory's empty strings hold no buffer, which the text values take for no
// text in their pointer forms; a String is never NULL, so putting an empty one into
// a nullable String or Text value gives the empty text, as a host binding '' means.
TEST_F(StringFactoryTest, AnEmptyStringPutsTheEmptyTextIntoATextValue)
{
    Value_string_null varchar(10, nullptr);
    Value_text_null text(nullptr);
    for (I_Value* value : {static_cast<I_Value*>(&varchar), static_cast<I_Value*>(&text)})
        for (const String& empty : {String(), String("", 0, "UTF-8"), String(u"", 0)})
        {
            // Both values start from a null pointer, so a text goes in first; the length of 0 must
            // then come from the empty string put after it.
            value->put_String(String("abc"));
            value->put_String(empty);
            EXPECT_FALSE(value->get_IsNull());
            EXPECT_EQ(0u, value->get_Length());
        }
}

} // namespace
} // namespace qmx
