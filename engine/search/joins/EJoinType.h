// qmx::EJoinType: how a pair of tables is joined. The callers give types 0 to 3;
// the join planner makes type 4 for a pair whose two tables are both already in
// the join, which keeps the rows whose two records are linked and adds no table.
#pragma once

#include <cstdint>

namespace qmx
{

enum EJoinType : int32_t
{
    kJoin_LeftOuter = 0,
    kJoin_RightOuter = 1,
    kJoin_FullOuter = 2,
    kJoin_Inner = 3,
    kJoin_Filter = 4
};

// The type of the same join with its two sides exchanged: left and right outer change
// places, the others stay.
inline EJoinType Mirrored(EJoinType type)
{
    return type == kJoin_LeftOuter ? kJoin_RightOuter : type == kJoin_RightOuter ? kJoin_LeftOuter : type;
}

} // namespace qmx
