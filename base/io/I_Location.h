// Locations: where a file or a folder lives. Paths are UTF-16 in POSIX form; the
// path of a location known to be a folder ends in '/', the path of a file does not.
#pragma once

#include <cstdint>
#include <memory>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "base/text/UChar.h"

namespace qmx
{

class String;

class I_Location : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Location;

    // An independent copy.
    virtual smart_ptr<I_Location> Clone() const = 0;
    // Null while the location is undefined.
    virtual const String* get_Path() const = 0;
    virtual void put_Path(const UChar* path) = 0;
    virtual void put_Path(const String& path) = 0;
    virtual bool get_IsUndefined() const = 0;
    // This path followed directly by `name` (no separator is inserted); empty for
    // an undefined location.
    virtual smart_ptr<I_Location> get_ChildLocation(const char* name) const = 0;
    virtual smart_ptr<I_Location> get_ChildLocation(const UChar* name) const = 0;
    virtual smart_ptr<I_Location> get_ChildLocation(const String& name) const = 0;
    // The path up to and including its last '/', or the empty path when it has none.
    virtual smart_ptr<I_Location> get_ParentDirectory() const = 0;
};

// A location on the local disk. It has no interface id of its own: it is reached
// by a dynamic type test or through a holder of its own type.
class I_Disk_Location : public I_Location
{
public:
    // No interface id: 0 is never answered, so holders of it upcast plainly.
    static constexpr uint32_t kIID = 0;

    // The part of the path after its last '/'. The text lives in one string shared
    // by every location of the process: it is valid until the next get_FileName.
    virtual const String& get_FileName() const = 0;
    virtual bool get_IsDirectory() const = 0;
    // Fixes the kind (folder or file) without looking at the disk.
    virtual void put_IsDirectory(bool isDirectory) = 0;
    virtual bool get_Exists() const = 0;

    // '/'.
    static const UChar sPathDelimiter;
    // The application location; owns one reference, null until first asked for.
    static I_Disk_Location* spAppLocation;
    // Numbers the temporary names of the process; the first name uses 1.
    static uint32_t sTempFileCounter;

    // Made on first use from the working folder; empty when that cannot be read.
    static smart_ptr<I_Disk_Location> GetAppLocation();
    // Takes a reference to `location` before releasing the previous one. A location
    // that is not a disk location leaves no application location.
    static void SetAppLocation(const smart_ptr<I_Location>& location);
    // "/tmp/zel_tmp_" followed by the clock ticks of times() and the counter.
    // The name can be guessed by anyone: make the file only with I_Storage::Create,
    // which removes whatever lies at the name and creates it exclusively, never
    // with Open. `unused` does not enter the name.
    static smart_ptr<I_Disk_Location> GetTempFile(const char* unused = nullptr);
    // "/tmp".
    static smart_ptr<I_Disk_Location> GetTempDir();
};

// A new location for the path (null: undefined), with no reference taken yet.
// The 8-bit path is widened with the default converter.
I_Disk_Location* CreateDiskLocation(const char* path);
I_Disk_Location* CreateDiskLocation(const UChar* path);
// A new location of a file (its kind fixed, so that no look at the disk is taken)
// that takes the path made for it, with no reference taken yet.
I_Disk_Location* CreateFileLocation(std::unique_ptr<String> path);

} // namespace qmx
