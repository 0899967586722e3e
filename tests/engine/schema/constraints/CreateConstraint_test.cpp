// The constraint factory for the one-field index and unique constraints: what it
// builds from a field or an array of one field, and how it refuses the rest.
#include <gtest/gtest.h>

#include <functional>

#include "base/errors/xException.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/Array.h"
#include "base/values/ValueFactory.h"
#include "engine/schema/constraints/CreateConstraint.h"
#include "tests/support/FakeFieldEx.h"
#include "tests/support/FakeTableEx.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

class CreateConstraintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        internal::RegisterStandardValues();
        table = smart_ptr<test::FakeTableEx>(new test::FakeTableEx(u"T"));
        field = smart_ptr<test::FakeFieldEx>(new test::FakeFieldEx(String("Price"), 8, nullptr));
    }

    smart_ptr<I_Constraint> Make(EConstraintKind kind, const smart_ptr<I_Property>& property)
    {
        const smart_ptr<PropertyContainer> properties(new PropertyContainer());
        if (property)
            properties->Add(property);
        return CreateConstraint(smart_ptr<I_Table>(table.get()), String("C"), kind, kConstraintLevel_Field, true,
                                properties);
    }

    smart_ptr<FieldArray> Fields(uint32_t count)
    {
        smart_ptr<FieldArray> fields(new FieldArray(4, true));
        for (uint32_t i = 0; i < count; ++i)
            fields->AddItem(smart_ptr<I_Field>(field.get()));
        return fields;
    }

    smart_ptr<test::FakeTableEx> table;
    smart_ptr<test::FakeFieldEx> field;
};

TEST_F(CreateConstraintTest, AFieldOrAnArrayOfOneFieldMakesTheConstraintOverIt)
{
    const struct
    {
        EConstraintKind kind;
        smart_ptr<I_Property> property;
    } cases[] = {
        {kConstraint_PrimaryKey, smart_ptr<I_Property>(new Prop_PrimaryKey(smart_ptr<I_Field>(field.get())))},
        {kConstraint_PrimaryKey, smart_ptr<I_Property>(new Prop_PrimaryKey(Fields(1)))},
        {kConstraint_Unique, smart_ptr<I_Property>(new Prop_Unique(smart_ptr<I_Field>(field.get())))},
        {kConstraint_Unique, smart_ptr<I_Property>(new Prop_Unique(Fields(1)))},
        {kConstraint_Index, smart_ptr<I_Property>(new Prop_Indexed(smart_ptr<I_Field>(field.get())))},
        {kConstraint_Index, smart_ptr<I_Property>(new Prop_Indexed(Fields(1)))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        const smart_ptr<I_Constraint> constraint = Make(c.kind, c.property);
        ASSERT_TRUE(constraint);
        EXPECT_EQ(constraint->get_Kind(), c.kind);
        EXPECT_TRUE(constraint->get_Name() == String("C"));
        EXPECT_EQ(constraint->get_Level(), kConstraintLevel_Field);
        EXPECT_TRUE(constraint->get_IsTemporary());
        EXPECT_EQ(constraint->get_FieldCount(), 1);
        EXPECT_EQ(constraint->get_Field(1).get(), static_cast<I_FieldEx*>(field.get()));
        EXPECT_FALSE(constraint->get_Field(2));
        EXPECT_TRUE(constraint->get_DependOn(smart_ptr<const I_FieldEx>(field.get())));
    }
}

TEST_F(CreateConstraintTest, AFieldGivenDirectlyMakesWhatItsPropertyMakes)
{
    const struct
    {
        EConstraintKind kind;
        smart_ptr<I_Property> property;
        const char* propertyName;
    } cases[] = {
        {kConstraint_PrimaryKey, smart_ptr<I_Property>(new Prop_PrimaryKey(smart_ptr<I_Field>(field.get()))),
         "PrimaryKey"},
        {kConstraint_Unique, smart_ptr<I_Property>(new Prop_Unique(smart_ptr<I_Field>(field.get()))), "Unique"},
        {kConstraint_Index, smart_ptr<I_Property>(new Prop_Indexed(smart_ptr<I_Field>(field.get()))), "Index"},
    };
    const smart_ptr<I_Table> owner(table.get());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        const smart_ptr<I_Constraint> expected = Make(c.kind, c.property);
        const smart_ptr<I_Constraint> made =
            CreateFieldConstraint(owner, String("C"), c.kind, kConstraintLevel_Field, true, field.get());
        ASSERT_TRUE(made);
        EXPECT_EQ(made->get_Kind(), expected->get_Kind());
        EXPECT_TRUE(made->get_Name() == expected->get_Name());
        EXPECT_EQ(made->get_Level(), expected->get_Level());
        EXPECT_EQ(made->get_IsTemporary(), expected->get_IsTemporary());
        EXPECT_EQ(made->get_FieldCount(), 1);
        EXPECT_EQ(made->get_Field(1).get(), expected->get_Field(1).get());

        // No field, as a property naming nothing.
        for (const bool direct : {false, true})
        {
            try
            {
                if (direct)
                    CreateFieldConstraint(owner, String("C"), c.kind, kConstraintLevel_Field, true, nullptr);
                else
                    Make(c.kind, smart_ptr<I_Property>(new PropertyIUnknown(String(c.propertyName), nullptr)));
                ADD_FAILURE() << "made without a field";
            }
            catch (const xException& e)
            {
                EXPECT_EQ(e.get_ErrorCode(), 0x2350Du);
                EXPECT_TRUE(e.get_Param(1) == String(c.propertyName));
                EXPECT_TRUE(e.get_Param(2) == String("I_FieldEx_Ptr or ArrayOfFields_Ptr"));
            }
        }
    }
    EXPECT_FALSE(CreateFieldConstraint(owner, String("C"), kConstraint_Check, kConstraintLevel_Field, true,
                                       field.get()));
}

TEST_F(CreateConstraintTest, OtherRequestsAreRefused)
{
    const struct
    {
        const char* what;
        EConstraintKind kind;
        smart_ptr<I_Property> property;
        uint32_t error;
    } cases[] = {
        {"no Unique property", kConstraint_Unique, nullptr, 0x23507},
        {"an Index property under Unique", kConstraint_Unique,
         smart_ptr<I_Property>(new Prop_Indexed(smart_ptr<I_Field>(field.get()))), 0x23507},
        {"an empty array", kConstraint_Index, smart_ptr<I_Property>(new Prop_Indexed(Fields(0))), 0x9050B},
        {"two fields", kConstraint_Index, smart_ptr<I_Property>(new Prop_Indexed(Fields(2))), 0xA000},
        {"a table in place of a field", kConstraint_Unique,
         smart_ptr<I_Property>(new PropertyIUnknown(String("Unique"), smart_ptr<I_Unknown>(table.get()))), 0x2350D},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        try
        {
            Make(c.kind, c.property);
            ADD_FAILURE() << "made";
        }
        catch (const xException& e)
        {
            EXPECT_EQ(e.get_ErrorCode(), c.error);
        }
    }
    EXPECT_FALSE(Make(static_cast<EConstraintKind>(5), nullptr));
}

} // namespace
} // namespace qmx
