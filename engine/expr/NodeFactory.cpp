#include "engine/expr/NodeFactory.h"

#include <cstring>

#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/expr/ENode_DateTimeLiteral.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/ENode_Double.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Str.h"
#include "engine/expr/ENode_TypeDef.h"
#include "engine/expr/functions/ENode_Func_Arithmetic.h"
#include "engine/expr/functions/ENode_Func_Concat.h"
#include "engine/expr/functions/ENode_Func_Neg.h"
#include "engine/expr/functions/ENode_Func_Shift.h"
#include "engine/search/ENode_Pred_Between.h"
#include "engine/search/ENode_Pred_CmpOp.h"
#include "engine/search/ENode_Pred_Expr.h"
#include "engine/search/ENode_Pred_In.h"
#include "engine/search/ENode_Pred_IsNull.h"
#include "engine/startup/EngineErrors.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFeatureNotSupported = 0xA000;   // ERR_FEATURE_NOT_SUPPORTED
constexpr uint32_t kErrLeftOperandMissing = 0x90502;   // ERR_METHOD_LEFT_OPERAND_MISSING
constexpr uint32_t kErrRightOperandMissing = 0x90503;  // ERR_METHOD_RIGHT_OPERAND_MISSING

struct OperatorInfo
{
    const char* name;
    uint32_t operands;
};

// Indexed by operator code - 1.
const OperatorInfo kOperators[] = {
    {"ShiftLeft", 2}, {"ShiftRight", 2}, {"Plus", 2},        {"Minus", 2},     {"Concat", 2},
    {"Mult", 2},      {"Div", 2},        {"Mod", 2},         {"Neg", 1},       {"Locate", 2},
    {"Length", 1},    {"OctetLength", 1}, {"BitLength", 1}, {"SubStr", 3},    {"Upper", 1},
    {"Lower", 1},     {"Trim", 2},       {"LTrim", 2},       {"RTrim", 2}};

// The operator and predicate classes come with the built-in function library;
// until a class is there its factory refuses rather than hand out a stand-in.
[[noreturn]] void ThrowClassMissing(const char* name)
{
    throw xFeatureError(kErrFeatureNotSupported, name);
}

// Throws for a code whose class is still to come; false when the code does not
// take `operands` operands.
bool TakesOperands(int32_t code, uint32_t operands)
{
    if (code < kENode_ShiftLeft || code > kENode_RTrim)
        return false;
    const OperatorInfo& info = kOperators[code - 1];
    if (info.operands != operands)
        return false;
    switch (code)
    {
    case kENode_ShiftLeft:
    case kENode_ShiftRight:
    case kENode_Plus:
    case kENode_Minus:
    case kENode_Concat:
    case kENode_Mult:
    case kENode_Div:
    case kENode_Mod:
    case kENode_Neg:
        return true;
    default:
        ThrowClassMissing(info.name);
    }
}

// The stored number of type T at the value's storage; zero without a value.
template <class T> T StoredNumber(const smart_ptr<const I_Value>& value)
{
    T number = 0;
    if (value)
        std::memcpy(&number, value->begin(), sizeof number);
    return number;
}

// An empty text sized by the declared length; none without a declared type.
I_ENode* MakeEmptyText(const smart_ptr<ENode_TypeDef>& declaredType)
{
    if (!declaredType)
        return nullptr;
    return new ENode_Str(static_cast<int32_t>(declaredType->mLength));
}

} // namespace

I_ENode* make_enode(int32_t code, const smart_ptr<I_ENode>& operand)
{
    // Of the other operators of one operand none is there yet: a matching code throws.
    if (!TakesOperands(code, 1))
        return nullptr;
    return new ENode_Func_Neg(operand);
}

I_ENode* make_enode(int32_t code, const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right)
{
    if (!TakesOperands(code, 2))
        return nullptr;
    switch (code)
    {
    case kENode_ShiftLeft:
        return new ENode_Func_ShiftLeft(left, right);
    case kENode_ShiftRight:
        return new ENode_Func_ShiftRight(left, right);
    case kENode_Concat:
        return new ENode_Func_Concat(left, right);
    case kENode_Plus:
        return new ENode_Func_Plus(left, right);
    case kENode_Minus:
        return new ENode_Func_Minus(left, right);
    case kENode_Mult:
        return new ENode_Func_Mult(left, right);
    case kENode_Div:
        return new ENode_Func_Div(left, right);
    default:
        return new ENode_Func_Mod(left, right);
    }
}

I_ENode* make_enode(int32_t code, const smart_ptr<I_ENode>&, const smart_ptr<I_ENode>&, const smart_ptr<I_ENode>&)
{
    // Every operator of three operands is still to come: a matching code throws.
    TakesOperands(code, 3);
    return nullptr;
}

I_ENode* make_enode_const_helper(uint32_t typeCode, const smart_ptr<const I_Value>& value,
                                 const smart_ptr<ENode_TypeDef>& declaredType)
{
    switch (typeCode)
    {
    case kTypeBoolean:
    case kTypeByte:
        return new ENode_Int(StoredNumber<uint8_t>(value));
    case kTypeShort:
        return new ENode_Int(StoredNumber<int16_t>(value));
    case kTypeUShort:
        return new ENode_Int(StoredNumber<uint16_t>(value));
    case kTypeMedium:
    case kTypeLong:
        return new ENode_Int(StoredNumber<int32_t>(value));
    case kTypeUMedium:
    case kTypeULong:
    case kTypeRecID:
    case kTypeObjectPtr:
        return new ENode_Int(StoredNumber<uint32_t>(value));
    case kTypeLLong:
    case kTypeULLong:
    case kTypeOID:
    case kTypeObjectsPtr:
        return new ENode_Int(StoredNumber<int64_t>(value));
    case kTypeFloat:
        return new ENode_Double(StoredNumber<float>(value));
    case kTypeDouble:
        return new ENode_Double(StoredNumber<double>(value));
    case kTypeDate:
        return value ? new ENode_Date(value) : new ENode_Date(String());
    case kTypeTime:
        return value ? new ENode_Time(value) : new ENode_Time(String());
    case kTypeDateTime:
        return value ? new ENode_DateTime(value) : new ENode_DateTime(String());
    case kTypeString:
    case kTypeText:
        if (!value)
            return MakeEmptyText(declaredType);
        return new ENode_Str(reinterpret_cast<const UChar*>(value->begin()), static_cast<int32_t>(value->get_Length()));
    case kTypeVarChar:
        if (!value)
            return MakeEmptyText(declaredType);
        return new ENode_Str(value->get_String(-1));
    case kTypeTimeStamp:
        return new ENode_DateTime(value ? value->get_String(-1) : String());
    default:
        return nullptr;
    }
}

I_ENode* make_enode_const(const smart_ptr<ENode_TypeDef>& declaredType)
{
    if (!declaredType)
        return nullptr;
    return make_enode_const_helper(static_cast<uint32_t>(declaredType->mType), nullptr, declaredType);
}

I_ENode* make_enode_const(const smart_ptr<const I_Value>& value)
{
    if (!value)
        return nullptr;
    return make_enode_const_helper(value->get_Type(), value, nullptr);
}

I_ENode* make_enode_pred_in(const smart_ptr<I_ENode>& operand, const smart_ptr<ENodeArray>& values, bool isNot)
{
    if (!operand)
        throw xMethodError(kErrLeftOperandMissing, "In");
    if (!values)
        throw xMethodError(kErrRightOperandMissing, "In");
    return new ENode_Pred_In(operand, values, isNot);
}

smart_ptr<I_ENode> make_enode_pred_expr(const smart_ptr<I_ENode>& operand)
{
    return smart_ptr<I_ENode>(new ENode_Pred_Expr(operand));
}

I_ENode* make_enode_pred_cmp(const smart_ptr<I_ENode>& left, EPredType type, const smart_ptr<I_ENode>& right)
{
    return ENode_Pred_CmpOp::New_Pred_CmpOp(left, right, type);
}

I_ENode* make_enode_pred_isnull(const smart_ptr<I_ENode>& operand, bool isNot)
{
    return new ENode_Pred_IsNull(operand, isNot);
}

I_ENode* make_enode_pred_between(const smart_ptr<I_ENode>& operand, const smart_ptr<I_ENode>& low,
                                 const smart_ptr<I_ENode>& high, bool isNot)
{
    return new ENode_Pred_Between(operand, low, high, isNot);
}

namespace
{

// The first name of a pointer path; none for an absent or empty path.
std::string FirstName(const smart_ptr<PathNames>& path)
{
    return path && path->get_Count() > 0 ? path->get_ItemAt(1) : std::string();
}

} // namespace

smart_ptr<ENode_Field_Desc> make_field(uint32_t columnNumber)
{
    return new ENode_Field_Desc(columnNumber);
}

smart_ptr<ENode_Field_Desc> make_field(const std::string& name)
{
    return new ENode_Field_Desc(name);
}

smart_ptr<ENode_Field_Desc> make_field(const std::string& name, bool isNew)
{
    return new ENode_Field_Desc(name, isNew ? kTriggerRef_New : kTriggerRef_Old);
}

smart_ptr<ENode_Field_Desc> make_field(const std::string& table, const std::string& name)
{
    return new ENode_Field_Desc(table, name);
}

smart_ptr<ENode_Field_Desc> make_field(const std::string& table, const char* name)
{
    return make_field(table, std::string(name));
}

smart_ptr<ENode_Field_Desc> make_field(const std::string& name, const smart_ptr<PathNames>& path, bool)
{
    return new ENode_Field_Desc(name, ENode_Field_Desc::PointerPath{FirstName(path)});
}

smart_ptr<ENode_Field_Desc> make_field(const std::string& table, const std::string& name,
                                       const smart_ptr<PathNames>& path)
{
    return new ENode_Field_Desc(table, name, ENode_Field_Desc::PointerPath{FirstName(path)});
}

} // namespace qmx
