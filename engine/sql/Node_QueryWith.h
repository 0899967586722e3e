// qmx::zsql::Node_QueryWith: a query with a common table expression, WITH name AS
// (query) statement. While it is prepared it registers itself in the statement
// environment, where the table references of its statement find it by name. Only
// what the table references read of it is declared here; its preparation and
// execution belong to the query forms of WITH.
#pragma once

#include <string>

#include "engine/sql/Node_QueryExpr.h"

namespace qmx
{
namespace zsql
{

class Node_QueryWith : public Node_QueryExpr
{
public:
    // `name` is UTF-8, as written.
    explicit Node_QueryWith(const std::string& name) : mName(name) {}

    // The name of the common table expression, UTF-8.
    const std::string& get_Name() const { return mName; }

private:
    const std::string mName;
};

} // namespace zsql
} // namespace qmx
