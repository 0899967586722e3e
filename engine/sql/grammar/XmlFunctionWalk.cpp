// The hand-written members of ZSQL_TreeParser that the XML value functions use.
#include "engine/diagnostics/EngineErrors.h"
#include "engine/sql/grammar/ZSQL_TreeParser.hpp"
#include "engine/sql/query/SelectList_Elem.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrFeatureNotSupported = 0xA000; // ERR_FEATURE_NOT_SUPPORTED

} // namespace

void ZSQL_TreeParser::AppendSelectElement(const SelectListPtr& selectList, const ENodePtr& value,
                                          const std::string& alias)
{
    if (selectList)
        selectList->AddItem(make_selectlist_elem_expr(value, alias));
}

// An XML function builds no expression node, so an operator, a function argument or
// a condition over one would hold nothing.
void ZSQL_TreeParser::RequireValue(const ENodePtr& value)
{
    if (!value)
        throw xFeatureError(kErrFeatureNotSupported, "XML value function as a value");
}

} // namespace zsql
} // namespace qmx
