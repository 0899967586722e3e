// The map of a volume's segments: which embedded file owns each segment, and as
// which of its file segments. Volume and file segment numbers count from 1; 0 means
// none.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceTypes.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_File_Embedded;
class I_OStream;

class I_SegmentMap : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_SegmentMap;

    // Segment size / 8: the nodes that one map segment holds.
    virtual uint32_t get_HandlesPerSegment() const = 0;
    // Appends `volumeSegment` as the file's next file segment.
    virtual void AllocateSegment(I_File_Embedded* file, uint32_t volumeSegment) = 0;
    // Frees the `count` highest file segments of the file.
    virtual void DeallocateSegments(I_File_Embedded* file, uint32_t count) = 0;
    // A free volume segment, or 0 when the map has none.
    virtual uint32_t FindFreeSegment() = 0;
    // The first volume segment from `start` on whose node holds `key`, or 0.
    virtual uint32_t FindIndexOfSegmentWithValue(uint32_t key, uint32_t start) = 0;
    virtual void MoveSegment(uint32_t from, uint32_t to, uint32_t value, bool flag) = 0;
    virtual void OnVolumeCreate() = 0;
    virtual void OnVolumeOpen() = 0;
    virtual void OnVolumeClose() = 0;
    virtual void OnVolumeFlush() = 0;
    // The number of free segments at the end of the volume.
    virtual uint32_t TruncateSegments() = 0;
    // The volume segment that holds file segment `fileSegment` of the file, or 0.
    virtual uint32_t Search(I_File_Embedded* file, uint32_t fileSegment) = 0;
    virtual bool Diagnose(I_File_Embedded* file, const smart_ptr<I_OStream>& stream, EVerboseLevel level) = 0;
};

} // namespace qmx
