/*
 * Exercises the moves of a record's field values between memory and storage. Dirty fields are
 * first gathered as a set of field IDs, and such a set then decides which values are written, read
 * back or undone. The tests start from three Long fields holding 1, 2 and 3 and one added record,
 * so the IDs 1, 2 and 3 stand for a, b and c. Steps inside a test build on the dirty flags left by
 * the earlier ones.
 */
#include "engine/schema/fields/FieldValueMoves.h"

#include <gtest/gtest.h>

#include "base/sets/BitSet.h"
#include "tests/engine/schema/tables/TableFixture.h"

namespace qmx
{
namespace test
{
namespace
{

class FieldValueMovesTest : public TableFixture
{
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        table = MakeTable(u"T");
        a = AddLong(*table, u"a");
        b = AddLong(*table, u"b");
        c = AddLong(*table, u"c");
        Set(*a, 1);
        Set(*b, 2);
        Set(*c, 3);
        table->AddRecord();
    }

    static std::vector<uint32_t> Members(const smart_ptr<BitSet>& set)
    {
        std::vector<uint32_t> ids;
        // The null test comes first because GetDirtyFields returns a null set when nothing is
        // dirty; the list is then empty. IDs count from 1.
        for (uint32_t id = 1; set && id <= set->get_MaxValue(); ++id)
            if (set->Include(id))
                ids.push_back(id);
        return ids;
    }

    smart_ptr<Table> table;
    smart_ptr<I_FieldEx> a, b, c;
};

TEST_F(FieldValueMovesTest, GetDirtyFieldsKeepsTheChangedValuesPreparedForUpdate)
{
    EXPECT_FALSE(GetDirtyFields(*table, false)) << "no field is dirty";

    Set(*a, 1, kForUpdate); // the stored value again
    Set(*c, 30, kForUpdate);
    EXPECT_EQ((std::vector<uint32_t>{3}), Members(GetDirtyFields(*table, false)));
    EXPECT_FALSE(a->get_IsDirty()) << "an unchanged value is made clean";
    EXPECT_TRUE(c->get_IsDirty());

    Set(*a, 1, kForUpdate);
    // With kPlain the change to b is not prepared for an update. The forced call accepts it, while
    // the unforced one below throws on b, after a has already been made clean.
    Set(*b, 20, kPlain);
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), Members(GetDirtyFields(*table, true))) << "force takes every one";

    const Thrown thrown = ThrownBy([&] { GetDirtyFields(*table, false); });
    EXPECT_EQ(0x8050Eu, thrown.code);
    EXPECT_EQ("field", thrown.kind);
    EXPECT_EQ("b", thrown.param);
    EXPECT_FALSE(a->get_IsDirty()) << "what the walk did before the throw stays";
}

TEST_F(FieldValueMovesTest, WriteReadAndUndoMoveTheListedFieldsOnly)
{
    smart_ptr<BitSet> listed(new BitSet(3));
    listed->Append(1);
    listed->Append(3);
    Set(*a, 10, kForUpdate);
    Set(*b, 20, kForUpdate);
    Set(*c, 30, kForUpdate);
    WriteValues(1, *table, *listed);
    EXPECT_FALSE(a->get_IsDirty());
    EXPECT_TRUE(b->get_IsDirty()) << "not listed";
    EXPECT_FALSE(c->get_IsDirty());

    // Zeroed in memory, so a 10 or 30 seen after ReadValues can have come from storage alone.
    Set(*a, 0);
    Set(*b, 0);
    Set(*c, 0);
    ReadValues(1, *listed, *table);
    EXPECT_EQ(10, ValueOf(*a));
    EXPECT_EQ(0, ValueOf(*b));
    EXPECT_EQ(30, ValueOf(*c));

    a->put_IsDirty(false); // clean again, so the next change keeps the stored 10 as previous
    Set(*a, 99, kForUpdate);
    WriteValues(1, *table, *listed);
    a->put_IsDirty(true); // the write is to be taken back
    UndoUpdate(1, *table, *listed);
    EXPECT_TRUE(a->get_IsDirty()) << "an undone field stays dirty";
    EXPECT_FALSE(c->get_IsDirty()) << "a clean field is not undone";
    ReadValues(1, *listed, *table);
    EXPECT_EQ(10, ValueOf(*a));
    EXPECT_EQ(30, ValueOf(*c)) << "undoing c would have put back 3";
}

} // namespace
} // namespace test
} // namespace qmx
