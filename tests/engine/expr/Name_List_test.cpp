/*
 * Checks the lists of names: how names are added, stored in an array counted from 1, and dumped as
 * a title line with the entries one level deeper. The expected texts use two spaces for each
 * level. Two lists hold numbers as well: ErrorCodeName_List keeps codes that its dump leaves out,
 * and IndexColumn_List takes a name and a length together through AddPair.
 */
#include "engine/expr/Name_List.h"

#include <string>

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
    // Starting at level 1 puts the title after two spaces and the names after four, which shows
    // that the dump indents from the current level.
    stream.IndentRight();
    list->Dump(stream);
    EXPECT_EQ("  FieldName_List\n    a\n    b\n", stream.get_Text());
}

// Every kind writes its own title over the same indented names.
TEST_F(NameListTest, EachKindDumpsItsOwnTitle)
{
    const struct
    {
        smart_ptr<Name_List> list;
        const char* title;
    } kinds[] = {
        {smart_ptr<Name_List>(new ColumnName_List()), "FieldName_List"},
        {smart_ptr<Name_List>(new TableName_List()), "TableName_List"},
        {smart_ptr<Name_List>(new VariableName_List()), "VariableName_List"},
        {smart_ptr<Name_List>(new ViewName_List()), "ViewName_List"},
        {smart_ptr<Name_List>(new PropertyName_List()), "Property_List"},
    };
    for (const auto& kind : kinds)
    {
        kind.list->Add(std::string("Name"));
        kind.list->Add(std::string("City"));
        EXPECT_EQ(std::string(kind.title) + "\n  Name\n  City\n", DumpOf(*kind.list));
    }
}

// Names arrive as UTF-8: each character becomes one character of the list's name.
TEST_F(NameListTest, AddDecodesUtf8Names)
{
    smart_ptr<ColumnName_List> list(new ColumnName_List());
    // The literal is split because a hex escape takes in every hex digit that follows, so an "e"
    // right after \x9F would become part of it. The 7 bytes decode to 6 characters, with 0xDF at
    // index 4.
    list->Add(std::string("Stra\xC3\x9F") + "e");
    list->Add("\xE5\x90\x8D");
    const smart_ptr<NameArray>& names = list->get_Names();
    ASSERT_EQ(2u, names->get_Count());
    ASSERT_EQ(6, names->get_ItemAt(1)->length());
    EXPECT_EQ(0xDF, names->get_ItemAt(1)->charAt(4));
    ASSERT_EQ(1, names->get_ItemAt(2)->length());
    // The three bytes carry the bits 0x5, 0x10 and 0x0D, which join to 0x5000 + 0x400 + 0xD =
    // 0x540D.
    EXPECT_EQ(0x540D, names->get_ItemAt(2)->charAt(0));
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
    // Ten names fill the first capacity, and the eleventh raises it to 20.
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
    // Codes are counted apart from names: one name and two codes here.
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
    // All names come first and then all lengths, not pair by pair, and a length of 0 is written
    // too.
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
