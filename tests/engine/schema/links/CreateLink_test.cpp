// The link factories: the side kinds of a binary link choose its class, arrays of
// several key and pointer fields make a link on several values (from one table each),
// and a link on a predicate is made as asked and answers nothing.
#include "engine/schema/links/CreateLink.h"

#include <gtest/gtest.h>

#include "base/io/LinkProperties.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "engine/expr/I_ENode.h"
#include "engine/expr/NodeFactory.h"
#include "engine/schema/links/Binary_Link_11.h"
#include "engine/schema/links/Binary_Link_Many.h"
#include "engine/schema/links/Link_On_Predicate.h"
#include "engine/schema/links/Link_On_Values.h"
#include "engine/schema/links/Link_On_Values_N.h"
#include "tests/engine/schema/links/BinaryLinkTestKit.h"
#include "tests/engine/schema/tables/TableFixture.h"

namespace qmx
{
namespace test
{
namespace
{

class CreateLinkTest : public BinaryLinkFixture
{
protected:
    // Builds the property container for a link from mLeft to mRight and hands it to CreateLink, so
    // a throw from either step reaches the caller. The side kinds go through unchecked here, which
    // lets a test pass values other than 0 and 1.
    smart_ptr<I_Link> Binary(uint16_t leftType, uint16_t rightType, EOnDeletion rule = kOnDelete_SetNull)
    {
        // The tables are wrapped again from raw pointers while the fixture still holds them. That
        // works because the reference count lives in the object and not in the pointer.
        const smart_ptr<I_PropertyContainer> properties = Create_Binary_Link_Properties(
            smart_ptr<I_Table>(mLeft.get()), smart_ptr<I_Table>(mRight.get()), leftType, rightType, rule,
            kStorage_Default);
        return smart_ptr<I_Link>(CreateLink(mDatabase, 3, String(u"b"), kLinkKind_Binary,
                                            smart_ptr<const I_PropertyContainer>(properties), true, false));
    }
};

TEST_F(CreateLinkTest, TheSideKindsChooseTheBinaryLinkClass)
{
    // The unnamed link lives until the end of the full expression, long enough for the cast to be
    // tested; the cast pointer must not be kept beyond it.
    EXPECT_TRUE(dynamic_cast<Binary_Link_11*>(Binary(1, 1).get()));
    EXPECT_TRUE(dynamic_cast<Binary_Link_1M*>(Binary(1, 0).get()));
    EXPECT_TRUE(dynamic_cast<Binary_Link_M1*>(Binary(0, 1).get()));
    const smart_ptr<I_Link> many = Binary(0, 0);
    ASSERT_TRUE(dynamic_cast<Binary_Link_MM*>(many.get()));
    // SetNull is accepted for two Many sides. The last check below uses the same kinds with
    // Cascade and gets 0x99513, so the rule alone brings the refusal.
    EXPECT_EQ(kOnDelete_SetNull, many->get_OnDelete());
    // A kind other than One counts as Many.
    EXPECT_TRUE(dynamic_cast<Binary_Link_MM*>(Binary(2, 7).get()));
    // Many-to-many refuses Cascade.
    EXPECT_EQ(0x99513u, FailureOf([&] { Binary(0, 0, kOnDelete_Cascade); }).code);
}

TEST_F(CreateLinkTest, ALinkOnAPredicateKeepsItsTablesAndAnswersNothing)
{
    const smart_ptr<I_ENode> condition(make_enode_const(smart_ptr<const I_Value>(CreateValueULong())));
    const smart_ptr<I_Link> link(CreateLinkOnPredicate(mDatabase, 4, String(u"p"), smart_ptr<I_Table>(mLeft.get()),
                                                       smart_ptr<I_Table>(mRight.get()), condition,
                                                       kOnDelete_Cascade, kOnUpdate_SetNull, true, false));
    ASSERT_TRUE(link);
    const Link_On_Predicate* predicate = dynamic_cast<const Link_On_Predicate*>(link.get());
    ASSERT_TRUE(predicate);
    // Pointers are compared: the link has to hand back this very node, not an equal copy.
    EXPECT_EQ(condition.get(), predicate->get_Predicate().get());
    EXPECT_EQ(kLinkKind_Predicate, link->get_Kind());
    EXPECT_EQ(kOnDelete_Cascade, link->get_OnDelete());
    EXPECT_EQ(mLeft.get(), link->get_Table(1).get());
    EXPECT_EQ(mRight.get(), link->get_Table(2).get());
    // Table numbers start at 1 for the left side; a number past 2 gives null instead of a throw.
    EXPECT_FALSE(link->get_Table(3));
    // Setting an owner is accepted without an error but leaves no trace, so the getter still gives
    // null.
    link->put_Owner(smart_ptr<I_Table>(mLeft.get()));
    EXPECT_FALSE(link->get_Owner());
    const smart_ptr<const I_Table> left(mLeft.get());
    const smart_ptr<const I_Table> right(mRight.get());
    EXPECT_FALSE(link->FindLinked(1, left, right, kToChild));
    EXPECT_EQ(0u, link->CountLinked(1, left, right, kToChild));
    // Both answers are no even though the link was made with Cascade for deletion, so the stored
    // rules do not feed these checks.
    EXPECT_FALSE(link->IsDeletionAllowedFor(left, 1, kToChild));
    EXPECT_FALSE(link->IsUpdateAllowedFor(left, 1, kToChild));
    // The array holds the left and the right record. Linking them must not throw, yet the pair
    // does not count as linked afterwards.
    uint32_t pair[2] = {1, 2};
    link->LinkRecords(pair);
    EXPECT_FALSE(link->get_IsLinked(pair));
    EXPECT_NE(nullptr, link->QueryInterface(IID_I_Link2));
    // The link holds the condition, not the tables.
    EXPECT_TRUE(link->get_IsBetween(right, left));
}

class CreateLinkOnValuesTest : public TableFixture
{
protected:
    static smart_ptr<FieldArray> Fields(std::initializer_list<smart_ptr<I_FieldEx>> fields)
    {
        smart_ptr<FieldArray> array(new FieldArray(4, true));
        for (const smart_ptr<I_FieldEx>& field : fields)
            array->AddItem(smart_ptr<I_Field>(field.get()));
        return array;
    }

    // Uses the several-field property maker even for one field per side, so the class of the
    // result is settled by the array lengths and not by the maker called.
    smart_ptr<I_Link> Make(const smart_ptr<FieldArray>& keys, const smart_ptr<FieldArray>& ptrs)
    {
        const smart_ptr<I_PropertyContainer> properties =
            Create_Link_On_Values_N_Properties(keys, ptrs, kOnDelete_Cascade, kOnUpdate_Cascade);
        return smart_ptr<I_Link>(CreateLink(mDatabase, 5, String(u"fk"), kLinkKind_OnValues,
                                            smart_ptr<const I_PropertyContainer>(properties), false, false));
    }
};

TEST_F(CreateLinkOnValuesTest, ArraysOfSeveralFieldsMakeALinkOnSeveralValues)
{
    const smart_ptr<Table> k = MakeTable(u"K");
    const smart_ptr<Table> p = MakeTable(u"P");
    const smart_ptr<Table> q = MakeTable(u"Q");
    const smart_ptr<I_FieldEx> a = AddLong(*k, u"a", kUnique);
    const smart_ptr<I_FieldEx> b = AddLong(*k, u"b", kUnique);
    const smart_ptr<I_FieldEx> x = AddLong(*p, u"x", kIndexed);
    const smart_ptr<I_FieldEx> y = AddLong(*p, u"y", kIndexed);
    const smart_ptr<I_FieldEx> z = AddLong(*q, u"z", kIndexed);

    const smart_ptr<I_Link> several = Make(Fields({a, b}), Fields({x, y}));
    const Link_On_Values_N* link = dynamic_cast<const Link_On_Values_N*>(several.get());
    ASSERT_TRUE(link);
    EXPECT_EQ(kOnUpdate_Cascade, link->get_OnUpdate());
    EXPECT_EQ(2u, link->get_FieldCount());
    EXPECT_TRUE(dynamic_cast<Link_On_Values*>(Make(Fields({a}), Fields({x})).get()));

    // The keys a and b share table K, but x lies in P and z in Q, so the pointer side spans two
    // tables.
    EXPECT_EQ(0x81503u, FailureOf([&] { Make(Fields({a, b}), Fields({x, z})); }).code);
    // Here the pointers y and x share P and the keys are split between K and P; the key side gets
    // the same code.
    EXPECT_EQ(0x81503u, FailureOf([&] { Make(Fields({a, x}), Fields({y, x})); }).code);
    // Two keys against one pointer is a mismatch in length and has its own code.
    EXPECT_EQ(0x23507u, FailureOf([&] { Make(Fields({a, b}), Fields({x})); }).code);
}

} // namespace
} // namespace test
} // namespace qmx
