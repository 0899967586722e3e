/*
 * Checks how the column names listed for a view are handed out to the columns of its select list.
 * Each column takes the next name while a list is present, and a final check finds names left
 * over. Bind plays the select list's part in that order and turns a failure into values that the
 * case table can compare.
 */
#include "engine/sql/query/ViewColumnNames.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/diagnostics/EngineErrors.h"
#include "tests/engine/expr/ExprTestKit.h"

namespace qmx
{
namespace
{

using zsql::ViewColumnNames;

// Few and much describe the columns: two columns for three names are too few, two columns for one
// name too much.
constexpr uint32_t kErrViewColumnsTooFew = 0x88504;
constexpr uint32_t kErrViewColumnsTooMuch = 0x88505;

using ViewColumnNamesTest = test::ExprTest;

// What binding a select list of `columns` columns to the names does: each column
// asks for its name while a list is present, then the counts are checked. Gives
// the names handed out and the code and text of the first failure (0 for none).
struct Binding
{
    std::vector<std::string> names;
    uint32_t failure = 0;
    std::string failureText;
};

// With too many columns getNextName itself throws, so the final check is not reached. Exceptions
// other than xViewError pass through and fail the test.
Binding Bind(ViewColumnNames& names, uint32_t columns)
{
    Binding result;
    try
    {
        for (uint32_t i = 0; i < columns; ++i)
        {
            if (names.isNameListPresent())
                result.names.push_back(test::Narrow(names.getNextName()));
        }
        names.CheckAllNamesAssigned();
    }
    catch (const xViewError& e)
    {
        result.failure = e.get_ErrorCode();
        result.failureText = test::Narrow(e.get_Param(1));
    }
    return result;
}

TEST_F(ViewColumnNamesTest, NamesAreHandedOutInOrderAndBothMismatchesNameTheView)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> listed;
        // Tells a null list from an empty one; both count as no list present.
        bool withList;
        uint32_t columns;
        std::vector<std::string> handedOut;
        uint32_t failure;
        // The refused request counts too: one name for two columns ends at 2.
        uint32_t position; // next position afterwards
    };
    const Case cases[] = {
        {"as many names as columns", {"id", "city"}, true, 2, {"id", "city"}, 0, 2},
        {"three names for two columns", {"id", "city", "zip"}, true, 2, {"id", "city"}, kErrViewColumnsTooFew, 2},
        {"one name for two columns", {"id"}, true, 2, {"id"}, kErrViewColumnsTooMuch, 2},
        {"no list", {}, false, 2, {}, 0, 0},
        {"an empty list", {}, true, 2, {}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        smart_ptr<ColumnName_List> list;
        if (c.withList)
        {
            list = new ColumnName_List();
            for (const char* name : c.listed)
                list->Add(name);
        }
        const smart_ptr<ViewColumnNames> names(new ViewColumnNames("v_sales", list));
        EXPECT_EQ(!c.listed.empty(), names->isNameListPresent());

        const Binding bound = Bind(*names, c.columns);

        EXPECT_EQ(c.handedOut, bound.names);
        EXPECT_EQ(c.failure, bound.failure);
        if (c.failure != 0)
        {
            EXPECT_EQ("v_sales", bound.failureText);
        }
        EXPECT_EQ(c.position, names->get_NextPosition());
    }
}

// getNextName returns a reference to the string inside the list, not to a copy. Items of the list
// are numbered from 1.
TEST_F(ViewColumnNamesTest, HandedOutNameIsTheListsOwnString)
{
    const smart_ptr<ColumnName_List> list(new ColumnName_List());
    list->Add("Name");
    const smart_ptr<ViewColumnNames> names(new ViewColumnNames("w", list));
    EXPECT_EQ(list->get_Names()->get_ItemAt(1), &names->getNextName());
    EXPECT_EQ(names.get(), names->QueryInterface(IID_I_Unknown));
    EXPECT_EQ(nullptr, names->QueryInterface(IID_I_Node));
}

} // namespace
} // namespace qmx
