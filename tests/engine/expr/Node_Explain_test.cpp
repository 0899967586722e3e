/*
 * Fills explain records, dumps them and compares the text, covering single records, trees of
 * records and the millisecond clock that times them. A record's fields are set directly and its
 * dump decides which parts to write; children hang in a list that is made on demand and are dumped
 * after their parent, one level deeper.
 */
#include "engine/expr/Node_Explain.h"

#include <chrono>
#include <thread>

#include "tests/engine/expr/ExprTestKit.h"

namespace qmx
{
namespace
{

using NodeExplainTest = test::ExprTest;

TEST_F(NodeExplainTest, RecordLineHasEachPartThatIsSet)
{
    struct Case
    {
        const char* what;
        void (*fill)(Node_Explain&);
        const char* expected;
    };
    // The Shown flags, not the values, decide whether index and row parts are written: mRows = 7
    // without its flag leaves no trace, while the flag with 0 rows gives "ROWS = 0". TIME appears
    // in each of these rows, as 0 when no times are set.
    const Case cases[] = {
        {"nothing set", [](Node_Explain&) {}, "TIME = 0 : \n"},
        {"kind, object, action and times",
         [](Node_Explain& r)
         {
             r.mKind = String("Table");
             r.mObject = String("Person");
             r.mAction = String("resolve WHERE statement");
             r.mStartTime = 1000;
             // The time written is end minus start, 1012 - 1000 = 12.
             r.mEndTime = 1012;
         },
         "FOR Table [Person]  DO resolve WHERE statement : TIME = 12 : \n"},
        {"uses index shown, not used", [](Node_Explain& r) { r.mUsesIndexShown = true; },
         " USES INDEX = FALSE : TIME = 0 : \n"},
        {"uses index shown and used",
         [](Node_Explain& r)
         {
             r.mUsesIndexShown = true;
             r.mUsesIndex = true;
         },
         " USES INDEX = TRUE : TIME = 0 : \n"},
        {"uses index set but not shown", [](Node_Explain& r) { r.mUsesIndex = true; }, "TIME = 0 : \n"},
        {"rows not shown", [](Node_Explain& r) { r.mRows = 7; }, "TIME = 0 : \n"},
        {"rows shown, 0", [](Node_Explain& r) { r.mRowsShown = true; }, "TIME = 0 : ROWS = 0\n"},
        {"rows to scan and rows shown",
         [](Node_Explain& r)
         {
             r.mRowsToScanShown = true;
             r.mRowsToScan = 500;
             r.mRowsShown = true;
             r.mRows = 3;
         },
         "ROWS TO SCAN = 500 : TIME = 0 : ROWS = 3\n"},
        {"end below start (clock wrap)",
         [](Node_Explain& r)
         {
             r.mStartTime = 0xFFFFFFF0u;
             // Unsigned 32-bit subtraction gives the right interval across a wrap: 0x10 -
             // 0xFFFFFFF0 = 0x20, which is 32.
             r.mEndTime = 0x10u;
         },
         "TIME = 32 : \n"},
    };
    for (const Case& c : cases)
    {
        // Each case gets a fresh record, so no field set by an earlier row can show up in a later
        // one.
        smart_ptr<Node_Explain> record(new Node_Explain());
        c.fill(*record);
        EXPECT_EQ(c.expected, DumpOf(*record)) << c.what;
    }
}

TEST_F(NodeExplainTest, ChildrenAreDumpedOneLevelDeeperInTheOrderAdded)
{
    smart_ptr<Node_Explain> root(new Node_Explain());
    root->mKind = String("EXPR");
    smart_ptr<Node_Explain> first = root->MakeNewChild();
    first->mKind = String("Field");
    first->mObject = String("name");
    smart_ptr<Node_Explain> grandChild = first->MakeNewChild();
    grandChild->mAction = String("scan");
    smart_ptr<Node_Explain> second(new Node_Explain());
    second->mKind = String("Table");
    // Unlike MakeNewChild, which makes and links a record in one step, AddChild links one that was
    // made elsewhere. Both append to the same list, so "Table" follows "Field".
    root->AddChild(second);
    // The grandchild comes before the second child, because a child's whole subtree is dumped
    // before its next sibling. Its line shows five spaces: four from two indentation steps and one
    // that belongs to " DO ".
    EXPECT_EQ("FOR EXPR TIME = 0 : \n"
              "  FOR Field [name] TIME = 0 : \n"
              "     DO scan : TIME = 0 : \n"
              "  FOR Table TIME = 0 : \n",
              DumpOf(*root));
    ASSERT_TRUE(root->mChildren);
    EXPECT_EQ(2u, root->mChildren->get_Count());
}

TEST_F(NodeExplainTest, ChildListIsMadeOnTheFirstChildOnly)
{
    smart_ptr<Node_Explain> record(new Node_Explain());
    EXPECT_FALSE(record->mChildren);
    test::RecordingTextStream stream;
    record->Dump(stream);
    // A record without children must not touch the indentation at all.
    EXPECT_EQ(0, stream.get_IndentRightCalls());
    smart_ptr<Node_Explain> child = record->MakeNewChild();
    ASSERT_TRUE(record->mChildren);
    EXPECT_EQ(10u, record->mChildren->get_Capacity());
    // The record's list holds one reference besides ours.
    EXPECT_EQ(3, child->AddRef());
    child->Release();
}

TEST_F(NodeExplainTest, MillisecondClockMeasuresAnInterval)
{
    const uint32_t start = GetMiliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Subtracting unsigned values keeps the interval right even if the clock wraps during the
    // sleep.
    const uint32_t elapsed = GetMiliseconds() - start;
    EXPECT_GE(elapsed, 30u);
    // The upper bound is loose on purpose of scheduling: a busy machine may wake the thread well
    // after 30 ms.
    EXPECT_LT(elapsed, 5000u);
}

} // namespace
} // namespace qmx
