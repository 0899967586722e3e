// The helpers over a constraint array and the bases of the constraints: insertion
// in kind order, the walks over positions, the keys left for an update, the
// deletions handed to the keys, the field-array conversion and the fields of the
// one- and several-field bases.
#include "engine/schema/constraints/ConstraintArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/object/I_Field.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/text/String.h"
#include "engine/schema/constraints/Constraint_Index.h"
#include "tests/support/FakeFieldEx.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using Log = std::vector<std::string>;

// A constraint of a kind over the fields given (none for null) that notes the calls
// of the helpers.
class NotingConstraint : public Constraint_Imp_N
{
public:
    // Without a field array the base gets a null pointer, which it must accept as a constraint
    // over no fields.
    NotingConstraint(const char* name, EConstraintKind kind, Log& log,
                     const smart_ptr<FieldArray>& fields = smart_ptr<FieldArray>())
        : Constraint_Imp_N(String(name), kConstraintLevel_Table, fields, true), mName(name), mKind(kind), mLog(log)
    {
    }

    EConstraintKind get_Kind() const override { return mKind; }
    void Check_OnAddRecord() override { Note("add"); }
    void Check_OnUpdateRecord(uint32_t recId) override { Note("check " + std::to_string(recId)); }
    void Check_OnUpdateAllRecords(const BitSet& records) override
    {
        // Notes how many records the set holds, not which ones: the set {4, 5} is logged as 2.
        Note("check all " + std::to_string(records.get_Count()));
    }
    // No expected log contains this entry, so a helper that ran the delete check instead of the
    // deletion itself would fail the comparison.
    void Check_OnDeleteRecord(uint32_t) override { Note("check delete"); }
    void OnUpdateRecord(uint32_t recId) override { Note("update " + std::to_string(recId)); }
    void OnDeleteRecord(uint32_t recId) override { Note("delete " + std::to_string(recId)); }
    // Joining and leaving an owner are left out of the log, which therefore holds only calls about
    // records.
    void OnAddToOwner() override {}
    void OnDropFromOwner() override {}

private:
    void Note(const std::string& call) { mLog.push_back(mName + " " + call); }

    std::string mName;
    EConstraintKind mKind;
    // A reference shared by all constraints of a test, so their calls land in one list in the
    // order they were made; the log must outlive every call.
    Log& mLog;
};

// Googletest builds a new fixture object for each test, so every test starts with an empty array
// and an empty log.
class ConstraintArrayTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }

    smart_ptr<I_Constraint> Add(const char* name, EConstraintKind kind)
    {
        const smart_ptr<I_Constraint> constraint(new NotingConstraint(name, kind, log));
        // The position is chosen by the helper under test, not by the caller, so tests may add
        // kinds in any order.
        AddConstraintSorted(*array, constraint);
        return constraint;
    }

    // "kind:name length" of each constraint in array order.
    std::string Order() const
    {
        std::string order;
        // Positions in the array start at 1, so the loop includes the count itself.
        for (uint32_t i = 1; i <= array->get_Count(); ++i)
            order += (i > 1 ? " " : "") + std::to_string(array->get_ItemAt(i)->get_Kind()) + ":" +
                     std::to_string(array->get_ItemAt(i)->get_Name().length());
        return order;
    }

    static smart_ptr<BitSet> Members(uint32_t maxValue, std::initializer_list<uint32_t> ids)
    {
        smart_ptr<BitSet> set(new BitSet(maxValue));
        // The ids may be given in any order; a set made from {3, 1} is still walked as 1, then 3.
        for (const uint32_t id : ids)
            set->Append(id);
        return set;
    }

    // Starts with room for 2: the insertions make it grow.
    smart_ptr<ConstraintArray> array{new ConstraintArray(2, true)};
    Log log;
};

TEST_F(ConstraintArrayTest, InsertionKeepsKindOrderAndTheOrderOfArrivalWithinAKind)
{
    Add("I", kConstraint_Index);
    Add("U", kConstraint_Unique);
    Add("CK", kConstraint_Check);
    Add("PK", kConstraint_PrimaryKey);
    Add("UU", kConstraint_Unique);
    Add("III", kConstraint_Index);
    EXPECT_EQ("0:2 1:1 1:2 2:2 4:1 4:3", Order());

    uint16_t index = 0;
    // The search also hands back the position through its last argument, counted from 1.
    EXPECT_EQ(array->get_ItemAt(3).get(), FindConstraintByName(*array, String("UU"), &index).get());
    EXPECT_EQ(3, index);
    // Constraint names are compared with regard to case, so "uu" does not find "UU".
    EXPECT_FALSE(FindConstraintByName(*array, String("uu"), &index));
    EXPECT_EQ(array->get_ItemAt(4).get(), FindConstraintByKind(array, kConstraint_Check, &index).get());
    EXPECT_EQ(4, index);
    // A caller that does not need the position may pass null for it.
    EXPECT_FALSE(FindConstraintByKind(array, kConstraint_ForeignKey, nullptr));
}

TEST_F(ConstraintArrayTest, TheWalksCallTheConstraintsAtTheGivenPositionsInOrder)
{
    Add("PK", kConstraint_PrimaryKey);
    Add("CK", kConstraint_Check);
    Add("I", kConstraint_Index);

    CheckOnUpdateConstraints(5, *Members(3, {3, 1}), *array);
    CheckOnUpdateConstraints(5, *Members(3, {}), *array);
    // The first set holds records and the second positions: CK alone is called, once for both
    // records. The temporary sets live until the end of the statement, long enough for the
    // iterator.
    CheckOnUpdateAllConstraints(*Members(9, {4, 5}), *Members(3, {2})->get_Iterator(), *array);
    UpdateConstraints(6, *Members(3, {2, 3}), *array);
    DeleteForeignKeysFromArray(*array, 7);
    EXPECT_EQ((Log{"PK check 5", "I check 5", "CK check all 2", "CK update 6", "I update 6", "PK delete 7"}), log);

    const smart_ptr<BitSet> positions = Members(3, {1, 2, 3});
    // Narrows the set of positions and leaves the array alone: from {1, 2, 3} only the key at
    // position 1 remains.
    ToLeaveForUpdate(*positions, *array);
    EXPECT_EQ(1u, positions->get_Count());
    EXPECT_TRUE(positions->Include(1));
}

TEST_F(ConstraintArrayTest, FieldArraysConvertAndTheBasesAnswerForTheirFields)
{
    const smart_ptr<test::FakeFieldEx> a(new test::FakeFieldEx(String("a"), 8, nullptr));
    const smart_ptr<test::FakeFieldEx> b(new test::FakeFieldEx(String("b"), 8, nullptr));
    EXPECT_FALSE(ConvertFieldsArray(nullptr));
    // An array with room but no items converts to null, just like a null array, so callers have
    // one case to test for "no fields".
    EXPECT_FALSE(ConvertFieldsArray(smart_ptr<FieldArray>(new FieldArray(2, true))));

    const smart_ptr<FieldArray> fields(new FieldArray(4, true));
    fields->AddItem(smart_ptr<I_Field>(a.get()));
    // A null item takes up a position, and the conversion must keep it so that b stays third.
    fields->AddItem(smart_ptr<I_Field>());
    fields->AddItem(smart_ptr<I_Field>(b.get()));
    const smart_ptr<FieldExArray> converted = ConvertFieldsArray(fields);
    ASSERT_TRUE(converted);
    // The new array is sized by the 3 items, not by the capacity of 4 of the source.
    EXPECT_EQ(3u, converted->get_Capacity());
    EXPECT_EQ(static_cast<I_FieldEx*>(a.get()), converted->get_ItemAt(1).get());
    EXPECT_FALSE(converted->get_ItemAt(2));
    EXPECT_EQ(static_cast<I_FieldEx*>(b.get()), converted->get_ItemAt(3).get());

    // Closes the gap before the constraint is built, which moves b from position 3 to 2.
    fields->RemoveItemAt(2);
    const NotingConstraint pair("AB", kConstraint_Unique, log, fields);
    EXPECT_EQ(2, pair.get_FieldCount());
    EXPECT_EQ(static_cast<I_FieldEx*>(b.get()), pair.get_Field(2).get());
    // A position past the last field gives null rather than an error.
    EXPECT_FALSE(pair.get_Field(3));
    EXPECT_TRUE(pair.get_DependOn(smart_ptr<const I_FieldEx>(a.get())));
    const NotingConstraint none("N", kConstraint_Unique, log);
    EXPECT_EQ(0, none.get_FieldCount());
    EXPECT_FALSE(none.get_Field(1));
    EXPECT_FALSE(none.get_DependOn(smart_ptr<const I_FieldEx>(a.get())));

    // The one-field base answers for position 1 alone and depends on no field but its own.
    const Constraint_Index one(String("I_a"), kConstraintLevel_Field, a.get(), true);
    EXPECT_EQ(1, one.get_FieldCount());
    EXPECT_EQ(static_cast<I_FieldEx*>(a.get()), one.get_Field(1).get());
    EXPECT_FALSE(one.get_Field(2));
    EXPECT_TRUE(one.get_DependOn(smart_ptr<const I_FieldEx>(a.get())));
    EXPECT_FALSE(one.get_DependOn(smart_ptr<const I_FieldEx>(b.get())));
}

} // namespace
} // namespace qmx
