/*
 * Allocates zeroed counter blocks and defines the engine's global block with its dictionary.
 */
#include "engine/database/Statistics.h"

namespace qmx
{

Statistics::Statistics(int32_t count) : mCounters(count > 0 ? new uint64_t[count]() : nullptr), mCount(count) {}

Statistics::~Statistics() = default;

// A row's place is its counter's index, so the rows must keep the order of ECounter.
const StatisticsEntry Kernel_Statistics::sStatistics_Dict[Kernel_Statistics::sElementCount] = {
    {0, "CACHE DIRTY PAGES"}, {0, "CACHE FLUSH"},      {0, "CACHE FOUND PAGES"},  {0, "CACHE LOCKED PAGES"},
    {0, "CACHE NEW PAGES"},   {0, "CACHE READ PAGES"}, {0, "CACHE REQUEST READ"}, {0, "CACHE REQUEST WRITE"},
    {0, "CACHE WRITE PAGES"}, {0, "WARNINGS"}};

Kernel_Statistics gKernelStatistics;

} // namespace qmx
