// The links registered to a table: look-ups, the order in which they are asked and
// the refusals they raise, the removal of links (a foreign key standing on a link on
// values leaves with it; an object-pointer field pointing here loses its target),
// and the deletions and updates passed on to them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/object/I_TypedFields.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "engine/schema/constraints/Constraint_ForeignKey.h"
#include "engine/schema/constraints/Constraint_Index.h"
#include "engine/schema/constraints/Constraint_Keys.h"
#include "tests/engine/schema/tables/TableFixture.h"
#include "tests/support/FakeLink.h"
#include "tests/support/KeyValueLink.h"

namespace qmx
{
namespace test
{
namespace
{

// A link between two tables that answers as the test sets and logs what it is asked
// and told, as "<name> <call> <RecID>".
class ScriptedLink : public FakeLink
{
public:
    ScriptedLink(const UChar* name, I_Table* left, I_Table* right, CallLog& log, ELinkKind kind = kLinkKind_Binary)
        : FakeLink(name, kind), mLeft(left), mRight(right), mLog(log)
    {
    }

    bool allowDeletion = true;
    bool allowUpdate = true;
    // Run after a DeleteLinkedRecords is logged.
    std::function<void()> onDelete;

    smart_ptr<I_Table> get_Table(uint32_t branch) const override
    {
        return smart_ptr<I_Table>(branch == 1 ? mLeft : branch == 2 ? mRight : nullptr);
    }
    bool IsDeletionAllowedFor(smart_ptr<const I_Table>, uint32_t recId, ERecursionDirection) const override
    {
        Note("may delete", recId);
        return allowDeletion;
    }
    bool IsUpdateAllowedFor(smart_ptr<const I_Table>, uint32_t recId, ERecursionDirection) const override
    {
        Note("may update", recId);
        return allowUpdate;
    }
    void DeleteLinkedRecords(uint32_t recId, smart_ptr<const I_Table>, bool, ERecursionDirection) override
    {
        Note("delete", recId);
        if (onDelete)
            onDelete();
    }
    void UpdateLinkedRecords(uint32_t recId, smart_ptr<I_Table>, bool, ERecursionDirection) override
    {
        Note("update", recId);
    }

private:
    void Note(const char* call, uint32_t recId) const
    {
        mLog.push_back(Narrow(get_LinkName()) + " " + call + " " + std::to_string(recId));
    }

    I_Table* mLeft;
    I_Table* mRight;
    CallLog& mLog;
};

// An object-pointer field of table `owner` (side 2) that is its own link, pointing
// to `target`.
class PointerFieldLink : public FakeLink, public I_FldObjectPtr
{
    QMX_IMPLEMENT_UNKNOWN

public:
    PointerFieldLink(const UChar* name, I_Table* owner, I_Table* target)
        : FakeLink(name, kLinkKind_ObjectPtr), mOwner(owner), mTarget(target)
    {
    }

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {
            {IID_I_Link, OffsetOf<I_Link>(this)}, {IID_I_FldObjectPtr, OffsetOf<I_FldObjectPtr>(this)}, {0, 0}};
        return table;
    }

    smart_ptr<I_Table> get_Table(uint32_t branch) const override
    {
        return smart_ptr<I_Table>(branch == 1 ? mTarget : branch == 2 ? mOwner : nullptr);
    }
    void RegisterAsLink() override { UnexpectedCall("PointerFieldLink::RegisterAsLink"); }
    smart_ptr<I_Table> get_Target() const override { return smart_ptr<I_Table>(mTarget); }
    void put_Target(smart_ptr<I_Table> table) override { mTarget = table.get(); }
    EOnDeletion get_OnDelete() const override { UnexpectedCall("PointerFieldLink::get_OnDelete"); }
    void put_OnDelete(EOnDeletion) override { UnexpectedCall("PointerFieldLink::put_OnDelete"); }
    uint32_t get_TargetValue() const override { UnexpectedCall("PointerFieldLink::get_TargetValue"); }
    void put_TargetValue(uint32_t) override { UnexpectedCall("PointerFieldLink::put_TargetValue"); }
    void ConvertFromRDB(smart_ptr<I_Field>, smart_ptr<I_Field>) override
    {
        UnexpectedCall("PointerFieldLink::ConvertFromRDB");
    }

private:
    I_Table* mOwner;
    I_Table* mTarget;
};

// A key constraint that logs the updates it is told of.
class RecordingKey : public StubConstraint
{
public:
    RecordingKey(const char* name, EConstraintKind kind, const I_Field* field, CallLog& log)
        : StubConstraint(name, kind, field), mLog(log)
    {
    }
    void OnUpdateRecord(uint32_t recId) override
    {
        mLog.push_back(Narrow(get_Name()) + " key " + std::to_string(recId));
    }

private:
    CallLog& mLog;
};

class TableLinksTest : public TableFixture
{
protected:
    smart_ptr<ScriptedLink> Link(const UChar* name, Table& left, Table& right, ELinkKind kind = kLinkKind_Binary)
    {
        return smart_ptr<ScriptedLink>(new ScriptedLink(name, &left, &right, mLog, kind));
    }

    static smart_ptr<BitSet> Members(uint32_t maxValue, std::initializer_list<uint32_t> ids)
    {
        smart_ptr<BitSet> set(new BitSet(maxValue));
        for (const uint32_t id : ids)
            set->Append(id);
        return set;
    }
};

TEST_F(TableLinksTest, LinksAreFoundByPositionAndByNameInAnyCaseAndKeptOnce)
{
    const smart_ptr<Table> table = MakeTable(u"T"), other = MakeTable(u"U"), third = MakeTable(u"V");
    const smart_ptr<ScriptedLink> first = Link(u"Orders", *table, *other), second = Link(u"Items", *other, *table);
    table->AddLink(first);
    table->AddLink(second);
    table->AddLink(first);

    EXPECT_EQ(2u, table->get_LinkCount()) << "a link given twice is kept once";
    EXPECT_FALSE(table->get_Link(uint16_t(0)));
    EXPECT_EQ(first.get(), table->get_Link(uint16_t(1)).get());
    EXPECT_EQ(second.get(), table->get_Link(uint16_t(2)).get());
    EXPECT_FALSE(table->get_Link(uint16_t(3)));
    EXPECT_EQ(second.get(), table->get_Link(String(u"iTEMS")).get());
    EXPECT_FALSE(table->get_Link(String(u"Item")));

    const Thrown thrown = ThrownBy([&] { table->AddLink(Link(u"Elsewhere", *other, *third)); });
    EXPECT_EQ(0x81505u, thrown.code);
    EXPECT_EQ("link", thrown.kind);
    EXPECT_EQ("T", thrown.param);
    EXPECT_EQ("Elsewhere", thrown.param2);
    EXPECT_EQ(2u, table->get_LinkCount());
}

TEST_F(TableLinksTest, TheLinkRegisteredLastIsAskedFirstAndNamedByARefusal)
{
    const smart_ptr<Table> table = MakeTable(u"T"), other = MakeTable(u"U");
    const smart_ptr<I_FieldEx> f = AddLong(*table, u"f");
    AddRecords(*table, *f, {1, 2});
    const smart_ptr<ScriptedLink> first = Link(u"L1", *table, *other), second = Link(u"L2", *other, *table);
    table->AddLink(first);
    table->AddLink(second);

    EXPECT_TRUE(table->LinksAllowDeletion(2));
    EXPECT_TRUE(table->LinksAllowUpdate(0)) << "0 is passed on for the pending values";
    EXPECT_EQ((CallLog{"L2 may delete 2", "L1 may delete 2", "L2 may update 0", "L1 may update 0"}), mLog);

    first->allowDeletion = second->allowDeletion = false;
    first->allowUpdate = second->allowUpdate = false;
    mLog.clear();
    EXPECT_FALSE(table->LinksAllowDeletion(1));
    EXPECT_FALSE(table->LinksAllowUpdate(1));
    EXPECT_EQ((CallLog{"L2 may delete 1", "L2 may update 1"}), mLog) << "the first refusal ends the walk";

    for (const auto& check : std::vector<std::function<void()>>{[&] { table->Check_LinksAllowDeletionEx(1); },
                                                                [&] { table->Check_LinksAllowUpdateEx(1); },
                                                                [&] { table->DeleteRecord(1); }})
    {
        const Thrown thrown = ThrownBy(check);
        EXPECT_EQ(0x81521u, thrown.code);
        EXPECT_EQ("link", thrown.kind);
        EXPECT_EQ("L2", thrown.param);
    }
    EXPECT_EQ(2u, table->get_RecordCount());
}

TEST_F(TableLinksTest, NoRecordIsNeverDeletableButOnlyLinksRefuseIt)
{
    const smart_ptr<Table> table = MakeTable(u"T"), other = MakeTable(u"U");
    ASSERT_EQ(0u, table->get_RecID());

    EXPECT_FALSE(table->LinksAllowDeletion(0)) << "even without links";
    EXPECT_NO_THROW(table->Check_LinksAllowDeletionEx(0)) << "a table without links never refuses";

    table->AddLink(Link(u"L1", *table, *other));
    const Thrown thrown = ThrownBy([&] { table->Check_LinksAllowDeletionEx(0); });
    EXPECT_EQ(0x81521u, thrown.code);
    EXPECT_EQ("L1", thrown.param);
    EXPECT_TRUE(mLog.empty()) << "the link is not asked about record 0";
}

TEST_F(TableLinksTest, TheCurrentRecordIsPutBackAfterEachLinkPassedTheDeletionOn)
{
    const smart_ptr<Table> table = MakeTable(u"T"), other = MakeTable(u"U");
    const smart_ptr<I_FieldEx> f = AddLong(*table, u"f");
    AddRecords(*table, *f, {10, 20, 30});
    const smart_ptr<ScriptedLink> first = Link(u"L1", *table, *other), second = Link(u"L2", *table, *other);
    table->AddLink(first);
    table->AddLink(second);
    // A cascade through the later link wanders over the table's records.
    std::vector<uint32_t> seenByFirst;
    second->onDelete = [&] { table->put_RecID(3); };
    first->onDelete = [&]
    {
        seenByFirst.push_back(table->get_RecID());
        table->put_RecID(1);
    };

    table->DeleteLinkedRecords(2);
    EXPECT_EQ((CallLog{"L2 delete 2", "L1 delete 2"}), mLog);
    EXPECT_EQ(std::vector<uint32_t>{2}, seenByFirst);
    EXPECT_EQ(2u, table->get_RecID());
    EXPECT_EQ(20, ValueOf(*f)) << "the record's values are read again";
}

TEST_F(TableLinksTest, AFieldByFieldUpdateTellsOnlyKeysAndTheLinksOfEachRecord)
{
    const smart_ptr<Table> table = MakeTable(u"T"), other = MakeTable(u"U");
    const smart_ptr<I_FieldEx> a = AddLong(*table, u"a"), b = AddLong(*table, u"b");
    AddRecords(*table, *a, {1, 2, 3});
    table->AppendConstraint(smart_ptr<I_Constraint>(new RecordingKey("U_a", kConstraint_Unique, a.get(), mLog)));
    table->AppendConstraint(smart_ptr<I_Constraint>(new RecordingKey("I_b", kConstraint_Index, b.get(), mLog)));
    table->AddLink(Link(u"L1", *table, *other));
    const smart_ptr<BitSet> records = Members(3, {1, 3});

    const smart_ptr<BitSet> indexOnly = Members(2, {2});
    table->UpdateLinkedRecords(*records->get_Iterator(), *indexOnly, nullptr);
    EXPECT_TRUE(mLog.empty()) << "without a key neither constraints nor links are told";
    EXPECT_TRUE(indexOnly->get_IsEmpty());

    const smart_ptr<BitSet> both = Members(2, {1, 2});
    table->UpdateLinkedRecords(*records->get_Iterator(), *both, Members(2, {1}));
    EXPECT_EQ((CallLog{"U_a key 1", "L1 update 1", "U_a key 3", "L1 update 3"}), mLog);
    EXPECT_EQ(3, ValueOf(*a)) << "the fields to read hold the last record's stored values";
}

TEST_F(TableLinksTest, RemovingALinkOnValuesTakesItsForeignKeyAndItsRegistrationWithTheKey)
{
    const smart_ptr<Table> keys = MakeTable(u"T1"), refs = MakeTable(u"T2");
    const smart_ptr<I_FieldEx> id = AddLong(*keys, u"id", kUnique), ref = AddLong(*refs, u"ref", kIndexed);
    const smart_ptr<I_Constraint> key(
        new Constraint_PrimaryKey_1(String(u"PK"), kConstraintLevel_Table, id.get(), true));
    keys->AppendConstraint(key);
    const smart_ptr<KeyValueLink> link(new KeyValueLink(u"FK_ref", *id, *ref));
    keys->AddLink(link);
    refs->AddLink(link);
    refs->AppendConstraint(smart_ptr<I_Constraint>(
        new Constraint_ForeignKey(String(u"FK_ref"), kConstraintLevel_Table, ref.get(), link, key.get(), true)));
    // A constraint of the key table that only shares the link's name is not the link's.
    keys->AppendConstraint(
        smart_ptr<I_Constraint>(new Constraint_Index(String(u"FK_ref"), kConstraintLevel_Table, id.get(), true)));
    DependableFromLink& keySide = dynamic_cast<DependableFromLink&>(*key);
    ASSERT_EQ(1u, keySide.get_ForeignKeyCount());

    refs->RemoveLink(link);
    EXPECT_EQ(0u, refs->get_LinkCount());
    EXPECT_EQ(0u, refs->get_ConstraintCount()) << "the foreign key went with its link";
    EXPECT_EQ(0u, keySide.get_ForeignKeyCount()) << "and left the key's list first";
    EXPECT_TRUE(mDatabase->get_DroppedLinks().empty()) << "the link itself is not dropped from here";

    keys->RemoveLink(link);
    EXPECT_EQ(0u, keys->get_LinkCount());
    EXPECT_EQ(2u, keys->get_ConstraintCount());
    EXPECT_NO_THROW(keys->RemoveLink(link)) << "a link not registered changes nothing";
}

TEST_F(TableLinksTest, ADroppedTableTakesItsLinksButAPointerFieldOfAnotherTableOnlyLosesItsTarget)
{
    const smart_ptr<Table> table = MakeTable(u"T"), other = MakeTable(u"U");
    const smart_ptr<ScriptedLink> binary = Link(u"B", *table, *other);
    const smart_ptr<ScriptedLink> predicate = Link(u"P", *table, *other, kLinkKind_Predicate);
    const smart_ptr<PointerFieldLink> pointingHere(new PointerFieldLink(u"U_ptr", other.get(), table.get()));
    const smart_ptr<PointerFieldLink> ownPointer(new PointerFieldLink(u"T_ptr", table.get(), other.get()));
    for (const smart_ptr<I_Link>& link : std::vector<smart_ptr<I_Link>>{binary, pointingHere, predicate, ownPointer})
        table->AddLink(link);
    other->AddLink(pointingHere);

    table->RemoveAllLinks();
    EXPECT_FALSE(pointingHere->get_Target());
    EXPECT_EQ(pointingHere.get(), other->get_Link(String(u"U_ptr")).get()) << "the other table keeps its link";
    const std::vector<smart_ptr<I_Link>>& dropped = mDatabase->get_DroppedLinks();
    ASSERT_EQ(2u, dropped.size());
    EXPECT_EQ(ownPointer.get(), dropped[0].get()) << "last registered first";
    EXPECT_EQ(binary.get(), dropped[1].get());
    EXPECT_EQ(predicate.get(), table->get_Link(uint16_t(1)).get()) << "a link of another kind is left alone";
    EXPECT_EQ(1u, table->get_LinkCount());
}

} // namespace
} // namespace test
} // namespace qmx
