// qmx::zsql::ENode_QExpr: a scalar subquery used as a value, "(SELECT ...)" where an
// expression is expected. It holds the query node it was made over and checks
// nothing when it is made. Preparation prepares the query in an environment of the
// node's own and requires a SELECT block whose select list is one expression
// element; the first read of a value in an execution run (see ExecutionRun) runs the
// query and requires exactly one column and one row, whose value every later read in
// the same run gives: a statement reading it record after record runs it once, the
// next execution of the statement or evaluation of a routine condition again.
//
// The subquery never sees the outer statement's tables or bound values: its own
// environment holds none of them, so it is not correlated and a '?' in it fails.
//
// Errors are xCardinalitySQLError without parameters: ERR_CARDINALITY_VIOLATION
// (0x21000) for a query that is not a SELECT block, a star element, or a result of
// other than one row; ERR_FIELD_COUNT (0x21503) for a select list or result of
// other than one column.
//
// Interface table: {1451 I_Node}, {552 I_ENode}, {1954 I_SqlNode}; id 1 gives the
// Node part.
//
// Slot order: those of ENode (get_ResultType, is_const, the value accessors,
// Preprocess and Dump overridden), then ExecuteSql and PreprocessSql.
#pragma once

#include <cstdint>
#include <memory>

#include "base/object/smart_ptr.h"
#include "base/values/I_Value.h"
#include "engine/expr/ENode.h"
#include "engine/sql/frontend/I_SqlDatabaseEx.h"
#include "engine/sql/frontend/I_SqlNode.h"
#include "engine/sql/query/Node_QueryExpr.h"
#include "engine/sql/query/SelectList_Elem.h"

namespace qmx
{
namespace zsql
{

class SqlEnvironment;

class ENode_QExpr : public ENode, public I_SqlNode
{
public:
    explicit ENode_QExpr(smart_ptr<Node_QueryExpr> query);
    ~ENode_QExpr() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;
    void* QueryInterface(uint32_t id) const override;

    // 0 until a preparation accepted the select list; then the type of its one
    // expression, which a block that binds its names at its run knows only once it
    // has run (it is run when asked).
    ResultType get_ResultType() const override;
    bool is_const() const override { return false; }
    // The one value of the result (the record id is ignored); 0 and no text when it
    // is NULL. Before any preparation the value is NULL.
    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    String* str_val(uint32_t recId, int32_t limit) override;
    // PreprocessSql with the statement's environment, which must be an
    // SqlEnvironment (else xInternalError ERR_INTERNAL_ERROR 0x99000). Gives none.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    // The line "ENode_QueryExpr", then the query one step deeper.
    void Dump(I_OStream& stream) override;

    // Runs the query in the own environment and takes the result's one value; both
    // arguments are ignored (a node not prepared yet is first prepared in the one
    // given).
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // The first preparation makes the own environment for the statement's SQL
    // database, with the cursor options, the routine's variables, the parent and
    // the enclosing block of the statement's environment; every preparation then
    // prepares the query in it and checks its shape.
    void PreprocessSql(SqlEnvironment& environment) override;

    const smart_ptr<Node_QueryExpr>& get_Query() const { return mQuery; }
    bool get_IsPrepared() const { return mPrepared; }

private:
    // The held value, the query run first when there is none or it was taken in
    // another execution run; null before any preparation. Sets the null flag.
    const I_Value* ReadValue();

    smart_ptr<Node_QueryExpr> mQuery;
    bool mPrepared = false;
    smart_ptr<I_SqlDatabaseEx> mDatabase;
    std::unique_ptr<SqlEnvironment> mOwnEnvironment;
    smart_ptr<I_Value> mValue;
    // The execution run in which mValue was taken.
    uint64_t mValueRun = 0;
    smart_ptr<SelectList_Elem_Expr> mSelectElement;
};

} // namespace zsql
} // namespace qmx
