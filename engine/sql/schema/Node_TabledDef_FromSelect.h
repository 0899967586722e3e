// CREATE TABLE ... AS query: qmx::zsql::Node_TabledDef_FromSelect runs the query,
// makes a table with one field per result column and copies every result record into
// it. The copy is whole or not at all: a failure after the table was made drops it
// again (the same exception goes on), and the new table's index upkeep and the
// source's forced reading are put back on every way out.
#pragma once

#include <string>

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/sql/frontend/SqlNode.h"
#include "engine/sql/schema/Node_TabledDef.h"

namespace qmx
{
namespace zsql
{

class Node_TabledDef_FromSelect : public SqlNode
{
public:
    // `name`: the statement's UTF-8 text. `query`: the SELECT statement node.
    Node_TabledDef_FromSelect(const std::string& name, ETmpLocation location, bool ram, bool ifNotExists,
                              const smart_ptr<SqlNode>& query);
    ~Node_TabledDef_FromSelect() override;

    // Prepares the query.
    void PreprocessSql(SqlEnvironment& environment) override;
    // With IF NOT EXISTS and a table of that name, nothing. Otherwise runs the query
    // (its cursor stays the statement's), creates the table (kind 1 for every
    // TEMPORARY form, RAM storage for RAM), clones the result's fields (a computed
    // column as a field that stores its values) and copies its records with index
    // upkeep off.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "CREATE TABLE FROM select-statement", then the name, "Location", "OnRam",
    // "IfNotExists" and the query.
    void Dump(I_OStream& stream) override;

    const String mName;
    const ETmpLocation mLocation;
    const bool mRam;
    const bool mIfNotExists;
    const smart_ptr<SqlNode> mQuery;
};

} // namespace zsql
} // namespace qmx
