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
    // Throws the failed write, length change or sync (its xOSFileError) that stopped
    // the database's commits, once there was one: what the objects in memory hold may
    // be half of a change that never reaches the files, so nothing may be read from
    // them or added to them any more. Nothing before a failure, and nothing for a
    // storage without a journal.
    virtual void ThrowIfWritesFailed() const = 0;

protected:
    ~I_DatabaseVolumes() = default;
};

} // namespace qmx
