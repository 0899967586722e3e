// The Float and Double fields over the RAM table fixture: precision and scale from the
// creation properties and the defaults, the approximate interface, the column bytes
// of a value, precision and scale through the catalogue (items only where they differ
// from the defaults, a change back to a default kept), and the check on open of a
// static field against the stored numbers.
#include "engine/schema/fields/ZApproximate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_TypedFields.h"
#include "base/values/I_ValueApproximate.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_Schema.h"
#include "engine/schema/fields/MakeNewField.h"
#include "tests/engine/schema/fields/FieldStorageFixture.h"

namespace qmx
{
namespace
{

constexpr uint32_t kFloat = 12;
constexpr uint32_t kDouble = 13;
// Lies outside the uint16_t range of the properties, so it cannot be mistaken for a number to set,
// 0 included.
constexpr int32_t kNone = -1;

class ZApproximateTest : public test::FieldStorageFixture
{
protected:
    void ReleaseFields() override { fields.clear(); }

    // A field made by the field factory with "Precision" and "Scale" unless kNone.
    FldApproximate_Imp& NewField(uint32_t type, int32_t precision, int32_t scale, const char* name = "x")
    {
        const smart_ptr<PropertyContainer> properties(new PropertyContainer());
        if (precision != kNone)
            properties->Add(smart_ptr<I_Property>(new Prop_Precision(static_cast<uint16_t>(precision))));
        if (scale != kNone)
            properties->Add(smart_ptr<I_Property>(new Prop_Scale(static_cast<uint16_t>(scale))));
        // MakeNewField picks the class by type; both Float and Double fields are reached through
        // the common base FldApproximate_Imp.
        smart_ptr<FldApproximate_Imp> field(dynamic_cast<FldApproximate_Imp*>(MakeNewField(String(name), type)));
        field->FinishCreate(smart_ptr<I_Table>(table.get()), type, 0, properties);
        // FinishCreate has to come first, as it gives the field its table and properties; only
        // then is the column created.
        dynamic_cast<FldStorage&>(*field->get_Storage()).Create();
        // Keeps the field alive behind the returned reference. A test may make a second field and
        // go on using the first, since a growing vector moves only the pointers.
        fields.push_back(field);
        return *field;
    }

    static smart_ptr<I_SchemaStorable> Storable(FldApproximate_Imp& field)
    {
        return smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(&field));
    }

    // The stored text of the field's item, or "<none>".
    std::string Item(FldApproximate_Imp& field, SysItemKind kind)
    {
        // Tells a missing item from one whose text is empty; the text alone could not.
        bool found = false;
        const String text = table->get_TestSchema().GetProperty(Storable(field), kind, &found);
        if (!found)
            return "<none>";
        std::string bytes;
        // Narrowing each character is enough here because the items compared are decimal digits.
        for (int32_t i = 0; i < text.length(); ++i)
            bytes += static_cast<char>(text.c_str()[i]);
        return bytes;
    }

    // The field as a reopened database reads it from the catalogue: a new field of
    // that type, made with what the catalogue holds.
    smart_ptr<FldApproximate_Imp> Reopen(FldApproximate_Imp& field)
    {
        const smart_ptr<test::FieldTestSchema> schema(&table->get_TestSchema());
        // Kept in a member because the field returned has this table as its parent and must not
        // outlive it. A further call replaces the table, so only the latest field read may still
        // be in use.
        reopened = new test::FieldTestTable(schema);
        const smart_ptr<FldApproximate_Imp> read(
            dynamic_cast<FldApproximate_Imp*>(MakeNewField(field.get_Name(), field.get_Type())));
        read->put_ParentObject(static_cast<I_SchemaStorable*>(reopened.get()));
        // As the table marks a field it makes from its item: none was declared.
        read->put_IsStatic(false);
        // The items pass to the new field's object, so a test that also checks Item on the old
        // field does so before it calls Reopen.
        schema->MoveItems(static_cast<I_SchemaStorable*>(&field), static_cast<I_SchemaStorable*>(read.get()));
        read->ReadProperties();
        // Takes the field out of the new table's record; from here the returned pointer is what
        // holds it.
        reopened->get_Record()->RemoveField(smart_ptr<I_FieldEx>(read.get()));
        return read;
    }

    std::vector<smart_ptr<FldApproximate_Imp>> fields;
    smart_ptr<test::FieldTestTable> reopened;
};

TEST_F(ZApproximateTest, PrecisionAndScaleComeFromThePropertiesElseTheClassDefaults)
{
    // A missing number falls back by itself: a Double with only scale 2 gets 15 and 2, a Float
    // with only precision 4 gets 4 and 5. A precision of 20, above the default 15, is taken as
    // given.
    const struct
    {
        uint32_t type;
        int32_t precision;
        int32_t scale;
        uint16_t wantPrecision;
        uint16_t wantScale;
    } cases[] = {
        {kDouble, kNone, kNone, 15, 6}, {kFloat, kNone, kNone, 6, 5}, {kDouble, kNone, 2, 15, 2},
        {kFloat, 4, kNone, 4, 5},       {kDouble, 20, 10, 20, 10},
    };
    for (const auto& c : cases)
    {
        // Every case makes a field named "x", so each starts from a fresh table.
        Restart();
        FldApproximate_Imp& field = NewField(c.type, c.precision, c.scale);
        EXPECT_EQ(c.type, field.get_Type());
        EXPECT_EQ(c.wantPrecision, field.get_Precision()) << c.type << " " << c.precision << " " << c.scale;
        EXPECT_EQ(c.wantScale, field.get_Scale()) << c.type << " " << c.precision << " " << c.scale;
        // The value itself carries them.
        const I_ValueApproximate* value =
            static_cast<const I_ValueApproximate*>(field.get_Value()->QueryInterface(IID_I_ValueApproximate));
        ASSERT_TRUE(value);
        EXPECT_EQ(c.wantScale, value->get_Scale());
    }
}

TEST_F(ZApproximateTest, BothFieldsAnswerTheApproximateInterface)
{
    for (const uint32_t type : {kFloat, kDouble})
    {
        // Both fields live on the same table in this test, hence the two names.
        FldApproximate_Imp& field = NewField(type, kNone, kNone, type == kFloat ? "f" : "d");
        // QueryInterface hands out an untyped pointer, so it must already point at the right base
        // part of the object. The static_cast gives the address to compare with.
        EXPECT_EQ(static_cast<I_FldApproximate*>(&field), field.QueryInterface(IID_I_FldApproximate)) << type;
        EXPECT_EQ(static_cast<I_Field*>(&field), field.QueryInterface(IID_I_Field)) << type;
        EXPECT_FALSE(field.QueryInterface(IID_I_FldString)) << type;
    }
}

TEST_F(ZApproximateTest, ADoubleTakesAnEightByteSlotInTheVolumesOrder)
{
    FldApproximate_Imp& field = NewField(kDouble, kNone, kNone);
    // Room for two records is made first, so that writing record 2 lands inside the column: 2
    // slots of 8 bytes make the 16 checked below.
    table->put_RecordCount(2);
    field.get_Value()->put_Double(1.5);
    field.WriteValue(2);
    const smart_ptr<I_File> column = dynamic_cast<FldStorage&>(*field.get_Storage()).get_File()->get_FileStorage();
    ASSERT_EQ(16u, column->get_Length());
    std::vector<uint8_t> bytes(8);
    // Record 2 starts at byte 8, since records count from 1: (2 - 1) * 8.
    column->Read(reinterpret_cast<char*>(bytes.data()), uint64_t(8), 8);
    // As a 64-bit number 1.5 is 3FF8000000000000; with the lowest byte first, F8 and 3F come last.
    EXPECT_EQ((std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F}), bytes);
    // Overwrites the value in memory, so the 1.5 seen after ReadValue can only come from the
    // column. The exact comparison is sound because 1.5 has an exact binary form.
    field.get_Value()->put_Double(0);
    field.ReadValue(2);
    EXPECT_EQ(1.5, field.get_Value()->get_Double());
}

TEST_F(ZApproximateTest, PrecisionAndScaleGoThroughTheCatalogueAndSurviveANullableChange)
{
    FldApproximate_Imp& field = NewField(kDouble, 12, 4, "Price");
    field.WriteProperties();
    // Changed after WriteProperties, so the 3 read back later shows that the setter itself updates
    // the catalogue; the stored 4 would show up otherwise.
    field.put_Scale(3);
    // The change of nullability must leave the two numbers as they are, both in this field and in
    // what is read from the catalogue.
    field.put_Nullable(true);
    EXPECT_EQ(3u, field.get_Scale());
    EXPECT_EQ(12u, field.get_Precision());

    const smart_ptr<test::FieldTestSchema> schema(&table->get_TestSchema());
    // This local table hides the fixture's member of the same name and lives to the end of the
    // test, longer than the last use of the field read.
    const smart_ptr<test::FieldTestTable> reopened(new test::FieldTestTable(schema));
    const smart_ptr<FldApproximate_Imp> read(dynamic_cast<FldApproximate_Imp*>(MakeNewField(String("Price"), kDouble)));
    read->put_ParentObject(static_cast<I_SchemaStorable*>(reopened.get()));
    // As the table marks a field it makes from its item: none was declared.
    read->put_IsStatic(false);
    schema->MoveItems(static_cast<I_SchemaStorable*>(&field), static_cast<I_SchemaStorable*>(read.get()));
    read->ReadProperties();
    EXPECT_EQ(12u, read->get_Precision());
    EXPECT_EQ(3u, read->get_Scale());
    EXPECT_TRUE(read->get_Nullable());
    reopened->get_Record()->RemoveField(smart_ptr<I_FieldEx>(read.get()));
}

TEST_F(ZApproximateTest, OnlyNumbersThatDifferFromTheClassDefaultsAreWritten)
{
    // The default is that of the field's own class: 15 and 6 store nothing for a Double, but both
    // are written for a Float, whose defaults are 6 and 5.
    const struct
    {
        uint32_t type;
        int32_t precision;
        int32_t scale;
        const char* precisionItem;
        const char* scaleItem;
    } cases[] = {
        {kDouble, 15, 6, "<none>", "<none>"}, {kDouble, kNone, kNone, "<none>", "<none>"},
        {kDouble, 10, 6, "10", "<none>"},     {kDouble, 15, 2, "<none>", "2"},
        {kFloat, 6, 5, "<none>", "<none>"},   {kFloat, 15, 6, "15", "6"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.precision << "/" << c.scale);
        Restart();
        FldApproximate_Imp& field = NewField(c.type, c.precision, c.scale);
        field.WriteProperties();
        EXPECT_EQ(c.precisionItem, Item(field, kSysItem_Precision));
        EXPECT_EQ(c.scaleItem, Item(field, kSysItem_Scale));
        // The field's other items are written all the same.
        EXPECT_EQ(std::to_string(c.type), Item(field, kSysItem_FieldType));

        // Where an item was left out, the new field has to arrive at the same number from its
        // class default.
        const smart_ptr<FldApproximate_Imp> read = Reopen(field);
        EXPECT_EQ(field.get_Precision(), read->get_Precision());
        EXPECT_EQ(field.get_Scale(), read->get_Scale());
    }
}

TEST_F(ZApproximateTest, PuttingTheNumbersWritesRealChangesAndAChangeBackToTheDefaultSurvivesAReopen)
{
    // Once a number has been stored, going back to the default writes it out and does not remove
    // the item. From 15, the puts 9 and 15 make two writes and leave "15", while putting 15 over
    // an unstored 15 writes nothing.
    const struct
    {
        const char* what;
        int32_t created;            // precision at creation
        std::vector<uint16_t> puts; // put_Precision in turn, after WriteProperties
        uint32_t writes;            // "Precision" writes made by the puts
        const char* item;
        uint16_t reopened;
    } cases[] = {
        {"the current number", 10, {10}, 0, "10", 10},
        {"the default, no item stored", 15, {15}, 0, "<none>", 15},
        {"a new number", 15, {12}, 1, "12", 12},
        {"back to the default over a stored item", 10, {15}, 1, "15", 15},
        {"away and back", 15, {9, 15}, 2, "15", 15},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        FldApproximate_Imp& field = NewField(kDouble, c.created, kNone, "Price");
        field.WriteProperties();
        // WriteProperties makes writes of its own, so the count is taken after it and only the
        // difference belongs to the puts.
        const uint32_t before = table->get_TestSchema().get_WriteCount();
        for (const uint16_t precision : c.puts)
            field.put_Precision(precision);
        EXPECT_EQ(c.writes, table->get_TestSchema().get_WriteCount() - before);
        EXPECT_EQ(c.puts.back(), field.get_Precision());
        EXPECT_EQ(c.item, Item(field, kSysItem_Precision));
        EXPECT_EQ(c.reopened, Reopen(field)->get_Precision());
    }

    // The scale goes the same way.
    Restart();
    // Scale 2 differs from the Float default 5 and is stored, so the put of 5 below is a change
    // back over an existing item.
    FldApproximate_Imp& field = NewField(kFloat, kNone, 2, "Rate");
    field.WriteProperties();
    field.put_Scale(5);
    EXPECT_EQ("5", Item(field, kSysItem_Scale));
    EXPECT_EQ(5u, Reopen(field)->get_Scale());
}

TEST_F(ZApproximateTest, AStaticFieldMustMatchTheStoredNumbersOrTheDefaults)
{
    // A missing item counts as the class default, so a static Double made with 10 and 6 is refused
    // when nothing is stored. With 10 and 2 stored against 12 and 3 both differ, and the error
    // names Precision, which is compared first.
    const struct
    {
        const char* what;
        int32_t storedPrecision; // the field written before, kNone: the default
        int32_t storedScale;
        bool changedBack;   // its precision put back to the default after writing
        uint16_t precision; // the static field as the application makes it
        uint16_t scale;
        const char16_t* wrong; // the attribute refused, or null
    } cases[] = {
        {"no items, the defaults", kNone, kNone, false, 15, 6, nullptr},
        {"no item, another precision", kNone, kNone, false, 10, 6, u"Precision"},
        {"no item, another scale", kNone, kNone, false, 15, 2, u"Scale"},
        {"stored numbers matched", 10, 2, false, 10, 2, nullptr},
        {"stored precision, the default made", 10, kNone, false, 15, 6, u"Precision"},
        {"both differ, precision first", 10, 2, false, 12, 3, u"Precision"},
        {"a default stored after a change back", 10, kNone, true, 15, 6, nullptr},
        {"the old number after a change back", 10, kNone, true, 10, 6, u"Precision"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        FldApproximate_Imp& stored = NewField(kDouble, c.storedPrecision, c.storedScale, "Before");
        stored.WriteProperties();
        // Leaves an item "15" in place of "10", so the last two cases test against a stored
        // default and not against a missing item.
        if (c.changedBack)
            stored.put_Precision(stored.get_DefaultPrecision());
        FldApproximate_Imp& field = NewField(kDouble, c.precision, c.scale, "Amount");
        field.put_IsStatic(true);
        // The static field now finds the items of the field written before, as if an application
        // had declared it over an existing database.
        table->get_TestSchema().MoveItems(static_cast<I_SchemaStorable*>(&stored),
                                          static_cast<I_SchemaStorable*>(&field));
        try
        {
            field.ReadProperties();
            // Reached only when ReadProperties did not throw, so a case that names a wrong
            // attribute fails here instead of passing silently.
            EXPECT_FALSE(c.wrong) << "accepted";
        }
        catch (const xFieldError& e)
        {
            ASSERT_TRUE(c.wrong) << "refused";
            EXPECT_EQ(0x8050Fu, e.get_ErrorCode());
            // Parameter 1 of the error is the field's name and parameter 2 the attribute refused.
            EXPECT_TRUE(e.get_Param(1) == String("Amount"));
            EXPECT_TRUE(e.get_Param(2) == String(c.wrong));
        }
        // The check changes nothing.
        EXPECT_EQ(c.precision, field.get_Precision());
        EXPECT_EQ(c.scale, field.get_Scale());
    }
}

} // namespace
} // namespace qmx
