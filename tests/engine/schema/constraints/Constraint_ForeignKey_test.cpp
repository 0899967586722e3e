// Foreign keys over RAM tables and a link on values between T1.id (the primary key)
// and T2.ref: the reference test of added and updated records, the registration of
// the link with the key while the foreign key belongs to its table, and what
// dropping the foreign key leaves behind.
#include <gtest/gtest.h>

#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "engine/schema/constraints/Constraint_ForeignKey.h"
#include "engine/schema/constraints/Constraint_Keys.h"
#include "engine/schema/fields/FieldFlags.h"
#include "tests/engine/schema/tables/TableFixture.h"
#include "tests/support/KeyValueLink.h"

namespace qmx
{
namespace test
{
namespace
{

// Sets up T1 with the primary key id and the records 1 and 2, and T2 with a nullable field ref,
// then tests references from T2 to T1. The link between the two fields is made in SetUp but
// registered only by AddForeignKey, so a test can first act on the tables without it. AddRef puts
// values through the foreign key, and KeySide looks at the same relation from the key, which
// counts the foreign keys that rely on it. TearDown has to take the link out of both tables again.
class ConstraintForeignKeyTest : public TableFixture
{
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        mKeys = MakeTable(u"T1");
        mRefs = MakeTable(u"T2");
        mId = AddLong(*mKeys, u"id");
        mRef = FieldEx(mRefs->CreateField(String(u"ref"), 8, kFldNullable, nullptr));
        mRef->get_Storage()->MakeIndexed();
        const smart_ptr<PropertyContainer> properties(new PropertyContainer());
        properties->Add(smart_ptr<I_Property>(new Prop_PrimaryKey(smart_ptr<I_Field>(mId.get()))));
        mKey = mKeys->CreateConstraint(u"PK_id", kConstraint_PrimaryKey, true, properties);
        // Added after the key, so both records enter under it; they are the only values that ref
        // may take.
        AddRecords(*mKeys, *mId, {1, 2});
        mLink = new KeyValueLink(u"FK_ref", *mId, *mRef);
    }

    void TearDown() override
    {
        // The tables hold the link and the link names the tables: part them.
        mKeys->RemoveLink(mLink);
        // This also runs after tests that never registered the link, so RemoveLink must put up
        // with a link the table does not hold.
        mRefs->RemoveLink(mLink);
        TableFixture::TearDown();
    }

    // The foreign key as the factory hands it to the table, its link registered with
    // both tables.
    smart_ptr<I_Constraint> AddForeignKey()
    {
        mKeys->AddLink(mLink);
        mRefs->AddLink(mLink);
        const smart_ptr<I_Constraint> foreignKey(
            new Constraint_ForeignKey(String(u"FK_ref"), kConstraintLevel_Table, mRef.get(), mLink, mKey.get(), true));
        // The constraint is built directly and not by CreateConstraint, as the key was, so the
        // steps that attach it to the table are made by hand.
        mRefs->AppendConstraint(foreignKey);
        mRefs->AddConstraint(foreignKey);
        return foreignKey;
    }

    // Adds a record to T2 with ref = value (0 for NULL).
    Thrown AddRef(int32_t value)
    {
        // Since 0 stands for NULL, a reference to a key value of 0 cannot be tested through this
        // helper.
        if (value == 0)
            mRef->put_IsNull(true, kPlain);
        else
            Set(*mRef, value);
        return ThrownBy([&] { mRefs->AddRecord(); });
    }

    DependableFromLink& KeySide() const { return dynamic_cast<DependableFromLink&>(*mKey); }

    smart_ptr<Table> mKeys, mRefs;
    smart_ptr<I_FieldEx> mId, mRef;
    smart_ptr<I_Constraint> mKey;
    smart_ptr<KeyValueLink> mLink;
};

TEST_F(ConstraintForeignKeyTest, ARecordMustReferToAKeyRecordUnlessItsReferenceIsNull)
{
    // No key has the value 99, but the record stays in T2 and later shows that adding a foreign
    // key, unlike adding a check, does not test existing records.
    ASSERT_EQ(0u, AddRef(99).code) << "without the foreign key anything goes";
    const smart_ptr<I_Constraint> foreignKey = AddForeignKey();
    EXPECT_EQ(1u, mRefs->get_ConstraintCount()) << "the record already there is not tested";
    EXPECT_EQ(kConstraint_ForeignKey, foreignKey->get_Kind());
    EXPECT_EQ(mLink.get(), foreignKey->get_Link().get());
    EXPECT_TRUE(foreignKey->get_DependOnLink(mLink));
    // This link joins the same two fields, so matching fields alone do not make a constraint
    // depend on a link.
    EXPECT_FALSE(foreignKey->get_DependOnLink(smart_ptr<I_Link>(new KeyValueLink(u"other", *mId, *mRef))));

    EXPECT_EQ(0u, AddRef(0).code);
    EXPECT_EQ(0u, AddRef(2).code);
    const Thrown refused = AddRef(3);
    EXPECT_EQ(0x23502u, refused.code);
    EXPECT_EQ("constraint", refused.kind);
    EXPECT_EQ("T2", refused.param);
    EXPECT_EQ("FK_ref", refused.param2);
    // The records hold 99, NULL and 2; the refused 3 was not stored.
    EXPECT_EQ(3u, mRefs->get_RecordCount());

    // Record 3 is the one that refers to 2. It stays current after the refused update, so the
    // second value is set without moving to it again.
    ASSERT_TRUE(mRefs->put_RecID(3));
    Set(*mRef, 7, kForUpdate);
    EXPECT_EQ(0x23502u, ThrownBy([&] { mRefs->UpdateRecord(3); }).code) << "an update is tested the same way";
    Set(*mRef, 1, kForUpdate);
    EXPECT_EQ(0u, ThrownBy([&] { mRefs->UpdateRecord(3); }).code);
}

TEST_F(ConstraintForeignKeyTest, TheKeyAsksTheLinkWhileTheForeignKeyBelongsToItsTable)
{
    const smart_ptr<I_Constraint> foreignKey = AddForeignKey();
    // Adding the foreign key to T2 is what registers it with the key of T1.
    EXPECT_EQ(1u, KeySide().get_ForeignKeyCount());
    ASSERT_EQ(0u, AddRef(1).code);

    // Record 1 of T1 is in use by the reference just added. The error names T1, where the deletion
    // was tried, but the constraint of T2 that forbids it.
    const Thrown refused = ThrownBy([&] { mKeys->DeleteRecord(1); });
    EXPECT_EQ(0x23502u, refused.code) << "the key's own check, through the link";
    EXPECT_EQ("T1", refused.param);
    EXPECT_EQ("FK_ref", refused.param2);
    // The key itself cannot be dropped either while its count of foreign keys is 1.
    EXPECT_EQ(0x2350Fu, ThrownBy([&] { mKeys->DropConstraint(mKey); }).code);

    // Must come before the key is dropped: it brings the count back to 0, and the same call that
    // was refused above then succeeds.
    mRefs->DropConstraint(foreignKey);
    EXPECT_EQ(0u, mRefs->get_ConstraintCount());
    EXPECT_EQ(0u, KeySide().get_ForeignKeyCount());
    // Asserted rather than expected, because the next line reads the first element.
    ASSERT_EQ(1u, mDatabase->get_DroppedLinks().size()) << "its link is dropped from the database";
    EXPECT_EQ(mLink.get(), mDatabase->get_DroppedLinks()[0].get());
    EXPECT_EQ(0u, ThrownBy([&] { mKeys->DropConstraint(mKey); }).code) << "nothing refers to the key any more";
    EXPECT_FALSE(mKeys->get_PrimaryKey());
}

TEST_F(ConstraintForeignKeyTest, AForeignKeyNeedsALinkAndAReferencingField)
{
    // Each case leaves out one of the two and gives the other, so the error can only come from the
    // missing one; both give the same code.
    const struct
    {
        const char* what;
        I_FieldEx* field;
        smart_ptr<I_Link> link;
    } cases[] = {{"no link", mRef.get(), nullptr}, {"no field", nullptr, mLink}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Thrown thrown = ThrownBy(
            [&]
            {
                // The constructor is expected to throw, so no object comes into being; the pointer
                // would own it if it did not.
                const smart_ptr<I_Constraint> made(new Constraint_ForeignKey(String(u"FK_bad"), kConstraintLevel_Table,
                                                                             c.field, c.link, mKey.get(), true));
            });
        EXPECT_EQ(0x99513u, thrown.code);
    }
}

} // namespace
} // namespace test
} // namespace qmx
