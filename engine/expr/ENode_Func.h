// qmx::ENode_Func: the base of every inner expression node (operators, built-in
// functions, predicates, aggregates, calls of user-defined functions), node type 4.
// It owns the ordered children (the arguments, numbered from 1), checks their
// number against the bounds the concrete class declares, preprocesses and dumps
// them, works its result type out of theirs and answers the tree-wide questions
// (constant? which table, field, join column, collator?) by asking them.
//
// A concrete class overrides at least one value accessor (the ENode defaults read
// as NULL), and SetResultType when its result is not simply that of its children;
// its constructor ends with InitInfo (display name and argument bounds).
//
// Children: a node made with a fixed number of arguments replaces an absent one by
// a bare ENode (node type 0), which reads as NULL; AddChild and ReplaceChild take
// what they are given. At most 65535 children.
//
// Slot order: those of ENode, then Dump, get_IsStandard, get_NodeName,
// put_NodeName, SetResultType, DumpSelf, Optimise_SuppressConstants,
// Optimise_PullUp.
#pragma once

#include <cstdint>
#include <memory>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/expr/ENode.h"

namespace qmx
{

class ENode_Func : public ENode
{
public:
    using ArgArray = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

    // The bound that stands for "no upper bound" (also the most children a node holds).
    static constexpr uint16_t kNoMaxArgs = 0xFFFF;

    // Display name none, node name empty, bounds 0 and no limit, no used field.
    ENode_Func();
    // Exactly these children, an absent one replaced by a bare ENode.
    explicit ENode_Func(const smart_ptr<I_ENode>& arg1);
    ENode_Func(const smart_ptr<I_ENode>& arg1, const smart_ptr<I_ENode>& arg2);
    ENode_Func(const smart_ptr<I_ENode>& arg1, const smart_ptr<I_ENode>& arg2, const smart_ptr<I_ENode>& arg3);
    ENode_Func(const smart_ptr<I_ENode>& arg1, const smart_ptr<I_ENode>& arg2, const smart_ptr<I_ENode>& arg3,
               const smart_ptr<I_ENode>& arg4);
    // AssignArgs with the array; the bounds are still open, so this never throws
    // for the count (Preprocess checks the bounds that the concrete class sets).
    explicit ENode_Func(const smart_ptr<ArgArray>& args);
    ~ENode_Func() override;

    // Releases the children, then takes the arguments in order (an absent one
    // replaced by a bare ENode); gives their number. Throws xMethodError
    // ERR_METHOD_PARAMS_TOO_FEW (0x9050C) or ERR_METHOD_PARAMS_TOO_MUCH (0x9050D),
    // with the display name and the bound, when the count is outside the bounds
    // (more than 65535 is always too many); the node then has no children.
    uint32_t AssignArgs(const smart_ptr<ArgArray>& args);

    // Worked out by SetResultType on first demand, and kept once no child's type is
    // unknown.
    ResultType get_ResultType() const override;
    // Every child is constant (also when there is none).
    bool is_const() const override;
    bool get_IsLeaf() const override { return false; }
    uint32_t get_ChildCount() const override { return mChildCount; }
    // None for an index outside 1 .. the count.
    smart_ptr<I_ENode> get_Child(uint32_t index) const override;
    bool get_IsAggregative() const override;
    // The join column that the non-constant children share: 0 when one of them
    // reads none or two of them read different ones.
    uint32_t get_JoinColumnIndex() const override;
    // The one table the non-constant children (and constant ones that have a
    // table) are over; none when they are over none or several.
    smart_ptr<I_Table> get_BaseTable() const override;
    void SetGroup(uint32_t first, uint32_t last) override;
    void SetSelection(const smart_ptr<ArraySet>& selection) override;
    void SetSelection2(const smart_ptr<ArraySet>& selection) override;
    bool get_IsDirty() const override;
    bool DependOn(const smart_ptr<const I_Field>& field) const override;
    // True when there are no children or every child answers true.
    bool DependOnAny(const smart_ptr<FieldArray>& fields) const override;
    // The field that every non-constant child reads, or none; kept for
    // GetSingleField. Every non-constant child is asked, so each node of the tree
    // keeps its own.
    I_FieldEx* DefineUsedField() override;
    // Kept once found: the first child's collator, which a later non-constant
    // child with a collator that collates otherwise turns into none.
    I_Collator* DefineUsedCollator() override;
    // The field kept by the last DefineUsedField.
    I_Field* GetSingleField() override;
    // Checks the bounds as AssignArgs does (the children are kept on failure),
    // preprocesses every child (a replacement takes its place) and works the
    // length type out again. Gives none.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    void AddParticipatedFields(const smart_ptr<FieldExArray>& fields) override;
    // The first position that holds that very node, 0 when none does.
    uint32_t FindChild(const smart_ptr<I_ENode>& child) const override;
    // Index 0 or above the count: nothing; else the later children move down.
    void RemoveChild(uint32_t index) override;
    void RemoveChild(const smart_ptr<I_ENode>& child) override;
    // Index 0 or above the count: nothing.
    void ReplaceChild(uint32_t index, const smart_ptr<I_ENode>& child) override;
    // The node's value for RecID 0 as a new value by result type: integer Long Long,
    // double Double (default precision and scale), string String (maximum the
    // text's length), date-time, date and time values without a date format; a
    // NULL value gives a nullable value that is NULL; any other result type none.
    smart_ptr<I_Value> toValue() override;
    // Appends; a full array first grows to twice the count (3 from empty). Throws
    // xMethodError ERR_METHOD_PARAMS_TOO_MUCH (0x9050D) when 65535 children are held.
    void AddChild(const smart_ptr<I_ENode>& child) override;

    // DumpSelf, then the dump of every child one level deeper.
    void Dump(I_OStream& stream) override;

    // False only for calls of user-defined functions.
    virtual bool get_IsStandard() const { return true; }
    // The display name (8-bit text, possibly none).
    virtual const char* get_NodeName() const { return mDisplayName; }
    // Keeps the name; the display name becomes its 8-bit form in the default code
    // page (valid until the next put_NodeName).
    virtual void put_NodeName(const String& name);
    // Integer, unless a child has another known result type: then that of the last
    // such child.
    virtual void SetResultType();
    // One line: the display name, " {join_index = ", the join column, "}".
    virtual void DumpSelf(I_OStream& stream);
    // Folds the constant children into one constant placed after the others: for
    // Plus and Mult operators and AND and OR predicates only, whose operands
    // commute and associate, with an integer, double or string result type and
    // at least one non-constant child. A constant part that is NULL becomes the
    // NULL constant. Any other node is left as it is.
    virtual void Optimise_SuppressConstants();
    // Merges children of the same operator (Plus, Mult) or predicate (AND, OR)
    // into this node: their children take their place, the whole list in reverse
    // order of the walk. Any other node, or a merge whose count the bounds refuse,
    // is left as it is.
    virtual void Optimise_PullUp();

    uint16_t get_ChildCapacity() const { return mChildCapacity; }
    uint16_t get_MinArgs() const { return mMinArgs; }
    uint16_t get_MaxArgs() const { return mMaxArgs; }

protected:
    // The setup step of a concrete class: display name (a constant text of the
    // class) and argument bounds; a maximum below 0 or above 65535 means no limit.
    void InitInfo(const char* displayName, uint16_t minArgs, int32_t maxArgs);

    // Child `index` (1 .. the count) without taking a reference.
    I_ENode* ChildAt(uint32_t index) const { return mChildren[index - 1].get(); }

    const char* mDisplayName = nullptr;

private:
    // Throws when `count` children are outside the bounds.
    void CheckArgCount(uint32_t count) const;
    void ReleaseChildren();
    void Reserve(uint16_t capacity);

    String mNodeName;
    uint16_t mMinArgs = 0;
    uint16_t mMaxArgs = kNoMaxArgs;
    std::unique_ptr<smart_ptr<I_ENode>[]> mChildren;
    uint16_t mChildCount = 0;
    uint16_t mChildCapacity = 0;
    I_FieldEx* mUsedField = nullptr; // not counted: the table owns its fields
};

} // namespace qmx
