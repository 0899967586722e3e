// qmx::zsql::Node_SelectList: what a query block returns, as the ordered list of its
// elements. The query block prepares it; the table expression lays its columns out on
// the result table or, in an aggregate query, on the aggregate table; ORDER BY finds
// result columns in it by name.
#pragma once

#include <cstdint>
#include <string>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/sql/frontend/SqlNode.h"
#include "engine/sql/query/SelectList_Elem.h"

namespace qmx
{
namespace zsql
{

class Node_SelectList : public SqlNode
{
public:
    using ElementArray = ArrayOfSmartPtrs<smart_ptr<SelectList_Elem>>;

    // Keeps the array (shared with the parser) and notes which kinds of element it holds.
    explicit Node_SelectList(const smart_ptr<ElementArray>& elements);

    // Prepares each element with the environment's select-list position set to its own.
    void PreprocessSql(SqlEnvironment& environment) override;
    // Appends the columns of every element in order; view column names start again
    // from the first.
    void AppendFieldsTo(const smart_ptr<I_ResultColumns>& result, SqlEnvironment& environment);
    void CreateAggrTableFields(const smart_ptr<I_Table>& table);
    // The 1-based result column that the name denotes, 0 for none; the first match wins.
    uint32_t FindColumnByName(const std::string& qualifier, const std::string& column) const;
    // "SelectList", then every element one step deeper.
    void Dump(I_OStream& stream) override;
    // Sets the two flags below from the elements; again after elements were replaced.
    void NoteElementKinds();

    const smart_ptr<ElementArray> mElements;
    bool mHasPlainElements = false;
    bool mHasAggregateElements = false;
};

} // namespace zsql
} // namespace qmx
