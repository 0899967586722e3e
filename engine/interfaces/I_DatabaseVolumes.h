// qmx::I_DatabaseVolumes: the volume files behind a database storage of the engine, as
// tables and functions above the storage see them. A storage of another kind (a test's
// or a host's) has none, so callers reach it with dynamic_cast and skip it when null.
#pragma once

#include <cstdint>

namespace qmx
{

class I_DatabaseVolumes
{
public:
    // Writes every changed page and header of the volumes and syncs them.
    virtual void FlushVolumes() = 0;
    // The format version in the database header of the description file.
    virtual uint16_t get_FormatVersion() const = 0;

protected:
    ~I_DatabaseVolumes() = default;
};

} // namespace qmx
