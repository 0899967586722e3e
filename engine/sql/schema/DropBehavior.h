// qmx::EDropBehavior: what a DROP of a column, table or view does to the objects that
// depend on it. Statements that name neither behaviour pass 0.
#pragma once

#include <cstdint>

namespace qmx
{

enum EDropBehavior : int32_t
{
    kDrop_Cascade = 0,
    kDrop_Restrict = 1
};

} // namespace qmx
