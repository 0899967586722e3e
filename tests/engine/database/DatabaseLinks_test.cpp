// A foreign key between two tables of a database, over a link on values: how it is
// stored, and that every way of dropping it (its referencing table, its link) first
// takes its link out of the referenced key, so that the key table's records can be
// deleted afterwards and the key dropped.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/text/DbFileNames.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/database/Database_imp.h"
#include "engine/schema/constraints/Constraint_ForeignKey.h"
#include "engine/schema/constraints/DependableFromLink.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/tables/Table.h"
#include "tests/engine/storage/VolumeTestKit.h"
#include "tests/support/KeyValueLink.h"
#include "tests/support/MemorySchema.h"
#include "tests/support/PairsLink.h"

namespace qmx
{
namespace
{

constexpr EValueAccess kPlain = kValueAccess_Completion;

// Turns the outcome of an action into one number, the code of the xException it throws or 0 when
// it returns, so that refusal and success are both checked with EXPECT_EQ. Exceptions of other
// types pass through.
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

class DatabaseLinksTest : public test::VolumeFixture
{
protected:
    void SetUp() override
    {
        VolumeFixture::SetUp();
        internal::RegisterStandardValues();
        SetDefaultExtentions();
        // ForgetAll needs no schema object, so what it clears outlives a single one; clearing
        // before and after each test keeps one test's items out of the next one's counts.
        test::MemorySchema::ForgetAll();
    }
    void TearDown() override
    {
        test::MemorySchema::ForgetAll();
        VolumeFixture::TearDown();
    }

    // An open database with T1 (id, primary key, records 1 and 2) and T2 (ref,
    // nullable, one record referring to 1), and a link on values between them that
    // both tables and the database hold, under ON DELETE Restrict.
    // With `selfLink`, one table T1 holds both fields.
    void MakeTables(const char* name, bool selfLink = false)
    {
        mDatabase = new Database(kStorage_Disk);
        mSchema = new test::MemorySchema(mDatabase.get());
        mDatabase->FinishConstruction();
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf(name).c_str())));
        mDatabase->Create();
        mKeys = smart_ptr<Table>(
            dynamic_cast<Table*>(mDatabase->CreateTableEx(String("T1"), kTblPermanent, kStorage_Default, 1).get()));
        // With selfLink both pointers name the same table, so the code below that goes through
        // mRefs works on T1, and "ref" becomes a second field of it.
        mRefs = selfLink ? mKeys
                         : smart_ptr<Table>(dynamic_cast<Table*>(
                               mDatabase->CreateTableEx(String("T2"), kTblPermanent, kStorage_Default, 1).get()));
        mId = smart_ptr<I_FieldEx>(mKeys->CreateField(String("id"), 8, 0, nullptr));
        mRef = smart_ptr<I_FieldEx>(mRefs->CreateField(String("ref"), 8, kFldNullable, nullptr));
        const smart_ptr<PropertyContainer> properties(new PropertyContainer());
        properties->Add(smart_ptr<I_Property>(new Prop_PrimaryKey(smart_ptr<I_Field>(mId.get()))));
        mKey = mKeys->CreateConstraint(u"PK_id", kConstraint_PrimaryKey, false, properties);
        for (const int32_t id : {1, 2})
        {
            mId->get_Value(kPlain)->put_Long(id);
            mKeys->AddRecord();
        }
        // The id matters only with selfLink, where the added record is then (id 3, ref 1) and
        // needs a key different from 1 and 2. With two tables the 3 is set in T1 but no T1 record
        // is added after it; T2 gets ref 1.
        mId->get_Value(kPlain)->put_Long(3);
        mRef->get_Value(kPlain)->put_Long(1);
        mRefs->AddRecord();
        mLink = new test::KeyValueLink(u"FK_ref", *mId, *mRef);
        // The link reports its end through this pointer into the fixture, so a test can still ask
        // about it after giving up mLink.
        mLink->destroyed = &mLinkDestroyed;
        mDatabase->AddLink(mLink);
        mKeys->AddLink(mLink);
        mRefs->AddLink(mLink);
    }

    // Needs MakeTables first, for the field, the link and the primary key it joins. The fixture
    // keeps no pointer to the new constraint, so that a dropped one is not held alive by the test.
    // T2's record already refers to an existing id, 1.
    void AddForeignKey()
    {
        const smart_ptr<I_Constraint> foreignKey(
            new Constraint_ForeignKey(String(u"FK_ref"), kConstraintLevel_Table, mRef.get(), mLink, mKey.get(), false));
        mRefs->AppendConstraint(foreignKey);
        mRefs->AddConstraint(foreignKey);
    }

    // Asks the primary key itself how many foreign keys refer to it, so it can be called only
    // while mKey is set, that is, before CloseAll.
    uint32_t ReferringLinks() const { return dynamic_cast<DependableFromLink&>(*mKey).get_ForeignKeyCount(); }

    // The items of the kind, under the parent item.
    size_t Items(SysItemKind kind, uint32_t parent) const
    {
        size_t count = 0;
        for (const test::MemorySchema::Item& item : mSchema->Items())
            count += item.kind == kind && item.parent == parent ? 1 : 0;
        return count;
    }

    // The id under which an object's own items are filed: passed as the parent to Items, it finds
    // what is stored beneath that database or table. An object that is not an
    // I_SchemaStorable_Impl makes the cast throw.
    template <class Object> static uint32_t ItemOf(Object& object)
    {
        return dynamic_cast<I_SchemaStorable_Impl&>(object).get_SchemaObjectID();
    }

    // Everything the test holds goes before the database closes.
    void CloseAll()
    {
        mLink = nullptr;
        mKey = nullptr;
        mId = mRef = nullptr;
        mKeys = mRefs = nullptr;
        mDatabase->Close();
        mDatabase = nullptr;
    }

    smart_ptr<Database> mDatabase;
    smart_ptr<test::MemorySchema> mSchema;
    smart_ptr<Table> mKeys, mRefs;
    smart_ptr<I_FieldEx> mId, mRef;
    smart_ptr<I_Constraint> mKey;
    smart_ptr<test::KeyValueLink> mLink;
    // Stays false while anything still holds the link. Tests set mLink to null before reading it,
    // since their own reference would keep the link alive.
    bool mLinkDestroyed = false;
};

TEST_F(DatabaseLinksTest, AForeignKeyIsStoredAsItsLinkUnderTheDatabaseAndATemporaryLinkNotAtAll)
{
    for (const bool temporary : {false, true})
    {
        SCOPED_TRACE(temporary ? "temporary link" : "stored link");
        MakeTables(temporary ? "temporary" : "stored");
        // Has to be set before AddForeignKey, because the link's item is expected to appear in
        // that call.
        mLink->temporary = temporary;
        const uint32_t database = ItemOf(*mDatabase);
        // Counted before the foreign key is added, so that the later comparison shows whether the
        // key itself added an item under its table.
        const size_t constraintItems = Items(kSysItem_Constraint, ItemOf(*mRefs));

        AddForeignKey();
        EXPECT_EQ(temporary ? 0u : 1u, Items(kSysItem_Link, database));
        EXPECT_EQ(!temporary, mLink->get_ParentObject() != nullptr) << "the database is made its parent";
        EXPECT_EQ(constraintItems, Items(kSysItem_Constraint, ItemOf(*mRefs))) << "no constraint item of its own";
        EXPECT_EQ(1u, Items(kSysItem_Constraint, ItemOf(*mKeys))) << "the key has one";
        CloseAll();
    }
}

TEST_F(DatabaseLinksTest, DroppingTheReferencingTableFreesTheKeyAndItsRecords)
{
    MakeTables("table");
    AddForeignKey();
    ASSERT_EQ(1u, ReferringLinks());
    EXPECT_EQ(0x23502u, CodeOf([&] { mKeys->DeleteRecord(1); })) << "referred to while T2 is there";

    // mRefs still holds the table object here, so the zero counts below come from the drop itself
    // and not from the table being destroyed.
    mDatabase->DropTable(smart_ptr<I_Table>(mRefs.get()));
    EXPECT_EQ(0u, ReferringLinks());
    EXPECT_EQ(0u, mDatabase->get_LinkCount());
    EXPECT_EQ(0u, mKeys->get_LinkCount());
    mLink = nullptr;
    EXPECT_TRUE(mLinkDestroyed) << "nothing holds the link any more, the key included";

    // The same deletion that was refused above now goes through and leaves one of the two records;
    // then the key, with nothing referring to it, can be dropped too.
    EXPECT_EQ(0u, CodeOf([&] { mKeys->DeleteRecord(1); }));
    EXPECT_EQ(1u, mKeys->get_RecordCount());
    EXPECT_EQ(0u, CodeOf([&] { mKeys->DropConstraint(mKey); }));
    EXPECT_FALSE(mKeys->get_PrimaryKey());
    CloseAll();
}

// Here the primary key and the foreign key sit in the same table. Dropping the primary key alone
// is refused, yet dropping the table must take both away without running into that refusal.
TEST_F(DatabaseLinksTest, ATableWhoseForeignKeyRefersToItsOwnKeyCanBeDropped)
{
    MakeTables("self", true);
    AddForeignKey();
    ASSERT_EQ(2u, mKeys->get_ConstraintCount());
    EXPECT_EQ(0x2350Fu, CodeOf([&] { mKeys->DropConstraint(mKey); })) << "the key alone cannot go";

    EXPECT_EQ(0u, CodeOf([&] { mDatabase->DropTable(smart_ptr<I_Table>(mKeys.get())); }));
    EXPECT_FALSE(mDatabase->get_Table(String("T1")));
    EXPECT_EQ(0u, mDatabase->get_LinkCount());
    mLink = nullptr;
    EXPECT_TRUE(mLinkDestroyed);
    CloseAll();
}

TEST_F(DatabaseLinksTest, DroppingTheLinkTakesTheForeignKeyOutOfItsTableAndTheKey)
{
    MakeTables("link");
    AddForeignKey();

    // Both tables stay, so this drop has to reach each holder of the link: the two tables, the
    // database and the primary key. T2's only constraint was the foreign key, hence its count of
    // 0.
    mDatabase->DropLink(smart_ptr<I_Link>(mLink.get()));
    EXPECT_EQ(0u, mRefs->get_ConstraintCount());
    EXPECT_EQ(0u, ReferringLinks());
    EXPECT_EQ(0u, mRefs->get_LinkCount());
    EXPECT_EQ(0u, mKeys->get_LinkCount());
    EXPECT_EQ(0u, mDatabase->get_LinkCount());
    EXPECT_EQ(1, mDatabase->get_Statistics()->Get(Db_Statistics::kDropLink));
    mLink = nullptr;
    EXPECT_TRUE(mLinkDestroyed);

    // No T1 record has id 9, so adding this one succeeds only if the foreign key is no longer
    // enforced. The older T2 record still holds ref 1, yet T1's record can be deleted.
    mRef->get_Value(kPlain)->put_Long(9);
    EXPECT_EQ(0u, CodeOf([&] { mRefs->AddRecord(); })) << "nothing is referred to any more";
    EXPECT_EQ(0u, CodeOf([&] { mKeys->DeleteRecord(1); }));
    CloseAll();
}

// No foreign key is added in this test: T1 and T2 share two plain links, the one on values from
// MakeTables and a second one made here.
TEST_F(DatabaseLinksTest, ADroppedTableTakesItsLinksOutOfTheOtherTableAndAStoredOneOutOfTheCatalogue)
{
    MakeTables("binary");
    const smart_ptr<test::PairsLink> binary(new test::PairsLink(smart_ptr<I_DatabaseEx>(mDatabase.get()), u"T1_T2",
                                                                smart_ptr<I_Table>(mKeys.get()),
                                                                smart_ptr<I_Table>(mRefs.get())));
    // The parent is set before the link is written, so that its item is filed under the database,
    // where the count below looks for it. The link on values was not written, so that count is 1.
    binary->put_ParentObject(mDatabase.get());
    binary->WriteToSchema(false);
    const uint32_t database = ItemOf(*mDatabase);
    ASSERT_EQ(1u, Items(kSysItem_Link, database));
    mDatabase->AddLink(binary);
    mKeys->AddLink(binary);
    mRefs->AddLink(binary);

    mDatabase->DropTable(smart_ptr<I_Table>(mRefs.get()));
    EXPECT_EQ(0u, Items(kSysItem_Link, database)) << "its item is dropped";
    EXPECT_FALSE(mKeys->get_Link(String(u"T1_T2")));
    EXPECT_EQ(0u, mKeys->get_LinkCount());
    EXPECT_EQ(0u, mDatabase->get_LinkCount()) << "the link on values of the table went too";
    // Two drops are counted for one DropTable call, one for each link that T2 took part in.
    EXPECT_EQ(2, mDatabase->get_Statistics()->Get(Db_Statistics::kDropLink));
    CloseAll();
}

} // namespace
} // namespace qmx
