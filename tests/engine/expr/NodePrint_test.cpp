/*
 * Prints nodes, names, numbers and arrays through the print helpers and compares the recorded
 * text, then checks how a plain Node passes on names, answers interface queries and counts
 * references. The fixture holds one recording stream that the printing tests share within a test;
 * helpers append to it, so a test that wants one helper's text must clear it first.
 */
#include "engine/expr/NodePrint.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/object/smart_ptr.h"
#include "engine/expr/Node.h"
#include "tests/engine/expr/ExprTestKit.h"

namespace qmx
{
namespace
{

using test::RecordingTextStream;

class NodePrintTest : public test::ExprTest
{
protected:
    // Every helper is called one indentation step in, so a written line shows its indentation.
    RecordingTextStream mStream;
    void SetUp() override
    {
        // This override hides the base version, so the common set-up has to be called by hand.
        ExprTest::SetUp();
        mStream.IndentRight();
    }
};

TEST_F(NodePrintTest, LinesAreIndentedTextAndANewline)
{
    const String name("Person");
    print(mStream, &name);
    print(mStream, name);
    print(mStream, "eight-bit");
    print(mStream, u"wide");
    // The number comes first in the call, the name first in the written line: -7 and "Count" give
    // "Count = -7".
    print(mStream, -7, String("Count"));
    print(mStream, 42, "Answer");
    printIf(mStream, 3, String("Flag"));
    print(mStream, -12);
    printDouble(mStream, 2.5);
    // NaN does not compare equal to zero, so it is written, whereas 0.0 is left out by the same
    // helper.
    printDouble(mStream, std::nan(""));
    EXPECT_EQ("  Person\n"
              "  Person\n"
              "  eight-bit\n"
              "  wide\n"
              "  Count = -7\n"
              "  Answer = 42\n"
              "  Flag = 3\n"
              "  -12\n"
              "  2.5\n"
              "  nan\n",
              mStream.get_Text());
}

TEST_F(NodePrintTest, EmptyAndZeroArgumentsWriteNothingOrAnEmptyLine)
{
    const String empty;
    struct Case
    {
        const char* what;
        void (*call)(I_OStream&, const String&);
        const char* expected;
    };
    // The lambdas capture nothing, which lets them convert to plain function pointers; the empty
    // String therefore has to arrive as an argument. Note the split between the overloads: an
    // empty String passed by reference writes nothing, but passed by pointer it writes an indented
    // empty line, the same as a null pointer.
    const Case cases[] = {
        {"printIf with 0", [](I_OStream& s, const String&) { printIf(s, 0, String("Flag")); }, ""},
        {"printDouble with 0.0", [](I_OStream& s, const String&) { printDouble(s, 0.0); }, ""},
        {"printDouble with -0.0", [](I_OStream& s, const String&) { printDouble(s, -0.0); }, ""},
        {"String reference, empty", [](I_OStream& s, const String& e) { print(s, e); }, ""},
        {"8-bit text, empty", [](I_OStream& s, const String&) { print(s, ""); }, ""},
        {"String pointer, empty", [](I_OStream& s, const String& e) { print(s, &e); }, "  \n"},
        {"String pointer, null", [](I_OStream& s, const String&) { print(s, static_cast<const String*>(nullptr)); },
         "  \n"},
        {"UTF-16 pointer, null", [](I_OStream& s, const String&) { print(s, static_cast<const UChar*>(nullptr)); },
         "  \n"},
        {"null node", [](I_OStream& s, const String&) { print(s, smart_ptr<I_Node>()); }, ""},
        {"null array", [](I_OStream& s, const String&) { print_array(s, smart_ptr<NameArray>()); }, ""},
    };
    for (const Case& c : cases)
    {
        // Clear drops the text but must keep the indentation, since later rows still expect the
        // two leading spaces.
        mStream.Clear();
        c.call(mStream, empty);
        EXPECT_EQ(c.expected, mStream.get_Text()) << c.what;
    }
}

TEST_F(NodePrintTest, NodeIsDumpedByItsOwnDumpAndArraysNameByName)
{
    smart_ptr<I_Node> node(new Node());
    print(mStream, node);
    smart_ptr<NameArray> names(new NameArray(10, true));
    names->AddItem(new String("a"));
    // An empty name inside an array still takes a line of its own, so the printed lines match the
    // items one to one.
    names->AddItem(new String());
    names->AddItem(new String("b"));
    print_array(mStream, names);
    EXPECT_EQ("  Dummy Node (ops?)\n  a\n  \n  b\n", mStream.get_Text());
    // Level 1 is the step taken in SetUp; printing must leave the stream's indentation as it found
    // it.
    EXPECT_EQ(1, mStream.get_Level());
}

// Records the names handed to it.
class NameSink : public Node
{
public:
    using Node::Add;
    // Receives what the 8-bit overload passes on. Declaring it would hide Node's other Add
    // overloads, hence the using declaration above.
    void Add(const String& name) override { mNames.push_back(test::Narrow(name)); }
    std::vector<std::string> mNames;
};

TEST_F(NodePrintTest, AddOfEightBitTextPassesEveryCharacterOn)
{
    smart_ptr<NameSink> sink(new NameSink());
    const std::string shortName = "customer_id";
    // The lengths 11, 256 and 301 lie below, at and above 256 characters. The closing 'z' of the
    // longest shows that its tail arrives too.
    const std::string exactly256(256, 'x');
    const std::string longer = std::string(300, 'y') + "z";
    sink->Add(shortName.c_str());
    sink->Add(exactly256.c_str());
    sink->Add(longer.c_str());
    // A null pointer is not skipped: it is handed on as a fourth, empty name.
    sink->Add(static_cast<const char*>(nullptr));
    ASSERT_EQ(4u, sink->mNames.size());
    EXPECT_EQ(shortName, sink->mNames[0]);
    EXPECT_EQ(exactly256, sink->mNames[1]);
    EXPECT_EQ(longer, sink->mNames[2]);
    EXPECT_EQ("", sink->mNames[3]);
}

TEST_F(NodePrintTest, NodeAnswersItsInterfacesAndCountsReferences)
{
    Node* node = new Node();
    // A new node starts with no references, so the first AddRef answers 1. The queries that follow
    // take none, as the next AddRef answers 2.
    EXPECT_EQ(1, node->AddRef());
    EXPECT_EQ(static_cast<I_Node*>(node), node->QueryInterface(IID_I_Unknown));
    EXPECT_EQ(static_cast<I_Node*>(node), node->QueryInterface(IID_I_Node));
    EXPECT_EQ(nullptr, node->QueryInterface(IID_I_ENode));
    EXPECT_EQ(2, node->AddRef());
    EXPECT_EQ(1, node->Release());
    EXPECT_EQ(0, node->Release());
}

} // namespace
} // namespace qmx
