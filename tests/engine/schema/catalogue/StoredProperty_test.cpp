// Custom properties of schema objects on a database on disk: the property's typed
// access through its text, setting and removing a property with its catalogue items,
// long values in the long-text column, the database's own custom properties and its
// index styles read back after reopening, and the static flag objects are born with.
#include <string>

#include <gtest/gtest.h>

#include "base/io/PropertyContainer.h"
#include "base/object/I_IndexStyle.h"
#include "engine/database/IndexStyle.h"
#include "engine/schema/catalogue/StoredProperty.h"
#include "tests/engine/schema/catalogue/CatalogueTestKit.h"

namespace qmx
{
namespace
{

// Writes custom properties and index styles to a new database on disk, then closes and reopens it,
// so that what is compared has come back from the file rather than from memory. Owner gives the
// database as the schema object that PutCustomProperty and DropCustomProperty work on, ItemCount
// measures how many catalogue items a change adds or removes, and Value reads a property's text by
// name. Two tests need no reopening: one reads a property through its typed accessors, the other
// creates objects under different parents and looks at the static flag they start with.
class StoredPropertyTest : public test::CatalogueFixture
{
protected:
    static I_SchemaStorable_Impl& Owner(Database& database) { return database; }
    static uint32_t ItemCount(Database& database)
    {
        return Catalogue(database).get_SysItem().get_Table()->get_RecordCount();
    }
    static std::string Value(Database& database, const char* name)
    {
        // A name that is not found gives a null pointer, reported as "(none)" so that a missing
        // property cannot be mistaken for one with an empty text.
        const smart_ptr<I_Property> property = Owner(database).GetProperties()->get_Property(String(name));
        return property ? test::Utf8(property->get_String()) : "(none)";
    }
};

TEST_F(StoredPropertyTest, TypedAccessGoesThroughTheText)
{
    const smart_ptr<StoredProperty> property(new StoredProperty(String("p")));
    EXPECT_EQ(kPropertyString, property->get_Type());
    property->put_Boolean(true);
    EXPECT_EQ("1", test::Utf8(property->get_String()));
    // The number is kept as text and parsed again on reading; any nonzero number, here -42, also
    // reads as true.
    property->put_Long(-42);
    EXPECT_EQ(-42, property->get_Long());
    EXPECT_TRUE(property->get_Boolean());
    property->put_String(String("abc"));
    // Text that is not a number reads as 0 and false instead of throwing.
    EXPECT_EQ(0, property->get_Long());
    EXPECT_FALSE(property->get_Boolean());
    // The typed setters never change the type: after a Boolean, a Long and a String it is still
    // the string type.
    EXPECT_EQ(kPropertyString, property->get_Type());
    EXPECT_FALSE(property->Clone());
}

TEST_F(StoredPropertyTest, SettingReusesTheItemAndRemovingTakesItWithItsThreePropertyItems)
{
    const smart_ptr<Database> database = NewDatabase("custom");
    // Later counts are compared with this one, so the test does not depend on how many items a new
    // database already holds.
    const uint32_t before = ItemCount(*database);
    PutCustomProperty(Owner(*database), String("Color"), String("red"));
    EXPECT_EQ(before + 4, ItemCount(*database)) << "the property's item and its Name, Type and Value";
    // Names match without regard to case, so this overwrites the value of "Color" in place: no
    // item is added and the first spelling of the name stays.
    PutCustomProperty(Owner(*database), String("COLOR"), String("blue"));
    EXPECT_EQ(before + 4, ItemCount(*database));
    ASSERT_EQ(1u, Owner(*database).GetProperties()->get_Count());
    EXPECT_EQ("Color", test::Utf8(Owner(*database).GetProperties()->get_Property(1)->get_Name()));

    // 503 characters stay in the value column, 504 go to the long-text column.
    PutCustomProperty(Owner(*database), String("Short"), String(std::string(503, 's').c_str()));
    PutCustomProperty(Owner(*database), String("Long"), String(std::string(504, 'l').c_str()));
    database->Close();
    database->Open();
    EXPECT_EQ("blue", Value(*database, "color"));
    EXPECT_EQ(std::string(503, 's'), Value(*database, "Short"));
    EXPECT_EQ(std::string(504, 'l'), Value(*database, "Long"));
    EXPECT_EQ(3u, Owner(*database).GetProperties()->get_Count());

    // Reading twice leaves one object per item.
    database->Close();
    // The same Database object is opened again, so a read that appended to the properties still
    // held would give 6 here instead of 3.
    database->Open();
    EXPECT_EQ(3u, Owner(*database).GetProperties()->get_Count());

    DropCustomProperty(Owner(*database), String("short"));
    DropCustomProperty(Owner(*database), String("Long"));
    // Dropping a name that does not exist is no error and removes nothing.
    DropCustomProperty(Owner(*database), String("absent"));
    // Three properties took 12 items; dropping two gives back 8, which leaves the 4 of "Color".
    EXPECT_EQ(before + 4, ItemCount(*database));
    database->Close();
    database->Open();
    EXPECT_EQ("(none)", Value(*database, "Short"));
    EXPECT_EQ(1u, Owner(*database).GetProperties()->get_Count());
    database->Close();
}

TEST_F(StoredPropertyTest, LastingIndexStylesAreStoredWithTheirOptionsAndReadBack)
{
    const smart_ptr<Database> database = NewDatabase("styles");
    const smart_ptr<I_IndexStyle> words = database->CreateIndexStyle(String("Words"), false);
    // The option is added after the style was created, so the test also shows that a later change
    // to a lasting style reaches the disk.
    dynamic_cast<PropertyContainer&>(*words).Add(smart_ptr<I_Property>(new Prop_IgnoreLength(3)));
    const uint32_t id = words->get_ID();
    // The second argument makes this style temporary; the count of 1 after reopening shows that it
    // was not stored.
    database->CreateIndexStyle(String("Passing"), true);
    database->Close();
    database->Open();

    ASSERT_EQ(1u, database->get_IndexStyleCount());
    const smart_ptr<I_IndexStyle> read = database->get_IndexStyle_ByIndex(1);
    EXPECT_EQ("Words", test::Utf8(read->get_Name()));
    EXPECT_EQ(id, read->get_ID());
    // The options are reached through the PropertyContainer side of the style; the reference cast
    // throws if the object has no such side.
    const smart_ptr<I_Property> length = dynamic_cast<PropertyContainer&>(*read).get_Property(String("IgnoreLength"));
    ASSERT_TRUE(length);
    EXPECT_EQ(3, length->get_Long());
    // The name is already taken by the style read back from disk, so creation is refused just as
    // it would be in the session that made it.
    EXPECT_EQ(0x84501u, test::ErrorOf([&] { database->CreateIndexStyle(String("Words"), false); }).code);
    database->Close();
}

TEST_F(StoredPropertyTest, AnObjectTakesItsParentsStaticFlagOrIsStaticWithoutOne)
{
    const smart_ptr<Database> database = NewDatabase("static");
    const smart_ptr<test::StorableObject> loose(new test::StorableObject(nullptr, kSysItem_Table));
    EXPECT_TRUE(loose->get_IsStatic());
    const smart_ptr<test::StorableObject> underOpen(
        new test::StorableObject(static_cast<I_SchemaStorable*>(database.get()), kSysItem_Table));
    EXPECT_FALSE(underOpen->get_IsStatic());
    // The flag is changed before the child is made, which shows that the child takes the parent's
    // present flag and not the one the parent was born with.
    loose->put_IsStatic(false);
    const smart_ptr<test::StorableObject> child(new test::StorableObject(loose.get(), kSysItem_Field));
    EXPECT_FALSE(child->get_IsStatic());
    database->Close();
    // The same parent now gives the opposite result: under a closed database a new object is
    // static, so the object must be made after Close.
    const smart_ptr<test::StorableObject> underClosed(
        new test::StorableObject(static_cast<I_SchemaStorable*>(database.get()), kSysItem_Table));
    EXPECT_TRUE(underClosed->get_IsStatic());
}

} // namespace
} // namespace qmx
