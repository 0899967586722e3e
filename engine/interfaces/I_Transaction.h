// qmx::I_Transaction: a transaction of a database. The engine runs none: its
// databases list no transactions and StartTransaction answers null.
#pragma once

#include "base/object/I_Unknown.h"

namespace qmx
{

class I_Transaction : public I_Unknown
{
};

} // namespace qmx
