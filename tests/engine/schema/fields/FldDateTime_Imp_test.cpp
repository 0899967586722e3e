// The Date, Time and DateTime fields over the RAM table fixture: default values in the
// catalogue as the decimal text of their encodings, read back under another date
// format, values that follow the database's format, and search values and ranges of
// other types cast to the field's type.
#include "engine/schema/fields/FldDateTime_Imp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/io/PropertyContainer.h"
#include "base/sets/Range.h"
#include "base/values/ValueFactory.h"
#include "engine/interfaces/I_Schema.h"
#include "engine/schema/fields/MakeNewField.h"
#include "tests/engine/schema/fields/FieldStorageFixture.h"

namespace qmx
{
namespace
{

// These codes go to MakeNewField and come back from get_Type, so they have to match the engine's
// own numbering of field types.
constexpr uint32_t kDate = 16;
constexpr uint32_t kTime = 17;
constexpr uint32_t kDateTime = 18;

// Narrows each 16-bit unit to one char. That is lossless for the digits and separators of dates
// and times; a unit above 0xFF would lose its high byte.
std::string Ascii(const String& text)
{
    std::string bytes;
    for (int32_t i = 0; i < text.length(); ++i)
        bytes += static_cast<char>(text.c_str()[i]);
    return bytes;
}

// Builds date and time fields in the fixture's table and can read one back through a second table
// over the same catalogue. The tests hold plain references to the fields, so `fields` has to own
// them until ReleaseFields drops them.
class FldDateTimeTest : public test::FieldStorageFixture
{
protected:
    void ReleaseFields() override { fields.clear(); }

    // Makes the field through the factory, ties it to the table with FinishCreate and then creates
    // its storage. The order matters, because get_Storage is used only once FinishCreate has run.
    // The returned reference lives as long as the entry in `fields`.
    FldDateTime_Imp& NewField(uint32_t type, const char* name = "when")
    {
        smart_ptr<FldDateTime_Imp> field(dynamic_cast<FldDateTime_Imp*>(MakeNewField(String(name), type)));
        field->FinishCreate(smart_ptr<I_Table>(table.get()), type, 0, smart_ptr<const I_PropertyContainer>());
        dynamic_cast<FldStorage&>(*field->get_Storage()).Create();
        fields.push_back(field);
        return *field;
    }

    std::string Item(FldDateTime_Imp& field, SysItemKind kind)
    {
        bool found = false;
        const String text = table->get_TestSchema().GetProperty(
            smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(&field)), kind, &found);
        return found ? Ascii(text) : "<none>";
    }

    // The field read back from the catalogue into a table of a reopened database
    // whose date order is `order`.
    smart_ptr<FldDateTime_Imp> Reopen(FldDateTime_Imp& field, EDateFormat order,
                                      smart_ptr<test::FieldTestTable>& reopened)
    {
        // Both tables share one schema object, so whatever the first field wrote to the catalogue
        // is there for the second one.
        const smart_ptr<test::FieldTestSchema> schema(&table->get_TestSchema());
        reopened = new test::FieldTestTable(schema);
        // The order is set before ReadProperties runs, so a default stored as formatted text would
        // be misread here, while an encoded integer is not affected.
        reopened->get_TestDatabase().get_Format().DateFormat = order;
        smart_ptr<FldDateTime_Imp> read(
            dynamic_cast<FldDateTime_Imp*>(MakeNewField(field.get_Name(), field.get_Type())));
        read->put_ParentObject(static_cast<I_SchemaStorable*>(reopened.get()));
        // As the table marks a field it makes from its item: none was declared.
        read->put_IsStatic(false);
        // The items are handed from the written field to the new one before ReadProperties looks
        // for them. Check the written field's items before calling Reopen, as the tests do.
        schema->MoveItems(static_cast<I_SchemaStorable*>(&field), static_cast<I_SchemaStorable*>(read.get()));
        read->ReadProperties();
        return read;
    }

    std::vector<smart_ptr<FldDateTime_Imp>> fields;
};

TEST_F(FldDateTimeTest, DefaultValuesAreStoredAsTheirEncodedIntegersAndReadBackInAnyDateOrder)
{
    // A date encodes as year * 512 + month * 32 + day, so 7 March 2005 gives 1026560 + 96 + 7 =
    // 1026663. A time is hour << 27, minute << 21, second << 15 and milliseconds added up;
    // 23:59:59:999 gives 3212674023, which no longer fits a signed 32-bit integer. A DateTime
    // holds the date in its upper 32 bits and the time in its lower 32: 1026663 * 2^32 +
    // 1385103760 = 4409485394117008.
    const struct
    {
        uint32_t type;
        const char16_t* text;
        const char* item;
        const char* shownDMY;
    } cases[] = {
        {kDate, u"03/07/2005", "1026663", "07/03/2005"},
        {kTime, u"23:59:59:999", "3212674023", "23:59:59:999"},
        {kDateTime, u"03/07/2005 10:20:30:400", "4409485394117008", "07/03/2005 10:20:30:400"},
    };
    for (const auto& c : cases)
    {
        Restart();
        FldDateTime_Imp& field = NewField(c.type);
        // The properties are written before the default is set and not again afterwards, so
        // put_DefaultValue itself has to bring the catalogue item up to date.
        field.WriteProperties();
        // A clone has the field's type and date format, so put_String parses the text into the
        // encoding. The text is read month first here: 03/07/2005 is 7 March.
        const smart_ptr<I_Value> value = field.get_Value()->Clone(false);
        value->put_String(String(c.text));
        field.put_DefaultValue(value);
        EXPECT_EQ(c.item, Item(field, kSysItem_DefaultValue)) << c.item;

        smart_ptr<test::FieldTestTable> reopened;
        const smart_ptr<FldDateTime_Imp> read = Reopen(field, kDMY, reopened);
        const smart_ptr<I_Value> back = read->get_DefaultValue();
        ASSERT_TRUE(back) << c.item;
        // Comparing with the value first set shows that the encoding survived; the next check
        // shows that only its text changed, from 03/07/2005 to 07/03/2005.
        EXPECT_EQ(0, back->Compare(*value, kCompareBinary)) << c.item;
        EXPECT_EQ(c.shownDMY, Ascii(back->get_String(-1))) << c.item;
        // The field is taken out of the second table's record before the local pointers to both go
        // out of scope.
        reopened->get_Record()->RemoveField(smart_ptr<I_FieldEx>(read.get()));
    }
}

TEST_F(FldDateTimeTest, NoDefaultWritesAnEmptyItemAndReadsBackWithoutOne)
{
    FldDateTime_Imp& field = NewField(kDate);
    field.WriteProperties();
    EXPECT_EQ("", Item(field, kSysItem_DefaultValue));
    const smart_ptr<I_Value> value = field.get_Value()->Clone(false);
    value->put_String(String(u"01/02/2003"));
    field.put_DefaultValue(value);
    // Setting null after a real default has to empty the item again, not leave the old integer in
    // it.
    field.put_DefaultValue(nullptr);
    EXPECT_EQ("", Item(field, kSysItem_DefaultValue));

    smart_ptr<test::FieldTestTable> reopened;
    const smart_ptr<FldDateTime_Imp> read = Reopen(field, kMDY, reopened);
    EXPECT_FALSE(read->get_DefaultValue());
    reopened->get_Record()->RemoveField(smart_ptr<I_FieldEx>(read.get()));
}

TEST_F(FldDateTimeTest, ValuesFollowTheDatabasesDateFormatAndSearchTextsAreParsedWithIt)
{
    FldDateTime_Imp& field = NewField(kDate);
    table->put_RecordCount(1);
    field.get_Value()->put_String(String(u"03/07/2005"));
    field.WriteValue(1);
    // This is a reference to the database's own format, so the two assignments below reach a field
    // that already exists and a record that is already written.
    DTFormat& format = table->get_TestDatabase().get_Format();
    format.DateFormat = kYMD;
    format.DateSep = u'-';
    field.ReadValue(1);
    // The record still holds 1026663; only the text made from it follows the new order and
    // separator.
    EXPECT_EQ("2005-03-07", Ascii(field.get_Value()->get_String(-1)));

    // A text search value is read in the same format.
    const smart_ptr<I_Value> text(internal::CreateValue_String(0, 20, nullptr));
    text->put_String(String(u"2005-03-07"));
    const smart_ptr<I_Value> cast = field.CastValueType(smart_ptr<const I_Value>(text.get()));
    EXPECT_EQ(kDate, cast->get_Type());
    EXPECT_EQ(1026663, cast->get_Long());
    // The arguments are whether the left end is included, the left value, the right value and
    // whether the right end is included. A null value is an open end, and the cast has to leave it
    // null.
    const smart_ptr<Range> range(new Range(true, smart_ptr<const I_Value>(text.get()), nullptr, false));
    const smart_ptr<Range> castRange = field.CastRangeType(range);
    ASSERT_TRUE(castRange->LeftValue);
    EXPECT_EQ(1026663, castRange->LeftValue->get_Long());
    EXPECT_FALSE(castRange->RightValue);
}

TEST_F(FldDateTimeTest, SearchValuesOfOtherTypesAreCastTextsParsedWithTheFieldsDateFormat)
{
    // The same text gives two encodings: 07/03/2005 is 1026663 (7 March) read day first and
    // 1026787 (3 July) read month first. The last row has no text: its number is taken as the
    // encoding itself and is not parsed.
    const struct
    {
        const char* what;
        uint32_t type;
        EDateFormat order;
        const char16_t* text; // a String search value, or null for the ULong below
        int64_t encoded;
    } cases[] = {
        {"day first", kDate, kDMY, u"07/03/2005", 2005 * 512 + 3 * 32 + 7},
        {"month first", kDate, kMDY, u"07/03/2005", 2005 * 512 + 7 * 32 + 3},
        {"a time", kTime, kMDY, u"10:20:30:400", (10ll << 27) + (20 << 21) + (30 << 15) + 400},
        {"a number is assigned", kDate, kDMY, nullptr, 1026663},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        table->get_TestDatabase().get_Format().DateFormat = c.order;
        FldDateTime_Imp& field = NewField(c.type);
        smart_ptr<I_Value> search;
        if (c.text)
        {
            search = internal::CreateValue_String(0, 30, nullptr);
            search->put_String(String(c.text));
        }
        else
        {
            // Type 9 is the unsigned 32-bit integer, into which 1026663 fits.
            search = internal::CreateValue(9, 0);
            search->put_ULong(static_cast<uint32_t>(c.encoded));
        }
        const smart_ptr<I_Value> cast = field.CastValueType(smart_ptr<const I_Value>(search.get()));
        EXPECT_EQ(c.type, cast->get_Type());
        EXPECT_EQ(c.encoded, cast->get_LLong());
        // The field's own value is not the one changed.
        EXPECT_NE(field.get_Value().get(), cast.get());
    }
}

TEST_F(FldDateTimeTest, ValuesAndRangesOfTheFieldsTypeAreUsedAsTheyAre)
{
    FldDateTime_Imp& field = NewField(kDate);
    const smart_ptr<I_Value> date = field.get_Value()->Clone(false);
    date->put_String(String(u"03/07/2005"));
    const smart_ptr<const I_Value> same(date.get());
    // The pointers are compared, not the contents: a value that already has the field's type comes
    // back as the same object, without a copy.
    EXPECT_EQ(date.get(), field.CastValueType(same).get());

    const smart_ptr<Range> range(new Range(true, same, nullptr, false));
    EXPECT_EQ(range.get(), field.CastRangeType(range).get());

    // An upper end of another type gets both ends cast, however the lower one is.
    const smart_ptr<I_Value> text(internal::CreateValue_String(0, 20, nullptr));
    text->put_String(String(u"03/09/2005"));
    const smart_ptr<Range> mixed(new Range(false, same, smart_ptr<const I_Value>(text.get()), true));
    const smart_ptr<Range> cast = field.CastRangeType(mixed);
    // One end needs casting, so a new range is made and the caller's range stays as it was. The
    // two inclusion flags differ on purpose, so that swapping them in the copy would show.
    ASSERT_NE(mixed.get(), cast.get());
    EXPECT_FALSE(cast->LeftIncluded);
    EXPECT_TRUE(cast->RightIncluded);
    EXPECT_EQ(1026663, cast->LeftValue->get_Long());
    ASSERT_EQ(kDate, cast->RightValue->get_Type());
    EXPECT_EQ(2005 * 512 + 3 * 32 + 9, cast->RightValue->get_Long());
}

TEST_F(FldDateTimeTest, TheFamilyAnswersItsInterfacesOnly)
{
    for (const uint32_t type : {kDate, kTime, kDateTime})
    {
        // The three fields live in one table without a Restart between them, so each gets a name
        // of its own: f16, f17 and f18.
        FldDateTime_Imp& field = NewField(type, ("f" + std::to_string(type)).c_str());
        EXPECT_EQ(type, field.get_Type());
        // The expected pointer is cast to I_Field first, because with several base interfaces the
        // address of that part can differ from the address of the object.
        EXPECT_EQ(static_cast<I_Field*>(&field), field.QueryInterface(IID_I_Field)) << type;
        EXPECT_TRUE(field.QueryInterface(IID_I_Encryptable)) << type;
        EXPECT_FALSE(field.QueryInterface(IID_I_FldApproximate)) << type;
    }
}

} // namespace
} // namespace qmx
