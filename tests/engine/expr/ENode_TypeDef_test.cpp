/*
 * Checks how a type definition node prints itself and that it answers Preprocess and a numeric
 * read without a result of its own.
 */
#include "engine/expr/ENode_TypeDef.h"

#include <gtest/gtest.h>

#include "tests/engine/expr/ExprTestKit.h"

namespace qmx
{
namespace
{

class ENode_TypeDefTest : public test::ExprTest
{
};

TEST_F(ENode_TypeDefTest, DumpPrintsOnlyTheNumbersThatAreSet)
{
    struct Case
    {
        int32_t type;
        const char* name;
        uint32_t length;
        uint16_t precision;
        uint16_t scale;
        int32_t zone;
        const char* dump;
    };
    // A zero number gets no line, while the name's line is printed even when the name is empty.
    // Zero is the only value left out, so the negative zone -5 still appears.
    const Case cases[] = {
        {0, "", 0, 0, 0, 0, "Date Type:\n    \n"},
        {0, "MYTYPE", 0, 0, 0, 0, "Date Type:\n    MYTYPE\n"},
        {20, "VARCHAR", 10, 0, 0, 0, "Date Type:\n  DateType = 20\n    VARCHAR\n    mLength = 10\n"},
        {15, "DECIMAL", 0, 12, 3, 0, "Date Type:\n  DateType = 15\n    DECIMAL\n    mPrecision = 12\n    mScale = 3\n"},
        {32, "TIMESTAMP", 0, 0, 0, -5, "Date Type:\n  DateType = 32\n    TIMESTAMP\n    mTimeZone = -5\n"},
    };
    for (const Case& item : cases)
    {
        ENode_TypeDef node;
        node.mType = item.type;
        node.mTypeName = String(item.name);
        node.mLength = item.length;
        node.mPrecision = item.precision;
        node.mScale = item.scale;
        node.mTimeZone = item.zone;
        EXPECT_EQ(item.dump, DumpOf(node)) << item.name;
    }
}

TEST_F(ENode_TypeDefTest, StaysInTheTreeAndReadsAsNull)
{
    smart_ptr<ENode_TypeDef> node(new ENode_TypeDef);
    EXPECT_EQ(I_ENode::kNode_Other, node->get_Type());
    // An empty result means that no other node replaces this one, so the definition stays where it
    // is in the tree.
    EXPECT_FALSE(node->Preprocess(nullptr));
    EXPECT_EQ(0, node->long_val(0));
}

} // namespace
} // namespace qmx
