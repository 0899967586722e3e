// The two CASE expressions. Their parts live in members of their own, not among the
// node's arguments (which stay empty): the SQL tree walk builds an empty node and
// fills it in written order.
//
// ENode_Func_SimpleCase ("SimpleCase"): the operand (mSwitch) is compared with each
// WHEN value in order, in the WHEN value's result type (double: as doubles; string:
// exactly; any other: as 64-bit integers), the operand being read anew for each; the
// first equal WHEN value chooses its THEN result. A NULL operand or WHEN value (or an
// absent text) equals nothing, not even another NULL.
// ENode_Func_SearchedCase ("SearchedCase"): the first WHEN condition whose value is
// non-zero chooses its THEN result; the later ones are not read. Both choose the
// ELSE result when nothing matches, and no branch (NULL) without one.
//
// Preprocess prepares every part (a replacement takes its place; for the searched
// form only when it is a condition itself) and fixes the result type: that of the
// first THEN or ELSE result whose result type is known; a NULL result agrees with
// any. xMethodError, with the display name:
//   WHEN and THEN counts differ   ERR_METHOD_PARAMS_TOO_FEW (0x9050C),
//                                 "when clauses MUST BE equal to then clauses"
//   no WHEN                       ERR_METHOD_BAD_EXPRESSION (0x90504)
//   a WHEN value (simple form) of another known type than the operand's, or a THEN
//   result of another known type than the CASE's
//                                 ERR_METHOD_WRONG_PARAM_VALUE (0x9050B), its
//                                 1-based clause number
//   the same for the ELSE result  ERR_METHOD_WRONG_PARAM_VALUE, "Else"
#pragma once

#include "base/object/Array.h"
#include "engine/expr/functions/ENode_Func_Conditional.h"

namespace qmx
{

class ENode_Pred;

// What both forms share: THEN results, the ELSE result and the rules over them.
class ENode_Func_Case : public ENode_Func_Branch
{
public:
    ENode_Func_Case();

    void AddThen(const smart_ptr<I_ENode>& result) { mThenArray->AddItem(result); }
    void put_Else(const smart_ptr<I_ENode>& result) { mElse = result; }

    const smart_ptr<ArgArray>& get_ThenArray() const { return mThenArray; }
    const smart_ptr<I_ENode>& get_Else() const { return mElse; }

    // Every part in written order: the operand, the WHEN parts, the THEN results and
    // the ELSE result.
    std::vector<I_ENode*> Parts() const;

    bool is_const() const override;
    uint32_t get_JoinColumnIndex() const override;
    // An aggregate in any part makes the CASE aggregative; the group and the
    // selections of the aggregate query reach every part.
    bool get_IsAggregative() const override;
    void SetGroup(uint32_t first, uint32_t last) override;
    void SetSelection(const smart_ptr<ArraySet>& selection) override;
    void SetSelection2(const smart_ptr<ArraySet>& selection) override;
    void UsePrevValues(bool usePrevious) override;
    void Set_JoinMixedFields_Values(const uint32_t* recIds) override;
    // Over every part, which are not children: a field that any part reads is one
    // the CASE depends on, and one an UPDATE of many records must read.
    bool DependOn(const smart_ptr<const I_Field>& field) const override;
    void AddParticipatedFields(const smart_ptr<FieldExArray>& fields) override;
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    void SetResultType() override;
    // The display line, [the operand], then one step in "When_Array" with the WHEN
    // parts and "Then_Array" with the THEN results, then "Else" and the ELSE result.
    void DumpSelf(I_OStream& stream) override;
    // The parts are dumped by DumpSelf.
    void Dump(I_OStream& stream) override { DumpSelf(stream); }

protected:
    std::vector<I_ENode*> ResultNodes() const override;
    // No branch gives a null pointer from the buffer form.
    UChar* NoBranchEnd(UChar*) const override { return nullptr; }

    // The operand, or null for the searched form.
    virtual I_ENode* Operand() const = 0;
    // The number of WHEN parts and part i (1-based).
    virtual uint32_t WhenCount() const = 0;
    virtual I_ENode* WhenAt(uint32_t i) const = 0;
    // Prepares the operand and every WHEN part, checking each against the operand.
    virtual void PrepareSwitchAndWhens(Environment* environment) = 0;

    I_ENode* ElseNode() const { return mElse.get(); }
    I_ENode* ThenAt(uint32_t i) const { return mThenArray->get_ItemAt(i).get(); }

    // Throws ERR_METHOD_WRONG_PARAM_VALUE with the display name and the place.
    [[noreturn]] void RefuseType(const std::string& place) const;

private:
    smart_ptr<ArgArray> mThenArray;
    smart_ptr<I_ENode> mElse;
};

class ENode_Func_SimpleCase final : public ENode_Func_Case
{
public:
    ENode_Func_SimpleCase();

    void put_Switch(const smart_ptr<I_ENode>& operand) { mSwitch = operand; }
    void AddWhen(const smart_ptr<I_ENode>& value) { mWhenArray->AddItem(value); }

    const smart_ptr<I_ENode>& get_Switch() const { return mSwitch; }
    const smart_ptr<ArgArray>& get_WhenArray() const { return mWhenArray; }

    I_ENode* FindBranch(uint32_t recId) override;

protected:
    I_ENode* Operand() const override { return mSwitch.get(); }
    uint32_t WhenCount() const override { return mWhenArray->get_Count(); }
    I_ENode* WhenAt(uint32_t i) const override { return mWhenArray->get_ItemAt(i).get(); }
    void PrepareSwitchAndWhens(Environment* environment) override;

private:
    bool Matches(I_ENode& when, uint32_t recId);

    smart_ptr<I_ENode> mSwitch;
    smart_ptr<ArgArray> mWhenArray;
};

class ENode_Func_SearchedCase final : public ENode_Func_Case
{
public:
    using ConditionArray = ArrayOfSmartPtrs<smart_ptr<ENode_Pred>>;

    ENode_Func_SearchedCase();

    void AddWhen(const smart_ptr<ENode_Pred>& condition);
    const smart_ptr<ConditionArray>& get_WhenArray() const { return mWhenArray; }

    I_ENode* FindBranch(uint32_t recId) override;

protected:
    I_ENode* Operand() const override { return nullptr; }
    uint32_t WhenCount() const override;
    I_ENode* WhenAt(uint32_t i) const override;
    void PrepareSwitchAndWhens(Environment* environment) override;

private:
    smart_ptr<ConditionArray> mWhenArray;
};

} // namespace qmx
