// qmx::I_DatabaseStorage: the physical side of one database, the volume files over
// which its embedded files are spread. Tables, fields, indexes and links ask it for
// the volume in which to make their files.
#pragma once

#include <cstdint>

#include "base/io/I_Storage.h"
#include "base/object/Enumerations.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_DatabaseEx;
class I_Location;
class I_OStream;
class I_Volume;

class I_DatabaseStorage : public I_Storage
{
public:
    static constexpr uint32_t kIID = IID_I_DatabaseStorage;

    virtual smart_ptr<I_DatabaseEx> get_Database() const = 0;
    // Slots: 0 description, 1 data, 2 BLOB, 3 index, 4 temporary, 5 the temporary
    // volume again. Slot 3 with `temporary` set answers the temporary volume on a
    // read-only storage.
    virtual smart_ptr<I_Volume> get_Volume(uint16_t slot, bool temporary) const = 0;
    virtual uint32_t get_SegmentSize() const = 0;
    virtual void put_SegmentSize(uint32_t size) = 0;
    virtual DbMode get_Mode() const = 0;
    virtual void put_Mode(DbMode mode) = 0;
    virtual bool get_BigEndian() const = 0;
    virtual void put_BigEndian(bool bigEndian) = 0;
    virtual smart_ptr<I_Location> get_Location() const = 0;
    virtual void put_Location(smart_ptr<I_Location> location) = 0;
    virtual EStorageType get_StorageType() const = 0;
    virtual void Compact() = 0;
    virtual void Defragment() = 0;
    virtual bool Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) = 0;
    virtual void SetMacTypes(uint32_t creator, uint32_t type, uint32_t dataCreator, uint32_t dataType) = 0;
    // Close that leaves the static tables and links open.
    virtual void CloseNonStatic() = 0;
    virtual void DumpEmbeddedFiles(smart_ptr<I_OStream> stream) = 0;
};

} // namespace qmx
