/*
 * Supplies the names and levels of the counters, in the order of ECounter.
 */
#include "engine/index/IndexStatistics.h"

namespace qmx
{

const StatisticsEntry Index_Statistics::sStatistics_Dict[Index_Statistics::sElementCount] = {
    {0, "ADD PAIR"}, {0, "DELETE PAIR"}, {1, "FIND RANGE"}, {1, "FIND VALUE"}, {1, "VALUE EXISTS"}};

} // namespace qmx
