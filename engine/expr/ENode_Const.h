// Constant leaves: the expression nodes of values written into a statement or handed
// to the tree by the engine. Every one answers is_const; its dump is its DumpSelf.
//
// Slot order: those of ENode, then DumpSelf.
#pragma once

#include "engine/expr/ENode.h"

namespace qmx
{

class ENode_Const : public ENode
{
public:
    explicit ENode_Const(Type nodeType) : ENode(nodeType) {}

    bool is_const() const override { return true; }
    void Dump(I_OStream& stream) override { DumpSelf(stream); }
    // Writes the constant's dump lines; nothing by default.
    virtual void DumpSelf(I_OStream& stream);
};

// NULL: no value, its null flag always set. Other nodes recognise it by its
// function kind 5.
class ENode_Null : public ENode_Const
{
public:
    ENode_Null();

    FuncKind get_FuncType() const override { return kFunc_Null; }
    // A nullable Long (type 8) value that is NULL.
    smart_ptr<I_Value> toValue() override;
    // "ENode_Null".
    void DumpSelf(I_OStream& stream) override;
};

} // namespace qmx
