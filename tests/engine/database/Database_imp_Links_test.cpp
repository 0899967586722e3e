// The database's link creation through the link factory, and the links of a file
// rebuilt when it is opened again: a foreign key over a link on values, and an
// ObjectPtr field that is its own link.
#include <gtest/gtest.h>

#include <functional>

#include "base/errors/xException.h"
#include "base/io/LinkProperties.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Link.h"
#include "base/object/I_TypedFields.h"
#include "engine/interfaces/I_Constraint.h"
#include "engine/schema/constraints/CreateConstraint.h"
#include "tests/engine/schema/catalogue/CatalogueTestKit.h"

namespace qmx
{
namespace
{

// Builds links and constraints through the engine's own schema calls and checks what they leave
// behind, first in the live database and, for the foreign key and the binary link, again in a
// second database object opened on the same file. MakeTables has to run first, since the helpers
// and tests work on the fixture's Keys and Refs pointers; Reopen then replaces those pointers with
// freshly read objects. Local pointers into the old database sit in inner blocks, so they are
// released before Reopen. Refusals are compared by error code through CodeOf.
constexpr EValueAccess kChange = kValueAccess_ForChange;

// Turns the outcome of an action into a number: the code of a thrown xException, or 0 when nothing
// was thrown. An expected refusal that does not happen therefore shows up as 0 against the
// expected code. Exceptions of other types pass through to the test framework.
uint32_t CodeOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const xException& e)
    {
        return e.get_ErrorCode();
    }
    return 0;
}

class DatabaseLinkCreationTest : public test::CatalogueFixture
{
protected:
    // The database goes before the page caches of the fixture do.
    void TearDown() override
    {
        Forget();
        CatalogueFixture::TearDown();
    }
    // Keys (id, primary key, ids 1 and 2) and Refs (ref, nullable) in a new database.
    void MakeTables(const char* name)
    {
        mDatabase = NewDatabase(name);
        mKeys = mDatabase->CreateTableEx(String("Keys"), kTblDefault, kStorage_Default, 1);
        mRefs = mDatabase->CreateTableEx(String("Refs"), kTblDefault, kStorage_Default, 1);
        const smart_ptr<I_Field> id = mKeys->CreateField(String("id"), 8, 0, nullptr);
        mRefs->CreateField(String("ref"), 8, 0x0001, nullptr);
        // The property holds the field object itself and not its name, so id has to exist before
        // the container is filled.
        const smart_ptr<PropertyContainer> key(new PropertyContainer());
        key->Add(smart_ptr<I_Property>(new Prop_PrimaryKey(id)));
        Constrainable(mKeys)->AddConstraint(CreateConstraint(smart_ptr<I_Table>(mKeys.get()), String("pk"),
                                                             kConstraint_PrimaryKey, kConstraintLevel_Field, false,
                                                             smart_ptr<const I_PropertyContainer>(key.get())));
        // The value is put into the field first and AddRecord then stores it. The ids go in as 1
        // and 2, in step with the record numbers that the deletions and link pairs of the tests
        // use.
        for (int32_t n : {1, 2})
        {
            id->get_Value(kChange)->put_Long(n);
            mKeys->AddRecord();
        }
    }

    // QueryInterface hands back an untyped pointer, so the cast is right just because the id asked
    // for names the same interface. The result is a raw pointer that holds no reference; it may be
    // used while the table is still held by mKeys or mRefs.
    static I_Constrainable* Constrainable(const smart_ptr<I_TableEx>& table)
    {
        return static_cast<I_Constrainable*>(table->QueryInterface(IID_I_Constrainable));
    }

    // Describes a key from Refs.ref to Keys.id: the referenced field comes first, the pointing
    // field second. The tests choose the deletion rule, while updates stay restricted.
    smart_ptr<I_PropertyContainer> ForeignKeyProperties(EOnDeletion rule) const
    {
        return Create_ForeignKey_Properties(mKeys->get_Field(String("id")), mRefs->get_Field(String("ref")), rule,
                                            kOnUpdate_Restrict);
    }

    // Once the foreign key stands, AddRecord is where it is checked: a value that Keys.id lacks
    // makes this throw 0x23502 and adds no record.
    uint32_t AddRef(int32_t value)
    {
        mRefs->get_Field(String("ref"))->get_Value(kChange)->put_Long(value);
        return mRefs->AddRecord();
    }

    // Closes the file and reads it with a new database object, so that later checks see what was
    // stored and not what was still in memory. The old objects are dropped before the new ones are
    // made. A failed ASSERT_TRUE returns from this function only, not from the test that called
    // it.
    void Reopen(const char* name)
    {
        mDatabase->Close();
        Forget();
        mDatabase = MakeDatabase(name);
        mDatabase->Open();
        mKeys = mDatabase->get_TableEx(String("Keys"));
        mRefs = mDatabase->get_TableEx(String("Refs"));
        ASSERT_TRUE(mKeys && mRefs);
    }

    // Lets go of the tables before the database, so no table pointer of the fixture outlives the
    // database it came from.
    void Forget()
    {
        mKeys = mRefs = nullptr;
        mDatabase = nullptr;
    }

    smart_ptr<Database> mDatabase;
    smart_ptr<I_TableEx> mKeys;
    smart_ptr<I_TableEx> mRefs;
};

// The codes show the order of the checks. The name "1bad" is refused with 0x81507 although the
// properties are null too, so the name is looked at first. With a good name the null properties
// give 0x99513, and an empty container gets as far as 0x23507.
TEST_F(DatabaseLinkCreationTest, CreateLinkChecksItsRequestBeforeTheFactory)
{
    MakeTables("requests");
    EXPECT_EQ(CodeOf([&] { mDatabase->CreateLink(String("1bad"), kLinkKind_OnValues, nullptr, false, true); }),
              0x81507u);
    EXPECT_EQ(CodeOf([&] { mDatabase->CreateLink(String("fk"), kLinkKind_OnValues, nullptr, false, true); }), 0x99513u);
    // A kind the factory makes nothing of gives nothing.
    const smart_ptr<PropertyContainer> none(new PropertyContainer());
    EXPECT_FALSE(mDatabase->CreateLink(String("nothing"), kLinkKind_ObjectsPtr, none, false, true));
    const smart_ptr<PropertyContainer> missing(new PropertyContainer());
    EXPECT_EQ(CodeOf([&] { mDatabase->CreateLink(String("fk"), kLinkKind_OnValues, missing, false, true); }), 0x23507u);
}

TEST_F(DatabaseLinkCreationTest, AnObjectPtrLinkIsANewFieldOfTheMainTable)
{
    MakeTables("objectptr");
    const smart_ptr<PropertyContainer> properties(new PropertyContainer());
    properties->Add(
        smart_ptr<I_Property>(new PropertyIUnknown(String("MainTable"), smart_ptr<I_Unknown>(mRefs.get()))));
    properties->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Table>(mKeys.get()))));
    properties->Add(smart_ptr<I_Property>(new Prop_OnDeletion(kOnDelete_Cascade)));
    const smart_ptr<I_Link> link = mDatabase->CreateLink(String("owner"), kLinkKind_ObjectPtr, properties, false, true);
    ASSERT_TRUE(link);
    const smart_ptr<I_Field> field = mRefs->get_Field(String("owner"));
    ASSERT_TRUE(field);
    // The link and the field are one object with two interfaces: asking the field for I_Link gives
    // the very address that CreateLink returned.
    EXPECT_EQ(static_cast<I_Link*>(field->QueryInterface(IID_I_Link)), link.get());
    EXPECT_EQ(smart_ptr<I_FldObjectPtr>(field)->get_Target().get(), static_cast<I_Table*>(mKeys.get()));
    EXPECT_EQ(link->get_OnDelete(), kOnDelete_Cascade);
    // The properties asked for no index; the field has one as a result of being a link.
    EXPECT_TRUE(field->get_Indexed());
}

TEST_F(DatabaseLinkCreationTest, AForeignKeyIsRebuiltFromTheFileAndStillHoldsItsRule)
{
    MakeTables("foreignkey");
    {
        const smart_ptr<I_Constraint> foreignKey = CreateConstraint(
            smart_ptr<I_Table>(mRefs.get()), String("fk"), kConstraint_ForeignKey, kConstraintLevel_Field, false,
            smart_ptr<const I_PropertyContainer>(ForeignKeyProperties(kOnDelete_Cascade).get()));
        Constrainable(mRefs)->AddConstraint(foreignKey);
        ASSERT_TRUE(foreignKey->get_Link());
        EXPECT_EQ(mDatabase->get_Link(String("fk")).get(), foreignKey->get_Link().get());
    }
    EXPECT_TRUE(mRefs->get_Field(String("ref"))->get_Indexed()) << "the pointer field became indexed";
    // Keys holds 1 and 2, so these two are accepted and 9 is refused. Refs is left with two
    // records, which the count at the end of the test builds on.
    AddRef(1);
    AddRef(2);
    EXPECT_EQ(CodeOf([&] { AddRef(9); }), 0x23502u);

    Reopen("foreignkey");
    const smart_ptr<I_Link> link = mDatabase->get_Link(String("fk"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->get_Kind(), kLinkKind_OnValues);
    EXPECT_EQ(link->get_OnDelete(), kOnDelete_Cascade);
    const smart_ptr<I_Constraint> rebuilt = Constrainable(mRefs)->get_Constraint(String("fk"));
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->get_Kind(), kConstraint_ForeignKey);
    EXPECT_EQ(rebuilt->get_Link().get(), link.get());
    EXPECT_EQ(CodeOf([&] { AddRef(9); }), 0x23502u);
    // Refs still holds 1 and 2, as both attempts with 9 were refused. Deleting the key 1 cascades
    // to the one record that refers to it, so 2 - 1 = 1 remains.
    mKeys->DeleteRecord(1);
    EXPECT_EQ(mRefs->get_RecordCount(), 1u);
}

TEST_F(DatabaseLinkCreationTest, ABinaryLinkIsRebuiltFromTheFileWithItsPairsAndOwner)
{
    MakeTables("binary");
    AddRef(1);
    AddRef(2);
    {
        const smart_ptr<I_Link> link = mDatabase->CreateLink(
            String("pairs"), kLinkKind_Binary,
            Create_Binary_Link_Properties(smart_ptr<I_Table>(mKeys.get()), smart_ptr<I_Table>(mRefs.get()), 1, 0,
                                          kOnDelete_Cascade, kStorage_Default),
            false, true);
        ASSERT_TRUE(link);
        link->put_Owner(smart_ptr<I_Table>(mRefs.get()));
        // A pair names the Keys record first and the Refs record second, so these two tie Refs
        // records 1 and 2 to Keys record 1.
        uint32_t first[2] = {1, 1};
        uint32_t second[2] = {1, 2};
        link->LinkRecords(first);
        link->LinkRecords(second);
    }
    Reopen("binary");
    const smart_ptr<I_Link> link = mDatabase->get_Link(String("pairs"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->get_Kind(), kLinkKind_Binary);
    EXPECT_EQ(link->get_OnDelete(), kOnDelete_Cascade);
    EXPECT_EQ(link->get_Owner().get(), static_cast<I_Table*>(mRefs.get()));
    const smart_ptr<const I_Table> keys(mKeys.get());
    const smart_ptr<const I_Table> refs(mRefs.get());
    // Counted from Keys record 1 the link reaches both Refs records; counted from Refs record 2 it
    // reaches the single Keys record 1.
    EXPECT_EQ(link->CountLinked(1, keys, refs, kToChild), 2u);
    EXPECT_EQ(link->CountLinked(2, refs, keys, kToChild), 1u);
    // One to many: a right record takes one left record only.
    uint32_t taken[2] = {2, 2};
    EXPECT_EQ(CodeOf([&] { link->LinkRecords(taken); }), 0x81519u);
    // The owner's record goes and takes its partner with it.
    mRefs->DeleteRecord(1);
    // Refs record 1 was tied to Keys record 1, so that one is deleted as well and just Keys record
    // 2 is left.
    EXPECT_EQ(mKeys->get_RecordCount(), 1u);
}

TEST_F(DatabaseLinkCreationTest, AForeignKeyNeedsAKeyOnTheReferencedTable)
{
    MakeTables("nokey");
    const smart_ptr<PropertyContainer> properties(new PropertyContainer());
    // The roles are turned round on purpose: the referenced side is Refs.ref, which has no key,
    // and the pointing side is Keys.id.
    properties->Add(smart_ptr<I_Property>(new Prop_Key(mRefs->get_Field(String("ref")))));
    properties->Add(smart_ptr<I_Property>(new Prop_Ptr(mKeys->get_Field(String("id")))));
    // Refs has no key: refused after the pointer (here Keys.id) was made indexed.
    EXPECT_EQ(CodeOf(
                  [&]
                  {
                      CreateConstraint(smart_ptr<I_Table>(mKeys.get()), String("back"), kConstraint_ForeignKey,
                                       kConstraintLevel_Field, false, properties);
                  }),
              0x23508u);
    // The refused constraint leaves no link behind under its name.
    EXPECT_FALSE(mDatabase->get_Link(String("back")));
    const smart_ptr<PropertyContainer> several(new PropertyContainer());
    EXPECT_EQ(CodeOf(
                  [&]
                  {
                      CreateConstraint(smart_ptr<I_Table>(mRefs.get()), String("fk"), kConstraint_ForeignKey,
                                       kConstraintLevel_Field, false, several);
                  }),
              0xA000u);
}

} // namespace
} // namespace qmx
