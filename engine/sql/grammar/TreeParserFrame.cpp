// The hand-written members of ZSQL_TreeParser.
#include "engine/sql/grammar/ZSQL_TreeParser.hpp"

#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/NodeFactory.h"
#include "engine/sql/grammar/Compare2String.h"

namespace qmx
{

// Off until the host asks for the tree log: the texts it records hold the data and
// keys written into statements and calculated fields.
bool gProduceTreeParserLog = false;

namespace zsql
{

namespace
{

constexpr uint32_t kErrCardinalityViolation = 0x21000; // ERR_CARDINALITY_VIOLATION

} // namespace

// Evaluates the condition now, not when the result is used: the returned node holds the number
// that long_val gave and keeps no link to `truth`.
ENodePtr ZSQL_TreeParser::TruthAsInteger(I_ENode& truth)
{
    const int64_t value = truth.long_val(0);
    return ENodePtr(new ENode_Int(value));
}

// The array is made with the first name, so a path stays null until it has one. QualifiedColumn
// treats a null path and an empty one alike.
void ZSQL_TreeParser::AddPathName(smart_ptr<PathNames>& path, const std::string& name)
{
    if (!path)
        path = smart_ptr<PathNames>(new PathNames(10, true));
    path->AddItem(name);
}

// The order decides the meaning: a path comes first, then, inside a trigger, the new and old row
// aliases, and last an ordinary table qualifier. With mNewAlias "n", n.c becomes make_field("c",
// true); outside a trigger the same text is a column of table n.
ENodePtr ZSQL_TreeParser::QualifiedColumn(const std::string& qualifier, const std::string& column,
                                          const smart_ptr<PathNames>& path) const
{
    if (path && path->get_Count() > 0)
        return ENodePtr(make_field(qualifier, column, path));
    if (mInTrigger)
    {
        if (!mNewAlias.empty() && Compare2String(qualifier.c_str(), mNewAlias.c_str()))
            return ENodePtr(make_field(column, true));
        if (!mOldAlias.empty() && Compare2String(qualifier.c_str(), mOldAlias.c_str()))
            return ENodePtr(make_field(column, false));
    }
    return ENodePtr(make_field(qualifier, column));
}

// Changes only A to Z, whatever the locale, so the bytes of multi-byte UTF-8 characters stay as
// they are.
std::string ZSQL_TreeParser::LowerAscii(const std::string& text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

ENodePtr ZSQL_TreeParser::MakeOperator(int32_t code, const ENodePtr& operand)
{
    return ENodePtr(make_enode(code, operand));
}

ENodePtr ZSQL_TreeParser::MakeOperator(int32_t code, const ENodePtr& left, const ENodePtr& right)
{
    return ENodePtr(make_enode(code, left, right));
}

// `first` is used only when the array is made, so a lone predicate needs no array. For a, b, c the
// first call gives [a, b] and the second adds c, ignoring `first`.
void ZSQL_TreeParser::ChainOperand(smart_ptr<ENodeArray>& operands, const PredPtr& first, const PredPtr& operand)
{
    if (!operands)
    {
        operands = new ENodeArray(10, true);
        operands->AddItem(ENodePtr(first));
    }
    operands->AddItem(ENodePtr(operand));
}

// Compares the counts only, not the operands: rows of 2 and 3 values throw.
void ZSQL_TreeParser::CheckSameLength(const ENodeArray& left, const ENodeArray& right)
{
    if (left.get_Count() != right.get_Count())
        throw xCardinalitySQLError(kErrCardinalityViolation);
}

} // namespace zsql
} // namespace qmx
