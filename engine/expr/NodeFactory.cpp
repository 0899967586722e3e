/*
 * Builds expression nodes: operators from a code and operands, constants from a type code and a
 * stored value, field references from a column number or names. The operator overloads check one
 * shared operand table before choosing a class, so a code given to the overload of the wrong
 * operand count yields null. Both forms of make_enode_const end in make_enode_const_helper, which
 * chooses the node class by type code. Operators and constants come back as plain pointers that
 * the caller must take into a counted reference; predicates and fields come back in a smart_ptr.
 */
#include "engine/expr/NodeFactory.h"

#include <cstring>

#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_DateTimeLiteral.h"
#include "engine/expr/ENode_Double.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Pred_Expr.h"
#include "engine/expr/ENode_Str.h"
#include "engine/expr/ENode_TypeDef.h"
#include "engine/expr/functions/ENode_Func_Arithmetic.h"
#include "engine/expr/functions/ENode_Func_Concat.h"
#include "engine/expr/functions/ENode_Func_Length.h"
#include "engine/expr/functions/ENode_Func_LetterCase.h"
#include "engine/expr/functions/ENode_Func_Locate.h"
#include "engine/expr/functions/ENode_Func_Neg.h"
#include "engine/expr/functions/ENode_Func_Shift.h"
#include "engine/expr/functions/ENode_Func_SubStr.h"
#include "engine/expr/functions/ENode_Func_Trim.h"

namespace qmx
{

namespace
{

// The operand count of each operator, indexed by operator code - 1.
const uint32_t kOperands[] = {2, 2, 2, 2, 2, 2, 2, 2, 1, 2, 1, 1, 1, 3, 1, 1, 2, 2, 2};

// False when the code is unknown or does not take `operands` operands.
bool TakesOperands(int32_t code, uint32_t operands)
{
    // The range test protects the table access below. The codes' order and the table must change
    // together: code 14 reads entry 13, which is 3, so only the three-operand overload accepts it.
    if (code < kENode_ShiftLeft || code > kENode_RTrim)
        return false;
    return kOperands[code - 1] == operands;
}

// The stored number of type T at the value's storage; zero without a value.
template <class T> T StoredNumber(const smart_ptr<const I_Value>& value)
{
    // Starts at zero for an absent value. The copy takes exactly sizeof(T) bytes whatever the
    // alignment of the storage, so the caller must choose T to fit the stored form.
    T number = 0;
    if (value)
        std::memcpy(&number, value->begin(), sizeof number);
    return number;
}

// An empty text sized by the declared length; none without a declared type.
I_ENode* MakeEmptyText(const smart_ptr<ENode_TypeDef>& declaredType)
{
    // Reached only when the helper got neither a value nor a type; each make_enode_const form
    // passes one of the two.
    if (!declaredType)
        return nullptr;
    return new ENode_Str(static_cast<int32_t>(declaredType->mLength));
}

} // namespace

I_ENode* make_enode(int32_t code, const smart_ptr<I_ENode>& operand)
{
    if (!TakesOperands(code, 1))
        return nullptr;
    switch (code)
    {
    case kENode_Neg:
        return new ENode_Func_Neg(operand);
    case kENode_Length:
        return new ENode_Func_Length(operand);
    case kENode_OctetLength:
        return new ENode_Func_OctetLength(operand);
    case kENode_BitLength:
        return new ENode_Func_BitLength(operand);
    case kENode_Upper:
        return new ENode_Func_Upper(operand);
    // The table gives six codes one operand and five are named above, so one is left for this
    // branch. A new one-operand code without its own case would also become a Lower node.
    default:
        return new ENode_Func_Lower(operand);
    }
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
    case kENode_Mod:
        return new ENode_Func_Mod(left, right);
    case kENode_Locate:
        return new ENode_Func_Locate(left, right);
    case kENode_Trim:
        return new ENode_Func_Trim(left, right);
    case kENode_LTrim:
        return new ENode_Func_LTrim(left, right);
    // Eleven of the twelve two-operand codes have a case, which leaves the right trim. As above, a
    // new code needs its own case.
    default:
        return new ENode_Func_RTrim(left, right);
    }
}

I_ENode* make_enode(int32_t code, const smart_ptr<I_ENode>& first, const smart_ptr<I_ENode>& second,
                    const smart_ptr<I_ENode>& third)
{
    // SUBSTRING(text FROM position FOR count) is the only operator of three operands.
    if (!TakesOperands(code, 3))
        return nullptr;
    return new ENode_Func_SubStr(first, second, third);
}

I_ENode* make_enode_const_helper(uint32_t typeCode, const smart_ptr<const I_Value>& value,
                                 const smart_ptr<ENode_TypeDef>& declaredType)
{
    // An absent value still gives a node for the types named here: 0 for numbers, a node made from
    // an empty String for dates and times, and a text node sized by the declared type.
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
        // Read as unsigned: four bytes of 0xFF give 4294967295 here, while kTypeLong above reads
        // the same bytes as -1.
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
        // Fixed strings and texts are read straight from the storage as UChar units with an
        // explicit length; a VarChar is fetched through get_String instead.
        return new ENode_Str(reinterpret_cast<const UChar*>(value->begin()), static_cast<int32_t>(value->get_Length()));
    case kTypeVarChar:
        if (!value)
            return MakeEmptyText(declaredType);
        return new ENode_Str(value->get_String(-1));
    case kTypeTimeStamp:
        // Unlike kTypeDateTime, which hands the value object to the node, a time stamp is passed
        // on as its text.
        return new ENode_DateTime(value ? value->get_String(-1) : String());
    default:
        return nullptr;
    }
}

I_ENode* make_enode_const(const smart_ptr<ENode_TypeDef>& declaredType)
{
    if (!declaredType)
        return nullptr;
    // The null value makes the helper build the type's default constant. The type is passed along
    // as well because text nodes take their size from it.
    return make_enode_const_helper(static_cast<uint32_t>(declaredType->mType), nullptr, declaredType);
}

I_ENode* make_enode_const(const smart_ptr<const I_Value>& value)
{
    // Must come before the call below, which asks the value for its type.
    if (!value)
        return nullptr;
    return make_enode_const_helper(value->get_Type(), value, nullptr);
}

smart_ptr<ENode_Pred> make_enode_pred_expr(const smart_ptr<I_ENode>& operand)
{
    return smart_ptr<ENode_Pred>(new ENode_Pred_Expr(operand));
}

namespace
{

// The first name of a pointer path; none for an absent or empty path.
std::string FirstName(const smart_ptr<PathNames>& path)
{
    // Items count from 1, so the count is tested before the first is read. Later names are
    // ignored: a path of a and b gives a.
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
    // The conversion to std::string selects the overload above; passing the pointer on unchanged
    // would call this function again without end. This overload also keeps character pointers away
    // from the (name, isNew) form, because C++ prefers converting a pointer to bool over
    // constructing a std::string. The name must not be null.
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
