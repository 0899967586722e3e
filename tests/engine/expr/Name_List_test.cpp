#include "engine/expr/Name_List.h"

#include "base/text/String.h"
#include "engine/expr/IndexColumn_List.h"
#include "tests/engine/expr/ExprTestKit.h"

namespace qmx
{
namespace
{

using test::RecordingTextStream;

using NameListTest = test::ExprTest;

TEST_F(NameListTest, ListDumpsItsTitleThenItsNamesOneLevelDeeper)
{
    smart_ptr<ColumnName_List> list(new ColumnName_List());
    list->Add("a");
    list->Add(String("b"));
    RecordingTextStream stream;
    stream.IndentRight();
    list->Dump(stream);
    EXPECT_EQ("  FieldName_List\n    a\n    b\n", stream.get_Text());
}

TEST_F(NameListTest, EmptyListDumpsOnlyItsTitleAndStillIndents)
{
    smart_ptr<ColumnName_List> list(new ColumnName_List());
    RecordingTextStream stream;
    list->Dump(stream);
    EXPECT_EQ("FieldName_List\n", stream.get_Text());
    EXPECT_EQ(1, stream.get_IndentRightCalls());
    EXPECT_EQ(1, stream.get_IndentLeftCalls());
}

TEST_F(NameListTest, EleventhNameGrowsTheArrayToTwentyInOrder)
{
    smart_ptr<ColumnName_List> list(new ColumnName_List());
    EXPECT_EQ(10u, list->get_Names()->get_Capacity());
    for (int i = 1; i <= 11; ++i)
        list->Add(std::to_string(i).c_str());
    const smart_ptr<NameArray>& names = list->get_Names();
    EXPECT_EQ(11u, names->get_Count());
    EXPECT_EQ(20u, names->get_Capacity());
    for (uint32_t i = 1; i <= 11; ++i)
        EXPECT_EQ(std::to_string(i), test::Narrow(*names->get_ItemAt(i)));
}

TEST_F(NameListTest, ErrorCodeListDumpsItsTextsButNotItsCodes)
{
    smart_ptr<ErrorCodeName_List> list(new ErrorCodeName_List());
    list->Add("x");
    EXPECT_EQ(1u, list->AddULong(1));
    EXPECT_EQ(2u, list->AddULong(2));
    EXPECT_EQ("ErrorCode_List\n  x\n", DumpOf(*list));
    ASSERT_EQ(2u, list->get_Codes()->get_Count());
    EXPECT_EQ(2u, list->get_Codes()->get_ItemAt(2));
}

TEST_F(NameListTest, IndexColumnListDumpsNamesThenLengthsAndIgnoresAdd)
{
    smart_ptr<IndexColumn_List> list(new IndexColumn_List());
    list->Add(String("ignored"));
    list->Add("ignored too");
    EXPECT_EQ(1u, list->AddPair(String("name"), 20));
    EXPECT_EQ(2u, list->AddPair(String("city"), 0));
    EXPECT_EQ("IndexColumn_List and LengthList\n"
              "  name\n"
              "  city\n"
              "  20\n"
              "  0\n",
              DumpOf(*list));
    EXPECT_EQ(2u, list->get_Names()->get_Count());
    EXPECT_EQ(2u, list->get_Lengths()->get_Count());
}

} // namespace
} // namespace qmx
