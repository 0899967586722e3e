// CREATE BINARY LINK and DROP LINK over a database double that records the links it
// is asked to create and drop: sides, kinds and rule handed on, OWNER, OR REPLACE and
// IF NOT EXISTS.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/io/I_Property.h"
#include "base/object/I_Table.h"
#include "base/values/ValueFactory.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/schema/Node_LinkDef.h"
#include "tests/engine/sql/schema/TableDefTestKit.h"
#include "tests/support/FakeLink.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

// One CreateLink call flattened to plain values, with the tables held by name, so a test can
// compare it after the statement's nodes and property container are gone.
struct LinkCall
{
    std::string name;
    int32_t kind;
    std::string left, right;
    int32_t leftType, rightType, onDeletion;
    bool temporary, addToTables;
};

// Stands in for the database at the single point where CREATE BINARY LINK hands over its result.
// CreateLink records what it was given and still registers a link, so a name created here can be
// found by a later statement.
class LinkingDatabase : public test::ddl::CreatingDatabase
{
public:
    smart_ptr<I_Link> CreateLink(const String& name, ELinkKind kind, smart_ptr<const I_PropertyContainer> properties,
                                 bool temporary, bool addToTables) override
    {
        // A side arrives as an interface pointer inside a property, not as a name, so the held
        // object is asked for I_Table and the name is read from that.
        const auto table = [&](const char16_t* property) {
            const smart_ptr<I_Property> held = properties->get_Property(String(property));
            const I_Table* named = static_cast<const I_Table*>(held->get_I_Unknown()->QueryInterface(IID_I_Table));
            return test::Narrow(named->get_Name());
        };
        const auto number = [&](const char16_t* property) {
            return properties->get_Property(String(property))->get_Long();
        };
        // The braces fill LinkCall by position: a member added or moved there needs the same
        // change here, or values land in the wrong member.
        mLinkCalls.push_back({test::Narrow(name), kind, table(u"LeftTable"), table(u"RightTable"), number(u"LeftType"),
                              number(u"RightType"), number(u"OnDeletion"), temporary, addToTables});
        const smart_ptr<I_Link> link(new test::FakeLink(name.c_str()));
        AddLink(link);
        return link;
    }

    std::vector<LinkCall> mLinkCalls;
};

class LinkDefTest : public ::testing::Test
{
protected:
    // Both sides, a and b, must be in the database before a node runs, since the statements refer
    // to them by name only.
    void SetUp() override
    {
        test::InstallTestServices();
        internal::RegisterStandardValues();
        mDatabase = smart_ptr<LinkingDatabase>(new LinkingDatabase());
        mDatabase->Add(String("a"));
        mDatabase->Add(String("b"));
    }

    // Prepares and runs the node; answers the query flags.
    uint16_t Run(zsql::SqlNode& node)
    {
        // Each run gets its own environment, so the flags answered belong to this one statement: 1
        // after a schema change, 0 when the statement left everything as it was.
        zsql::SqlEnvironment environment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String(""), nullptr);
        node.PreprocessSql(environment);
        node.ExecuteSql(environment, nullptr);
        return environment.mQueryFlags;
    }

    // The kinds 1 and 0 differ on purpose, so that an exchange of left and right would show in the
    // record. An empty owner stands for a statement without OWNER.
    static smart_ptr<zsql::Node_CreateBinaryLink> Create(bool orReplace, bool ifNotExists, const char* owner)
    {
        return smart_ptr<zsql::Node_CreateBinaryLink>(new zsql::Node_CreateBinaryLink(
            String("l"), orReplace, ifNotExists, String("a"), String("b"), 1, 0, kOnDelete_Cascade, String(owner)));
    }

    smart_ptr<LinkingDatabase> mDatabase;
};

TEST_F(LinkDefTest, TheLinkGoesFromTheFirstTableOrTheOwnerWithTheKindsInTheirPlaces)
{
    // The temporary smart pointer lives to the end of the full expression, so the node outlives
    // its run.
    EXPECT_EQ(1u, Run(*Create(false, false, "")));
    EXPECT_EQ(1u, Run(*smart_ptr<zsql::Node_CreateBinaryLink>(new zsql::Node_CreateBinaryLink(
                      String("m"), false, false, String("a"), String("b"), 1, 0, kOnDelete_Cascade, String("b")))));
    ASSERT_EQ(2u, mDatabase->mLinkCalls.size());
    // These references into the vector stay valid because no further statement runs in this test;
    // another recorded call could move the elements.
    const LinkCall& plain = mDatabase->mLinkCalls[0];
    EXPECT_EQ("l", plain.name);
    EXPECT_EQ(kLinkKind_Binary, plain.kind);
    EXPECT_EQ("a", plain.left);
    EXPECT_EQ("b", plain.right);
    EXPECT_EQ(1, plain.leftType);
    EXPECT_EQ(0, plain.rightType);
    EXPECT_EQ(kOnDelete_Cascade, plain.onDeletion);
    EXPECT_FALSE(plain.temporary);
    EXPECT_TRUE(plain.addToTables);
    // OWNER b: b on the left, the first kind still on the left.
    const LinkCall& owned = mDatabase->mLinkCalls[1];
    EXPECT_EQ("b", owned.left);
    EXPECT_EQ("a", owned.right);
    EXPECT_EQ(1, owned.leftType);
    EXPECT_EQ(0, owned.rightType);
}

TEST_F(LinkDefTest, AnExistingLinkIsKeptWithIfNotExistsAndReplacedWithOrReplace)
{
    // The old link is kept in a variable so that the drop can be checked by identity and not
    // merely by name.
    const smart_ptr<I_Link> old(new test::FakeLink(u"l"));
    mDatabase->AddLink(old);

    // The order of the three runs matters: the first two must leave the old link in place,
    // otherwise the third would have nothing to replace.
    EXPECT_EQ(0u, Run(*Create(false, true, ""))) << "IF NOT EXISTS: no schema change";
    EXPECT_EQ(0u, Run(*Create(true, true, ""))) << "IF NOT EXISTS wins over OR REPLACE";
    EXPECT_TRUE(mDatabase->mLinkCalls.empty());
    EXPECT_TRUE(mDatabase->get_DroppedLinks().empty());

    // Without IF NOT EXISTS the same name leads to one drop, of the old link, followed by one
    // CreateLink call.
    EXPECT_EQ(1u, Run(*Create(true, false, "")));
    ASSERT_EQ(1u, mDatabase->get_DroppedLinks().size());
    EXPECT_EQ(old.get(), mDatabase->get_DroppedLinks()[0].get());
    EXPECT_EQ(1u, mDatabase->mLinkCalls.size());
}

TEST_F(LinkDefTest, DropLinkDropsTheLinkFoundAtPreparation)
{
    const smart_ptr<I_Link> link(new test::FakeLink(u"l"));
    mDatabase->AddLink(link);
    // The link is registered as "l" and dropped as "L", so the test also needs a lookup that
    // ignores case.
    zsql::Node_DropLink* drop = new zsql::Node_DropLink(String("L"));
    const smart_ptr<zsql::SqlNode> held(drop);
    EXPECT_EQ(1u, Run(*drop));
    ASSERT_EQ(1u, mDatabase->get_DroppedLinks().size());
    EXPECT_EQ(link.get(), mDatabase->get_DroppedLinks()[0].get());
}

} // namespace
} // namespace qmx
