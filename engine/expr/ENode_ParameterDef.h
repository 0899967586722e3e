// qmx::ENode_ParameterDef: the expression node of a named value that is not a
// field: a routine parameter or variable, a user variable (one leading at-sign) or
// a system variable (two). It holds the declaration (name, declared type, mode)
// and a data node that carries the current value; every I_ENode operation first
// switches to the current client's data node (names with an at-sign keep one per
// gClientID) and is then passed on to the data node.
//
// Data node by mode: IN owns a constant of the declared type, into which Assign
// copies the argument's value; every other mode holds an ENode_Indirect, bound by
// the first assignment. A value that refers back to the parameter is copied into
// the bound node (IndirectAssign) and never read through the parameter, so it
// cannot recurse.
#pragma once

#include <cstdint>
#include <map>

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/expr/ENode_Forwarding.h"
#include "engine/expr/ENode_TypeDef.h"

namespace qmx
{

class ENode_Indirect;

enum EProcedureParamInOut : int32_t
{
    kParam_NoMode = 0, // function parameters
    kParam_In = 1,
    kParam_Out = 2,
    kParam_InOut = 3 // also routine, user and system variables
};

class ENode_ParameterDef : public ENode_Forwarding
{
public:
    // Node type 0; the name as declared, at-signs included. No data node yet.
    explicit ENode_ParameterDef(const String& name, const smart_ptr<ENode_TypeDef>& type = nullptr,
                                EProcedureParamInOut mode = kParam_NoMode);
    // The name as UTF-8 text.
    ENode_ParameterDef(const char* name, const smart_ptr<ENode_TypeDef>& type, EProcedureParamInOut mode);
    ~ENode_ParameterDef() override;

    const String& get_Name() const { return mName; }
    EProcedureParamInOut get_Mode() const { return mMode; }
    const smart_ptr<ENode_TypeDef>& get_TypeDef() const { return mTypeDef; }

    // A fresh data node: IN, the default constant of the declared type (the
    // indirect node unchanged); any other mode, a new indirect node.
    void MakeNewData();
    // Switches to the data node of gClientID when the name is per client and the
    // client changed; a client seen for the first time gets a fresh data node.
    void SetCurrentClientData();
    // The node that stands for the value in expressions: the parameter itself for a
    // name with an at-sign, otherwise the data node (null while there is none).
    smart_ptr<I_ENode> get_Param();
    // Forgets the client's data node. When it is the current client, the parameter
    // gets a fresh data node and no current client, so that the id, given again to a
    // new client, never shows the departed client's value.
    void OnClientDestroy(uint32_t clientId);

    // The current data node (null before the first Preprocess or client switch).
    const smart_ptr<I_ENode>& get_Data() const { return mData; }

    // Through the data node, when it refers back to the parameter itself, that of
    // the parameter alone: a self-referencing value never recurses.
    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    String* str_val(uint32_t recId, int32_t limit) override;
    // A value that refers to the parameter is copied into the indirect node's bound
    // node; any other value goes to the data node's Assign (a data node must exist).
    void Assign(const smart_ptr<I_ENode>& value) override;
    // MakeNewData; the parameter stays in the tree.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    // "ParameterDef", then one step in: the name, the declared type's dump, the mode.
    void Dump(I_OStream& stream) override;


    // The single range of the data node, or of the parameter when it has none.
    smart_ptr<Range> toSingleRange();

protected:
    // The current client's data node: the node operations go to.
    I_ENode* get_Forward() const override { return Switched()->mData.get(); }

private:
    // The const operations switch clients too: the switch only changes which data
    // node is current, never the value the parameter stands for.
    ENode_ParameterDef* Switched() const;
    // Whether the data node is read: there is one and it does not refer back here.
    bool ReadsData();

    const String mName;
    smart_ptr<ENode_TypeDef> mTypeDef;
    const EProcedureParamInOut mMode;
    smart_ptr<I_ENode> mData;
    smart_ptr<ENode_Indirect> mIndirect;
    const bool mPerClient;
    uint32_t mCurrentClient = 0;
    std::map<uint32_t, smart_ptr<I_ENode>> mClientData;
};

} // namespace qmx
