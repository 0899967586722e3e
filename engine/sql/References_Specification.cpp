/*
 * Places the constructors and destructors where Name_List.h is included, since the header only
 * forward-declares the ColumnName_List its smart pointers hold.
 */
#include "engine/sql/References_Specification.h"

#include "engine/expr/Name_List.h"

namespace qmx
{
namespace zsql
{

Fld_References_Specification::Fld_References_Specification() = default;

Fld_References_Specification::~Fld_References_Specification() = default;

Tbl_References_Specification::Tbl_References_Specification(EConstraintLevel level) : mLevel(level) {}

Tbl_References_Specification::~Tbl_References_Specification() = default;

} // namespace zsql
} // namespace qmx
