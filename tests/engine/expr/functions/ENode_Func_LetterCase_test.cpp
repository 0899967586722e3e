/*
 * Checks upper case, lower case and word capitals over texts read from literals and from fields.
 * The locale decides the mapping, and it is reached from the operand's field, so LocalizedField
 * supplies an ICU locale and Reading makes an operand tied to that field. Without a field the
 * default locale is used. Each mapping is read through a buffer form, whose limit counts the
 * terminating zero, and an allocated form, whose limit does not, and both must agree.
 */
#include "engine/expr/functions/ENode_Func_LetterCase.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/object/InterfaceIds.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/database/Locale_ICU.h"
#include "engine/expr/NodeFactory.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/expr/functions/FuncTestKit.h"
#include "tests/support/FakeFieldEx.h"
#include "tests/support/TestLocalizable.h"

namespace qmx
{
namespace
{

using test::Null;
using test::Str;
using test::TextColumn;
using test::TextOf;
using test::UStr;
using test::WideBufferOf;
using test::WideOf;

class LetterCaseTest : public test::ExprTest
{
};

// A field whose localizable part has an ICU locale of the test's choosing.
class LocalizedField : public test::FakeFieldEx
{
public:
    explicit LocalizedField(const char* locale)
        : FakeFieldEx(String("s"), kTypeLong, smart_ptr<I_Value>(internal::CreateValue(kTypeLong, 1))),
          mLocalizable(locale)
    {
    }
    void* QueryInterface(uint32_t id) const override
    {
        // The localizable part is a member, so the pointer handed out is good for as long as the
        // field lives. Other interfaces are left to the base.
        return id == IID_I_Localizable ? static_cast<I_Localizable*>(&mLocalizable) : FakeFieldEx::QueryInterface(id);
    }

private:
    class IcuLocalizable : public test::TestLocalizable
    {
    public:
        explicit IcuLocalizable(const char* locale) : mIcuLocale(locale) {}
        // The method is const while the interface hands out a pointer that is not, hence the cast;
        // the locale stays owned by this part.
        I_Locale* get_Locale() const override { return const_cast<Locale_ICU*>(&mIcuLocale); }

    private:
        Locale_ICU mIcuLocale;
    };
    // Mutable because QueryInterface is const and still has to give a pointer to a part that can
    // be changed.
    mutable IcuLocalizable mLocalizable;
};

// A text operand that reads the field.
smart_ptr<I_ENode> Reading(I_Field* field, const char16_t* text)
{
    // The base column takes a narrow text, so it is given an empty one here and both string forms
    // are overridden to read the UTF-16 text instead.
    class WideColumn : public TextColumn
    {
    public:
        WideColumn(const char16_t* text, I_Field* field) : TextColumn("", I_ENode::kLength_Fixed, 20), mWide(text)
        {
            // This link is what leads a case function from its operand to the field's locale.
            put_Field(field);
        }
        UChar* str_val(uint32_t, UChar* buffer, int32_t limit) override
        {
            mIsNull = false;
            // A positive limit includes the terminating zero: limit 3 copies at most 2 units. A
            // limit of 0 or less copies the whole text, so the buffer must then have room for its
            // size plus one. The cut counts units and may fall inside a surrogate pair.
            const size_t units = limit > 0 ? std::min(mWide.size(), static_cast<size_t>(limit - 1)) : mWide.size();
            std::copy(mWide.data(), mWide.data() + units, buffer);
            buffer[units] = 0;
            // As in the other buffer forms, the result points at the terminating zero, from which
            // callers work out the length.
            return buffer + units;
        }
        String* str_val(uint32_t, int32_t limit) override
        {
            mIsNull = false;
            // Here the limit counts characters of the result alone: 3 gives up to 3 units, 0 gives
            // an empty text, and a negative limit gives the whole. The caller owns the String.
            const size_t units = limit >= 0 ? std::min(mWide.size(), static_cast<size_t>(limit)) : mWide.size();
            return new String(mWide.data(), static_cast<int32_t>(units));
        }

    private:
        std::u16string mWide;
    };
    return smart_ptr<I_ENode>(new WideColumn(text, field));
}

TEST_F(LetterCaseTest, MapsTheTextInBothFormsAndKeepsItsLength)
{
    const smart_ptr<I_ENode> upper(make_enode(kENode_Upper, Str("Hello, World 1")));
    upper->Preprocess(nullptr);
    EXPECT_EQ("HELLO, WORLD 1", TextOf(*upper, 30));
    EXPECT_EQ(u"HELLO, WORLD 1", WideOf(*upper));
    EXPECT_EQ(u"HEL", WideOf(*upper, 3));
    // One less than the allocated form gives for the same limit, as the third place goes to the
    // zero.
    EXPECT_EQ("HE", TextOf(*upper, 3));
    const smart_ptr<I_ENode> lower(make_enode(kENode_Lower, Str("Hello, World 1")));
    lower->Preprocess(nullptr);
    EXPECT_EQ("hello, world 1", TextOf(*lower, 30));
    EXPECT_EQ(u"hello, world 1", WideOf(*lower));
    EXPECT_FALSE(lower->is_null());
    EXPECT_EQ(I_ENode::kResult_String, lower->get_ResultType());
}

TEST_F(LetterCaseTest, ANullTextGivesNull)
{
    for (int32_t code : {kENode_Upper, kENode_Lower})
    {
        const smart_ptr<I_ENode> node(make_enode(code, Null()));
        // The buffer form can show just an empty text for NULL, so the flag is checked after each
        // form.
        EXPECT_EQ("", TextOf(*node, 10));
        EXPECT_TRUE(node->is_null());
        EXPECT_EQ(u"<none>", WideOf(*node));
        EXPECT_TRUE(node->is_null());
    }
}

TEST_F(LetterCaseTest, TheLocaleOfTheFieldReadDecides)
{
    // The operands hold the address of these locals, which outlive the nodes made inside the calls
    // below.
    LocalizedField turkish("tr_TR"), english("en_US");
    const auto mapped = [](int32_t code, const smart_ptr<I_ENode>& text, bool bufferForm)
    {
        const smart_ptr<I_ENode> node(make_enode(code, text));
        node->Preprocess(nullptr);
        // One mapping is asked for in one form per call, each time on a new node, so neither form
        // can profit from work done by the other.
        return bufferForm ? WideBufferOf(*node, 20) : WideOf(*node);
    };
    for (bool bufferForm : {true, false})
    {
        // Dotted capital I and dotless small i under the Turkish rules.
        EXPECT_EQ(u"\u0130X", mapped(kENode_Upper, Reading(&turkish, u"ix"), bufferForm));
        EXPECT_EQ(u"\u0131x", mapped(kENode_Lower, Reading(&turkish, u"IX"), bufferForm));
        EXPECT_EQ(u"IX", mapped(kENode_Upper, Reading(&english, u"ix"), bufferForm));
        // Beyond ASCII, surrogate pairs included (DESERET SMALL LETTER LONG I).
        EXPECT_EQ(u"\u00C9\U00010400", mapped(kENode_Upper, Reading(&english, u"\u00E9\U00010428"), bufferForm));
        EXPECT_EQ(u"\u00E9\U00010428", mapped(kENode_Lower, Reading(&english, u"\u00C9\U00010400"), bufferForm));
        // A mapping that lengthens the text (sharp s to SS) is cut to its length.
        EXPECT_EQ(u"AS", mapped(kENode_Upper, Reading(&english, u"a\u00DF"), bufferForm));
    }
    // Without a field the default locale maps.
    EXPECT_EQ(u"IX", mapped(kENode_Upper, Str("ix"), false));
    EXPECT_STREQ("UPPER", ENode_Func_Upper().get_NodeName());
    EXPECT_STREQ("LOWER", ENode_Func_Lower().get_NodeName());
}

TEST_F(LetterCaseTest, InitcapTitleCasesEachWord)
{
    // The locale reaches the word rules as well: under it "ijssel" becomes "IJssel", where the
    // general rules would give "Ijssel".
    LocalizedField dutch("nl_NL");
    struct Case
    {
        smart_ptr<I_ENode> text;
        const char16_t* value;
    };
    // The rest of a word is lowered, so "HELLO" gives "Hello". A hyphen starts a new word, but an
    // apostrophe inside one does not, nor does a digit: "o'neil-smith x2y" gives "O'neil-Smith
    // X2y".
    const Case cases[] = {
        {Str("hello world"), u"Hello World"},
        {Str("HELLO WORLD"), u"Hello World"},
        {Str("o'neil-smith x2y"), u"O'neil-Smith X2y"},
        {Str(""), u""},
        // Beyond the Basic Multilingual Plane (DESERET).
        {UStr(u"𐐨𐐨 a"), u"𐐀𐐨 A"},
        // A title case of two characters lengthens the value.
        {UStr(u"ŉa"), u"ʼNa"},
        // Under the Dutch rules the leading ij is one letter.
        {Reading(&dutch, u"ijssel"), u"IJssel"},
    };
    for (const Case& item : cases)
    {
        const smart_ptr<I_ENode> node(new ENode_Func_INITCAP(item.text));
        node->Preprocess(nullptr);
        // Unlike the upper case of sharp s above, the value may outgrow its source: the two units
        // of the ŉ case come back as three.
        EXPECT_EQ(item.value, WideOf(*node));
        EXPECT_FALSE(node->is_null());
        EXPECT_EQ(item.value, WideBufferOf(*node, 30));
    }
    const smart_ptr<I_ENode> cut(new ENode_Func_INITCAP(Str("ab cd")));
    cut->Preprocess(nullptr);
    EXPECT_EQ(u"Ab ", WideOf(*cut, 3));
    // The limit of 3 leaves two units beside the zero, while the allocated form above kept the
    // space as its third.
    EXPECT_EQ(u"Ab", WideBufferOf(*cut, 3));
    // Prepared again: the iterator of the earlier preparation is closed.
    cut->Preprocess(nullptr);
    EXPECT_EQ(u"Ab Cd", WideOf(*cut));

    const smart_ptr<I_ENode> nullText(new ENode_Func_INITCAP(Null()));
    nullText->Preprocess(nullptr);
    EXPECT_EQ(u"<none>", WideOf(*nullText));
    EXPECT_TRUE(nullText->is_null());
    EXPECT_STREQ("INITCAP", ENode_Func_INITCAP().get_NodeName());
}

} // namespace
} // namespace qmx
