// The writing and reading protocol of schema objects over the real catalogue: items
// made once, the opening flag seen below the object being read, and children whose
// reading fails.
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/Property.h"
#include "base/io/PropertyContainer.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/schema/catalogue/StoredProperty.h"
#include "tests/engine/schema/catalogue/CatalogueTestKit.h"

namespace qmx
{
namespace
{

using test::StorableObject;

// Gives each test a new, open database, whose catalogue the objects write to and read from.
class SchemaStorableTest : public test::CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        mDatabase = NewDatabase("storable");
    }
    // The database is closed and released before the base fixture clears up, the reverse of SetUp.
    void TearDown() override
    {
        mDatabase->Close();
        mDatabase = nullptr;
        CatalogueFixture::TearDown();
    }

    // Counts all records of the item table, whoever owns them, so the tests compare it with a
    // value taken beforehand.
    uint32_t ItemCount() const { return Catalogue(*mDatabase).get_SysItem().get_Table()->get_RecordCount(); }

    // The database itself serves as the parent of the topmost objects.
    I_SchemaStorable* Root() const { return static_cast<I_SchemaStorable*>(mDatabase.get()); }

    smart_ptr<Database> mDatabase;
};

TEST_F(SchemaStorableTest, TheFirstWriteMakesTheItemAndLaterWritesReuseIt)
{
    const smart_ptr<StorableObject> object(new StorableObject(Root(), kSysItem_View));
    // 0 means that the object has no item yet.
    EXPECT_EQ(object->get_SchemaObjectID(), 0u);
    EXPECT_EQ(object->get_Schema().get(), mDatabase->get_Schema().get()) << "taken from the parent";
    const uint32_t before = ItemCount();
    object->WriteToSchema(false);
    const uint32_t id = object->get_SchemaObjectID();
    // IDs follow the record count: with n items in the table, the new one gets n + 1.
    EXPECT_EQ(id, before + 1);
    // The parent is the database, whose own item has ID 1.
    EXPECT_EQ(ULongAt(Catalogue(*mDatabase).get_SysItem().get_Table(), id, "ParentPtr"), 1u);
    // The object kept its ID from the first write, so this one updates that item and adds none.
    object->WriteToSchema(true);
    EXPECT_EQ(object->get_SchemaObjectID(), id);
    EXPECT_EQ(ItemCount(), before + 1);

    object->put_ParentObject(nullptr);
    EXPECT_TRUE(object->get_Schema()) << "a null parent keeps the schema";
}

TEST_F(SchemaStorableTest, ObjectsBelowTheOneBeingReadSeeTheOpeningFlagUntilItEndsEvenOnAThrow)
{
    const smart_ptr<StorableObject> root(new StorableObject(nullptr, kSysItem_Database));
    // Without a parent there is nothing to take the schema from, so it is set by hand.
    root->put_Schema(mDatabase->get_Schema());
    const smart_ptr<StorableObject> child(new StorableObject(root.get(), kSysItem_Table));
    const smart_ptr<StorableObject> grandchild(new StorableObject(child.get(), kSysItem_Field));
    // The first round ends normally, the second by an exception; the flag has to be gone after
    // both.
    for (const bool hookThrows : {false, true})
    {
        bool seen = false;
        // The hook refers to variables of this round, so each round installs its own before it
        // reads.
        root->mOnRead = [&](StorableObject&)
        {
            // Asks two levels below the object being read, so the answer has to come up through
            // the parents.
            seen = grandchild->get_DbOpening();
            if (hookThrows)
                throw xInternalError(0x99000, "hook");
        };
        bool thrown = false;
        try
        {
            root->ReadFromSchema();
        }
        catch (const xException&)
        {
            thrown = true;
        }
        // The reader clears its flag but lets the exception out; only errors of children are
        // caught on the way.
        EXPECT_EQ(thrown, hookThrows);
        EXPECT_TRUE(seen) << hookThrows;
        // A flag left standing after the throw would make every object below look as if the
        // database were still opening.
        EXPECT_FALSE(grandchild->get_DbOpening()) << hookThrows;
        EXPECT_FALSE(root->get_DbOpening()) << hookThrows;
    }
}

// A schema object that is not the engine's: it keeps no catalogue item of its own.
class ForeignStorable : public I_SchemaStorable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)}, {0, 0}};
        return table;
    }
    smart_ptr<I_Schema> get_Schema() const override { return nullptr; }
    // The constant answer shows below that a child asks its parent and does not use its own flag.
    bool get_DbOpening() const override { return false; }
    bool get_IsStatic() const override { return false; }
    uint32_t get_SchemaObjectID() const override { return 0; }
};

// The engine object behind the interface is the object itself, and none for another
// kind or null; the opening flag set on a child reaches its engine root, and below a
// parent of another kind stays with the child.
TEST_F(SchemaStorableTest, TheOpeningFlagReachesTheEngineRootAndStopsBelowAParentOfAnotherKind)
{
    const smart_ptr<StorableObject> root(new StorableObject(nullptr, kSysItem_Database));
    const smart_ptr<StorableObject> child(new StorableObject(root.get(), kSysItem_Table));
    const smart_ptr<ForeignStorable> foreign(new ForeignStorable());
    const smart_ptr<StorableObject> belowForeign(new StorableObject(foreign.get(), kSysItem_Field));
    // The cast goes through the interface and has to lead back to the same object, not to a copy
    // or a wrapper.
    EXPECT_EQ(I_SchemaStorable_Impl::PartOf(static_cast<I_SchemaStorable*>(child.get())), child.get());
    EXPECT_EQ(I_SchemaStorable_Impl::PartOf(foreign.get()), nullptr);
    EXPECT_EQ(I_SchemaStorable_Impl::PartOf(nullptr), nullptr);

    // Set on the child but read on the root: the setter climbs to the top, and it does so for
    // false as well as for true.
    child->put_DbOpening(true);
    EXPECT_TRUE(root->get_DbOpening());
    child->put_DbOpening(false);
    EXPECT_FALSE(root->get_DbOpening());

    // The climb ends at once, as the parent is not an engine object. The getter still asks that
    // parent, which answers false.
    belowForeign->put_DbOpening(true);
    EXPECT_FALSE(foreign->get_DbOpening());
    EXPECT_FALSE(belowForeign->get_DbOpening()) << "asked of the parent";
}

TEST_F(SchemaStorableTest, AChildWhoseReadingThrowsIsLoggedAndItsSiblingsAreStillMade)
{
    const smart_ptr<StorableObject> owner(new StorableObject(Root(), kSysItem_Table));
    // The owner needs an ID before its children are written, because their items refer to it as
    // their parent.
    owner->WriteToSchema(false);
    for (int i = 0; i < 3; ++i)
    {
        // Each object goes away at the end of its round; only its item stays for the read below.
        const smart_ptr<StorableObject> child(new StorableObject(owner.get(), kSysItem_Field));
        child->WriteToSchema(false);
    }
    std::vector<uint32_t> read;
    // 0 means not chosen yet. The first child made picks the ID after its own: for items 10, 11
    // and 12 that is 11, the middle one, so the test sees a child before and a child after the
    // failure.
    uint32_t failing = 0;
    owner->mChildKind = kSysItem_Field;
    owner->mMakeChild = [&](SysItemKind, uint32_t itemId)
    {
        smart_ptr<StorableObject> child(new StorableObject(nullptr, kSysItem_Field));
        if (failing == 0)
            failing = itemId + 1;
        // The failing ID is copied, and by then it is set; the list is shared, so all children
        // append to the same one.
        child->mOnRead = [&read, failing](StorableObject& self)
        {
            // The child was made without an ID, so the reader must have given it one before this
            // hook runs.
            if (self.get_SchemaObjectID() == failing)
                throw xTableError(0x70504, "T");
            read.push_back(self.get_SchemaObjectID());
        };
        return smart_ptr<I_SchemaStorable>(child.get());
    };
    // The counter is global and may already hold warnings from elsewhere, so only the difference
    // is checked.
    const int64_t before = gKernelStatistics.Get(Kernel_Statistics::kWarnings);
    owner->ReadFromSchema();
    EXPECT_EQ(owner->mChildrenFound, 3u) << "every item counts";
    // Stops the test here if the size is wrong, as the next lines index the list.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], failing - 1);
    EXPECT_EQ(read[1], failing + 1) << "the walk went on in item order";
    EXPECT_EQ(gKernelStatistics.Get(Kernel_Statistics::kWarnings), before + 1)
        << "Exception catched during read of system tables.";
}

TEST_F(SchemaStorableTest, StoredCustomPropertiesAreWrittenAsElementsAndAReadStartsFromAnEmptyContainer)
{
    // A long value beside a short one, so that both sizes have to come back whole.
    const std::u16string longText(600, u'y');
    const smart_ptr<StorableObject> owner(new StorableObject(Root(), kSysItem_View));
    const smart_ptr<PropertyContainer> properties = owner->GetProperties();
    const struct
    {
        const char16_t* name;
        std::u16string value;
    } stored[] = {{u"colour", u"red"}, {u"notes", longText}};
    for (const auto& p : stored)
    {
        const smart_ptr<StoredProperty> property(new StoredProperty(String(p.name)));
        property->put_String(String(p.value.c_str()));
        properties->Add(smart_ptr<I_Property>(property.get()));
    }
    // A property that is not a StoredProperty belongs to memory alone and must add no items.
    const smart_ptr<PropertyString> plain(new PropertyString(u"scratch"));
    plain->put_String(String(u"kept in memory only"));
    properties->Add(smart_ptr<I_Property>(plain.get()));
    const uint32_t before = ItemCount();
    owner->WriteToSchema(false);
    // The owner's item, and an item with Name, Type and Value for each stored one.
    EXPECT_EQ(ItemCount(), before + 1 + 2 * 4);

    const smart_ptr<StorableObject> reread(new StorableObject(Root(), kSysItem_View));
    // Setting the ID by hand points a fresh object at the owner's item; nothing else links the
    // two.
    reread->put_SchemaObjectID(owner->get_SchemaObjectID());
    // Added before the read to show that reading empties the container first; otherwise three
    // properties would be counted.
    reread->GetProperties()->Add(smart_ptr<I_Property>(new PropertyString(u"unsaved")));
    reread->ReadFromSchema();
    const smart_ptr<PropertyContainer> read = reread->GetProperties();
    ASSERT_EQ(read->get_Count(), 2u) << "the unsaved and the plain property are gone";
    for (uint32_t i = 0; i < 2; ++i)
    {
        // The container counts from 1 and the array from 0. The properties come back in the order
        // in which they were added.
        EXPECT_EQ(std::u16string(read->get_Property(i + 1)->get_Name().c_str()), stored[i].name);
        EXPECT_EQ(std::u16string(read->get_Property(i + 1)->get_String().c_str()), stored[i].value);
    }
}

} // namespace
} // namespace qmx
