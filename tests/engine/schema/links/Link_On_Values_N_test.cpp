// The link on several values over real RAM tables that apply their links when they
// delete and update records, and the record matching it searches with: navigation
// over two field pairs (partly NULL keys and pointers linking nothing), linking and
// unlinking with the pointer indexes in step, the ON DELETE and ON UPDATE rules, the
// checks the tables ask, schema items and refusals.
#include "engine/schema/links/Link_On_Values_N.h"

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
#include "engine/expr/ENode_Pred.h"
#include "engine/expr/I_ENode.h"
#include "engine/index/I_Index.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/schema/links/ValueLinkSearch.h"
#include "tests/engine/schema/tables/TableFixture.h"
#include "tests/support/LinkTestTables.h"

namespace qmx
{
namespace
{

using Value = std::optional<int32_t>;
constexpr Value kNull = std::nullopt;

std::string Text(const String& text)
{
    // One byte is kept of each character, which is enough for the ASCII names and numbers compared
    // here.
    std::string result;
    for (int32_t i = 0; i < text.length(); ++i)
        result += static_cast<char>(text.charAt(i));
    return result;
}

// What a refused call reported, compared as a whole. The default value, code 0 with an empty area
// and no parameters, stands for a call that threw nothing.
struct Failure
{
    uint32_t code = 0;
    std::string area;
    std::vector<std::string> params;

    bool operator==(const Failure& other) const
    {
        return code == other.code && area == other.area && params == other.params;
    }
};

// GoogleTest prints both sides of a failed comparison with this operator, which it finds because
// it stands in the namespace of Failure. The code is shown in hex, as the expected values are
// written.
std::ostream& operator<<(std::ostream& out, const Failure& failure)
{
    out << std::hex << "0x" << failure.code << std::dec << " " << failure.area;
    for (const std::string& param : failure.params)
        out << " \"" << param << "\"";
    return out;
}

// Turns an xException into a Failure. Other exceptions pass through and fail the test.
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
        failure.area = dynamic_cast<const xLinkError*>(&e)         ? "link"
                       : dynamic_cast<const xTableError*>(&e)      ? "table"
                       : dynamic_cast<const xConstraintError*>(&e) ? "constraint"
                       : dynamic_cast<const xInternalError*>(&e)   ? "internal"
                                                                   : "other";
        // Empty parameters are dropped, so a Failure lists only the ones that carry text, in their
        // order.
        for (uint32_t i = 1; i <= 3; ++i)
        {
            const String param = e.get_Param(i);
            if (param.length() > 0)
                failure.params.push_back(Text(param));
        }
    }
    return failure;
}

// A missing set reads "null" and an empty one "{}", because the link gives both answers and the
// tests tell them apart.
std::string Members(const smart_ptr<Set>& set)
{
    if (!set)
        return "null";
    std::string text = "{";
    const smart_ptr<SetIterator> walk = set->get_Iterator();
    // RecIDs start at 1, which leaves 0 free to mark the end of the walk.
    for (uint32_t id = walk->FirstItem(); id != 0; id = walk->NextItem())
        text += (text.size() > 1 ? "," : "") + std::to_string(id);
    return text + "}";
}

class LinkOnValuesNTest : public test::TableFixture
{
protected:
    static constexpr uint16_t kNullable = 1;

    // K(a, b) 1:(1,10) 2:(1,20) 3:(2,10); P(x, y), nullable and indexed,
    // 1:(1,10) 2:(1,10) 3:(1,20) 4:(2,NULL) 5:(NULL,NULL) 6:(3,30).
    void SetUp() override
    {
        TableFixture::SetUp();
        Build();
    }

    // Replaces both tables and their four fields. Tests call it again to start from the same
    // records, and a link has to be made after it, since a link made earlier still refers to the
    // former fields.
    void Build(uint16_t pointerFlags = kNullable)
    {
        mK = MakeTable(u"K");
        mA = AddField(*mK, u"a", kNullable);
        mB = AddField(*mK, u"b", kNullable);
        Fill(*mK, {{mA, {1, 1, 2}}, {mB, {10, 20, 10}}});
        mP = MakeTable(u"P");
        mX = AddField(*mP, u"x", pointerFlags);
        mY = AddField(*mP, u"y", pointerFlags);
        Fill(*mP, {{mX, {1, 1, 1, 2, kNull, 3}}, {mY, {10, 10, 20, kNull, kNull, 30}}});
    }

    static smart_ptr<I_FieldEx> AddField(Table& table, const char16_t* name, uint16_t flags)
    {
        const smart_ptr<I_FieldEx> field = FieldEx(table.CreateField(String(name), 8, flags, nullptr));
        // Indexed while the table is still empty, so the index takes in each record as Fill adds
        // it.
        field->get_Storage()->MakeIndexed();
        return field;
    }

    struct Column
    {
        smart_ptr<I_FieldEx> field;
        std::vector<Value> values;
    };

    // The first column sets the number of rows, so the others need at least as many values. A row
    // is put into the buffer completely before AddRecord stores it as one record.
    static void Fill(Table& table, const std::vector<Column>& columns)
    {
        for (size_t row = 0; row < columns.front().values.size(); ++row)
        {
            for (const Column& column : columns)
                Put(*column.field, column.values[row], kPlain);
            table.AddRecord();
        }
    }

    // kPlain fills the buffer for a record to be added or for a check on buffer values. kForUpdate
    // is used after put_RecID, to change the record the table stands on.
    static void Put(I_Field& field, Value value, EValueAccess access)
    {
        if (value)
            field.get_Value(access)->put_Long(*value);
        else
            field.put_IsNull(true, access);
    }

    static smart_ptr<FieldArray> Fields(std::initializer_list<smart_ptr<I_FieldEx>> fields)
    {
        smart_ptr<FieldArray> array(new FieldArray(4, true));
        for (const smart_ptr<I_FieldEx>& field : fields)
            array->AddItem(smart_ptr<I_Field>(field.get()));
        return array;
    }

    smart_ptr<FieldArray> Keys() const { return Fields({mA, mB}); }
    smart_ptr<FieldArray> Ptrs() const { return Fields({mX, mY}); }

    // The ID 5 and the name fk come back in the schema items and in the parameters of the link's
    // errors.
    smart_ptr<Link_On_Values_N> MakeLink(EOnDeletion onDelete = kOnDelete_Restrict,
                                         EOnUpdate onUpdate = kOnUpdate_Restrict)
    {
        return smart_ptr<Link_On_Values_N>(
            new Link_On_Values_N(mDatabase, 5, String(u"fk"), Keys(), Ptrs(), onDelete, onUpdate, true, false));
    }

    // "RecID:x/y" for each live record of P, in RecID order.
    std::string Pointers() const
    {
        std::string text;
        // The stored values are read into clones, apart from the values of the fields themselves,
        // in which tests prepare records.
        const smart_ptr<I_Value> x = mX->get_Value()->Clone(false);
        const smart_ptr<I_Value> y = mY->get_Value()->Clone(false);
        const auto show = [](const I_Value& value)
        { return value.get_IsNull() ? std::string("NULL") : std::to_string(value.get_Long()); };
        // Goes by the physical count, because deleted records leave gaps: after deleting 1 and 2
        // the live records still run from 3 to 6.
        for (uint32_t recID = 1; recID <= mP->get_PhysicalRecordCount(); ++recID)
        {
            if (!mP->get_RecordExists(recID))
                continue;
            mX->ReadValue(recID, x);
            mY->ReadValue(recID, y);
            text += (text.empty() ? "" : " ") + std::to_string(recID) + ":" + show(*x) + "/" + show(*y);
        }
        return text;
    }

    // The records a field's index holds under a value.
    static std::string Indexed(const I_FieldEx& field, int32_t value)
    {
        const smart_ptr<I_Value> key = field.get_Value()->Clone(false);
        key->put_Long(value);
        // Asks the index itself and not the stored records, so an entry left behind or missing
        // after a change shows up.
        const smart_ptr<BitSet> found =
            field.get_Storage()->get_IndexFile(true)->FindAsBitSet(smart_ptr<const I_Value>(key), 100);
        return found ? Members(found) : "{}";
    }

    static smart_ptr<const I_Table> Of(const smart_ptr<Table>& table) { return smart_ptr<const I_Table>(table.get()); }

    smart_ptr<Table> mK;
    smart_ptr<Table> mP;
    smart_ptr<I_FieldEx> mA;
    smart_ptr<I_FieldEx> mB;
    smart_ptr<I_FieldEx> mX;
    smart_ptr<I_FieldEx> mY;
};

TEST_F(LinkOnValuesNTest, RecordMatchingSearchesTheOtherTableByAllPairs)
{
    // Key record 1 holds (1,10), as do pointer records 1 and 2. Key record 3 holds (2,10), and
    // pointer record 4 shares only the 2, its other value being NULL, so the set below is empty.
    EXPECT_EQ("{1,2}", Members(SearchMatchedRecords(1, Keys(), Ptrs())));
    EXPECT_EQ("{3}", Members(SearchMatchedRecords(2, Keys(), Ptrs())));
    EXPECT_EQ("{}", Members(SearchMatchedRecords(3, Keys(), Ptrs())));
    EXPECT_EQ("{2}", Members(SearchMatchedRecords(3, Ptrs(), Keys())));
    // Partly NULL values match nothing and build no condition; all NULL compare
    // with NULL and match nothing either.
    EXPECT_FALSE(MakeSearchQuery(4, Ptrs(), Keys()));
    EXPECT_EQ("null", Members(SearchMatchedRecords(4, Ptrs(), Keys())));
    // Both a null set and an empty one are accepted for a record that is NULL in both fields; only
    // the count of 0 matters.
    EXPECT_EQ(0u, SearchMatchedRecords(5, Ptrs(), Keys()) ? SearchMatchedRecords(5, Ptrs(), Keys())->get_Count() : 0u);
    // A record the source table does not hold.
    EXPECT_FALSE(MakeSearchQuery(9, Keys(), Ptrs()));
    // RecID 0: the buffer values.
    Put(*mX, 2, kPlain);
    Put(*mY, 10, kPlain);
    EXPECT_EQ("{3}", Members(SearchMatchedRecords(0, Ptrs(), Keys())));

    // One pair gives a bare equality, two an AND.
    const smart_ptr<ENode_Pred> single(
        dynamic_cast<ENode_Pred*>(MakeSearchQuery(1, Fields({mA}), Fields({mX})).get()));
    ASSERT_TRUE(single);
    EXPECT_EQ(kPred_Equal, single->get_PredType());
    const smart_ptr<ENode_Pred> both(dynamic_cast<ENode_Pred*>(MakeSearchQuery(1, Keys(), Ptrs()).get()));
    ASSERT_TRUE(both);
    EXPECT_EQ(kPred_And, both->get_PredType());
}

TEST_F(LinkOnValuesNTest, NotNullsAndBufferTests)
{
    // A record counts only when none of the given fields is NULL. Record 4 holds (2,NULL), so it
    // is missing for the pair and present when x alone is asked.
    EXPECT_EQ("{1,2,3,6}", Members(SearchNotNulls(Ptrs())));
    EXPECT_EQ("{1,2,3,4,6}", Members(SearchNotNulls(Fields({mX}))));
    // Every record with a NULL: an empty set, never null.
    mP->put_RecID(6);
    Put(*mY, kNull, kForUpdate);
    mP->UpdateRecord(6);
    mP->DeleteRecord(1);
    mP->DeleteRecord(2);
    mP->DeleteRecord(3);
    const smart_ptr<BitSet> none = SearchNotNulls(Ptrs());
    ASSERT_TRUE(none);
    EXPECT_EQ(0u, none->get_Count());

    Put(*mX, 1, kPlain);
    Put(*mY, 2, kPlain);
    EXPECT_FALSE(GetIsNull(*Ptrs()));
    // One NULL among the buffer values is enough for true, while an array without fields gives
    // false.
    Put(*mY, kNull, kPlain);
    EXPECT_TRUE(GetIsNull(*Ptrs()));
    EXPECT_FALSE(GetIsNull(FieldArray(1, true)));

    EXPECT_TRUE(CompareValues(FieldArray(1, true), *Keys()));
    mK->put_RecID(1);
    // Changes a from 1 to 5 in the buffer and leaves b at 10. The pair with a alone then tests
    // true, and false again once a is put back to 1.
    Put(*mA, 5, kForUpdate);
    Put(*mX, 1, kPlain);
    // b is unchanged: not every right field differs.
    EXPECT_FALSE(CompareValues(*Fields({mX, mY}), *Keys()));
    EXPECT_TRUE(CompareValues(*Fields({mX}), *Fields({mA})));
    Put(*mA, 1, kForUpdate);
    EXPECT_FALSE(CompareValues(*Fields({mX}), *Fields({mA})));
}

TEST_F(LinkOnValuesNTest, NavigationFromEitherTable)
{
    const smart_ptr<Link_On_Values_N> link = MakeLink();
    const smart_ptr<const I_Table> k = Of(mK);
    const smart_ptr<const I_Table> p = Of(mP);
    const smart_ptr<const I_Table> other = Of(MakeTable(u"X"));
    EXPECT_EQ(2u, link->CountLinked(1, k, p, kToChild));
    // The direction flag makes no difference here: the order of the two tables decides from which
    // side the search starts.
    EXPECT_EQ("{1,2}", Members(link->FindLinked(1, k, p, kToParent)));
    EXPECT_EQ("{}", Members(link->FindLinked(3, k, p, kToChild)));
    EXPECT_EQ("{2}", Members(link->FindLinked(3, p, k, kToChild)));
    EXPECT_EQ("{}", Members(link->FindLinked(4, p, k, kToChild)));
    EXPECT_EQ("{2}", Members(link->FindExclusivelyLinked(3, p, k, kToChild)));
    // The start table is not part of the link. The answer 1 is that of pointer record 1, which
    // names one key; key record 1 would give 2.
    EXPECT_EQ(1u, link->CountLinked(1, other, p, kToChild));
    EXPECT_EQ(0u, link->CountLinked(1, other, other, kToChild));
    EXPECT_EQ("null", Members(link->FindLinked(1, other, other, kToChild)));
    EXPECT_EQ("{1,2}", Members(link->FindAllLinked(k, p, kToChild)));
    // From the pointer side the records without a NULL are given. Record 6 is among them although
    // no key holds its (3,30).
    EXPECT_EQ("{1,2,3,6}", Members(link->FindAllLinked(p, k, kToChild)));
    EXPECT_EQ("null", Members(link->FindAllLinked(other, other, kToChild)));
    EXPECT_EQ("null", Members(link->FindLinkedAsBitSet(smart_ptr<qmx::Set>(mK->SelectAllRecords()), k, p, kToChild)));
    EXPECT_TRUE(link->get_IsBetween(p, k));
    EXPECT_FALSE(link->get_IsBetween(k, other));

    // The key record stands first and the pointer record second. The first array joins (1,20) with
    // (1,20), the second (2,10) with (2,NULL), the third (1,10) with (1,20), so agreement in one
    // field is not enough.
    uint32_t linked[2] = {2, 3};
    uint32_t partly[2] = {3, 4};
    uint32_t crossed[2] = {1, 3};
    EXPECT_TRUE(link->get_IsLinked(linked));
    EXPECT_FALSE(link->get_IsLinked(partly));
    EXPECT_FALSE(link->get_IsLinked(crossed));

    EXPECT_EQ(2u, link->get_FieldCount());
    EXPECT_EQ(mB.get(), static_cast<I_Field*>(link->get_PrimaryKeyField(2).get()));
    EXPECT_EQ(mX.get(), static_cast<I_Field*>(link->get_ForeignKeyField(1).get()));
    // Field numbers start at 1, so 3 is past the two pairs and gives null.
    EXPECT_FALSE(link->get_ForeignKeyField(3));
    EXPECT_EQ(1u, link->get_LeftType());
    EXPECT_EQ(0u, link->get_RightType());
    EXPECT_EQ(kLinkKind_OnValues, link->get_Kind());
    EXPECT_FALSE(link->QueryInterface(IID_I_Link2));
}

TEST_F(LinkOnValuesNTest, LinkingWritesEveryKeyValueWithTheIndexesInStep)
{
    const smart_ptr<Link_On_Values_N> link = MakeLink();
    // Pointer record 6 held (3,30) and takes over the (2,10) of key record 3.
    uint32_t pair[2] = {3, 6};
    link->LinkRecords(pair);
    EXPECT_EQ("1:1/10 2:1/10 3:1/20 4:2/NULL 5:NULL/NULL 6:2/10", Pointers());
    EXPECT_TRUE(link->get_IsLinked(pair));
    // Record 4 already had 2 in x and record 6 joins it, while the old entry under 3 is gone.
    EXPECT_EQ("{4,6}", Indexed(*mX, 2));
    EXPECT_EQ("{}", Indexed(*mX, 3));
    EXPECT_EQ("{1,2,6}", Indexed(*mY, 10));
    // The buffer values stand for a key record being added.
    Put(*mA, 7, kPlain);
    Put(*mB, 70, kPlain);
    // A key RecID of 0 takes the key from the buffer, here (7,70), and no stored key record is
    // needed.
    uint32_t adding[2] = {0, 5};
    link->LinkRecords(adding);
    EXPECT_EQ("5:7/70", Pointers().substr(Pointers().find("5:"), 6));

    const struct
    {
        uint32_t key;
        uint32_t pointer;
        // Neither table holds a record 9. The parameters name the missing record and its table,
        // whichever side it is on.
        Failure failure;
    } refusals[] = {
        {9, 1, {0x70504, "table", {"9", "K"}}},
        {1, 9, {0x70504, "table", {"9", "P"}}},
    };
    for (const auto& r : refusals)
    {
        uint32_t refused[2] = {r.key, r.pointer};
        EXPECT_EQ(r.failure, FailureOf([&] { link->LinkRecords(refused); }));
    }
    // A NULL key value at the second position: nothing is written.
    mK->put_RecID(1);
    Put(*mB, kNull, kForUpdate);
    // Under the Restrict rule the update of record 1 would be refused, as pointer records 1 and 2
    // still name it.
    link->put_OnUpdate(kOnUpdate_SetNull);
    mK->UpdateRecord(1);
    // Taken after the key update, which has already changed the pointers of that record, so the
    // later comparison sees only what the refused call does.
    const std::string before = Pointers();
    uint32_t toNull[2] = {1, 3};
    // The first key value is 1 and could be written, but record 3 keeps both old values: the key
    // is checked as a whole before the first write.
    EXPECT_EQ((Failure{0x81520, "link", {"fk", "1", "3"}}), FailureOf([&] { link->LinkRecords(toNull); }));
    EXPECT_EQ(before, Pointers());
}

TEST_F(LinkOnValuesNTest, UnlinkingWritesNullIntoEveryPointer)
{
    const smart_ptr<Link_On_Values_N> link = MakeLink();
    uint32_t pair[2] = {1, 2};
    link->UnlinkRecords(pair);
    EXPECT_EQ("1:1/10 2:NULL/NULL 3:1/20", Pointers().substr(0, 25));
    EXPECT_EQ("{1}", Indexed(*mY, 10));
    // The pair was unlinked a moment ago, so a second attempt is refused and not passed over in
    // silence.
    EXPECT_EQ((Failure{0x81517, "link", {"fk", "1", "2"}}), FailureOf([&] { link->UnlinkRecords(pair); }));

    // Unlinks everything that still names key record 1. Record 2 is already free, so record 1 is
    // the one that changes.
    link->UnlinkRecords(1, Of(mK), kToChild);
    EXPECT_EQ("1:NULL/NULL 2:NULL/NULL 3:1/20", Pointers().substr(0, 30));
    // A record of the pointer table unlinks nothing.
    link->UnlinkRecords(3, Of(mP), kToChild);
    EXPECT_EQ("3:1/20", Pointers().substr(24, 6));

    // Pointers that cannot hold NULL are refused before anything is written.
    Build(0);
    const smart_ptr<Link_On_Values_N> strict = MakeLink();
    EXPECT_EQ((Failure{0x23000, "constraint", {}}), FailureOf([&] { strict->UnlinkRecords(pair); }));
    // The refusal comes before the first write, so the pair in the newly built tables is still
    // linked.
    EXPECT_TRUE(strict->get_IsLinked(pair));
}

TEST_F(LinkOnValuesNTest, DeletingAKeyRecordAppliesTheDeletionRule)
{
    const struct
    {
        EOnDeletion rule;
        std::string pointers;
    } cases[] = {
        {kOnDelete_Cascade, "3:1/20 4:2/NULL 5:NULL/NULL 6:3/30"},
        {kOnDelete_SetNull, "1:NULL/NULL 2:NULL/NULL 3:1/20 4:2/NULL 5:NULL/NULL 6:3/30"},
        {kOnDelete_Default, "1:4/NULL 2:4/NULL 3:1/20 4:2/NULL 5:NULL/NULL 6:3/30"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.rule));
        Build();
        const smart_ptr<I_Value> four = mX->get_Value()->Clone(false);
        four->put_Long(4);
        mX->put_DefaultValue(four);
        const smart_ptr<Link_On_Values_N> link = MakeLink(c.rule);
        EXPECT_TRUE(link->IsDeletionAllowedFor(Of(mK), 1, kToChild));
        mK->DeleteRecord(1);
        EXPECT_EQ(c.pointers, Pointers());
        // The two records were the only ones with 10 in y, so whichever rule ran, the index must
        // be empty under that value.
        EXPECT_EQ("{}", Indexed(*mY, 10));
    }

    Build();
    const smart_ptr<Link_On_Values_N> restrict = MakeLink();
    EXPECT_FALSE(restrict->IsDeletionAllowedFor(Of(mK), 2, kToChild));
    // Key record 3 holds (2,10). Pointer record 4 with (2,NULL) does not name it, so nothing
    // stands in the way.
    EXPECT_TRUE(restrict->IsDeletionAllowedFor(Of(mK), 3, kToChild));
    EXPECT_TRUE(restrict->IsDeletionAllowedFor(Of(mP), 1, kToChild));
    EXPECT_EQ((Failure{0x81521, "link", {"fk"}}), FailureOf([&] { mK->DeleteRecord(2); }));
    EXPECT_TRUE(mK->get_RecordExists(2));
    // Record 3 can go at once; record 2 only after pointer record 3, the last one to name it, is
    // deleted.
    mK->DeleteRecord(3);
    mP->DeleteRecord(3);
    mK->DeleteRecord(2);
    // Key record 1 is still named by pointer records 1 and 2, and that is enough to refuse
    // deleting all keys.
    EXPECT_EQ((Failure{0x81521, "link", {"fk"}}),
              FailureOf([&] { restrict->DeleteAllLinkedRecords(Of(mK), true, kToChild); }));
    // All records of the pointer table go: no other record changes.
    restrict->DeleteAllLinkedRecords(Of(mP), true, kToChild);
    // Record 3 is absent because it was deleted above, not because of this call.
    EXPECT_EQ("1:1/10 2:1/10 4:2/NULL 5:NULL/NULL 6:3/30", Pointers());
}

TEST_F(LinkOnValuesNTest, ChangingAKeyAppliesTheUpdateRule)
{
    const struct
    {
        EOnUpdate rule;
        Value newB;
        std::string pointers;
    } cases[] = {
        {kOnUpdate_Cascade, 11, "1:1/11 2:1/11 3:1/20"},
        {kOnUpdate_Cascade, kNull, "1:1/10 2:1/10 3:1/20"},
        {kOnUpdate_SetNull, 11, "1:NULL/NULL 2:NULL/NULL 3:1/20"},
        {kOnUpdate_Default, 11, "1:NULL/NULL 2:NULL/NULL 3:1/20"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.rule));
        Build();
        const smart_ptr<Link_On_Values_N> link = MakeLink(kOnDelete_Restrict, c.rule);
        mK->put_RecID(1);
        Put(*mB, c.newB, kForUpdate);
        mK->UpdateRecord(1);
        // Only as much text is compared as the case gives, which covers the first three records.
        EXPECT_EQ(c.pointers, Pointers().substr(0, c.pointers.size()));
    }

    // A key that keeps its values changes nothing and is not refused under Restrict.
    Build();
    const smart_ptr<Link_On_Values_N> restrict = MakeLink();
    mK->put_RecID(1);
    // Writes the 10 that b already holds, so the key is touched but not changed.
    Put(*mB, 10, kForUpdate);
    EXPECT_TRUE(restrict->IsUpdateAllowedFor(Of(mK), 1, kToChild));
    mK->UpdateRecord(1);
    Put(*mB, 12, kForUpdate);
    EXPECT_FALSE(restrict->IsUpdateAllowedFor(Of(mK), 1, kToChild));
    EXPECT_EQ((Failure{0x81521, "link", {"fk"}}), FailureOf([&] { mK->UpdateRecord(1); }));
    // The refused update left both pointers at (1,10).
    EXPECT_EQ("1:1/10 2:1/10", Pointers().substr(0, 13));
}

TEST_F(LinkOnValuesNTest, APointerRecordMustNameAKeyOrHoldANull)
{
    const smart_ptr<Link_On_Values_N> link = MakeLink();
    const struct
    {
        Value x;
        Value y;
        bool allowed;
    } cases[] = {{2, 10, true}, {2, 20, false}, {kNull, 20, true}, {9, kNull, true}, {1, 20, true}};
    for (const auto& c : cases)
    {
        Put(*mX, c.x, kPlain);
        Put(*mY, c.y, kPlain);
        // RecID 0 makes the check use the buffer values put just before.
        EXPECT_EQ(c.allowed, link->IsUpdateAllowedFor(Of(mP), 0, kToChild));
    }
    // A table outside the link, or no table, is answered with false and not with an exception.
    EXPECT_FALSE(link->IsUpdateAllowedFor(Of(MakeTable(u"X")), 0, kToChild));
    EXPECT_FALSE(link->IsUpdateAllowedFor(smart_ptr<const I_Table>(), 0, kToChild));
}

TEST_F(LinkOnValuesNTest, SchemaItemsListTheFieldsOfEachSide)
{
    const smart_ptr<test::RecordingSchema> schema(new test::RecordingSchema());
    const smart_ptr<Link_On_Values_N> link = MakeLink(kOnDelete_Cascade, kOnUpdate_SetNull);
    link->put_Schema(schema);
    link->WriteLinkProperties();
    std::vector<std::pair<int32_t, std::string>> writes;
    for (const test::RecordingSchema::Write& write : schema->get_Writes())
        writes.emplace_back(write.kind, Text(write.text));
    const auto ids = [](const I_FieldEx& first, const I_FieldEx& second)
    { return std::to_string(first.get_ID()) + "," + std::to_string(second.get_ID()); };
    // The five items common to links come first, then those of this kind. The fields of each side
    // form one text of IDs joined by a comma, in the order of the pairs.
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {87, "5"}, {86, "fk"}, {88, "3"}, {97, "2"}, {98, "1"}, {91, "7"}, {92, "7"}, {89, ids(*mA, *mB)},
        {90, ids(*mX, *mY)}};
    EXPECT_EQ(expected, writes);

    const smart_ptr<Table> scratch(new Table(mDatabase.get(), String(u"S"), -3, kTblResultTable, kStorage_RAM, 1));
    scratch->get_Storage()->Create();
    // The pointer fields sit in a result table, and that makes the link temporary: its last two
    // constructor arguments are the same as in MakeLink.
    const smart_ptr<FieldArray> ptrs = Fields({AddField(*scratch, u"x", kNullable), AddField(*scratch, u"y", kNullable)});
    const smart_ptr<Link_On_Values_N> temporary(
        new Link_On_Values_N(mDatabase, 6, String(u"t"), Keys(), ptrs, kOnDelete_Restrict, kOnUpdate_Restrict, true, false));
    EXPECT_TRUE(temporary->get_IsTemporary());

    // Two key fields against one pointer field cannot be paired, so the constructor refuses them
    // with an internal error that names itself.
    EXPECT_EQ((Failure{0x99513, "internal", {"Link_On_Values_N::Link_On_Values_N"}}),
              FailureOf(
                  [&]
                  {
                      smart_ptr<Link_On_Values_N>(new Link_On_Values_N(mDatabase, 7, String(u"u"), Keys(),
                                                                       Fields({mX}), kOnDelete_Restrict,
                                                                       kOnUpdate_Restrict, false, false));
                  }));
    // Only the key table is accepted as owner. The pointer table is refused by name, and the call
    // after it passes if it does not throw.
    EXPECT_EQ((Failure{0x81506, "link", {"P", "fk"}}), FailureOf([&] { link->put_Owner(smart_ptr<I_Table>(mP.get())); }));
    link->put_Owner(smart_ptr<I_Table>(mK.get()));
}

} // namespace
} // namespace qmx
