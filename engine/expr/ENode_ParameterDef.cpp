/*
 * Routes reads, assignments and range requests for a named value to a data node. Each of them
 * calls SetCurrentClientData first, which for an at-sign name makes mData and mIndirect those of
 * the client in gClientID. For other names that call does nothing, so MakeNewData, which
 * Preprocess runs, has to come first: until then reads give the inherited ENode answer and Assign
 * drops the value. mIndirect has to describe the same node as mData, because Assign chooses
 * between them.
 */
#include "engine/expr/ENode_ParameterDef.h"

#include "base/io/I_Stream.h"
#include "base/sets/Range.h"
#include "base/values/I_Value.h"
#include "engine/expr/ClientID.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_Indirect.h"
#include "engine/expr/ENode_TypeDef.h"
#include "engine/expr/NodeFactory.h"
#include "engine/expr/NodePrint.h"

namespace qmx
{

namespace
{

bool StartsWithAt(const String& name)
{
    return !name.isEmpty() && name.charAt(0) == u'@';
}

// Undoes the dump's indentation step, also when a write throws.
class IndentStep
{
public:
    explicit IndentStep(I_OStream& stream) : mStream(stream) { mStream.IndentRight(); }
    ~IndentStep() { mStream.IndentLeft(); }
    IndentStep(const IndentStep&) = delete;
    IndentStep& operator=(const IndentStep&) = delete;

private:
    I_OStream& mStream;
};

// NULL with a result type: the value of a parameter or variable before it is bound.
class TypedNull : public ENode_Const
{
public:
    explicit TypedNull(ResultType type) : ENode_Const(kNode_Other)
    {
        mResultType = type;
        mIsNull = true;
    }
};

} // namespace

ENode_ParameterDef::ENode_ParameterDef(const String& name, const smart_ptr<ENode_TypeDef>& type,
                                       EProcedureParamInOut mode)
    : ENode_Forwarding(kNode_Other), mName(name), mTypeDef(type), mMode(mode), mPerClient(StartsWithAt(name))
{
}

ENode_ParameterDef::ENode_ParameterDef(const char* name, const smart_ptr<ENode_TypeDef>& type,
                                       EProcedureParamInOut mode)
    : ENode_ParameterDef(String(name, -1, "UTF-8"), type, mode)
{
}

ENode_ParameterDef::~ENode_ParameterDef() = default;

void ENode_ParameterDef::MakeNewData()
{
    if (mMode == kParam_In)
    {
        mData = make_enode_const(mTypeDef);
        return;
    }
    // Unbound, the value reads as a NULL of the declared type, so that expressions
    // prepared before the first binding (a routine's body) take that type.
    const smart_ptr<I_ENode> typed = mTypeDef ? make_enode_const(mTypeDef) : nullptr;
    // The typed constant is made just to learn its result type; the TypedNull carries that type,
    // and without a declared type the indirect node starts with nothing bound.
    mIndirect = new ENode_Indirect(typed ? smart_ptr<I_ENode>(new TypedNull(typed->get_ResultType())) : nullptr);
    mData = smart_ptr<I_ENode>(mIndirect.get());
}

void ENode_ParameterDef::SetCurrentClientData()
{
    // Client 0 keeps whatever node is current. For clients 5, 7, 5 in turn, the first two switches
    // make nodes and the third takes 5's node back from the map.
    if (gClientID == 0 || !mPerClient || gClientID == mCurrentClient)
        return;
    mCurrentClient = gClientID;
    const auto found = mClientData.find(mCurrentClient);
    if (found == mClientData.end())
    {
        MakeNewData();
        mClientData.emplace(mCurrentClient, mData);
        return;
    }
    mData = found->second;
    // Keeps mIndirect in step with mData; otherwise a self-referring Assign would write into the
    // previous client's node.
    mIndirect = dynamic_cast<ENode_Indirect*>(mData.get());
}

smart_ptr<I_ENode> ENode_ParameterDef::get_Param()
{
    SetCurrentClientData();
    // Expressions get the parameter itself here, since a data node would tie them to the client
    // that was current when they were built.
    if (mPerClient)
        return smart_ptr<I_ENode>(this);
    return mData;
}

void ENode_ParameterDef::OnClientDestroy(uint32_t clientId)
{
    mClientData.erase(clientId);
    // Erasing the map entry is not enough for the current client, as mData still holds the node.
    // Client 0 is excluded because mCurrentClient is also 0 while no client has been switched to.
    if (clientId != 0 && clientId == mCurrentClient)
    {
        MakeNewData();
        mCurrentClient = 0;
    }
}

ENode_ParameterDef* ENode_ParameterDef::Switched() const
{
    ENode_ParameterDef* self = const_cast<ENode_ParameterDef*>(this);
    self->SetCurrentClientData();
    return self;
}

bool ENode_ParameterDef::ReadsData()
{
    SetCurrentClientData();
    // A nonzero FindChild means the parameter occurs below its own data node, and reading that
    // node would come back here without end.
    return mData && FindChild(smart_ptr<I_ENode>(this)) == 0;
}

void ENode_ParameterDef::Assign(const smart_ptr<I_ENode>& value)
{
    SetCurrentClientData();
    // For @n = @n + 1 the value contains this node, so it takes the first branch. An IN parameter
    // has no indirect node and goes to mData.
    if (mIndirect && value && value->FindChild(smart_ptr<I_ENode>(this)) != 0)
        mIndirect->IndirectAssign(value);
    else if (mData)
        mData->Assign(value);
}

smart_ptr<I_ENode> ENode_ParameterDef::Preprocess(Environment*)
{
    MakeNewData();
    return nullptr;
}

void ENode_ParameterDef::Dump(I_OStream& stream)
{
    print(stream, "ParameterDef");
    IndentStep step(stream);
    print(stream, &mName);
    if (mTypeDef)
        mTypeDef->Dump(stream);
    print(stream, static_cast<int>(mMode));
}

smart_ptr<Range> ENode_ParameterDef::toSingleRange()
{
    SetCurrentClientData();
    if (mData)
    {
        // Positions count from 1, so this is the first range; further ones are ignored. A null or
        // empty array gives null, not the inherited answer.
        const smart_ptr<RangeArray> ranges = mData->toRange();
        return ranges && ranges->get_Count() > 0 ? ranges->get_ItemAt(1) : smart_ptr<Range>();
    }
    return ENode::toSingleRange();
}

int32_t ENode_ParameterDef::long_val(uint32_t recId)
{
    return ReadsData() ? mData->long_val(recId) : ENode::long_val(recId);
}

int64_t ENode_ParameterDef::llong_val(uint32_t recId)
{
    return ReadsData() ? mData->llong_val(recId) : ENode::llong_val(recId);
}

double ENode_ParameterDef::double_val(uint32_t recId)
{
    return ReadsData() ? mData->double_val(recId) : ENode::double_val(recId);
}

UChar* ENode_ParameterDef::str_val(uint32_t recId, UChar* buffer, int32_t limit)
{
    return ReadsData() ? mData->str_val(recId, buffer, limit) : ENode::str_val(recId, buffer, limit);
}

String* ENode_ParameterDef::str_val(uint32_t recId, int32_t limit)
{
    return ReadsData() ? mData->str_val(recId, limit) : ENode::str_val(recId, limit);
}

} // namespace qmx
