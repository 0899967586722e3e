#include "base/io/Stream_Imp.h"

namespace qmx
{

Stream_Imp::~Stream_Imp() = default;

} // namespace qmx
