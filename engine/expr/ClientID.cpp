#include "engine/expr/ClientID.h"

namespace qmx
{

uint32_t gClientID = 0;

} // namespace qmx
