/*
 * Walks a folder with opendir, readdir and closedir, giving each entry as a new location. Reaching
 * the end does not close the handle; StopIteration, a restart or the destructor does.
 */
#include "base/io/Directory.h"

#include "base/io/Location.h"
#include "base/text/Converters.h"
#include "base/text/String.h"

namespace qmx
{

Directory::Directory(const smart_ptr<I_Disk_Location>& folder) : mFolder(folder) {}

Directory::~Directory()
{
    StopIteration();
}

bool Directory::StartIteration()
{
    StopIteration();
    const String* path = mFolder ? mFolder->get_Path() : nullptr;
    if (!path)
        return false;
    mHandle = opendir(path->getBufferA(static_cast<const char*>(nullptr)));
    return mHandle != nullptr;
}

smart_ptr<I_Disk_Location> Directory::NextItem()
{
    // An open handle also means that mFolder is set, since StartIteration opens nothing without
    // it.
    if (!mHandle)
        return smart_ptr<I_Disk_Location>();
    const dirent* entry = readdir(mHandle);
    const String* folder = mFolder->get_Path();
    if (!entry || !folder)
        return smart_ptr<I_Disk_Location>();

    // A folder's path already ends in '/', so the text holds two of them before the
    // name; POSIX reads them as one.
    String path(*folder);
    path += I_Disk_Location::sPathDelimiter;
    const StToUTF16 name(entry->d_name, -1, static_cast<const char*>(nullptr));
    path += name.u_str();

    smart_ptr<I_Disk_Location> item(new Location(&path));
    // A symbolic link to a folder has the type DT_LNK and so is not marked as a directory.
    item->put_IsDirectory(entry->d_type == DT_DIR);
    return item;
}

void Directory::StopIteration()
{
    if (mHandle)
    {
        closedir(mHandle);
        // Cleared so that a second stop or the destructor does not close it twice.
        mHandle = nullptr;
    }
}

} // namespace qmx
