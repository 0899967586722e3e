// The link on one value over real RAM tables that apply their links when they delete
// and update records: navigation, linking and unlinking with the pointer index kept in
// step, the ON DELETE and ON UPDATE rules between two tables, on a table linked to
// itself and around a cycle of cascading links, NULL keys and pointers, the merge-join
// iterators, schema items and refusals.
#include "engine/schema/links/Link_On_Values.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/index/I_Index.h"
#include "engine/index/iterators/I_IndexIterator.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/interfaces/I_Schema.h"
#include "tests/engine/schema/tables/TableFixture.h"
#include "tests/support/LinkTestTables.h"

namespace qmx
{
namespace
{

using Value = std::optional<int32_t>;
// Stands for a NULL field in the tables of cases below: Put turns it into put_IsNull, and Stored
// prints such a field as "NULL".
constexpr Value kNull = std::nullopt;

// The texts of these tests are ASCII.
std::string Text(const String& text)
{
    // Each character is narrowed to one char, so a text beyond ASCII would come out garbled
    // instead of raising an error. Expected texts have to stay within ASCII for the comparisons to
    // mean anything.
    std::string result;
    for (int32_t i = 0; i < text.length(); ++i)
        result += static_cast<char>(text.charAt(i));
    return result;
}

// The failure of a call: code, class and texts.
struct Failure
{
    // Stays 0 when the call did not throw. A test that expects a refusal and gets none therefore
    // fails on the comparison, with 0x0 and an empty area in the printed result.
    uint32_t code = 0;
    std::string area;
    std::vector<std::string> params;

    bool operator==(const Failure& other) const
    {
        return code == other.code && area == other.area && params == other.params;
    }
};

// GoogleTest finds this operator by argument-dependent lookup and uses it to print both sides of a
// failed EXPECT_EQ. The code is printed in hex, as the tests write it, and the stream is set back
// to decimal because it belongs to the caller.
std::ostream& operator<<(std::ostream& out, const Failure& failure)
{
    out << std::hex << "0x" << failure.code << std::dec << " " << failure.area;
    for (const std::string& param : failure.params)
        out << " \"" << param << "\"";
    return out;
}

// Runs the action and turns a thrown xException into a comparable value. An exception of another
// type is not caught here and leaves the helper, so it fails the test instead of passing as a
// refusal.
Failure FailureOf(const std::function<void()>& action)
{
    Failure failure;
    try
    {
        action();
    }
    catch (const xException& e)
    {
        failure.code = e.get_ErrorCode();
        // The first class that matches gives the area, so the order would matter if one of these
        // classes derived from another. An xException that is none of the five reads "other".
        failure.area = dynamic_cast<const xLinkError*>(&e)         ? "link"
                       : dynamic_cast<const xTableError*>(&e)      ? "table"
                       : dynamic_cast<const xConstraintError*>(&e) ? "constraint"
                       : dynamic_cast<const xInternalError*>(&e)   ? "internal"
                       : dynamic_cast<const xFeatureError*>(&e)    ? "feature"
                                                                   : "other";
        // Up to three texts are collected and empty ones are skipped, so the list keeps their
        // order but not their numbers: an empty second text would move the third into its place. A
        // refusal without texts gives an empty list, as the 0x23000 cases expect.
        for (uint32_t i = 1; i <= 3; ++i)
        {
            const String param = e.get_Param(i);
            if (param.length() > 0)
                failure.params.push_back(Text(param));
        }
    }
    return failure;
}

// Keeps apart two results that are easily confused: a null set pointer reads "null", an existing
// set without members reads "{}". The tests rely on this, since the link answers "nothing linked"
// with a null set. The walk ends at 0, which is never a RecID here.
std::string Members(const smart_ptr<Set>& set)
{
    if (!set)
        return "null";
    std::string text = "{";
    const smart_ptr<SetIterator> walk = set->get_Iterator();
    for (uint32_t id = walk->FirstItem(); id != 0; id = walk->NextItem())
        text += (text.size() > 1 ? "," : "") + std::to_string(id);
    return text + "}";
}

// Starts each test with the two filled tables and no link. A test makes its own link afterwards,
// because the rule, the fields and sometimes the data differ. Values and index are read back by
// separate helpers, Stored and Indexed, so a write that reached only one of them shows up.
class LinkOnValuesTest : public test::TableFixture
{
protected:
    static constexpr uint16_t kNullable = 1;

    // K(key Long, unique, indexed) 1:10, 2:20; P(ptr Long, indexed, nullable) 1:10,
    // 2:10, 3:NULL.
    void SetUp() override
    {
        TableFixture::SetUp();
        Build();
    }

    // The two tables, afresh.
    void Build()
    {
        // Replaces the tables and fields held by the fixture. Tests that loop over rules call this
        // again to undo what the last case deleted or changed. The link has to be made after it,
        // since MakeLink takes mKey and mPtr as they are at the time of the call.
        mK = MakeTable(u"K");
        mKey = AddField(*mK, u"key", kNullable, kUnique);
        Fill(*mK, {{mKey, {10, 20}}});
        mP = MakeTable(u"P");
        mPtr = AddField(*mP, u"ptr", kNullable, kIndexed);
        Fill(*mP, {{mPtr, {10, 10, kNull}}});
    }

    // The flags decide whether the field accepts NULL: kNullable for most fields, 0 for the
    // pointers that must refuse it. With kNoIndex neither branch is taken and the field stays
    // without an index.
    static smart_ptr<I_FieldEx> AddField(Table& table, const char16_t* name, uint16_t flags, EIndexing indexing)
    {
        const smart_ptr<I_FieldEx> field = FieldEx(table.CreateField(String(name), 8, flags, nullptr));
        if (indexing == kIndexed)
            field->get_Storage()->MakeIndexed();
        else if (indexing == kUnique)
            field->get_Storage()->MakeUnique();
        return field;
    }

    // One field with its values, one for each row. Value number i of every column goes into the
    // same record, so the columns passed to one Fill call need equal lengths.
    struct Column
    {
        smart_ptr<I_FieldEx> field;
        std::vector<Value> values;
    };

    // One record per row of the columns, added before any link exists.
    static void Fill(Table& table, const std::vector<Column>& columns)
    {
        // The first column sets the number of rows, so the list must not be empty and no later
        // column may be shorter. On a new table the rows get RecIDs 1, 2, 3 in order, and the
        // expected strings of the tests count on that.
        for (size_t row = 0; row < columns.front().values.size(); ++row)
        {
            for (const Column& column : columns)
                Put(*column.field, column.values[row], kPlain);
            table.AddRecord();
        }
    }

    // Writes to the field's buffer, not to a stored record. The tests use kPlain before AddRecord
    // and for the key that a link reads under RecID 0; they use kForUpdate after put_RecID, for
    // the new value that UpdateRecord is to store.
    static void Put(I_Field& field, Value value, EValueAccess access)
    {
        if (value)
            field.get_Value(access)->put_Long(*value);
        else
            field.put_IsNull(true, access);
    }

    // A null key or pointer falls back to the fixture's own fields, so this helper cannot build a
    // link that lacks one; the Refusals test calls the constructor directly for that. Constructing
    // registers the link with its tables, which is why some tests drop the returned pointer and
    // still see the rule applied.
    smart_ptr<Link_On_Values> MakeLink(EOnDeletion onDelete = kOnDelete_Restrict,
                                       EOnUpdate onUpdate = kOnUpdate_Restrict, smart_ptr<I_FieldEx> key = nullptr,
                                       smart_ptr<I_FieldEx> ptr = nullptr, const char16_t* name = u"fk")
    {
        return smart_ptr<Link_On_Values>(new Link_On_Values(mDatabase, 5, String(name), key ? key : mKey,
                                                            ptr ? ptr : mPtr, onDelete, onUpdate, true, false));
    }

    // The stored values of the live records, "RecID:value" in RecID order.
    static std::string Stored(Table& table, const I_FieldEx& field)
    {
        std::string text;
        const smart_ptr<I_Value> value = field.get_Value()->Clone(false);
        // The walk covers all physical records and skips the deleted ones, so survivors keep their
        // RecIDs in the text. After P.1 and P.2 are gone the result is "3:NULL", not "1:NULL".
        for (uint32_t recID = 1; recID <= table.get_PhysicalRecordCount(); ++recID)
        {
            if (!table.get_RecordExists(recID))
                continue;
            field.ReadValue(recID, value);
            text += (text.empty() ? "" : " ") + std::to_string(recID) + ":" +
                    (value->get_IsNull() ? std::string("NULL") : std::to_string(value->get_Long()));
        }
        return text;
    }

    // The records the field's index holds under a value.
    static std::string Indexed(const I_FieldEx& field, int32_t value)
    {
        // Asks the index alone, without looking at the stored records, so a stale or missing entry
        // is not hidden by a correct record. The field must have an index. The key is a clone,
        // which leaves the field's own buffer as the test prepared it.
        const smart_ptr<I_Value> key = field.get_Value()->Clone(false);
        key->put_Long(value);
        const smart_ptr<BitSet> found =
            field.get_Storage()->get_IndexFile(true)->FindAsBitSet(smart_ptr<const I_Value>(key), 100);
        // A null result and an empty set both read "{}" here, unlike in Members: for these tests
        // it is enough that the index holds no record under the value.
        return found ? Members(found) : "{}";
    }

    static uint64_t Counter(const Link_On_Values& link, uint32_t index)
    {
        return *link.get_Statistics()->get_Statistics(index);
    }

    static smart_ptr<const I_Table> Of(const smart_ptr<Table>& table) { return smart_ptr<const I_Table>(table.get()); }

    smart_ptr<Table> mK;
    smart_ptr<Table> mP;
    smart_ptr<I_FieldEx> mKey;
    smart_ptr<I_FieldEx> mPtr;
};

// K.1 holds 10 and both P.1 and P.2 point at 10; K.2 holds 20, which no pointer names; P.3 is
// NULL. That gives counts of 2 and 0 from the key side, and 1 and 0 from the pointer side. RecID 0
// and the absent record 9 find nothing and raise no error.
TEST_F(LinkOnValuesTest, NavigationReadsTheStoredValuesOfBothFields)
{
    const smart_ptr<Link_On_Values> link = MakeLink();
    EXPECT_EQ(2u, link->CountLinkedFrom1ToMany(1));
    EXPECT_EQ(0u, link->CountLinkedFrom1ToMany(2));
    EXPECT_EQ(1u, link->CountLinkedFromManyTo1(2));
    EXPECT_EQ(0u, link->CountLinkedFromManyTo1(3));
    EXPECT_EQ("{1,2}", Members(link->FindLinkedFrom1ToMany(1)));
    EXPECT_EQ("null", Members(link->FindLinkedFrom1ToMany(2)));
    EXPECT_EQ("null", Members(link->FindLinkedFrom1ToMany(0)));
    EXPECT_EQ("null", Members(link->FindLinkedFrom1ToMany(9)));
    EXPECT_EQ("{1}", Members(link->FindLinkedFromManyTo1(1)));
    EXPECT_EQ("null", Members(link->FindLinkedFromManyTo1(3)));
    EXPECT_EQ("{1,2}", Members(link->FindAllLinkedInManyTable()));
    EXPECT_EQ("{1}", Members(link->FindAllLinkedIn1Table()));
    // The table-oriented forms go through the same side operations.
    EXPECT_EQ("{1,2}", Members(link->FindLinked(1, Of(mK), Of(mP), kToChild)));
    // The direction is still kToChild although the search goes from pointer to key: with two
    // different tables the order of the tables decides the side. Only on a table linked to itself
    // does the direction have to decide, as the SelfLinkTest for parents shows.
    EXPECT_EQ("{1}", Members(link->FindLinked(2, Of(mP), Of(mK), kToChild)));

    EXPECT_EQ(kLinkKind_OnValues, link->get_Kind());
    // The key field is unique, so the left side is "one" (1). The pointer field is indexed but not
    // unique, so the right side is "many" (0).
    EXPECT_EQ(1, link->get_LeftType());
    EXPECT_EQ(0, link->get_RightType());
    EXPECT_EQ(1, link->get_FieldCount());
    EXPECT_EQ(static_cast<I_Field*>(mKey.get()), link->get_PrimaryKeyField(5).get());
    EXPECT_EQ(static_cast<I_Field*>(mPtr.get()), link->get_ForeignKeyField(5).get());
    EXPECT_EQ(static_cast<I_Field*>(mPtr.get()), link->get_PTRField().get());
    EXPECT_EQ(static_cast<I_Table*>(mK.get()), link->get_Table(1).get());
    EXPECT_EQ(static_cast<I_Table*>(mP.get()), link->get_Table(2).get());
    EXPECT_EQ(nullptr, link->get_Table(3).get());
    EXPECT_EQ(static_cast<I_Table*>(mK.get()), link->get_Owner().get());
    EXPECT_EQ(link.get(), AsLinkOnValues(link.get()));

    // Registered with both tables, which hold it.
    EXPECT_EQ(static_cast<I_Link*>(link.get()), mK->get_Link(1).get());
    EXPECT_EQ(static_cast<I_Link*>(link.get()), mP->get_Link(1).get());

    // The interface table, in order.
    EXPECT_EQ(static_cast<I_Link*>(link.get()), link->QueryInterface(IID_I_Unknown));
    // Each interface base can sit at its own address inside the object, so the expected pointer is
    // cast to the very interface asked for. A comparison with the plain object address could fail
    // for a correct answer.
    EXPECT_EQ(static_cast<I_Link2*>(link.get()), link->QueryInterface(IID_I_Link2));
    EXPECT_EQ(static_cast<I_LinkOnValues*>(link.get()), link->QueryInterface(IID_I_LinkOnValues));
    EXPECT_EQ(static_cast<I_ForeignPlugin*>(link.get()), link->QueryInterface(IID_I_ForeignPlugin));
    EXPECT_NE(nullptr, link->QueryInterface(IID_I_SchemaStorable));
}

// The same construction as in the navigation test, but with a unique index on the pointer: no two
// records can then share a key, and the right type becomes 1 instead of 0.
TEST_F(LinkOnValuesTest, AUniquePointerMakesTheRightSideOne)
{
    const smart_ptr<Table> single = MakeTable(u"S");
    const smart_ptr<I_FieldEx> unique = AddField(*single, u"ptr", kNullable, kUnique);
    EXPECT_EQ(1, MakeLink(kOnDelete_Restrict, kOnUpdate_Restrict, mKey, unique)->get_RightType());
}

TEST_F(LinkOnValuesTest, NullKeysAndPointersLinkNothing)
{
    Fill(*mK, {{mKey, {kNull}}}); // K.3
    const smart_ptr<Link_On_Values> link = MakeLink(kOnDelete_Cascade);
    // K.3 and P.3 are both NULL. A plain comparison of the two values would call them equal and
    // link them, so this pair shows that NULL matches nothing, not even another NULL.
    uint32_t nullPair[2] = {3, 3};
    EXPECT_FALSE(link->get_IsLinked(nullPair));
    EXPECT_EQ("null", Members(link->FindLinkedFrom1ToMany(3)));
    EXPECT_EQ("null", Members(link->FindLinkedFromManyTo1(3)));
    EXPECT_EQ("{1}", Members(link->FindAllLinkedIn1Table()));
    // Deleting the NULL key cascades to nobody: P.3 keeps its NULL pointer.
    mK->DeleteRecord(3);
    EXPECT_EQ("1:10 2:10 3:NULL", Stored(*mP, *mPtr));
}

TEST_F(LinkOnValuesTest, LinkRecordsWritesTheKeyIntoThePointerAndItsIndex)
{
    const smart_ptr<Link_On_Values> link = MakeLink();
    // The first argument is the record in K, the second the one in P: the key 20 of K.2 goes into
    // P.3, which was NULL. The index total stays at 3 because the pair for 20 takes the place of
    // the NULL pair.
    link->LinkRecords(2, 3);
    EXPECT_EQ("1:10 2:10 3:20", Stored(*mP, *mPtr));
    EXPECT_EQ("{3}", Indexed(*mPtr, 20));
    // One pair a record, NULL pairs counted.
    EXPECT_EQ(3u, mPtr->get_Storage()->get_IndexFile(true)->get_RecordCount());
    EXPECT_EQ(1u, Counter(*link, Link_Statistics::kLinkRecords));

    // A pointer naming another key is re-pointed.
    link->LinkRecords(2, 1);
    // P.1 moves from 10 to 20. Its old index entry has to go as well as the new one be added,
    // hence the two lookups: {2} is left under 10, and {1,3} stands under 20.
    EXPECT_EQ("1:20 2:10 3:20", Stored(*mP, *mPtr));
    EXPECT_EQ("{2}", Indexed(*mPtr, 10));
    EXPECT_EQ("{1,3}", Indexed(*mPtr, 20));

    // RecID 0: the key in K's buffer, for a record K is adding.
    Put(*mKey, 10, kPlain);
    // No stored key is read here. The 10 just put into K's buffer is what P.3 receives, in place
    // of its 20.
    link->LinkRecords(0, 3);
    EXPECT_EQ("1:20 2:10 3:10", Stored(*mP, *mPtr));
}

TEST_F(LinkOnValuesTest, LinkRecordsRefusesBeforeItWrites)
{
    const smart_ptr<Link_On_Values> link = MakeLink();
    // Each case gives the two RecIDs, the value in K's buffer and the refusal. The pair 1, 1 is
    // linked already; record 9 exists in neither table, and the text names the table concerned;
    // with key RecID 0 the pointer record is still checked, and a NULL in the buffer cannot be
    // linked.
    const struct
    {
        uint32_t key;
        uint32_t ptr;
        Value buffer;
        Failure failure;
    } cases[] = {
        {1, 1, 10, {0x81518, "link", {"fk", "1", "1"}}},    {9, 1, 10, {0x70504, "table", {"9", "K"}}},
        {1, 9, 10, {0x70504, "table", {"9", "P"}}},         {0, 9, 10, {0x70504, "table", {"9", "P"}}},
        {0, 3, kNull, {0x81520, "link", {"fk", "0", "3"}}},
    };
    // The tables are not rebuilt between the cases: a refusal must leave both values and index as
    // they were, so the next case starts from the same state. The counter at the end confirms that
    // a refused call is not counted.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.key) + ", " + std::to_string(c.ptr));
        Put(*mKey, c.buffer, kPlain);
        EXPECT_EQ(c.failure, FailureOf([&] { link->LinkRecords(c.key, c.ptr); }));
        EXPECT_EQ("1:10 2:10 3:NULL", Stored(*mP, *mPtr));
        EXPECT_EQ("{1,2}", Indexed(*mPtr, 10));
    }
    EXPECT_EQ(0u, Counter(*link, Link_Statistics::kLinkRecords));
}

TEST_F(LinkOnValuesTest, UnlinkingWritesNullIntoANullablePointerOnly)
{
    const smart_ptr<Link_On_Values> link = MakeLink();
    // P.1 holds 10 and K.2 holds 20, so this pair is not linked. Unlinking it is an error and must
    // not clear the pointer, which belongs to K.1.
    EXPECT_EQ((Failure{0x81517, "link", {"fk", "2", "1"}}), FailureOf([&] { link->UnlinkRecords(2, 1); }));
    link->UnlinkRecords(1, 1);
    EXPECT_EQ("1:NULL 2:10 3:NULL", Stored(*mP, *mPtr));
    EXPECT_EQ("{2}", Indexed(*mPtr, 10));
    // The unlinked record keeps a pair in the index, now under NULL, so the total remains 3 while
    // the lookup under 10 loses record 1.
    EXPECT_EQ(3u, mPtr->get_Storage()->get_IndexFile(true)->get_RecordCount());
    uint32_t pair[2] = {1, 1};
    EXPECT_FALSE(link->get_IsLinked(pair));
    EXPECT_EQ(1u, Counter(*link, Link_Statistics::kUnlinkRecords));

    // The record form from the pointer side does nothing and counts nothing.
    link->UnlinkRecords(2, Of(mP), kToChild);
    EXPECT_EQ("1:NULL 2:10 3:NULL", Stored(*mP, *mPtr));
    EXPECT_EQ(1u, Counter(*link, Link_Statistics::kUnlinkRecords));
    // From the key side it clears every child.
    link->UnlinkRecords(1, Of(mK), kToChild);
    EXPECT_EQ("1:NULL 2:NULL 3:NULL", Stored(*mP, *mPtr));
    EXPECT_EQ(2u, Counter(*link, Link_Statistics::kUnlinkRecords));

    // A pointer that cannot hold NULL.
    const smart_ptr<Table> strict = MakeTable(u"Q");
    // Flags 0 instead of kNullable: unlinking would have to store NULL, so both the pair form and
    // the record form must end in a constraint error with the 10 still in place.
    const smart_ptr<I_FieldEx> ptr = AddField(*strict, u"ptr", 0, kIndexed);
    Fill(*strict, {{ptr, {10}}});
    const smart_ptr<Link_On_Values> strictLink = MakeLink(kOnDelete_Restrict, kOnUpdate_Restrict, mKey, ptr, u"q");
    EXPECT_EQ((Failure{0x23000, "constraint", {}}), FailureOf([&] { strictLink->UnlinkRecords(1, 1); }));
    EXPECT_EQ((Failure{0x23000, "constraint", {}}), FailureOf([&] { strictLink->UnlinkRecords(1, Of(mK), kToChild); }));
    EXPECT_EQ("1:10", Stored(*strict, *ptr));
}

TEST_F(LinkOnValuesTest, DeletingAKeyAppliesTheDeletionRule)
{
    // P.3 starts out NULL and is a child of nobody, so it appears unchanged in every result. Under
    // kOnDelete_Default the pointers take the field's default value, 20, which K.2 holds; without
    // a default value they become NULL, just as under SetNull.
    const struct
    {
        EOnDeletion rule;
        Value defaultValue;
        std::string pointers;
    } cases[] = {
        {kOnDelete_Cascade, kNull, "3:NULL"},
        {kOnDelete_SetNull, kNull, "1:NULL 2:NULL 3:NULL"},
        {kOnDelete_Default, 20, "1:20 2:20 3:NULL"},
        {kOnDelete_Default, kNull, "1:NULL 2:NULL 3:NULL"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.rule));
        // The previous case deleted K.1 and may have set a default value on mPtr, so each case
        // needs new tables before it sets its default and makes its link.
        Build();
        if (c.defaultValue)
        {
            const smart_ptr<I_Value> value = mPtr->get_Value()->Clone(false);
            value->put_Long(*c.defaultValue);
            mPtr->put_DefaultValue(value);
        }
        const smart_ptr<Link_On_Values> link = MakeLink(c.rule);
        EXPECT_TRUE(link->IsDeletionAllowedFor(Of(mK), 1, kToChild));
        mK->DeleteRecord(1);
        EXPECT_FALSE(mK->get_RecordExists(1));
        EXPECT_EQ(c.pointers, Stored(*mP, *mPtr));
        EXPECT_EQ("{}", Indexed(*mPtr, 10));
    }
}

TEST_F(LinkOnValuesTest, RestrictRefusesToDeleteAKeyWithChildren)
{
    const smart_ptr<Link_On_Values> link = MakeLink();
    // K.1 has two children and is refused, while K.2 has none and may go. RecID 0 and a table that
    // is no part of the link are answered with false, not with an error. From the pointer side
    // deletion is allowed, since removing a child leaves no pointer without its key.
    EXPECT_FALSE(link->IsDeletionAllowedFor(Of(mK), 1, kToChild));
    EXPECT_TRUE(link->IsDeletionAllowedFor(Of(mK), 2, kToChild));
    EXPECT_FALSE(link->IsDeletionAllowedFor(Of(mK), 0, kToChild));
    EXPECT_TRUE(link->IsDeletionAllowedFor(Of(mP), 1, kToChild));
    EXPECT_FALSE(link->IsDeletionAllowedFor(Of(MakeTable(u"X")), 1, kToChild));
    // The table itself asks the link when a record is deleted. The direct call below it passes
    // true and is refused all the same, so that argument does not override Restrict.
    EXPECT_EQ((Failure{0x81521, "link", {"fk"}}), FailureOf([&] { mK->DeleteRecord(1); }));
    EXPECT_EQ((Failure{0x81521, "link", {"fk"}}),
              FailureOf([&] { link->DeleteLinkedRecords(1, Of(mK), true, kToChild); }));
    EXPECT_TRUE(mK->get_RecordExists(1));
    mK->DeleteRecord(2);
    EXPECT_FALSE(mK->get_RecordExists(2));
    // A child may go.
    mP->DeleteRecord(1);
    EXPECT_EQ("2:10 3:NULL", Stored(*mP, *mPtr));
}

TEST_F(LinkOnValuesTest, DeletingEverythingOfATable)
{
    const smart_ptr<Link_On_Values> restrict = MakeLink();
    EXPECT_EQ((Failure{0x81521, "link", {"fk"}}),
              FailureOf([&] { restrict->DeleteAllLinkedRecords(Of(mK), true, kToChild); }));
    // The rule is changed on the link already in use, and the next call follows the new one.
    // SetNull clears P.1 and P.2; P.3 was NULL before.
    restrict->put_OnDelete(kOnDelete_SetNull);
    restrict->DeleteAllLinkedRecords(Of(mK), true, kToChild);
    EXPECT_EQ("1:NULL 2:NULL 3:NULL", Stored(*mP, *mPtr));

    Build();
    const smart_ptr<Link_On_Values> cascade = MakeLink(kOnDelete_Cascade);
    cascade->DeleteAllLinkedRecords(Of(mP), true, kToChild);
    // Called for the pointer table, the cascade removes the records of P that are linked to a key,
    // here 1 and 2. P.3 is linked to nothing and stays, and K keeps both its records, as the last
    // check of the test shows.
    EXPECT_EQ("3:NULL", Stored(*mP, *mPtr));
    // Nothing is linked any more: Restrict has nothing to refuse.
    cascade->put_OnDelete(kOnDelete_Restrict);
    cascade->DeleteAllLinkedRecords(Of(mK), true, kToChild);
    EXPECT_EQ("1:10 2:20", Stored(*mK, *mKey));
}

TEST_F(LinkOnValuesTest, AnUnchangedKeyChangesNothingUnderEveryRule)
{
    for (const EOnUpdate rule : {kOnUpdate_SetNull, kOnUpdate_Cascade, kOnUpdate_Restrict, kOnUpdate_Default})
    {
        SCOPED_TRACE(static_cast<int>(rule));
        Build();
        const smart_ptr<Link_On_Values> link = MakeLink(kOnDelete_Restrict, rule);
        // No new key has been put yet, so there is nothing to pass on. Under Restrict the same
        // call with true raises 0x23506 when the key does change, as the UpdateChecks test shows;
        // that it is silent here means the comparison of old and new key comes first.
        link->UpdateLinkedRecords(1, smart_ptr<I_Table>(mK.get()), true, kToChild);
        // Through the table: the same value written again is no change.
        mK->put_RecID(1);
        Put(*mKey, 10, kForUpdate);
        mK->UpdateRecord(1);
        EXPECT_EQ("1:10 2:10 3:NULL", Stored(*mP, *mPtr));
    }
}

TEST_F(LinkOnValuesTest, ChangingAKeyAppliesTheUpdateRule)
{
    // Cascade copies the new key into the pointers, NULL included. Build sets no default value on
    // mPtr, so the Default rule has only NULL to write and gives the same result as SetNull.
    const struct
    {
        EOnUpdate rule;
        Value newKey;
        std::string pointers;
    } cases[] = {
        {kOnUpdate_Cascade, 11, "1:11 2:11 3:NULL"},
        {kOnUpdate_Cascade, kNull, "1:NULL 2:NULL 3:NULL"},
        {kOnUpdate_SetNull, 11, "1:NULL 2:NULL 3:NULL"},
        {kOnUpdate_Default, 11, "1:NULL 2:NULL 3:NULL"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.rule));
        Build();
        const smart_ptr<Link_On_Values> link = MakeLink(kOnDelete_Restrict, c.rule);
        mK->put_RecID(1);
        Put(*mKey, c.newKey, kForUpdate);
        mK->UpdateRecord(1);
        EXPECT_EQ(c.pointers, Stored(*mP, *mPtr));
        EXPECT_EQ("{}", Indexed(*mPtr, 10));
        // Only a cascade of a real value leaves entries under 11. In the other three cases the
        // pointers are NULL, and the index must hold nothing under the old key 10 or the new key
        // 11.
        EXPECT_EQ(c.newKey && c.rule == kOnUpdate_Cascade ? "{1,2}" : "{}", Indexed(*mPtr, 11));
    }
}

TEST_F(LinkOnValuesTest, UpdateChecksOfBothTables)
{
    const smart_ptr<Link_On_Values> link = MakeLink();
    // The pointer side: NULL or a value some key holds.
    const struct
    {
        Value pointer;
        bool allowed;
    } pointers[] = {{30, false}, {kNull, true}, {20, true}};
    // Only P's buffer changes here and nothing is stored. 30 is held by no key and is refused,
    // NULL needs no key, and 20 is the key of K.2.
    for (const auto& c : pointers)
    {
        Put(*mPtr, c.pointer, kPlain);
        EXPECT_EQ(c.allowed, link->IsUpdateAllowedFor(Of(mP), 1, kToChild));
    }
    // The key side under Restrict: a key that changes, also to NULL, must have no
    // children.
    EXPECT_TRUE(link->IsUpdateAllowedFor(Of(mK), 1, kToChild));
    // The first element is written as Value(11) because the type of a braced list in a range-for
    // is deduced from its elements; a bare 11 beside kNull would give two different types and not
    // compile.
    for (const Value newKey : {Value(11), kNull})
    {
        mK->put_RecID(1);
        Put(*mKey, newKey, kForUpdate);
        EXPECT_FALSE(link->IsUpdateAllowedFor(Of(mK), 1, kToChild));
        // The same new key is in the buffer, but K.2 has no children, so a change there leaves no
        // pointer behind.
        EXPECT_TRUE(link->IsUpdateAllowedFor(Of(mK), 2, kToChild));
        // Not allowed, and not told it is: nothing happens.
        link->UpdateLinkedRecords(1, smart_ptr<I_Table>(mK.get()), false, kToChild);
        // Told it is allowed, Restrict has no value to write.
        EXPECT_EQ((Failure{0x23506, "constraint", {}}),
                  FailureOf([&] { link->UpdateLinkedRecords(1, smart_ptr<I_Table>(mK.get()), true, kToChild); }));
        EXPECT_EQ("1:10 2:10 3:NULL", Stored(*mP, *mPtr));
    }
    EXPECT_FALSE(link->IsUpdateAllowedFor(Of(MakeTable(u"X")), 1, kToChild));
}

TEST_F(LinkOnValuesTest, ARecordUpdateAsksTheLinkWithoutAnyConstraint)
{
    const smart_ptr<Link_On_Values> link = MakeLink();
    // Neither table has a constraint: the link alone refuses, before anything is written.
    mK->put_RecID(1);
    Put(*mKey, 11, kForUpdate);
    EXPECT_EQ((Failure{0x81521, "link", {"fk"}}), FailureOf([&] { mK->UpdateRecord(1); }));
    // The refusal comes while the stored key is still 10: the link is asked before the record is
    // written. The same holds below for the pointer 30, which names no key.
    EXPECT_EQ("1:10 2:20", Stored(*mK, *mKey));
    mP->put_RecID(3);
    Put(*mPtr, 30, kForUpdate);
    EXPECT_EQ((Failure{0x81521, "link", {"fk"}}), FailureOf([&] { mP->UpdateRecord(3); }));
    EXPECT_EQ("1:10 2:10 3:NULL", Stored(*mP, *mPtr));
    // A pointer to an existing key and a key without children may change.
    Put(*mPtr, 20, kForUpdate);
    mP->UpdateRecord(3);
    mK->put_RecID(1);
    Put(*mKey, 10, kPlain);
    mK->put_RecID(2);
    Put(*mKey, 21, kForUpdate);
    // P.3 has just been pointed at 20, so K.2 now has a child and its change to 21 is refused.
    // Once P.3 is set back to NULL, the same update goes through.
    EXPECT_EQ((Failure{0x81521, "link", {"fk"}}), FailureOf([&] { mK->UpdateRecord(2); }));
    mP->put_RecID(3);
    Put(*mPtr, kNull, kForUpdate);
    mP->UpdateRecord(3);
    mK->put_RecID(2);
    Put(*mKey, 21, kForUpdate);
    mK->UpdateRecord(2);
    EXPECT_EQ("1:10 2:21", Stored(*mK, *mKey));
    EXPECT_EQ("1:10 2:10 3:NULL", Stored(*mP, *mPtr));
}

TEST_F(LinkOnValuesTest, NullIntoAPointerThatCannotHoldItIsRefused)
{
    const smart_ptr<Table> strict = MakeTable(u"Q");
    const smart_ptr<I_FieldEx> ptr = AddField(*strict, u"ptr", 0, kIndexed);
    Fill(*strict, {{ptr, {10}}});
    // Two roads lead to a NULL in the pointer: SetNull when the key record is deleted, and Cascade
    // when the key itself becomes NULL. The field refuses both, and K.1 must survive the failed
    // deletion.
    const smart_ptr<Link_On_Values> link = MakeLink(kOnDelete_SetNull, kOnUpdate_Cascade, mKey, ptr, u"q");
    EXPECT_EQ((Failure{0x23000, "constraint", {}}), FailureOf([&] { mK->DeleteRecord(1); }));
    EXPECT_TRUE(mK->get_RecordExists(1));
    mK->put_RecID(1);
    Put(*mKey, kNull, kForUpdate);
    EXPECT_EQ((Failure{0x23000, "constraint", {}}), FailureOf([&] { mK->UpdateRecord(1); }));
    EXPECT_EQ("1:10", Stored(*strict, *ptr));
}

// T(id Long unique, parent Long indexed nullable) linked to itself.
class SelfLinkTest : public LinkOnValuesTest
{
protected:
    // Record i of the table gets ids[i-1] and parents[i-1], so both lists need the same length.
    // Calling it again replaces the table and its fields, and a new link has to be made for them.
    void MakeTree(const std::vector<Value>& ids, const std::vector<Value>& parents)
    {
        mT = MakeTable(u"T");
        mId = AddField(*mT, u"id", kNullable, kUnique);
        mParent = AddField(*mT, u"parent", kNullable, kIndexed);
        Fill(*mT, {{mId, ids}, {mParent, parents}});
    }

    smart_ptr<Link_On_Values> MakeSelfLink(EOnDeletion rule)
    {
        return MakeLink(rule, kOnUpdate_Restrict, mId, mParent, u"tree");
    }

    smart_ptr<Table> mT;
    smart_ptr<I_FieldEx> mId;
    smart_ptr<I_FieldEx> mParent;
};

TEST_F(SelfLinkTest, ARecordThatPointsAtItselfIsNotItsOwnChild)
{
    // Both records have parent 1, so record 1 points at itself and record 2 at record 1. Record 2
    // is what blocks the first deletion check; if the self-pointer counted as a child, record 1
    // could never be deleted under Restrict.
    MakeTree({1, 2}, {1, 1});
    const smart_ptr<Link_On_Values> link = MakeSelfLink(kOnDelete_Restrict);
    EXPECT_FALSE(link->IsDeletionAllowedFor(Of(mT), 1, kToChild));
    EXPECT_TRUE(link->IsDeletionAllowedFor(Of(mT), 2, kToChild));
    mT->DeleteRecord(2);
    // Only itself is left pointing at record 1.
    EXPECT_TRUE(link->IsDeletionAllowedFor(Of(mT), 1, kToChild));
    mT->DeleteRecord(1);
    EXPECT_EQ("", Stored(*mT, *mId));
}

TEST_F(SelfLinkTest, CascadeClearsTheChildrenAndDeletesThemDownTheTree)
{
    // 1 is the root (pointing at itself), 2 and 3 its children, 4 a child of 3, 5 apart.
    MakeTree({1, 2, 3, 4, 5}, {1, 1, 1, 3, kNull});
    const smart_ptr<Link_On_Values> link = MakeSelfLink(kOnDelete_Cascade);
    EXPECT_EQ(static_cast<I_Link*>(link.get()), mT->get_Link(1).get());
    // Records 2 and 3 go as children of 1, and 4 goes when 3 is deleted. Record 5 has a NULL
    // parent and is all that remains. The self-pointer of record 1 must neither restart the
    // cascade nor leave an entry under 1 in the index.
    mT->DeleteRecord(1);
    EXPECT_EQ("5:NULL", Stored(*mT, *mParent));
    EXPECT_EQ("{}", Indexed(*mParent, 1));

    MakeTree({1, 2, 3}, {kNull, 1, 2});
    MakeSelfLink(kOnDelete_SetNull);
    mT->DeleteRecord(1);
    // SetNull stops at the direct children: record 2 loses its parent but is not deleted, so
    // record 3 goes on pointing at it.
    EXPECT_EQ("2:NULL 3:2", Stored(*mT, *mParent));

    // The pointers are cleared before any child is deleted: a pointer that cannot
    // hold NULL stops the cascade with every child still there.
    mT = MakeTable(u"T");
    mId = AddField(*mT, u"id", kNullable, kUnique);
    mParent = AddField(*mT, u"parent", 0, kIndexed);
    Fill(*mT, {{mId, {1, 2, 3}}, {mParent, {1, 1, 1}}});
    MakeSelfLink(kOnDelete_Cascade);
    EXPECT_EQ((Failure{0x23000, "constraint", {}}), FailureOf([&] { mT->DeleteRecord(1); }));
    EXPECT_EQ("1:1 2:1 3:1", Stored(*mT, *mParent));
}

TEST_F(SelfLinkTest, TheParentsAreTheKeyRecordsThatThePointersName)
{
    // The ids 100 to 300 differ from the RecIDs 1 to 3, so a search that returned pointer values
    // or the pointing records in place of the key records would show at once. Both pointers name
    // 100, which is record 1, and it is listed once.
    MakeTree({100, 200, 300}, {kNull, 100, 100});
    const smart_ptr<Link_On_Values> link = MakeSelfLink(kOnDelete_Restrict);
    EXPECT_EQ("{1}", Members(link->FindAllLinkedParents()));
    EXPECT_EQ("{2,3}", Members(link->FindAllLinkedChildren()));
    EXPECT_EQ("{2,3}", Members(link->FindLinked(1, Of(mT), Of(mT), kToChild)));
    // Both table arguments are the same here, so only kToParent tells the link to go from pointer
    // to key. With kToChild the search from record 1 above gives its children.
    EXPECT_EQ("{1}", Members(link->FindLinked(2, Of(mT), Of(mT), kToParent)));
}

TEST_F(LinkOnValuesTest, ACycleOfCascadingLinksEnds)
{
    // A.b points at B.id and B.a at A.id; both links cascade.
    const smart_ptr<Table> a = MakeTable(u"A");
    const smart_ptr<I_FieldEx> aId = AddField(*a, u"id", kNullable, kUnique);
    const smart_ptr<I_FieldEx> aB = AddField(*a, u"b", kNullable, kIndexed);
    const smart_ptr<Table> b = MakeTable(u"B");
    const smart_ptr<I_FieldEx> bId = AddField(*b, u"id", kNullable, kUnique);
    const smart_ptr<I_FieldEx> bA = AddField(*b, u"a", kNullable, kIndexed);
    // A.1 points at B.1 and B.1 back at A.1, which closes the cycle. B.2 points at A.2, but A.2
    // points at nothing, so the first deletion must leave this second pair alone.
    Fill(*a, {{aId, {1, 2}}, {aB, {1, kNull}}});
    Fill(*b, {{bId, {1, 2}}, {bA, {1, 2}}});
    MakeLink(kOnDelete_Cascade, kOnUpdate_Restrict, aId, bA, u"a_to_b");
    MakeLink(kOnDelete_Cascade, kOnUpdate_Restrict, bId, aB, u"b_to_a");
    // A.1 takes B.1 with it, whose cascade comes back to A.1 and leaves it to the
    // deletion under way.
    a->DeleteRecord(1);
    EXPECT_EQ("2:2", Stored(*a, *aId));
    EXPECT_EQ("2:2", Stored(*b, *bId));
    // Further round: A.2 takes B.2 (B.2 points at A.2), which has no children.
    a->DeleteRecord(2);
    EXPECT_EQ("", Stored(*a, *aId));
    EXPECT_EQ("", Stored(*b, *bId));
}

TEST_F(LinkOnValuesTest, IndexIteratorsForAMergeJoin)
{
    const smart_ptr<Link_On_Values> link = MakeLink();
    const smart_ptr<I_IndexIterator> keys = link->get_IndexIterator(Of(mK), 0);
    ASSERT_NE(nullptr, keys.get());
    EXPECT_EQ(1u, keys->FirstPair());
    EXPECT_EQ(2u, keys->NextPair(nullptr));
    // The second argument is 1 for the pointers and 0 for the keys, the reverse of the self-linked
    // case further down. With two different tables the table alone selects the field.
    const smart_ptr<I_IndexIterator> pointers = link->get_IndexIterator(Of(mP), 1);
    ASSERT_NE(nullptr, pointers.get());
    // The pointers with a value, in value order.
    std::vector<uint32_t> order;
    // The index also holds a pair for the NULL pointer of P.3, yet the iterator leaves it out, so
    // a merge join sees just the two records that can match a key.
    for (uint32_t id = pointers->FirstPair(); id != 0; id = pointers->NextPair(nullptr))
        order.push_back(id);
    EXPECT_EQ((std::vector<uint32_t>{1, 2}), order);

    // A RecID key without an index walks the records; a plain field without one has
    // nothing to offer.
    const smart_ptr<I_FieldEx> recIDs = FieldEx(mK->get_Field(1));
    const smart_ptr<Link_On_Values> byRecID = MakeLink(kOnDelete_Restrict, kOnUpdate_Restrict, recIDs, mPtr, u"r");
    const smart_ptr<I_IndexIterator> records = byRecID->get_IndexIterator(Of(mK), 0);
    ASSERT_NE(nullptr, records.get());
    EXPECT_EQ(1u, records->FirstPair());
    // A field that is neither indexed nor the RecID gives no order to walk in. The link can still
    // be made on it, but a caller of get_IndexIterator must be ready for a null result.
    const smart_ptr<I_FieldEx> plain = AddField(*mK, u"plain", kNullable, kNoIndex);
    EXPECT_EQ(nullptr,
              MakeLink(kOnDelete_Restrict, kOnUpdate_Restrict, plain, mPtr, u"p")->get_IndexIterator(Of(mK), 0).get());
}

TEST_F(SelfLinkTest, OnATableLinkedToItselfTheSideChoosesTheField)
{
    MakeTree({10, 20}, {20, kNull});
    const smart_ptr<Link_On_Values> link = MakeSelfLink(kOnDelete_Restrict);
    // The key side holds 10 (record 1) and 20 (record 2); the pointer side holds 20
    // (record 1) only.
    const smart_ptr<I_IndexIterator> keys = link->get_IndexIterator(Of(mT), 1);
    // The table is the same in both calls, so the number is what selects the side: 1 for the key
    // field, 0 for the pointer field. The value read below, 20, proves that this one walks the
    // parents and not the ids.
    const smart_ptr<I_IndexIterator> pointers = link->get_IndexIterator(Of(mT), 0);
    ASSERT_NE(nullptr, keys.get());
    ASSERT_NE(nullptr, pointers.get());
    EXPECT_EQ(1u, keys->FirstPair());
    EXPECT_EQ(2u, keys->NextPair(nullptr));
    EXPECT_EQ(1u, pointers->FirstPair());
    const smart_ptr<I_Value> value = mParent->get_Value()->Clone(false);
    pointers->get_Value(*value);
    EXPECT_EQ(20, value->get_Long());
    EXPECT_EQ(0u, pointers->NextPair(nullptr));
}

TEST_F(LinkOnValuesTest, Refusals)
{
    const smart_ptr<Link_On_Values> link = MakeLink();
    // Naming the table that already owns the link is accepted without effect; the pointer table is
    // refused.
    link->put_Owner(smart_ptr<I_Table>(mK.get()));
    EXPECT_EQ((Failure{0x81506, "link", {"P", "fk"}}),
              FailureOf([&] { link->put_Owner(smart_ptr<I_Table>(mP.get())); }));

    // A null table is an internal error whose text names the method called. IsUpdateAllowedFor and
    // both deletion calls report it without any preparation, whereas UpdateLinkedRecords needs a
    // changed key in the buffer first.
    const smart_ptr<const I_Table> none;
    EXPECT_EQ((Failure{0x99513, "internal", {"Link_On_Values::DeleteLinkedRecords"}}),
              FailureOf([&] { link->DeleteLinkedRecords(1, none, true, kToChild); }));
    EXPECT_EQ((Failure{0x99513, "internal", {"Link_On_Values::DeleteAllLinkedRecords"}}),
              FailureOf([&] { link->DeleteAllLinkedRecords(none, true, kToChild); }));
    EXPECT_EQ((Failure{0x99513, "internal", {"Link_On_Values::IsUpdateAllowedFor"}}),
              FailureOf([&] { link->IsUpdateAllowedFor(none, 1, kToChild); }));
    mK->put_RecID(1);
    Put(*mKey, 11, kForUpdate); // UpdateLinkedRecords looks at the table only for a changing key
    EXPECT_EQ((Failure{0x99513, "internal", {"Link_On_Values::UpdateLinkedRecords"}}),
              FailureOf([&] { link->UpdateLinkedRecords(1, nullptr, true, kToChild); }));

    // Copying from another link on values: an empty target over the same tables.
    const smart_ptr<I_FieldEx> other = AddField(*mP, u"other", kNullable, kIndexed);
    const smart_ptr<Link_On_Values> empty = MakeLink(kOnDelete_Restrict, kOnUpdate_Restrict, mKey, other, u"empty");
    EXPECT_EQ((Failure{0xA000, "feature", {"Convert RDB to RDB"}}),
              FailureOf([&] { empty->CopyLinksFrom(smart_ptr<I_Link2>(link.get())); }));
    // The target already has linked records, so this copy is refused for that reason and not as an
    // unsupported conversion. The texts name the source first and the target second.
    EXPECT_EQ((Failure{0x81529, "link", {"empty", "fk"}}),
              FailureOf([&] { link->CopyLinksFrom(smart_ptr<I_Link2>(empty.get())); }));
    EXPECT_EQ((Failure{0x99513, "internal", {"Link_On_Values::Link_On_Values"}}),
              FailureOf(
                  [&]
                  {
                      // Built directly, since MakeLink would replace the null pointer field by
                      // mPtr and the constructor would never see it.
                      Link_On_Values(mDatabase, 6, String(u"bad"), mKey, nullptr, kOnDelete_Restrict,
                                     kOnUpdate_Restrict, false, false);
                  }));
}

TEST_F(LinkOnValuesTest, SchemaItemsAndFlags)
{
    const smart_ptr<test::RecordingSchema> schema(new test::RecordingSchema());
    const smart_ptr<Link_On_Values> link = MakeLink(kOnDelete_Cascade, kOnUpdate_SetNull);
    link->put_Schema(schema);
    link->WriteLinkProperties();
    std::vector<std::pair<int32_t, std::string>> writes;
    for (const test::RecordingSchema::Write& write : schema->get_Writes())
        writes.emplace_back(write.kind, Text(write.text));
    const std::string keyID = std::to_string(mKey->get_ID());
    const std::string ptrID = std::to_string(mPtr->get_ID());
    // The comparison covers order as well as content, so writing the same items in another
    // sequence fails. The two field IDs are taken from the fields themselves instead of being
    // fixed here.
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {87, "5"}, {86, "fk"}, {88, "3"}, {97, "2"}, {98, "1"}, {91, "7"}, {92, "7"}, {89, keyID}, {90, ptrID}};
    EXPECT_EQ(expected, writes);
    EXPECT_FALSE(link->get_IsTemporary());
    EXPECT_TRUE(link->get_IsStatic() == (mK->get_IsStatic() && mP->get_IsStatic()));

    // A temporary table makes the link temporary; it writes nothing.
    const smart_ptr<Table> scratch(new Table(mDatabase.get(), String(u"S"), -3, kTblResultTable, kStorage_RAM, 1));
    scratch->get_Storage()->Create();
    const smart_ptr<I_FieldEx> ptr = AddField(*scratch, u"ptr", kNullable, kIndexed);
    const smart_ptr<Link_On_Values> temporary = MakeLink(kOnDelete_Restrict, kOnUpdate_Restrict, mKey, ptr, u"t");
    EXPECT_TRUE(temporary->get_IsTemporary());
    temporary->put_Schema(schema);
    // Both links share this schema, which still holds the items written for the first one. Without
    // clearing them the check for an empty list would fail even though the temporary link wrote
    // nothing.
    schema->ClearWrites();
    temporary->WriteLinkProperties();
    EXPECT_TRUE(schema->get_Writes().empty());
}

} // namespace
} // namespace qmx
