// The volume factory of the database storage.
#pragma once

#include <cstdint>

#include "base/object/Enumerations.h"

namespace qmx
{

class I_Volume;
class RollbackJournal;

// A new volume of the kind (the slot the database storage gives it), reference
// count 0: on a disk file cached in qmx::gCache for kStorage_Default and
// kStorage_Disk (a file of `journal` when one is given), in memory without a cache
// for kStorage_RAM, null for any other storage type.
I_Volume* CreateVolume(EStorageType storage, uint16_t volumeKind, RollbackJournal* journal = nullptr);

} // namespace qmx
