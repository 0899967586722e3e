// Dropping index styles on a disk database with the real catalogue: the style leaves
// the list and the catalogue, and every field of every table lets go of its style,
// whichever style it had; both last through closing and opening the file again.
#include <string>

#include <gtest/gtest.h>

#include "base/object/I_IndexStyle.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/schema/catalogue/CatalogueTestKit.h"

namespace qmx
{
namespace
{

constexpr uint32_t kTypeLong = 8;
constexpr uint32_t kTypeString = 19;

class DropIndexStyleTest : public test::CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        mDatabase = NewDatabase("styles");
        for (const char* name : {"t", "u"})
        {
            const smart_ptr<I_TableEx> table = mDatabase->CreateTableEx(String(name), kTblDefault, kStorage_Default, 1);
            table->CreateField(String("s"), kTypeString, 0, nullptr);
            table->CreateField(String("n"), kTypeLong, 0, nullptr);
        }
        mUsed = mDatabase->CreateIndexStyle(String("used"), false);
        mUnused = mDatabase->CreateIndexStyle(String("unused"), false);
        Field("t", "s")->put_IndexStyle(mUsed);
        Field("u", "s")->put_IndexStyle(mUsed);
    }
    void TearDown() override
    {
        mUsed = nullptr;
        mUnused = nullptr;
        mDatabase->Close();
        mDatabase = nullptr;
        CatalogueFixture::TearDown();
    }

    void Reopen()
    {
        mDatabase->Close();
        mDatabase = MakeDatabase("styles");
        mDatabase->Open();
    }

    smart_ptr<I_Field> Field(const char* table, const char* field) const
    {
        return mDatabase->get_Table(String(table))->get_Field(String(field));
    }

    // The names of the fields that report a stored index style, "table.field" each. A
    // text field without one answers a temporary style of its own, made on demand.
    std::string FieldsWithStyles() const
    {
        std::string names;
        for (uint32_t t = 1; t <= mDatabase->get_TableCount(); ++t)
        {
            const smart_ptr<I_Table> table = mDatabase->get_Table(t);
            for (uint16_t f = 1; f <= table->get_FieldCount(); ++f)
                if (const smart_ptr<I_IndexStyle> style = table->get_Field(f)->get_IndexStyle();
                    style && !style->get_IsTemporary())
                    names +=
                        test::Narrow(table->get_Name()) + "." + test::Narrow(table->get_Field(f)->get_Name()) + " ";
        }
        return names;
    }

    smart_ptr<Database> mDatabase;
    smart_ptr<I_IndexStyle> mUsed;
    smart_ptr<I_IndexStyle> mUnused;
};

TEST_F(DropIndexStyleTest, AnUnusedStyleLeavesTheListAndTheCatalogue)
{
    ASSERT_EQ(2u, mDatabase->get_IndexStyleCount());
    ASSERT_EQ("t.s u.s ", FieldsWithStyles());
    mDatabase->DropIndexStyle(mUnused);
    EXPECT_EQ(1u, mDatabase->get_IndexStyleCount());
    EXPECT_FALSE(mDatabase->get_IndexStyle(String("unused")));
    EXPECT_TRUE(mDatabase->get_IndexStyle(String("used")));
    EXPECT_EQ("", FieldsWithStyles()) << "the fields of another style let go of theirs too";
    mDatabase->DropIndexStyle(nullptr);
    EXPECT_EQ(1u, mDatabase->get_IndexStyleCount()) << "no style, no change";

    Reopen();
    EXPECT_EQ(1u, mDatabase->get_IndexStyleCount());
    EXPECT_FALSE(mDatabase->get_IndexStyle(String("unused")));
    EXPECT_TRUE(mDatabase->get_IndexStyle(String("used")));
}

TEST_F(DropIndexStyleTest, EveryFieldLetsGoOfItsStyleAlsoOfAStyleInUse)
{
    mDatabase->DropIndexStyle(mUsed);
    EXPECT_EQ(1u, mDatabase->get_IndexStyleCount());
    EXPECT_EQ("", FieldsWithStyles());

    Reopen();
    EXPECT_EQ("", FieldsWithStyles());
    EXPECT_FALSE(mDatabase->get_IndexStyle(String("used")));
    EXPECT_TRUE(mDatabase->get_IndexStyle(String("unused")));
}

} // namespace
} // namespace qmx
