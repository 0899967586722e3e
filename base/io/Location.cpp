#include "base/io/Location.h"

#include <cinttypes>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/times.h>
#include <unistd.h>

#include "base/text/Converters.h"
#include "base/text/PathNames.h"
#include "base/text/String.h"

namespace qmx
{

const UChar I_Disk_Location::sPathDelimiter = u'/';
I_Disk_Location* I_Disk_Location::spAppLocation = nullptr;
uint32_t I_Disk_Location::sTempFileCounter = 0;

namespace
{

// Gives back the application location's reference when the library is unloaded.
struct AppLocationOwner
{
    ~AppLocationOwner()
    {
        if (I_Disk_Location* location = I_Disk_Location::spAppLocation)
        {
            I_Disk_Location::spAppLocation = nullptr;
            location->Release();
        }
    }
} sAppLocationOwner;

// The text behind every get_FileName answer; made on first use, since no string
// can be made before a factory is installed.
String& SharedFileName()
{
    static String* sFileName = new String();
    return *sFileName;
}

} // namespace

I_Disk_Location* CreateDiskLocation(const char* path)
{
    if (!path)
        return new Location();
    return new Location(std::make_unique<String>(path));
}

I_Disk_Location* CreateDiskLocation(const UChar* path)
{
    return path ? new Location(path) : new Location();
}

I_Disk_Location* CreateFileLocation(std::unique_ptr<String> path)
{
    auto* file = new Location();
    file->put_IsDirectory(false);
    file->TakePath(std::move(path));
    return file;
}

smart_ptr<I_Disk_Location> I_Disk_Location::GetAppLocation()
{
    if (!spAppLocation)
        Location::MakeNewAppLocation();
    return smart_ptr<I_Disk_Location>(spAppLocation);
}

void I_Disk_Location::SetAppLocation(const smart_ptr<I_Location>& location)
{
    I_Disk_Location* diskLocation = dynamic_cast<I_Disk_Location*>(location.get());
    if (diskLocation)
        diskLocation->AddRef();
    I_Disk_Location* old = spAppLocation;
    spAppLocation = diskLocation;
    if (old)
        old->Release();
}

smart_ptr<I_Disk_Location> I_Disk_Location::GetTempFile(const char*)
{
    struct tms ticks;
    const uint32_t now = static_cast<uint32_t>(times(&ticks));
    // The process id ends the name: two processes in one clock tick would otherwise
    // make the same name, and the exclusive creation of the second file would fail.
    char name[64];
    std::snprintf(name, sizeof name, "/tmp/zel_tmp_%" PRIu32 "%" PRIu32 "_%ld", now, ++sTempFileCounter,
                  static_cast<long>(getpid()));
    return smart_ptr<I_Disk_Location>(CreateDiskLocation(name));
}

smart_ptr<I_Disk_Location> I_Disk_Location::GetTempDir()
{
    return smart_ptr<I_Disk_Location>(CreateDiskLocation("/tmp"));
}

Location::Location(const String* path)
{
    if (path)
        put_Path(*path);
}

Location::Location(const UChar* path)
{
    if (path)
        put_Path(path);
}

Location::Location(std::unique_ptr<String> path)
{
    if (path)
        TakePath(std::move(path));
}

Location::Location(const Location& other)
    : I_Disk_Location(), noncopyable(), mPath(other.mPath ? new String(*other.mPath) : nullptr)
{
}

Location::~Location()
{
    delete mPath;
}

Location& Location::operator=(const Location& other)
{
    if (this != &other)
    {
        String* copy = other.mPath ? new String(*other.mPath) : nullptr;
        delete mPath;
        mPath = copy;
    }
    return *this;
}

const INTERFACE_ITEM* Location::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Disk_Location>(this)}, {0, 0}};
    return table;
}

smart_ptr<I_Location> Location::Clone() const
{
    return smart_ptr<I_Location>(new Location(*this));
}

void Location::put_Path(const UChar* path)
{
    TakePath(std::make_unique<String>(path));
}

void Location::put_Path(const String& path)
{
    TakePath(std::make_unique<String>(path));
}

void Location::TakePath(std::unique_ptr<String> path)
{
    delete mPath;
    mPath = path.release();

    if (mPath->isEmpty())
        return;
    // A path that ends in a delimiter already needs no look at the disk.
    const UChar last = mPath->charAt(mPath->length() - 1);
    if (last != u'/' && last != u'\\' && get_IsDirectory())
        *mPath += sPathDelimiter;
}

smart_ptr<I_Location> Location::get_ChildLocation(const char* name) const
{
    const StToUTF16 wide(name, -1, static_cast<const char*>(nullptr));
    return get_ChildLocation(wide.u_str());
}

smart_ptr<I_Location> Location::get_ChildLocation(const UChar* name) const
{
    if (!mPath)
        return smart_ptr<I_Location>();
    auto childPath = std::make_unique<String>(*mPath);
    if (name)
        *childPath += name;
    return smart_ptr<I_Location>(new Location(std::move(childPath)));
}

smart_ptr<I_Location> Location::get_ChildLocation(const String& name) const
{
    return get_ChildLocation(name.getBuffer());
}

smart_ptr<I_Location> Location::get_ParentDirectory() const
{
    if (!mPath)
        return Clone();
    const int32_t slash = mPath->reverseFind(sPathDelimiter);
    const String parentPath = slash < 0 ? String() : mPath->left(slash + 1);
    return smart_ptr<I_Location>(new Location(&parentPath));
}

const String& Location::get_FileName() const
{
    String& name = SharedFileName();
    const UChar* path = mPath ? mPath->getBuffer() : nullptr;
    name = path ? ExtractNameFromFullPath(path, sPathDelimiter) : u"";
    return name;
}

bool Location::get_IsDirectory() const
{
    if (mKind != kUnknown)
        return mKind == kFolder;
    const char* path = PathA();
    if (!path)
        return false;
    // Most paths asked about name a file or nothing, which a stat tells for less than
    // the open that fails on them. A folder counts only when it opens for reading
    // (an unreadable one does not), so a folder is opened as well.
    struct stat info;
    if (stat(path, &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    const int fd = open(path, O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool Location::get_Exists() const
{
    const char* path = PathA();
    return path && access(path, F_OK) == 0;
}

void Location::MakeNewAppLocation()
{
    char folder[255];
    if (getcwd(folder, sizeof folder))
        SetAppLocation(smart_ptr<I_Location>(CreateDiskLocation(folder)));
}

const char* Location::PathA() const
{
    return mPath ? mPath->getBufferA(static_cast<const char*>(nullptr)) : nullptr;
}

} // namespace qmx
