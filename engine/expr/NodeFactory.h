// The factories through which the SQL tree parser builds operator, constant and
// predicate nodes without naming their classes. A new node has reference count 0;
// the caller takes the first reference.
#pragma once

#include <cstdint>
#include <string>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/expr/ENode_Pred.h"

namespace qmx
{

class ENode_Field_Desc;
class ENode_TypeDef;
class I_ENode;
class I_Value;

// The operator codes of make_enode; the arithmetic ones are also the operator
// types (get_OperType) of their nodes.
enum ENode_Type : int32_t
{
    kENode_ShiftLeft = 1,
    kENode_ShiftRight = 2,
    kENode_Plus = 3,
    kENode_Minus = 4,
    kENode_Concat = 5,
    kENode_Mult = 6,
    kENode_Div = 7,
    kENode_Mod = 8,
    kENode_Neg = 9,
    kENode_Locate = 10,
    kENode_Length = 11,
    kENode_OctetLength = 12,
    kENode_BitLength = 13,
    kENode_SubStr = 14,
    kENode_Upper = 15,
    kENode_Lower = 16,
    kENode_Trim = 17,
    kENode_LTrim = 18,
    kENode_RTrim = 19
};

using ENodeArray = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

// The operator node of the code, over the operands in order; none when the code
// does not take that many operands.
I_ENode* make_enode(int32_t code, const smart_ptr<I_ENode>& operand);
I_ENode* make_enode(int32_t code, const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right);
I_ENode* make_enode(int32_t code, const smart_ptr<I_ENode>& first, const smart_ptr<I_ENode>& second,
                    const smart_ptr<I_ENode>& third);

// The constant leaf of a type code, from the value's stored bytes (a missing value
// reads as zero for the numeric codes) or, for texts without a value, an empty
// text sized by the declared type's length. None for a type code that has no
// constant, and for a text type with neither a value nor a declared type.
I_ENode* make_enode_const_helper(uint32_t typeCode, const smart_ptr<const I_Value>& value,
                                 const smart_ptr<ENode_TypeDef>& declaredType);
// The default constant of a declared type.
I_ENode* make_enode_const(const smart_ptr<ENode_TypeDef>& declaredType);
// The constant of a value (its type code, its stored bytes).
I_ENode* make_enode_const(const smart_ptr<const I_Value>& value);

// A value expression used as a condition (ENode_Pred_Expr), held.
smart_ptr<ENode_Pred> make_enode_pred_expr(const smart_ptr<I_ENode>& operand);

// Column references (the texts in UTF-8, as written), each new and held. A
// pointer path keeps only its first name (the caller gives at least one); the
// flag of the name-and-path form has no effect.
using PathNames = ArrayOfClasses<std::string>;
// ORDER BY n.
smart_ptr<ENode_Field_Desc> make_field(uint32_t columnNumber);
smart_ptr<ENode_Field_Desc> make_field(const std::string& name);
// NEW.name when `isNew`, else OLD.name.
smart_ptr<ENode_Field_Desc> make_field(const std::string& name, bool isNew);
smart_ptr<ENode_Field_Desc> make_field(const std::string& table, const std::string& name);
// Keeps make_field("t", "c") a qualified column: a character pointer would
// otherwise convert to the flag of the NEW/OLD form.
smart_ptr<ENode_Field_Desc> make_field(const std::string& table, const char* name);
// name->path[1].
smart_ptr<ENode_Field_Desc> make_field(const std::string& name, const smart_ptr<PathNames>& path, bool flag);
// table.name.path[1].
smart_ptr<ENode_Field_Desc> make_field(const std::string& table, const std::string& name,
                                       const smart_ptr<PathNames>& path);

} // namespace qmx
