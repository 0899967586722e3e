// qmx::zsql::ENode_Const_Bind: a bound parameter ("?" or ":" n) in an expression: a
// constant that stands for the value at its 1-based number in the bound values of
// the statement's environment. Every access takes the array's entry again; when it
// is another value object than the one held, the node takes it and re-reads its
// type and NULL state, so a statement run again with new values reads them. The
// value object is shared with the array, never copied.
//
// Errors are xDynamicSQLError: ERR_CLAUSE_REQUIRED_FOR_DYNAMIC_PARAMETERS (0x7004)
// without parameters when the environment has no bound values; ERR_CLAUSE_DOESNOT_
// MATCH_DYNAMIC_PARAM_SPECIFICATION (0x7001) for a number of 0 or above their count
// (its text names the number and the count), an empty entry or a value of no known
// category (its text names the number).
//
// Interface table: {1451 I_Node}, {552 I_ENode}, {1954 I_SqlNode}; id 1 gives the
// Node part.
//
// Slot order: those of ENode_Const (the value accessors, max_length, Preprocess,
// toValue and DumpSelf overridden), then ExecuteSql and PreprocessSql.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "base/values/I_Value.h"
#include "engine/expr/ENode_Const.h"
#include "engine/sql/frontend/I_SqlNode.h"

namespace qmx
{

class Environment;
class Value_string;

namespace zsql
{

class ENode_Const_Bind : public ENode_Const, public I_SqlNode
{
public:
    explicit ENode_Const_Bind(uint32_t number);

    const INTERFACE_ITEM* GetInterfaceTable() const;
    void* QueryInterface(uint32_t id) const override;

    // The bound value's node kind once prepared: 1 for integers, dates and times, 2
    // for doubles, 3 for texts and bytes; 0 before.
    // It and the result type and NULL state below follow the current entry of the
    // bound values: a pooled plan run again with values of other types, or with the
    // same value object set NULL, is not read as the first run was.
    Type get_Type() const override;
    ResultType get_ResultType() const override;
    bool is_null() const override;

    // The bound value's answers (long_val its 32-bit get_Medium, or for a date or a
    // time its encoding, which get_Medium does not give); the record id is
    // ignored. Before any preparation the node has no environment: 0x7004.
    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    String* str_val(uint32_t recId, int32_t limit) override;
    // A text's or byte string's current length.
    int32_t max_length(uint32_t recId) override;
    // Keeps the environment and takes the value. Gives none.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    // The bound value itself, shared.
    smart_ptr<I_Value> toValue() override;
    // The bound value as a text value (not counted, held by the node), or null when
    // it is no text. Errors as the accessors.
    const Value_string* get_BoundText();
    // "ENode_Const_Bind", then the number one step deeper.
    void DumpSelf(I_OStream& stream) override;

    // Nothing: a parameter has nothing to run.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // Preprocess with the statement's environment.
    void PreprocessSql(SqlEnvironment& environment) override;

    // Takes the entry of the bound values when it is another object than the one
    // held, and sets the null flag, the node and result types and, for texts and
    // bytes, the fixed length from it.
    void PrepareBindingValue();

    // PrepareBindingValue, then the held value (not counted), never null.
    I_Value* CurrentValue();

    uint32_t get_Number() const { return mNumber; }

private:
    // PrepareBindingValue when the environment's entry is another value object than
    // the one held; nothing while there is no such entry (the accessors report it).
    void FollowEntry() const;

    const uint32_t mNumber;
    smart_ptr<I_Value> mValue;
    // mValue's text part, worked out when the node takes the value.
    const Value_string* mText = nullptr;
    Environment* mEnvironment = nullptr; // not owned
    Type mBoundType = kNode_Other;
};

// The parameter node of a bound value's 1-based number; a new node, count 0.
I_ENode* make_node_binding(uint32_t number);

} // namespace zsql
} // namespace qmx
