// The checks of a key field and a pointer field for a link on one value, over real
// RAM tables, and the factory that makes the link.
#include "engine/schema/links/LinkOnValuesFactory.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/object/I_Link.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/schema/links/Link_On_Values.h"
#include "tests/engine/schema/tables/TableFixture.h"

namespace qmx
{
namespace
{

using Value = std::optional<int32_t>;
constexpr Value kNull = std::nullopt;
constexpr uint16_t kNullable = 1;

std::string Text(const String& text)
{
    std::string result;
    // Each character is cut to one byte, so the result is right only for plain ASCII text such as
    // the field and table names used here.
    for (int32_t i = 0; i < text.length(); ++i)
        result += static_cast<char>(text.charAt(i));
    return result;
}

// "code kind param param ...", or "" when the call passed.
std::string FailureOf(const std::function<void()>& action)
{
    // Only an xException becomes text. Another kind of exception passes through and fails the
    // running test.
    try
    {
        action();
    }
    catch (const xException& e)
    {
        // The code is written in decimal, so the expected texts build theirs with std::to_string
        // too: 0x8050B reads 525579.
        std::string text = std::to_string(e.get_ErrorCode()) + (dynamic_cast<const xLinkError*>(&e)    ? " link"
                                                                : dynamic_cast<const xFieldError*>(&e) ? " field"
                                                                                                       : " other");
        // Empty parameters are left out without a gap, so the text does not show which position a
        // parameter came from.
        for (uint32_t i = 1; i <= 3; ++i)
            if (e.get_Param(i).length() > 0)
                text += " " + Text(e.get_Param(i));
        return text;
    }
    return "";
}

class LinkOnValuesFactoryTest : public test::TableFixture
{
protected:
    // Adds a column and then one record per value. A second column with values would append
    // further records instead of filling the existing ones, so the tests give values to one field
    // of a table and an empty list to the others.
    smart_ptr<I_FieldEx> Field(Table& table, const char16_t* name, uint32_t type, uint16_t flags, EIndexing indexing,
                               const std::vector<Value>& values)
    {
        const smart_ptr<I_FieldEx> field = FieldEx(table.CreateField(String(name), type, flags, nullptr));
        // The index is made before the records of this call, so their values enter it as they are
        // added. With kNoIndex neither branch runs and the field stays plain.
        if (indexing == kIndexed)
            field->get_Storage()->MakeIndexed();
        else if (indexing == kUnique)
            field->get_Storage()->MakeUnique();
        for (const Value value : values)
        {
            if (value)
                field->get_Value(kPlain)->put_Long(*value);
            else
                field->put_IsNull(true, kPlain);
            table.AddRecord();
        }
        return field;
    }

    // The update rule is fixed at Restrict, because the cases vary only the deletion rule and the
    // temporary flag.
    static std::string Check(const smart_ptr<I_FieldEx>& key, const smart_ptr<I_FieldEx>& ptr,
                             EOnDeletion onDelete = kOnDelete_Restrict, bool temporary = false)
    {
        return FailureOf([&] { CheckFieldsForLink(key, ptr, onDelete, kOnUpdate_Restrict, temporary); });
    }
};

TEST_F(LinkOnValuesFactoryTest, TheFieldsMustFitALink)
{
    const smart_ptr<Table> k = MakeTable(u"K");
    const smart_ptr<I_FieldEx> key = Field(*k, u"key", 8, 0, kUnique, {1, 2, 3});
    const smart_ptr<I_FieldEx> plainKey = Field(*k, u"plain", 8, 0, kNoIndex, {});
    const smart_ptr<Table> p = MakeTable(u"P");
    const smart_ptr<I_FieldEx> ptr = Field(*p, u"ptr", 8, kNullable, kIndexed, {2, 3, kNull});
    const smart_ptr<I_FieldEx> text = Field(*p, u"text", 19, kNullable, kNoIndex, {});
    // Indexed and of the key's type, so that under SetNull only the missing nullable flag is left
    // as a cause for refusal.
    const smart_ptr<I_FieldEx> strict = Field(*p, u"strict", 8, 0, kIndexed, {});
    const smart_ptr<I_FieldEx> unindexed = Field(*p, u"unindexed", 8, kNullable, kNoIndex, {});
    // The pair that fits: pointers 2 and 3 are among the keys 1, 2, 3, and the NULL pointer needs
    // no key.
    EXPECT_EQ("", Check(key, ptr));
    EXPECT_EQ(std::to_string(0x8050B) + " field", Check(key, nullptr));
    // The temporary flag lets this pair through; the next check refuses the same two fields
    // without it.
    EXPECT_EQ("", Check(key, text, kOnDelete_Restrict, true));
    EXPECT_EQ(std::to_string(0x81508) + " link text key", Check(key, text));
    EXPECT_EQ(std::to_string(0x81510) + " link strict", Check(key, strict, kOnDelete_SetNull));
    EXPECT_EQ(std::to_string(0x81511) + " link plain", Check(plainKey, ptr));
    EXPECT_EQ(std::to_string(0x81513) + " link unindexed", Check(key, unindexed));
}

TEST_F(LinkOnValuesFactoryTest, EveryPointerValueNeedsAKey)
{
    // The number in a failure text is the RecID of the pointer without a key, not its value: for
    // keys {1, 3} and pointers {1, 5} the value 5 is missing and the text says 2. NULL pointers
    // pass even when the key table is empty.
    const struct
    {
        std::vector<Value> keys;
        std::vector<Value> pointers;
        std::string failure;
    } cases[] = {
        {{1, 2, 3}, {2, 3}, ""},
        {{1, 3}, {3, 2}, std::to_string(0x81524) + " link ptr 2 key"},
        // A value above the greatest key has none either.
        {{1, 3}, {1, 5}, std::to_string(0x81524) + " link ptr 2 key"},
        {{1}, {kNull, kNull}, ""},
        {{}, {kNull, kNull}, ""},
        {{}, {kNull, 4}, std::to_string(0x81524) + " link ptr 2 key"},
        {{1, 2}, {}, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.failure);
        // New tables for each case let the RecIDs start at 1 again, which the expected texts rely
        // on.
        const smart_ptr<Table> k = MakeTable(u"K");
        const smart_ptr<I_FieldEx> key = Field(*k, u"key", 8, 0, kUnique, c.keys);
        const smart_ptr<Table> p = MakeTable(u"P");
        const smart_ptr<I_FieldEx> ptr = Field(*p, u"ptr", 8, kNullable, kIndexed, c.pointers);
        EXPECT_EQ(c.failure, Check(key, ptr));
    }
}

TEST_F(LinkOnValuesFactoryTest, TheFactoryMakesARegisteredLink)
{
    const smart_ptr<Table> k = MakeTable(u"K");
    const smart_ptr<I_FieldEx> key = Field(*k, u"key", 8, 0, kUnique, {1});
    const smart_ptr<Table> p = MakeTable(u"P");
    const smart_ptr<I_FieldEx> ptr = Field(*p, u"ptr", 8, kNullable, kIndexed, {1});
    const smart_ptr<I_Link> link(
        CreateLinkOnValues(mDatabase, 4, String(u"fk"), key, ptr, kOnDelete_Cascade, kOnUpdate_Cascade, true, false));
    const Link_On_Values* valueLink = AsLinkOnValues(link.get());
    ASSERT_NE(nullptr, valueLink);
    EXPECT_EQ(static_cast<I_Field*>(key.get()), valueLink->get_KeyField().get());
    EXPECT_EQ(kOnDelete_Cascade, link->get_OnDelete());
    // The link was never handed to the tables here, so finding the same object in both shows that
    // making it also registered it.
    EXPECT_EQ(link.get(), k->get_Link(1).get());
    EXPECT_EQ(link.get(), p->get_Link(1).get());
    // Only the key record is deleted. The pointer record goes with it because the table applies
    // the Cascade rule of its registered link.
    k->DeleteRecord(1);
    EXPECT_FALSE(p->get_RecordExists(1));
}

} // namespace
} // namespace qmx
