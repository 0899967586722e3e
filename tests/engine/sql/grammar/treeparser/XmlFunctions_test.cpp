// The walks of the XML value functions: the select-list elements they add, the
// expressions they yield (none) and where that is refused.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Str.h"
#include "engine/interfaces/I_XNode.h"
#include "engine/sql/query/SelectList_Elem.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using XmlWalk = test::ExprTest;

// The root XML node of a query, counting what the functions add to it. The nodes
// that the factories hand out are none, so nothing below the root is ever reached.
class RecordingXNode : public I_XNode
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_XNode, OffsetOf<I_XNode>(this)}, {0, 0}};
        return table;
    }

    uint32_t get_JoinColumnIndex() const override { return 0; }
    void put_CurrentJoinPosition(uint32_t) override {}
    void put_IsAttribute(bool) override {}
    uint32_t get_ChildCount() const override { return 0; }
    smart_ptr<I_XNode> get_ChildAt(uint32_t) const override { return nullptr; }
    void AddAttribute(const smart_ptr<I_XNode>&) override { ++mAttributes; }
    void AddElement(const smart_ptr<I_XNode>& node) override
    {
        ++mElements;
        EXPECT_FALSE(node);
    }
    void AddFilter(const UChar*) override {}
    void AddLimitField(const smart_ptr<I_FieldEx>&, const UChar*) override {}
    void AddContent(const smart_ptr<I_ENode>&) override { ++mContents; }
    void Preprocess(XEnvironment&) override {}
    void Finalize() override {}
    void ToStream(I_OStream&, XEnvironment&) override {}

    int mAttributes = 0;
    int mElements = 0;
    int mContents = 0;
};

struct Walked
{
    ENodePtr node;
    // The texts of the added elements' expressions that are string constants, "?"
    // for another expression; an alias follows after a colon.
    std::vector<std::string> elements;
};

Walked WalkInSelectList(const std::string& text, const XNodePtr& xml = nullptr)
{
    test::TextRecognisers recognisers(text);
    const antlr::RefAST tree = recognisers.ParseExpression();
    const SelectListPtr elements(new ArrayOfSmartPtrs<smart_ptr<SelectList_Elem>>(10, true));
    Walked walked;
    walked.node = recognisers.TreeParser().expr(tree, elements, xml);
    for (uint32_t i = 1; i <= elements->get_Count(); ++i)
    {
        const auto* element = dynamic_cast<SelectList_Elem_Expr*>(elements->get_ItemAt(i).get());
        EXPECT_NE(nullptr, element);
        auto* text = element ? dynamic_cast<ENode_Str*>(element->mExpr.get()) : nullptr;
        const std::unique_ptr<String> value(text ? text->str_val(0, 100) : nullptr);
        std::string shown = value ? test::Narrow(*value) : "?";
        if (element && !element->mAlias.empty())
            shown += ":" + element->mAlias;
        walked.elements.push_back(shown);
    }
    return walked;
}

TEST_F(XmlWalk, ElementValuesBecomeSelectListElementsInWrittenOrder)
{
    const struct
    {
        const char* text;
        std::vector<std::string> elements;
    } cases[] = {
        {"XMLELEMENT(name e)", {}},
        {"XMLELEMENT(name e, XMLATTRIBUTES('a' AS ax, 'b'), 'c', 'd')", {"a", "b", "c", "d"}},
        // A nested element's values stand in its place; it adds no element itself.
        {"XMLELEMENT(name e, 'a', XMLELEMENT(name f, XMLATTRIBUTES('b'), 'c'), 'd')", {"a", "b", "c", "d"}},
        {"XMLELEMENT(name e, (1 + 2))", {"?"}},
        // XMLFOREST and XMLAGG have no XML node to hang their items on.
        {"XMLFOREST('a', 'b' AS y)", {}},
        {"XMLFOREST(XMLELEMENT(name e, 'a'))", {"a"}},
        {"XMLAGG('a')", {}},
        {"XMLAGG('a' ORDER BY b)", {}},
        {"XMLAGG(XMLELEMENT(name e, 'a'))", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const Walked walked = WalkInSelectList(c.text);
        EXPECT_FALSE(walked.node);
        EXPECT_EQ(c.elements, walked.elements);
    }
}

// With an XML node the elements hang from it; a forest item then becomes a column
// named by its AS name.
TEST_F(XmlWalk, AnXmlNodeReceivesTheTopElementsAndKeepsTheForestsItems)
{
    const smart_ptr<RecordingXNode> root(new RecordingXNode());
    EXPECT_EQ((std::vector<std::string>{"a", "b:y"}),
              WalkInSelectList("XMLFOREST('a', 'b' AS y)", XNodePtr(root.get())).elements);
    EXPECT_EQ(2, root->mElements);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}),
              WalkInSelectList("XMLELEMENT(name e, XMLATTRIBUTES('a'), 'b')", XNodePtr(root.get())).elements);
    EXPECT_EQ(3, root->mElements);
    EXPECT_EQ(0, root->mAttributes);
    EXPECT_EQ(0, root->mContents);
}

// Where a value is needed, an XML function has none to give.
TEST_F(XmlWalk, AnXmlFunctionWhereAValueIsNeededIsRefused)
{
    for (const char* text : {"XMLELEMENT(name e, 'a') || 'b'", "-(XMLAGG('a'))", "XMLAGG('a') + 1", "(XMLAGG('a'))",
                             "UPPER(XMLFOREST('a'))", "f(XMLELEMENT(name e))"})
    {
        SCOPED_TRACE(text);
        try
        {
            WalkInSelectList(text);
            ADD_FAILURE() << "walked";
        }
        catch (const xFeatureError& error)
        {
            EXPECT_EQ(0xA000u, error.get_ErrorCode());
        }
    }
    try
    {
        test::BuildExpression("XMLAGG('a')");
        ADD_FAILURE() << "walked";
    }
    catch (const xFeatureError& error)
    {
        EXPECT_EQ(0xA000u, error.get_ErrorCode());
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
