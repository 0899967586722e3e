/*
 * Defines constructor and destructor here, where ENode_Const and ENode_TypeDef are complete types.
 */
#include "engine/sql/Node_FieldDef.h"

#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_TypeDef.h"

namespace qmx
{
namespace zsql
{

Node_FieldDef::Node_FieldDef() = default;

Node_FieldDef::~Node_FieldDef() = default;

} // namespace zsql
} // namespace qmx
