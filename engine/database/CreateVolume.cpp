/*
 * Picks the volume implementation by storage type; the journal is passed on to file volumes alone,
 * and an unlisted type gets none.
 */
#include "engine/database/CreateVolume.h"

#include "engine/storage/volumes/VolumeOnFile.h"

namespace qmx
{

I_Volume* CreateVolume(EStorageType storage, uint16_t volumeKind, RollbackJournal* journal)
{
    switch (storage)
    {
    case kStorage_Default:
    case kStorage_Disk:
        return Create_VolumeOnFile(volumeKind, journal);
    case kStorage_RAM:
        return Create_VolumeOnRAM(volumeKind);
    default:
        return nullptr;
    }
}

} // namespace qmx
