/*
 * Tests a node that reads a field of another table through a pointer link. For a source record the
 * node asks the link for the target record, then passes that id to a leaf node over the target
 * field; values, lengths, positioning and locks all take this path. The fixture wires up fake
 * tables and a link with unlinked, singly linked and doubly linked orders. The node and its leaf
 * keep separate null flags, one for a missing link and one for a NULL in the target, and several
 * tests turn on that difference.
 */
#include "engine/expr/ENode_Pointed_Field.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "base/values/Value_string.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Field.h"
#include "engine/storage/locks/RecordLocker.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/support/FakeFieldEx.h"
#include "tests/support/FakeLinkedTables.h"
#include "tests/support/FakeTable.h"
#include "tests/support/TestLocalizable.h"

namespace qmx
{
namespace
{

using test::FakeFieldEx;
using test::LockRecordingTable;
using test::MappedLink;
using test::Narrow;

constexpr uint32_t kErrMethodOutOfRange = 0x90509;

// Orders (the source) point to Customers (the target): order 1 to nobody, order 3
// to customer 7, order 4 to customer 8, order 5 to customers 7 and 8. Record 3 of
// the target holds a value of its own, so a source RecID passed on unmapped shows.
class PointedFieldTest : public test::ExprTest
{
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        mOrders = new test::FakeTableEx(u"Orders");
        mCustomers = new LockRecordingTable(u"Customers");
        mLink = new MappedLink(u"ptr", mCustomers, mOrders);
        // Connect takes the source record first and the target record second. Orders 1 and 2 stay
        // unconnected and serve as the unlinked cases.
        mLink->Connect(3, 7);
        mLink->Connect(4, 8);
        mLink->Connect(5, 7);
        mLink->Connect(5, 8);
    }

    // A target field of the type whose records 3, 7 and 8 `set` fills.
    smart_ptr<FakeFieldEx> TargetField(uint32_t type, const std::function<void(I_Value&, uint32_t)>& set)
    {
        // A length is passed for strings alone; other types are created without one.
        const int32_t chars = 20;
        smart_ptr<I_Value> value(internal::CreateValue(type, 1, type == kTypeString ? &chars : nullptr));
        smart_ptr<FakeFieldEx> field(new FakeFieldEx(String("name"), type, value, mCustomers.get()));
        for (const uint32_t recId : {3u, 7u, 8u})
        {
            // Every record gets its own clone, so a setter that skips a record leaves it NULL.
            // LongPointed relies on this for record 8.
            smart_ptr<I_Value> stored = value->Clone(false);
            set(*stored, recId);
            field->put_Stored(recId, *stored);
        }
        return field;
    }

    // Wraps the field in a leaf and the leaf in a pointed node, keeping field and leaf in the
    // fixture. A second call replaces both, so the fixture no longer keeps the first field alive;
    // finish with one node before making another.
    smart_ptr<ENode_Pointed_Field> Pointed(const smart_ptr<FakeFieldEx>& field)
    {
        mField = field; // leaves do not count their field: the table would hold it
        mLeaf = ENode_Field::Factory(nullptr, field, kTriggerRef_None);
        return smart_ptr<ENode_Pointed_Field>(new ENode_Pointed_Field(mLeaf, mCustomers, mOrders, mLink));
    }

    // Record 7 holds 42, record 8 NULL, record 3 (the source's RecID) 99.
    smart_ptr<ENode_Pointed_Field> LongPointed()
    {
        return Pointed(TargetField(kTypeLong,
                                   [](I_Value& v, uint32_t recId)
                                   {
                                       if (recId == 7)
                                           v.put_Long(42);
                                       else if (recId == 3)
                                           v.put_Long(99);
                                   }));
    }

    // A set of source records.
    static smart_ptr<Set> Orders(std::initializer_list<uint32_t> ids)
    {
        smart_ptr<ArraySet> set(new ArraySet(0));
        for (const uint32_t id : ids)
            set->Append(id);
        return set;
    }

    smart_ptr<test::FakeTableEx> mOrders;
    smart_ptr<LockRecordingTable> mCustomers;
    smart_ptr<MappedLink> mLink;
    smart_ptr<FakeFieldEx> mField;
    smart_ptr<ENode_Field> mLeaf;
};

// --- Values through the link --------------------------------------------------------

TEST_F(PointedFieldTest, UnlinkedRecordReadsAsNullWithoutReadingTheTarget)
{
    const smart_ptr<ENode_Pointed_Field> node = LongPointed();
    // 0 means that no target record exists. The lookup alone already sets the null flag, before
    // any value is read.
    EXPECT_EQ(0u, node->GetOpposite_RecID(1));
    EXPECT_TRUE(node->is_null());
    EXPECT_EQ(0, node->long_val(1));
    EXPECT_TRUE(node->is_null());
    EXPECT_EQ(0, node->llong_val(1));
    EXPECT_EQ(0.0, node->double_val(1));
    // Filled with x so that the terminator written for a null value can be seen.
    UChar buffer[8] = {u'x', u'x'};
    EXPECT_EQ(buffer, node->str_val(1, buffer, 8));
    EXPECT_EQ(0, buffer[0]);
    // The form that returns a new string gives no string at all here, unlike the buffer form,
    // which gives an empty one.
    EXPECT_EQ(nullptr, node->str_val(1, -1));
    EXPECT_TRUE(node->is_null());
    // The answers came from the link alone; the target field was not read once.
    EXPECT_EQ(0u, mField->get_ReadCount());
}

TEST_F(PointedFieldTest, LinkedRecordGivesTheTargetRecordsValue)
{
    const smart_ptr<ENode_Pointed_Field> node = LongPointed();
    EXPECT_EQ(7u, node->GetOpposite_RecID(3));
    // A successful lookup clears the flag, just as a failed one sets it.
    EXPECT_FALSE(node->is_null());
    EXPECT_EQ(42, node->long_val(3));
    EXPECT_FALSE(node->is_null());
    EXPECT_EQ(42, node->llong_val(3));
    EXPECT_EQ(42.0, node->double_val(3));
    UChar buffer[8] = {};
    UChar* end = node->str_val(3, buffer, 8);
    EXPECT_EQ("42", Narrow(String(buffer, end)));
    const std::unique_ptr<String> text(node->str_val(3, -1));
    ASSERT_TRUE(text);
    EXPECT_EQ("42", Narrow(*text));
    EXPECT_FALSE(node->is_null());
}

TEST_F(PointedFieldTest, NullTargetValueIsTheLeafsNullNotTheNodes)
{
    const smart_ptr<ENode_Pointed_Field> node = LongPointed();
    // Order 4 leads to customer 8, whose value is NULL. The link was found, so the node itself is
    // not null; to learn of the NULL a caller has to ask the leaf.
    EXPECT_EQ(0, node->long_val(4));
    EXPECT_FALSE(node->is_null());
    EXPECT_TRUE(mLeaf->is_null());
}

TEST_F(PointedFieldTest, RecordLinkedToTwoTargetsIsOutOfRangeFromEveryAccessor)
{
    const smart_ptr<ENode_Pointed_Field> node = LongPointed();
    UChar buffer[8];
    // Order 5 has two targets, and no accessor may pick one of them. Every call below has to go
    // through the same check before it reaches the leaf.
    const std::function<void()> calls[] = {
        [&] { node->GetOpposite_RecID(5); },  [&] { node->long_val(5); },
        [&] { node->llong_val(5); },          [&] { node->double_val(5); },
        [&] { node->str_val(5, buffer, 8); }, [&] { std::unique_ptr<String>(node->str_val(5, -1)); },
        [&] { node->max_length(5); },         [&] { node->put_CurrentRecID(5); },
    };
    for (const auto& call : calls)
    {
        // Without this reset the flag left by the previous call would satisfy the last check of
        // the loop.
        node->long_val(3); // clears the null flag
        try
        {
            call();
            // ADD_FAILURE lets the loop go on, so one accessor that does not throw does not hide
            // the others.
            ADD_FAILURE() << "two linked records";
        }
        catch (const xFieldError& error)
        {
            EXPECT_EQ(kErrMethodOutOfRange, error.get_ErrorCode());
            EXPECT_EQ("->", Narrow(error.get_Param(1)));
        }
        // The flag is set even though the call ended in an exception.
        EXPECT_TRUE(node->is_null());
    }
}

// --- What the node is ---------------------------------------------------------------

TEST_F(PointedFieldTest, KindsAndTablesAreThoseOfAPointedTargetField)
{
    const smart_ptr<ENode_Pointed_Field> node = LongPointed();
    EXPECT_EQ(I_ENode::kNode_Func, node->get_Type());
    EXPECT_EQ(I_ENode::kFunc_PointedField, node->get_FuncType());
    EXPECT_EQ(I_ENode::kResult_Int, node->get_ResultType());
    EXPECT_EQ(static_cast<I_Table*>(mCustomers.get()), node->get_BaseTable().get());
    EXPECT_EQ(mLeaf->get_Field(), node->DefineUsedField());
    EXPECT_EQ(static_cast<I_Field*>(mLeaf->get_Field()), node->GetSingleField());
    EXPECT_EQ(static_cast<I_Table*>(mOrders.get()), node->get_SourceTable().get());
    EXPECT_EQ(0u, node->get_JoinColumnIndex());
    // The join column index is plain state of the node: it starts at 0 and keeps what is put.
    node->put_JoinColumnIndex(2);
    EXPECT_EQ(2u, node->get_JoinColumnIndex());
}

TEST_F(PointedFieldTest, CollatorIsThatOfTheTargetFieldsTextValue)
{
    const smart_ptr<test::TestLocalizable> locale(new test::TestLocalizable());
    smart_ptr<I_Value> text(new Value_string_null(20, locale));
    const smart_ptr<FakeFieldEx> field(new FakeFieldEx(String("name"), kTypeString, text, mCustomers.get()));
    // If the locale had no collator, the next check could pass by comparing two null pointers.
    ASSERT_TRUE(locale->get_Collator());
    EXPECT_EQ(locale->get_Collator(), Pointed(field)->DefineUsedCollator());
    // A long field has no text value and so no collator.
    EXPECT_EQ(nullptr, LongPointed()->DefineUsedCollator());
}

// Lengths and positioning follow the link like the values: a Text leaf measures
// the record it is given, so an unmapped source RecID would measure record 3.
TEST_F(PointedFieldTest, LengthsAndPositionMapTheRecordThroughTheLink)
{
    const smart_ptr<ENode_Pointed_Field> node =
        Pointed(TargetField(kTypeText,
                            [](I_Value& v, uint32_t recId) {
                                v.put_String(String(recId == 7 ? "hello world" : recId == 3 ? "ab" : ""));
                            }));
    EXPECT_EQ(I_ENode::kLength_Variable, node->GetLengthType());
    // Order 3 leads to customer 7 and its 11 characters. Measuring record 3 of the target instead
    // would find the two characters of ab.
    EXPECT_EQ(11, node->max_length(3));
    EXPECT_EQ(13, node->GetBytes(3));
    // Unlinked: nothing to measure, whatever the target field's current value holds,
    // and the leaf stays on the record it was on.
    mField->get_Value()->put_String(String("hello world"));
    // Order 4 puts the leaf on customer 8. The check three lines on shows that measuring the
    // unlinked order 1 did not move it.
    node->put_CurrentRecID(4);
    EXPECT_EQ(0, node->max_length(1));
    EXPECT_EQ(0, node->GetBytes(1));
    EXPECT_EQ(8u, mLeaf->get_CurrentRecID());

    node->put_CurrentRecID(3);
    EXPECT_EQ(7u, mLeaf->get_CurrentRecID());
    // Positioning differs from measuring: an unlinked record does move the leaf, to 0, so it does
    // not stay on customer 7.
    node->put_CurrentRecID(1);
    EXPECT_EQ(0u, mLeaf->get_CurrentRecID());
}

// --- Locks across the link ----------------------------------------------------------

TEST_F(PointedFieldTest, LockingUnlinkedRecordsLocksNothing)
{
    const smart_ptr<ENode_Pointed_Field> node = LongPointed();
    // A null result means there is no conflict. With nothing linked, the target table is not even
    // asked, and unlocking counts as done.
    EXPECT_EQ(nullptr, node->Lock_PointedTable(Orders({1, 2}), 2, 9));
    EXPECT_TRUE(node->Unlock_PointedSet(Orders({1, 2}), 9));
    EXPECT_TRUE(mCustomers->get_Locks().empty());
    EXPECT_TRUE(mCustomers->get_Unlocks().empty());
}

TEST_F(PointedFieldTest, LockingLinkedRecordsLocksTheirTargetsAsPointed)
{
    const smart_ptr<ENode_Pointed_Field> node = LongPointed();
    // Order 1 has no target and drops out, while order 4 becomes customer 8, so the request
    // carries one record. Kind and owner are passed on unchanged, and the request is marked as
    // coming through a pointer.
    EXPECT_EQ(nullptr, node->Lock_PointedTable(Orders({1, 4}), 2, 9));
    // Has to be an ASSERT, since the next line takes element 0.
    ASSERT_EQ(1u, mCustomers->get_Locks().size());
    const LockRecordingTable::Request& lock = mCustomers->get_Locks()[0];
    ASSERT_TRUE(lock.records);
    EXPECT_EQ(1u, lock.records->get_Count());
    EXPECT_TRUE(lock.records->Include(8));
    EXPECT_EQ(2, lock.kind);
    EXPECT_EQ(9, lock.owner);
    EXPECT_TRUE(lock.pointed);

    // Makes the table report a failed unlock, to show that its answer reaches the caller.
    mCustomers->put_UnlockResult(false);
    EXPECT_FALSE(node->Unlock_PointedSet(Orders({4}), 9));
    ASSERT_EQ(1u, mCustomers->get_Unlocks().size());
    EXPECT_TRUE(mCustomers->get_Unlocks()[0].records->Include(8));
    EXPECT_EQ(9, mCustomers->get_Unlocks()[0].owner);
    EXPECT_TRUE(mCustomers->get_Unlocks()[0].pointed);
}

TEST_F(PointedFieldTest, RefusedLockGivesTheTargetTablesConflict)
{
    const smart_ptr<ENode_Pointed_Field> node = LongPointed();
    mCustomers->put_RefusedRecID(7);
    // The caller owns the returned conflict and has to free it.
    const std::unique_ptr<LockConflict> conflict(node->Lock_PointedTable(Orders({3}), 1, 4));
    ASSERT_TRUE(conflict);
    EXPECT_EQ(static_cast<I_TableEx*>(mCustomers.get()), conflict->get_Table());
    // The conflict names the target record 7, not the source record 3 that was asked for.
    EXPECT_EQ(7u, conflict->get_RecID());
}

TEST_F(PointedFieldTest, TargetWithoutAnEngineSideCannotBeLocked)
{
    const smart_ptr<I_Table> foreign(new test::FakeTable(u"Foreign"));
    const smart_ptr<MappedLink> link(new MappedLink(u"ptr", foreign, mOrders));
    link->Connect(3, 7);
    // The leaf outlives the temporary node it is taken from, because the fixture holds it together
    // with its field.
    const smart_ptr<ENode_Pointed_Field> node(new ENode_Pointed_Field(LongPointed()->get_Leaf(), foreign, mOrders, link));
    EXPECT_THROW(node->Lock_PointedTable(Orders({3}), 1, 4), xInternalError);
    EXPECT_THROW(node->Unlock_PointedSet(Orders({3}), 4), xInternalError);
    // The same table gives no error for order 1: without a linked record there is nothing to lock,
    // so the missing engine side does not matter.
    EXPECT_EQ(nullptr, node->Lock_PointedTable(Orders({1}), 1, 4));
}

} // namespace
} // namespace qmx
