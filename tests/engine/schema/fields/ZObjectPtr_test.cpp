// The ObjectPtr field of a disk database with its real catalogue: the field as a link
// registered with its tables and database, linking and unlinking pairs, the counts
// and finds of both sides, the deletion rules, the checks before a change, the link's
// catalogue items and their reading back, the target changes, and diagnosis.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/LinkProperties.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Link.h"
#include "base/object/I_TypedFields.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/index/iterators/I_IndexIterator.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/schema/fields/MakeNewField.h"
#include "engine/schema/fields/ZObjectPtr.h"
#include "tests/engine/schema/catalogue/CatalogueTestKit.h"
#include "tests/support/RecordingTextStream.h"

namespace qmx
{
namespace
{

constexpr uint32_t kTypeObjectPtr = 30;
// Tests pass this to get_Value when they are about to set the value for a record, and leave it out
// when they only read.
constexpr EValueAccess kChange = kValueAccess_ForChange;

// Returns 0 when the action throws nothing, so a check against 0u means that the call succeeded.
// Only xException is turned into a code; another exception leaves the function and fails the test.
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

// Tries each id from 1 up to the set's maximum, so the result is in ascending order. Null gives an
// empty vector, just like a set without members.
std::vector<uint32_t> Ids(const smart_ptr<BitSet>& set)
{
    std::vector<uint32_t> ids;
    if (set)
        for (uint32_t i = 1; i <= set->get_MaxValue(); ++i)
            if (set->Include(i))
                ids.push_back(i);
    return ids;
}

// Keeps the order of the array set, without sorting, and turns null into an empty vector as the
// overload above does.
std::vector<uint32_t> Ids(const smart_ptr<ArraySet>& set)
{
    return set ? std::vector<uint32_t>(set->get_Begin(), set->get_End()) : std::vector<uint32_t>();
}

// Holds one database with a parent and a child table and the pointer field between them. The
// helpers work on mChildren, mName and mPointer, so a test that builds its own tables has to fill
// these members before it calls AddChild or PointerOf.
class ZObjectPtrTest : public test::CatalogueFixture
{
protected:
    // The database goes before the page caches of the fixture do.
    void TearDown() override
    {
        Forget();
        CatalogueFixture::TearDown();
    }
    // Parents (id, records 1 to 3) and Children (name, parent -> Parents) in `name`.
    void MakeTables(const char* name, EOnDeletion rule, uint16_t flags = 0)
    {
        // Lets go of the previous database first, because several tests call this more than once.
        Forget();
        mDatabase = NewDatabase(name);
        mParents = mDatabase->CreateTableEx(String("Parents"), kTblDefault, kStorage_Default, 1);
        mChildren = mDatabase->CreateTableEx(String("Children"), kTblDefault, kStorage_Default, 1);
        mId = mParents->CreateField(String("id"), 8, 0, nullptr);
        // Each parent's id value equals its record number, so a key value of 2 and a pointer to
        // record 2 mean the same parent. The conversion test relies on that.
        for (int32_t id : {1, 2, 3})
        {
            mId->get_Value(kChange)->put_Long(id);
            mParents->AddRecord();
        }
        mName = mChildren->CreateField(String("name"), 8, 0, nullptr);
        // The flags apply to the pointer field alone; the tables and the other fields are the same
        // in each test.
        mPointer = CreatePointer(mChildren, "parent", mParents, rule, flags);
    }

    // A new ObjectPtr field of `owner` pointing into `target`, made as a host makes it.
    static smart_ptr<I_Field> CreatePointer(const smart_ptr<I_TableEx>& owner, const char* name,
                                            const smart_ptr<I_TableEx>& target, EOnDeletion rule, uint16_t flags = 0)
    {
        // The target table and the deletion rule travel as properties, so the field already knows
        // both while it is being created and can register its link in the same step.
        const smart_ptr<PropertyContainer> properties(new PropertyContainer());
        properties->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Table>(target.get()))));
        properties->Add(smart_ptr<I_Property>(new Prop_OnDeletion(rule)));
        return owner->CreateField(String(name), kTypeObjectPtr, flags, properties);
    }

    // A child record pointing at `parent` (0: none).
    uint32_t AddChild(int32_t name, uint32_t parent)
    {
        // Both values are set in the field buffers before AddRecord stores them together. The
        // result is the new record's RecID, which the tests use as the child's number.
        mName->get_Value(kChange)->put_Long(name);
        mPointer->get_Value(kChange)->put_ULong(parent);
        return mChildren->AddRecord();
    }

    // The smart pointer made here is a temporary, but mPointer keeps the field alive, so the
    // reference is good until mPointer is reset or given another field.
    I_Link& Link() const { return *smart_ptr<I_Link>(mPointer); }
    I_Link2& Link2() const { return *smart_ptr<I_Link2>(mPointer); }
    I_FldObjectPtr& Pointer() const { return *smart_ptr<I_FldObjectPtr>(mPointer); }

    // The stored pointer of child `recID`, or -1 for NULL.
    int64_t PointerOf(uint32_t recID) const
    {
        // Moves the child table to this record and leaves it there. Values set but not yet stored
        // must not be expected to outlast this call.
        EXPECT_TRUE(mChildren->put_RecID(recID));
        const smart_ptr<I_Value> value = mPointer->get_Value();
        // The wider signed type leaves room for -1 beside every 32-bit RecID. NULL is -1, while a
        // pointer to nothing in a field that is not nullable is 0.
        return value->get_IsNull() ? -1 : static_cast<int64_t>(value->get_ULong());
    }

    static int32_t LinkItem(Database& database, I_Link& link, SysItemKind kind)
    {
        // An ObjectPtr has two catalogue items, one as a field and one as a link. This asks for
        // the link part's object ID, so the properties read are those of the link item.
        I_SchemaStorable_Impl* part = LinkSchemaPart(&link);
        return Catalogue(database).GetPropertyAsLong(part->get_SchemaObjectID(), kind, nullptr);
    }

    // Releases fields first, then tables, then the database, so nothing is left holding a part of
    // a database that has gone.
    void Forget()
    {
        mId = mName = mPointer = nullptr;
        mParents = mChildren = nullptr;
        mDatabase = nullptr;
    }

    smart_ptr<Database> mDatabase;
    smart_ptr<I_TableEx> mParents;
    smart_ptr<I_TableEx> mChildren;
    smart_ptr<I_Field> mId;
    smart_ptr<I_Field> mName;
    smart_ptr<I_Field> mPointer;
};

TEST_F(ZObjectPtrTest, ANewFieldIsAnIndexedSetNullLinkWithoutTargetOrName)
{
    // The field comes straight from the factory, without a table or a database. That is why the
    // link has no ID, no name and no tables yet.
    const smart_ptr<I_Field> field(MakeNewField(String("p"), kTypeObjectPtr));
    const smart_ptr<I_Link> link(field);
    const smart_ptr<I_FldObjectPtr> pointer(field);
    ASSERT_TRUE(link);
    ASSERT_TRUE(pointer);
    ASSERT_TRUE(smart_ptr<I_Link2>(field));
    EXPECT_EQ(link->get_Kind(), kLinkKind_ObjectPtr);
    EXPECT_EQ(link->get_OnDelete(), kOnDelete_SetNull);
    EXPECT_EQ(link->get_OnUpdate(), kOnUpdate_SetNull);
    EXPECT_TRUE(link->get_LinkName().isEmpty());
    EXPECT_EQ(link->get_ID(), 0);
    EXPECT_FALSE(pointer->get_Target());
    EXPECT_FALSE(link->get_Table(1));
    const ZObjectPtr& object = dynamic_cast<const ZObjectPtr&>(*field);
    EXPECT_EQ(object.get_FlagsAlwaysON(), 0x0002);
    EXPECT_EQ(object.get_FlagsAlwaysOFF(), 0x0160);
    // 1952 answers the field's schema part, an item of kind Field.
    const I_SchemaStorable_Impl* part =
        dynamic_cast<const I_SchemaStorable_Impl*>(static_cast<I_SchemaStorable*>(field->QueryInterface(1952)));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->get_Object_Kind(), kSysItem_Field);
    // The same object answers with a second schema part for its link side, of another kind than
    // the field part above.
    EXPECT_EQ(LinkSchemaPart(link.get())->get_Object_Kind(), kSysItem_Link);
    // put_OnDelete maps Default to SetNull.
    pointer->put_OnDelete(kOnDelete_Default);
    EXPECT_EQ(link->get_OnDelete(), kOnDelete_SetNull);
    // A rule other than Default is taken over unchanged.
    pointer->put_OnDelete(kOnDelete_Cascade);
    EXPECT_EQ(link->get_OnDelete(), kOnDelete_Cascade);
}

TEST_F(ZObjectPtrTest, AFieldCreatedInATableIsARegisteredLinkOfBothTables)
{
    MakeTables("registered", kOnDelete_Default);
    EXPECT_EQ(mPointer->get_Type(), kTypeObjectPtr);
    EXPECT_TRUE(mPointer->get_Indexed());
    // The "OnDeletion" property is stored as given, Default included.
    EXPECT_EQ(Link().get_OnDelete(), kOnDelete_Default);
    // Table 1 is the target and table 2 the table that holds the field. The link's owner is the
    // target too, not the table with the pointer.
    EXPECT_EQ(Link().get_Table(1).get(), static_cast<I_Table*>(mParents.get()));
    EXPECT_EQ(Link().get_Table(2).get(), static_cast<I_Table*>(mChildren.get()));
    EXPECT_EQ(Link().get_Owner().get(), static_cast<I_Table*>(mParents.get()));
    EXPECT_FALSE(Link().get_Table(3));
    EXPECT_EQ(Link2().get_LeftType(), 1);
    EXPECT_EQ(Link2().get_RightType(), 0);
    EXPECT_GT(Link().get_ID(), 0);
    // Without a name property the link is named after its ID, for example Link_1 for ID 1.
    EXPECT_EQ(test::Utf8(Link().get_LinkName()), "Link_" + std::to_string(Link().get_ID()));
    // The link must be found by name in three places, the database and both tables, and each must
    // return this very object and not a copy.
    EXPECT_EQ(mDatabase->get_Link(Link().get_LinkName()).get(), &Link());
    EXPECT_EQ(mParents->get_Link(Link().get_LinkName()).get(), &Link());
    EXPECT_EQ(mChildren->get_Link(Link().get_LinkName()).get(), &Link());
    // The link's own item: the common items, then the tables and the field.
    EXPECT_EQ(LinkItem(*mDatabase, Link(), kSysItem_LinkType), 0);
    // The catalogue item counts the other way round from get_Table: left is the child table with
    // the pointer field, right is the target.
    EXPECT_EQ(LinkItem(*mDatabase, Link(), kSysItem_LeftTable), mChildren->get_ID());
    EXPECT_EQ(LinkItem(*mDatabase, Link(), kSysItem_RightTable), mParents->get_ID());
    EXPECT_EQ(LinkItem(*mDatabase, Link(), kSysItem_LeftField), mPointer->get_ID());
    EXPECT_EQ(LinkItem(*mDatabase, Link(), kSysItem_DeletionControl), kOnDelete_Default);
    // The owner cannot be changed to the child table. Setting the target again, as the next line
    // does, is accepted.
    EXPECT_EQ(CodeOf([&] { Link().put_Owner(smart_ptr<I_Table>(mChildren.get())); }), 0x81506u);
    Link().put_Owner(smart_ptr<I_Table>(mParents.get()));
    EXPECT_EQ(test::Utf8(dynamic_cast<ZObjectPtr&>(*mPointer).GetStrDescriptor()),
              test::Utf8(Link().get_LinkName()) + " (Children.parent )");
}

TEST_F(ZObjectPtrTest, ALinkNamePropertyNamesTheLinkAndMustBeUnique)
{
    MakeTables("named", kOnDelete_SetNull);
    // The container has no deletion rule and is used for two fields, so the second creation
    // differs from the first in the field name only and fails on the repeated link name.
    const smart_ptr<PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Table>(mParents.get()))));
    properties->Add(smart_ptr<I_Property>(new Prop_LinkName(u"owner_link")));
    const smart_ptr<I_Field> second = mChildren->CreateField(String("other"), kTypeObjectPtr, 0, properties);
    EXPECT_EQ(test::Utf8(smart_ptr<I_Link>(second)->get_LinkName()), "owner_link");
    EXPECT_EQ(CodeOf([&] { mChildren->CreateField(String("third"), kTypeObjectPtr, 0, properties); }), 0x81501u);
    // The refusal must undo the creation: no field without a link may stay behind in the table.
    EXPECT_FALSE(mChildren->get_Field(String("third")));
}

TEST_F(ZObjectPtrTest, PairsAreLinkedAndUnlinkedWithTheirChecksBeforeAnyWrite)
{
    MakeTables("pairs", kOnDelete_SetNull);
    const uint32_t first = AddChild(10, 0);
    const uint32_t second = AddChild(20, 2);
    // A pair holds the parent in element 0 and the child in element 1, the same order as the
    // arguments of the two-number LinkRecords.
    uint32_t pair[2] = {1, first};
    Link().LinkRecords(pair);
    EXPECT_EQ(PointerOf(first), 1);
    EXPECT_TRUE(Link().get_IsLinked(pair));
    // Linking a pair that is already linked is an error, not a silent success.
    EXPECT_EQ(CodeOf([&] { Link().LinkRecords(pair); }), 0x81518u);
    // Re-pointing moves the child: the old index pair goes, the new one comes.
    Link2().LinkRecords(3, first);
    EXPECT_EQ(Ids(Link2().FindLinkedFrom1ToMany(1)), std::vector<uint32_t>{});
    EXPECT_EQ(Ids(Link2().FindLinkedFrom1ToMany(3)), std::vector<uint32_t>{first});
    const struct
    {
        // Covers a parent beyond the table's three records, parent 0, and a child that does not
        // exist. A missing record on either side gives the same code.
        uint32_t parent, child, code;
    } refused[] = {{9, first, 0x70504}, {0, first, 0x70504}, {1, 9, 0x70504}};
    for (const auto& c : refused)
    {
        uint32_t bad[2] = {c.parent, c.child};
        EXPECT_EQ(CodeOf([&] { Link().LinkRecords(bad); }), c.code) << c.parent << "," << c.child;
    }
    // The pointer still has the value from before the three refused calls, so the checks ran
    // before anything was written.
    EXPECT_EQ(PointerOf(first), 3);
    // The second child points at parent 2, so the pair with parent 1 is not linked and must not be
    // undone by mistake.
    uint32_t notLinked[2] = {1, second};
    EXPECT_EQ(CodeOf([&] { Link().UnlinkRecords(notLinked); }), 0x81517u);
    Link2().UnlinkRecords(2, second);
    // Unlinking stores 0 here and not NULL, because this pointer field was made without the
    // nullable flag.
    EXPECT_EQ(PointerOf(second), 0);
    EXPECT_EQ(Link2().CountLinkedFromManyTo1(second), 0u);
    EXPECT_FALSE(Link2().FindLinkedFromManyTo1(second));
}

TEST_F(ZObjectPtrTest, OnAUniqueFieldAParentGetsOneChild)
{
    // Flag 0x0004 makes the pointer unique, which turns the right side of the link from 0, as in
    // the registration test, into 1.
    MakeTables("unique", kOnDelete_SetNull, 0x0004);
    EXPECT_EQ(Link2().get_RightType(), 1);
    // Unique pointers: each child points at a parent of its own.
    const uint32_t first = AddChild(1, 2);
    const uint32_t second = AddChild(2, 3);
    // The first child moves from parent 2 to parent 1. The second child then asks for the same
    // parent and is refused, and it keeps its pointer to 3.
    Link2().LinkRecords(1, first);
    EXPECT_EQ(CodeOf([&] { Link2().LinkRecords(1, second); }), 0x23503u);
    EXPECT_EQ(PointerOf(second), 3);
}

TEST_F(ZObjectPtrTest, CountsAndFindsAnswerBothSides)
{
    MakeTables("finds", kOnDelete_SetNull);
    // Parent 1 gets two children, parent 3 gets one and parent 2 none; the fourth child points at
    // nothing. The counts and sets below follow from this layout.
    const uint32_t a = AddChild(1, 1);
    const uint32_t b = AddChild(2, 1);
    const uint32_t c = AddChild(3, 3);
    const uint32_t none = AddChild(4, 0);
    EXPECT_EQ(Link2().CountLinkedFrom1ToMany(1), 2u);
    EXPECT_EQ(Link2().CountLinkedFrom1ToMany(2), 0u);
    EXPECT_EQ(Link2().CountLinkedFrom1ToMany(0), 0u) << "no record 0 has children";
    EXPECT_EQ(Link2().CountLinkedFromManyTo1(c), 1u);
    EXPECT_EQ(Link2().CountLinkedFromManyTo1(none), 0u);
    EXPECT_EQ(Ids(Link2().FindLinkedFrom1ToMany(1)), (std::vector<uint32_t>{a, b}));
    // A parent that does not exist gives a null set and no exception.
    EXPECT_FALSE(Link2().FindLinkedFrom1ToMany(7));
    EXPECT_EQ(Ids(Link2().FindLinkedFromManyTo1(c)), std::vector<uint32_t>{3});
    EXPECT_EQ(Ids(Link2().FindAllLinkedInManyTable()), (std::vector<uint32_t>{a, b, c}));
    // Parent 1 is listed once although two children point at it, and parent 2 is missing because
    // no child does.
    EXPECT_EQ(Ids(Link2().FindAllLinkedIn1Table()), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(Ids(Link2().FindAllLinkedParents()), Ids(Link2().FindAllLinkedIn1Table()));
    // The table-oriented searches of the link base go through these.
    const smart_ptr<const I_Table> parents(mParents.get());
    const smart_ptr<const I_Table> children(mChildren.get());
    EXPECT_EQ(Link().CountLinked(1, parents, children, kToChild), 2u);
    // The direction argument is the same as in the call before, but the tables are swapped, so the
    // search now runs from a child to its parent.
    EXPECT_EQ(Ids(Link().FindLinked(b, children, parents, kToChild)), std::vector<uint32_t>{1});
    // The target side walks the parents' records, the owner side the field's index.
    const smart_ptr<I_IndexIterator> targets = dynamic_cast<ZObjectPtr&>(*mPointer).get_IndexIterator(parents, 2);
    ASSERT_TRUE(targets);
    std::vector<uint32_t> walked;
    // FirstPair starts the walk and 0 ends it. Parent 2 is visited although no child points at it,
    // which shows that the walk covers the parent records and not the pointers in use.
    for (uint32_t recID = targets->FirstPair(); recID != 0; recID = targets->NextDistinctValue())
        walked.push_back(recID);
    EXPECT_EQ(walked, (std::vector<uint32_t>{1, 2, 3}));
    const smart_ptr<I_IndexIterator> owners = dynamic_cast<ZObjectPtr&>(*mPointer).get_IndexIterator(children, 2);
    ASSERT_TRUE(owners);
    // On the owner side the iterator must run on the field's own index file and not on a copy of
    // it.
    EXPECT_EQ(owners->get_Index().get(), smart_ptr<I_FieldEx>(mPointer)->get_Storage()->get_IndexFile(true).get());
}

// The ON DELETE rules when a parent goes: the children left and their pointers.
TEST_F(ZObjectPtrTest, DeletingAParentFollowsTheRule)
{
    // The name also names the database, so each case starts with files of its own. A pointerLeft
    // of -2 means that the first child is deleted and has no pointer to read, -1 means NULL and 0
    // means no parent.
    const struct
    {
        const char* name;
        EOnDeletion rule;
        uint16_t flags;
        uint32_t code;
        uint32_t childrenLeft;
        int64_t pointerLeft; // of the first child, when it is left
    } cases[] = {
        {"setnull", kOnDelete_SetNull, 0, 0, 3, 0},  {"setnull_nullable", kOnDelete_SetNull, 0x0001, 0, 3, -1},
        {"cascade", kOnDelete_Cascade, 0, 0, 1, -2}, {"restrict", kOnDelete_Restrict, 0, 0x81521, 3, 1},
        {"default", kOnDelete_Default, 0, 0, 3, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeTables(c.name, c.rule, c.flags);
        const uint32_t first = AddChild(1, 1);
        AddChild(2, 1);
        const uint32_t other = AddChild(3, 2);
        EXPECT_EQ(CodeOf([&] { mParents->DeleteRecord(1); }), c.code);
        // The parent must still be there exactly when the deletion was refused.
        EXPECT_EQ(mParents->get_RecordExists(1), c.code != 0);
        // Under cascade the two children of parent 1 go with it, so one of the three stays. The
        // other rules leave all three.
        EXPECT_EQ(mChildren->get_RecordCount(), c.childrenLeft);
        if (c.pointerLeft != -2)
        {
            EXPECT_EQ(PointerOf(first), c.pointerLeft);
        }
        // The child of parent 2 has to keep its pointer under each rule, as its parent was not
        // deleted.
        EXPECT_EQ(PointerOf(other), 2);
        // A parent without children goes under every rule.
        EXPECT_EQ(CodeOf([&] { mParents->DeleteRecord(3); }), 0u);
        mDatabase->Close();
    }
}

TEST_F(ZObjectPtrTest, EmptyingTheParentTableFollowsTheRule)
{
    MakeTables("all_cascade", kOnDelete_Cascade);
    AddChild(1, 1);
    AddChild(2, 3);
    // A child without a parent belongs to no deleted record, so the cascade must leave it in the
    // table.
    const uint32_t orphan = AddChild(3, 0);
    mParents->DeleteAllRecords(smart_ptr<Set>(mParents->SelectAllRecords().get()));
    EXPECT_EQ(mParents->get_RecordCount(), 0u);
    EXPECT_EQ(Ids(mChildren->SelectAllRecords()), std::vector<uint32_t>{orphan});
    mDatabase->Close();

    MakeTables("all_restrict", kOnDelete_Restrict);
    // One child is enough to refuse the whole call. Parents 1 and 3 have no children but must stay
    // too, so nothing may be deleted before the check is done.
    AddChild(1, 2);
    EXPECT_EQ(CodeOf([&] { mParents->DeleteAllRecords(smart_ptr<Set>(mParents->SelectAllRecords().get())); }),
              0x81521u);
    EXPECT_EQ(mParents->get_RecordCount(), 3u);
}

TEST_F(ZObjectPtrTest, ASelfPointingCascadeDeletesTheSubtree)
{
    Forget();
    mDatabase = NewDatabase("tree");
    // The one table plays both parts. It is stored in mChildren, together with mName and mPointer,
    // so that AddChild and PointerOf work on it.
    mChildren = mDatabase->CreateTableEx(String("Nodes"), kTblDefault, kStorage_Default, 1);
    mName = mChildren->CreateField(String("name"), 8, 0, nullptr);
    mPointer = CreatePointer(mChildren, "up", mChildren, kOnDelete_Cascade);
    // Records 1, 2 and 3 form a chain, each pointing at the one before, and 4 stands alone.
    // Deleting record 1 has to reach record 3 through record 2.
    const uint32_t root = AddChild(1, 0);
    const uint32_t child = AddChild(2, root);
    AddChild(3, child);
    const uint32_t other = AddChild(4, 0);
    // A record pointing at itself is no child of its own deletion.
    const uint32_t selfish = AddChild(5, 0);
    // A record learns its own number only when it is added, so the pointer to itself has to be set
    // afterwards.
    Link2().LinkRecords(selfish, selfish);
    // Record 0 does not exist, so the link does not allow its deletion, even though records with
    // pointer 0 are in the table.
    EXPECT_FALSE(Link().IsDeletionAllowedFor(smart_ptr<const I_Table>(mChildren.get()), 0, kToChild));
    mChildren->DeleteRecord(root);
    EXPECT_EQ(Ids(mChildren->SelectAllRecords()), (std::vector<uint32_t>{other, selfish}));
    // The cascade finds the record itself as its own child; the deletion has to finish and remove
    // it once.
    mChildren->DeleteRecord(selfish);
    EXPECT_EQ(Ids(mChildren->SelectAllRecords()), std::vector<uint32_t>{other});
}

TEST_F(ZObjectPtrTest, ACycleOfCascadesEnds)
{
    // Parents.child points at a child, Children.parent at a parent, both cascading:
    // each record of the pair is the other's child.
    MakeTables("cycle", kOnDelete_Cascade);
    // A second link in the opposite direction, so that a cascade can come back to the record it
    // started from.
    const smart_ptr<I_Field> back = CreatePointer(mParents, "child", mChildren, kOnDelete_Cascade);
    const uint32_t child = AddChild(1, 2);
    // The child has to exist before the parent can point at it, so the parent is written a second
    // time to close the circle.
    ASSERT_TRUE(mParents->put_RecID(2));
    back->get_Value(kChange)->put_ULong(child);
    mParents->UpdateRecord(2);
    // Parent 2 takes the child along, and the child's deletion leads back to parent 2, which is
    // already being deleted. The cascade must notice this and stop. Parents 1 and 3 are left.
    mParents->DeleteRecord(2);
    EXPECT_FALSE(mParents->get_RecordExists(2));
    EXPECT_EQ(mChildren->get_RecordCount(), 0u);
    EXPECT_EQ(mParents->get_RecordCount(), 2u);
}

TEST_F(ZObjectPtrTest, ARecordPointingAtNoTargetRecordIsRefused)
{
    MakeTables("refused", kOnDelete_SetNull);
    EXPECT_EQ(CodeOf([&] { AddChild(1, 9); }), 0x81521u);
    // The pointer is checked before the record is stored, so a refused child leaves no record
    // behind.
    EXPECT_EQ(mChildren->get_RecordCount(), 0u);
    const uint32_t child = AddChild(2, 2);
    mChildren->put_RecID(child);
    // Setting a bad value raises no error by itself; the check comes when the record is updated.
    mPointer->get_Value(kChange)->put_ULong(7);
    EXPECT_EQ(CodeOf([&] { mChildren->UpdateRecord(child); }), 0x81521u);
    // PointerOf reads the record anew, so this is the stored pointer and not the refused 7 from
    // the buffer.
    EXPECT_EQ(PointerOf(child), 2);
    // put_TargetValue takes only a RecID the target has.
    for (const uint32_t bad : {0u, 4u})
        EXPECT_EQ(CodeOf([&] { Pointer().put_TargetValue(bad); }), 0x81521u) << bad;
    Pointer().put_TargetValue(3);
    EXPECT_EQ(Pointer().get_TargetValue(), 3u);
}

TEST_F(ZObjectPtrTest, ChangingTheTargetEmptiesEveryPointer)
{
    MakeTables("retarget", kOnDelete_SetNull);
    const uint32_t child = AddChild(1, 2);
    // Sets the target the field already has. This is not skipped as a change to nothing: the
    // pointers are emptied all the same, and the link stays registered with the table.
    Pointer().put_Target(smart_ptr<I_Table>(mParents.get()));
    EXPECT_EQ(PointerOf(child), 0) << "also for the same target";
    EXPECT_EQ(mParents->get_Link(Link().get_LinkName()).get(), &Link());
    // Links the child again, so that the change to no target has a pointer to empty.
    Link2().LinkRecords(1, child);
    Pointer().put_Target(smart_ptr<I_Table>());
    EXPECT_EQ(PointerOf(child), 0);
    EXPECT_FALSE(Pointer().get_Target());
    // The old target must forget the link, otherwise it would go on applying the rule of a field
    // that no longer points into it.
    EXPECT_FALSE(mParents->get_Link(Link().get_LinkName()));
    EXPECT_EQ(LinkItem(*mDatabase, Link(), kSysItem_RightTable), 0);
    uint32_t pair[2] = {1, child};
    // Without a target there is no table to look for the parent in, so linking is refused although
    // the child exists.
    EXPECT_EQ(CodeOf([&] { Link().LinkRecords(pair); }), 0x81506u);
    // Without a target the owner's records can still be deleted.
    EXPECT_EQ(CodeOf([&] { mChildren->DeleteRecord(child); }), 0u);
}

TEST_F(ZObjectPtrTest, DroppingTheTargetTableLeavesAFieldWithoutTarget)
{
    MakeTables("droptarget", kOnDelete_Cascade);
    const uint32_t child = AddChild(1, 2);
    // The rule is cascade, but dropping the whole table does not delete the children. The child
    // stays, with its pointer set to 0.
    mDatabase->DropTable(smart_ptr<I_Table>(mParents.get()));
    mParents = nullptr;
    EXPECT_FALSE(Pointer().get_Target());
    EXPECT_EQ(PointerOf(child), 0);
    // Deleting a child has to work with a link that has lost its target.
    mChildren->DeleteRecord(child);
    EXPECT_EQ(mChildren->get_RecordCount(), 0u);
}

TEST_F(ZObjectPtrTest, DroppingTheFieldDropsItsLinkAndItsItem)
{
    MakeTables("dropfield", kOnDelete_Cascade);
    AddChild(1, 2);
    // Name and item ID are read now, because after the drop mPointer is reset and Link() can no
    // longer be called.
    const String name = Link().get_LinkName();
    const uint32_t item = LinkSchemaPart(&Link())->get_SchemaObjectID();
    ASSERT_NE(item, 0u);
    const uint32_t items = Catalogue(*mDatabase).get_SysItem().get_Table()->get_RecordCount();
    mChildren->DropField(mPointer);
    mPointer = nullptr;
    EXPECT_FALSE(mDatabase->get_Link(name));
    EXPECT_FALSE(mParents->get_Link(name));
    EXPECT_FALSE(mChildren->get_Link(name));
    // The total must fall, and the next check makes sure that the link's own item is among those
    // removed, not just the field's.
    EXPECT_LT(Catalogue(*mDatabase).get_SysItem().get_Table()->get_RecordCount(), items);
    EXPECT_FALSE(Catalogue(*mDatabase).get_SysItem().get_Table()->get_RecordExists(item));
    // The parents go without touching the children.
    mParents->DeleteRecord(2);
    // The rule was cascade, so a link still at work would have deleted the child along with parent
    // 2.
    EXPECT_EQ(mChildren->get_RecordCount(), 1u);
}

TEST_F(ZObjectPtrTest, TheFieldAndItsLinkSurviveClosingAndReopening)
{
    // Plain numbers that outlast the first session, to compare with what is read back from the
    // catalogue.
    uint32_t first = 0;
    int32_t linkID = 0;
    {
        MakeTables("reopen", kOnDelete_Cascade);
        first = AddChild(1, 3);
        AddChild(2, 0);
        linkID = Link().get_ID();
        mDatabase->Close();
        Forget();
    }
    Forget();
    mDatabase = MakeDatabase("reopen");
    // No table or field is declared before opening, so all that the test finds by name below was
    // built from the catalogue.
    mDatabase->Open();
    mParents = mDatabase->get_TableEx(String("Parents"));
    mChildren = mDatabase->get_TableEx(String("Children"));
    ASSERT_TRUE(mParents && mChildren);
    mPointer = mChildren->get_Field(String("parent"));
    mName = mChildren->get_Field(String("name"));
    ASSERT_TRUE(mPointer);
    // The field must come back as an ObjectPtr and not just as a field with the right name.
    ASSERT_TRUE(smart_ptr<I_FldObjectPtr>(mPointer));
    EXPECT_EQ(Pointer().get_Target().get(), static_cast<I_Table*>(mParents.get()));
    EXPECT_EQ(Link().get_OnDelete(), kOnDelete_Cascade);
    EXPECT_EQ(Link().get_ID(), linkID);
    EXPECT_EQ(test::Utf8(Link().get_LinkName()), "Link_" + std::to_string(linkID));
    EXPECT_EQ(mDatabase->get_Link(Link().get_LinkName()).get(), &Link());
    EXPECT_EQ(mParents->get_Link(Link().get_LinkName()).get(), &Link());
    EXPECT_EQ(mChildren->get_Link(Link().get_LinkName()).get(), &Link());
    EXPECT_EQ(PointerOf(first), 3);
    // The rule still acts, and a new link takes the next ID.
    mParents->DeleteRecord(3);
    // Only the child that pointed at parent 3 is deleted; the one with pointer 0 remains.
    EXPECT_EQ(mChildren->get_RecordCount(), 1u);
    const smart_ptr<I_Field> again = CreatePointer(mChildren, "again", mParents, kOnDelete_SetNull);
    // The ID counter must continue after the stored links, or a new link would share the ID, and
    // so the default name, of an old one.
    EXPECT_GT(smart_ptr<I_Link>(again)->get_ID(), linkID);
}

TEST_F(ZObjectPtrTest, KeyValuesAndTheLinksOfOtherKindsBecomePointers)
{
    MakeTables("convert", kOnDelete_SetNull);
    // Each child names its parent's id in "name"; id 9 names no parent.
    const uint32_t first = AddChild(2, 0);
    const uint32_t second = AddChild(3, 0);
    const uint32_t orphan = AddChild(9, 0);
    // For each child the value in "name" is looked up among the parents' ids, and the parent's
    // record number becomes the pointer. Name 3 matches the parent with id 3, which is record 3; 9
    // matches none and leaves 0.
    Pointer().ConvertFromRDB(mId, mName);
    EXPECT_EQ(PointerOf(first), 2);
    EXPECT_EQ(PointerOf(second), 3);
    EXPECT_EQ(PointerOf(orphan), 0);
    EXPECT_TRUE(mName->get_Indexed()) << "the key-value pointer became indexed";

    // A link on values over the same tables hands its pairs over.
    mChildren->DeleteRecord(orphan);
    // Setting the same target empties the pointers. The copy below then starts from nothing, and
    // the values it is checked for cannot be left from the conversion.
    Pointer().put_Target(smart_ptr<I_Table>(mParents.get()));
    ASSERT_EQ(PointerOf(first), 0);
    // The id field becomes the key side of the link on values, so it is made unique before that
    // link is created.
    mId->put_Unique(true);
    const smart_ptr<I_Link> byValue = mDatabase->CreateLink(
        String("by_value"), kLinkKind_OnValues,
        Create_Link_On_Value_Properties(mId, mName, kOnDelete_Restrict, kOnUpdate_Restrict), false, true);
    ASSERT_TRUE(byValue);
    // The pairs of the other link are found through equal values and end up as pointers, the same
    // result as the direct conversion above.
    Link2().CopyLinksFrom(smart_ptr<I_Link2>(byValue));
    EXPECT_EQ(PointerOf(first), 2);
    EXPECT_EQ(PointerOf(second), 3);
    // A target that links something already is refused.
    EXPECT_EQ(CodeOf([&] { Link2().CopyLinksFrom(smart_ptr<I_Link2>(byValue)); }), 0x81529u);
}

TEST_F(ZObjectPtrTest, ConvertingAFieldIntoAnObjectPtrMakesALinkOfIt)
{
    MakeTables("convertfield", kOnDelete_SetNull);
    const smart_ptr<I_Field> plain = mChildren->CreateField(String("owner"), 9, 0, nullptr);
    // AddChild fills the existing pointer field "parent" and not "owner". It only provides a
    // record whose converted value can be read.
    AddChild(1, 2);
    const smart_ptr<PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Table>(mParents.get()))));
    properties->Add(smart_ptr<I_Property>(new Prop_OnDeletion(kOnDelete_Cascade)));
    properties->Add(smart_ptr<I_Property>(new Prop_LinkName(u"owner_link")));
    // The conversion returns a new field object, which takes the place of the plain one. The
    // checks below use only the returned field.
    const smart_ptr<I_Field> converted = mChildren->ConvertField(plain, kTypeObjectPtr, 0, properties);
    ASSERT_TRUE(smart_ptr<I_FldObjectPtr>(converted));
    const smart_ptr<I_Link> link(converted);
    EXPECT_EQ(test::Utf8(link->get_LinkName()), "owner_link");
    EXPECT_EQ(link->get_OnDelete(), kOnDelete_Cascade);
    EXPECT_EQ(mDatabase->get_Link(String("owner_link")).get(), link.get());
    EXPECT_EQ(mParents->get_Link(String("owner_link")).get(), link.get());
    EXPECT_EQ(mChildren->get_Link(String("owner_link")).get(), link.get());
    EXPECT_EQ(LinkItem(*mDatabase, *link, kSysItem_LeftField), converted->get_ID());
    // A conversion into or out of an ObjectPtr leaves every value 0.
    ASSERT_TRUE(mChildren->put_RecID(1));
    EXPECT_EQ(converted->get_Value()->get_ULong(), 0u);
    // The twin that rebuilds a field's files registers nowhere.
    const uint32_t links = mDatabase->get_LinkCount();
    const uint16_t ownLinks = mChildren->get_LinkCount();
    // Setting the maximum length makes the field rebuild its files, which is what brings the twin
    // into play.
    converted->put_MaxLength(8);
    EXPECT_EQ(mDatabase->get_LinkCount(), links);
    EXPECT_EQ(mChildren->get_LinkCount(), ownLinks);
}

TEST_F(ZObjectPtrTest, PropertiesReportTheRulesAndARamOwnerWritesNoItem)
{
    MakeTables("properties", kOnDelete_Cascade);
    const smart_ptr<I_PropertyContainer> properties = mPointer->get_Properties();
    ASSERT_TRUE(properties->get_Property(String("OnDeletion")));
    EXPECT_EQ(properties->get_Property(String("OnDeletion"))->get_Long(), kOnDelete_Cascade);
    ASSERT_TRUE(properties->get_Property(String("OnUpdate")));
    EXPECT_EQ(properties->get_Property(String("OnUpdate"))->get_Long(), kOnUpdate_SetNull);
    // The target is needed to create the field but is not reported back with the rules.
    EXPECT_FALSE(properties->get_Property(String("Target")));

    // The owner is in memory while its target and the database are on disk; the owner's storage
    // decides that the link is temporary.
    const smart_ptr<I_TableEx> memory = mDatabase->CreateTableEx(String("Memory"), kTblDefault, kStorage_RAM, 1);
    const smart_ptr<I_Field> inMemory = CreatePointer(memory, "parent", mParents, kOnDelete_SetNull);
    const smart_ptr<I_Link> link(inMemory);
    EXPECT_TRUE(link->get_IsTemporary());
    // Temporary links take negative IDs, apart from the positive ones of links kept in the
    // catalogue.
    EXPECT_LT(link->get_ID(), 0);
    EXPECT_EQ(LinkSchemaPart(link.get())->get_SchemaObjectID(), 0u);
    // Changing the rule normally updates the link's item. For this link it must not create one, so
    // the object ID stays 0.
    smart_ptr<I_FldObjectPtr>(inMemory)->put_OnDelete(kOnDelete_Restrict);
    EXPECT_EQ(LinkSchemaPart(link.get())->get_SchemaObjectID(), 0u);
}

// A field declared in code before the database opens must agree with its link item.
TEST_F(ZObjectPtrTest, ADeclaredFieldIsCheckedAgainstItsLinkItem)
{
    uint32_t child = 0;
    {
        MakeTables("declared", kOnDelete_Cascade);
        child = AddChild(1, 3);
        mDatabase->Close();
        Forget();
    }
    const struct
    {
        EOnDeletion declared;
        bool agrees;
    } cases[] = {{kOnDelete_Cascade, true}, {kOnDelete_Restrict, false}};
    // Both cases open the database made above, so the stored rule is cascade each time and only
    // the declared rule differs.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.declared);
        Forget();
        mDatabase = MakeDatabase("declared");
        // Tables and fields are declared in code before Open, with the names and types used at
        // creation, so that opening can match them with the catalogue.
        mParents = mDatabase->CreateTableInstance(String("Parents"), kTblDefault, kStorage_Default, 1);
        mChildren = mDatabase->CreateTableInstance(String("Children"), kTblDefault, kStorage_Default, 1);
        mId = mParents->CreateField(String("id"), 8, 0, nullptr);
        mName = mChildren->CreateField(String("name"), 8, 0, nullptr);
        mPointer = CreatePointer(mChildren, "parent", mParents, c.declared);
        // The counter is shared by the whole process, so the test compares it before and after and
        // expects no fixed number.
        const int64_t before = gKernelStatistics.Get(Kernel_Statistics::kWarnings);
        mDatabase->Open();
        // A disagreeing item is logged and skipped: the link is not registered again.
        EXPECT_EQ(gKernelStatistics.Get(Kernel_Statistics::kWarnings) > before, !c.agrees);
        EXPECT_EQ(Pointer().get_Target().get(), static_cast<I_Table*>(mParents.get()));
        // After a disagreement the field keeps the rule declared in code; the stored one does not
        // replace it.
        EXPECT_EQ(Link().get_OnDelete(), c.declared);
        // The pointers stay readable in both cases, because the disagreement concerns only the
        // link's item.
        EXPECT_EQ(PointerOf(child), 3);
        mDatabase->Close();
    }
}

TEST_F(ZObjectPtrTest, DiagnosisReportsPointersToMissingRecords)
{
    MakeTables("diagnose", kOnDelete_SetNull);
    const uint32_t child = AddChild(1, 2);
    // A null stream is accepted: the result then tells only whether the pointers are in order.
    EXPECT_TRUE(Link().Diagnose(smart_ptr<I_OStream>(), kVerbose_Normal));
    // A pointer written past the link's rules.
    const smart_ptr<I_Value> dangling = mPointer->get_Value()->Clone(false);
    dangling->put_ULong(7);
    // Writes straight into the field. UpdateRecord on the table would refuse 7, as the three
    // parents end at record 3.
    smart_ptr<I_FieldEx>(mPointer)->WriteValue(child, dangling);
    const struct
    {
        EVerboseLevel level;
        bool line;
    } cases[] = {{EVerboseLevel(2), false}, {EVerboseLevel(3), true}};
    for (const auto& c : cases)
    {
        const smart_ptr<test::RecordingTextStream> report(new test::RecordingTextStream());
        // The result is false at both levels. The level decides only whether the report names the
        // pointer: level 2 gives no such line, level 3 does.
        EXPECT_FALSE(Link().Diagnose(smart_ptr<I_OStream>(report.get()), c.level));
        const std::string text = report->get_Text();
        EXPECT_EQ(text.find("1 - Target table RecID: 7 - does not exist") != std::string::npos, c.line) << text;
    }
}

} // namespace
} // namespace qmx
