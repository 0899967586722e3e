// The Float and Double fields over the RAM table fixture: precision and scale from the
// creation properties and the defaults, the approximate interface, the column bytes
// of a value, and precision and scale through the catalogue.
#include "engine/schema/fields/ZApproximate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_TypedFields.h"
#include "base/values/I_ValueApproximate.h"
#include "engine/schema/I_Schema.h"
#include "engine/startup/MakeNewField.h"
#include "tests/engine/schema/fields/FieldStorageFixture.h"

namespace qmx
{
namespace
{

constexpr uint32_t kFloat = 12;
constexpr uint32_t kDouble = 13;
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
        smart_ptr<FldApproximate_Imp> field(dynamic_cast<FldApproximate_Imp*>(MakeNewField(String(name), type)));
        field->FinishCreate(smart_ptr<I_Table>(table.get()), type, 0, properties);
        dynamic_cast<FldStorage&>(*field->get_Storage()).Create();
        fields.push_back(field);
        return *field;
    }

    std::vector<smart_ptr<FldApproximate_Imp>> fields;
};

TEST_F(ZApproximateTest, PrecisionAndScaleComeFromThePropertiesElseTheClassDefaults)
{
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
        FldApproximate_Imp& field = NewField(type, kNone, kNone, type == kFloat ? "f" : "d");
        EXPECT_EQ(static_cast<I_FldApproximate*>(&field), field.QueryInterface(IID_I_FldApproximate)) << type;
        EXPECT_EQ(static_cast<I_Field*>(&field), field.QueryInterface(IID_I_Field)) << type;
        EXPECT_FALSE(field.QueryInterface(IID_I_FldString)) << type;
    }
}

TEST_F(ZApproximateTest, ADoubleTakesAnEightByteSlotInTheVolumesOrder)
{
    FldApproximate_Imp& field = NewField(kDouble, kNone, kNone);
    table->put_RecordCount(2);
    field.get_Value()->put_Double(1.5);
    field.WriteValue(2);
    const smart_ptr<I_File> column = dynamic_cast<FldStorage&>(*field.get_Storage()).get_File()->get_FileStorage();
    ASSERT_EQ(16u, column->get_Length());
    std::vector<uint8_t> bytes(8);
    column->Read(reinterpret_cast<char*>(bytes.data()), uint64_t(8), 8);
    EXPECT_EQ((std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F}), bytes);
    field.get_Value()->put_Double(0);
    field.ReadValue(2);
    EXPECT_EQ(1.5, field.get_Value()->get_Double());
}

TEST_F(ZApproximateTest, PrecisionAndScaleGoThroughTheCatalogueAndSurviveANullableChange)
{
    FldApproximate_Imp& field = NewField(kDouble, 12, 4, "Price");
    field.WriteProperties();
    field.put_Scale(3);
    field.put_Nullable(true);
    EXPECT_EQ(3u, field.get_Scale());
    EXPECT_EQ(12u, field.get_Precision());

    const smart_ptr<test::FieldTestSchema> schema(&table->get_TestSchema());
    const smart_ptr<test::FieldTestTable> reopened(new test::FieldTestTable(schema));
    const smart_ptr<FldApproximate_Imp> read(dynamic_cast<FldApproximate_Imp*>(MakeNewField(String("Price"), kDouble)));
    read->put_ParentObject(static_cast<I_SchemaStorable*>(reopened.get()));
    schema->MoveItems(static_cast<I_SchemaStorable*>(&field), static_cast<I_SchemaStorable*>(read.get()));
    read->ReadProperties();
    EXPECT_EQ(12u, read->get_Precision());
    EXPECT_EQ(3u, read->get_Scale());
    EXPECT_TRUE(read->get_Nullable());
    reopened->get_Record()->RemoveField(smart_ptr<I_FieldEx>(read.get()));
}

} // namespace
} // namespace qmx
