// qmx::Index_Statistics: the usage counters of one index, listed by SHOW STATISTICS
// under the names of sStatistics_Dict (level 0: changes, level 1: searches).
#pragma once

#include <cstdint>

#include "engine/diagnostics/Statistics.h"

namespace qmx
{

class Index_Statistics : public Statistics
{
public:
    enum ECounter : uint32_t
    {
        kAddPair = 0,
        kDeletePair = 1,
        kFindRange = 2,
        kFindValue = 3,
        kValueExists = 4
    };

    static constexpr uint32_t sElementCount = 5;
    static const StatisticsEntry sStatistics_Dict[sElementCount];

    Index_Statistics() : Statistics(sElementCount) {}
};

} // namespace qmx
