// qmx::ENode: the base class of every expression node, an I_ENode that is also a
// Node (so every expression can be dumped). It gives every operation of I_ENode a
// default, so that a node class overrides only what it is.
//
// Defaults: the stored node and result types; function kind, join column, child
// count and FindChild 0; is_const, get_IsAggregative, get_IsDirty, DependOn false;
// get_IsLeaf, DependOnAny, Unlock_PointedSet true; is_null the null flag; the
// child, table, field, range, value and replacement queries none; the set-ups,
// Assign, put_CurrentRecID and the child edits nothing; the number accessors set
// the null flag and give 0, the buffer str_val sets it and writes nothing;
// DefineUsedCollator the used collator; setup_length_type makes the length
// variable; define_length gives the defined length; UsePrevValues and
// Set_JoinMixedFields_Values go to every child, first to last.
//
// Length protocol of text results:
//   GetLengthType  an unknown length type is worked out by setup_length_type; a
//                  fixed one whose defined length is still 0 takes define_length(0).
//   max_length     fixed: the defined length; variable: define_length(recId).
//   GetBytes       -1 for an unbounded length, else max_length + 2.
//   str_val(new)   n := max_length, cut to a non-negative limit; none for n = 0;
//                  otherwise a new string filled by the buffer str_val with limit n.
//
// Interface table: {1451 I_Node, the Node part}, {552 I_ENode, the start}; id 1
// gives the Node part.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/expr/I_ENode.h"
#include "engine/expr/Node.h"

namespace qmx
{

class ENode : public I_ENode, public Node
{
public:
    explicit ENode(Type nodeType) : mNodeType(nodeType) {}
    ~ENode() override = default;

    const INTERFACE_ITEM* GetInterfaceTable() const;
    void* QueryInterface(uint32_t id) const override;

    Type get_Type() const override { return mNodeType; }
    ResultType get_ResultType() const override { return mResultType; }
    FuncKind get_FuncType() const override { return kFunc_None; }
    bool is_const() const override { return false; }
    bool is_null() const override { return mIsNull; }
    bool get_IsLeaf() const override { return true; }
    uint32_t get_ChildCount() const override { return 0; }
    smart_ptr<I_ENode> get_Child(uint32_t index) const override;
    bool get_IsAggregative() const override { return false; }
    uint32_t get_JoinColumnIndex() const override { return 0; }
    smart_ptr<I_Table> get_BaseTable() const override;
    void UsePrevValues(bool usePrevious) override;
    void SetGroup(uint32_t, uint32_t) override {}
    void SetSelection(const smart_ptr<ArraySet>&) override {}
    void SetSelection2(const smart_ptr<ArraySet>&) override {}
    void Set_JoinMixedFields_Values(const uint32_t* recIds) override;

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    // Throws xInternalError ERR_INTERNAL_INVALID_PARAMETER (0x99513) when neither
    // the node nor the limit bounds the length: no buffer of unknown size is asked for.
    String* str_val(uint32_t recId, int32_t limit) override;
    void Assign(const smart_ptr<I_ENode>&) override {}
    void put_CurrentRecID(uint32_t) override {}

    LengthType GetLengthType() override;
    int32_t max_length(uint32_t recId) override;
    int32_t GetBytes(uint32_t recId) override;
    int32_t define_length(uint32_t) override { return mDefinedLength; }
    void setup_length_type() override { mLengthType = kLength_Variable; }

    bool get_IsDirty() const override { return false; }
    bool DependOn(const smart_ptr<const I_Field>&) const override { return false; }
    // flags := 1 (nullable); by result type: unknown and integer 10 (Long Long),
    // double 13, string 24 (Text) when the length is variable or else 19 (String)
    // with length := max_length(0), date-time 18, date 16, time 17; any other 0,
    // the length untouched.
    uint32_t DefineFieldParameters(uint16_t& flags, int32_t& length) override;
    I_FieldEx* DefineUsedField() override { return nullptr; }
    I_Collator* DefineUsedCollator() override { return mUsedCollator; }
    I_Field* GetSingleField() override { return nullptr; }
    LockConflict* Lock_PointedTable(const smart_ptr<Set>&, uint8_t, uint16_t) override { return nullptr; }
    bool Unlock_PointedSet(const smart_ptr<Set>&, uint16_t) override { return true; }
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    smart_ptr<I_ENode> OptimiseSelf() override;
    bool DependOnAny(const smart_ptr<FieldArray>&) const override { return true; }
    void AddParticipatedFields(const smart_ptr<FieldExArray>&) override {}
    uint32_t FindChild(const smart_ptr<I_ENode>&) const override { return 0; }
    void RemoveChild(uint32_t) override {}
    void RemoveChild(const smart_ptr<I_ENode>&) override {}
    void ReplaceChild(uint32_t, const smart_ptr<I_ENode>&) override {}
    // False when the node types or the child counts differ; else true when every
    // child compares equal to the other's child at its position. Leaf values are
    // not compared: two leaves of one node type are equal.
    bool CompareTree(const smart_ptr<const I_ENode>& other) const override;
    smart_ptr<RangeArray> toRange() override;
    smart_ptr<I_Value> toValue() override;
    void AddChild(const smart_ptr<I_ENode>&) override {}

    // The first range of toRange, or none.
    smart_ptr<Range> toSingleRange();

    // The two classes of nodes that the engine asks a node whether it is one of: a
    // predicate (ENode_Pred) or a field leaf (ENode_Field). Their constructors note
    // it, so that PredicateOf and FieldLeafOf answer what a dynamic_cast would
    // without walking every class of the node's hierarchy.
    enum class Family : uint8_t
    {
        kOther,
        kPredicate,
        kFieldLeaf
    };
    Family get_Family() const { return mFamily; }

protected:
    const Type mNodeType;
    ResultType mResultType = kResult_Unknown;
    bool mIsNull = false;
    Family mFamily = Family::kOther; // beside the flag, in its padding
    LengthType mLengthType = kLength_Unknown;
    int32_t mDefinedLength = 0;          // characters
    I_Collator* mUsedCollator = nullptr; // not owned
};

// The result type in which two operands are compared: two strings as strings, a
// string against a number as double, anything against a date, time or date-time as
// integer; unknown or out-of-range types give unknown.
I_ENode::ResultType CmpType(I_ENode::ResultType first, I_ENode::ResultType second);

// A new value able to hold the node's value (type, flags and length from
// DefineFieldParameters; a String value gets the length as its maximum, every
// other type its defaults); a constant node's value for RecID 0 is stored into it.
// Null when no value class has that type code.
smart_ptr<I_Value> CreateResultValue(const smart_ptr<I_ENode>& node);

} // namespace qmx
