// Lists the entries of a folder, in the order the system gives them ("." and ".."
// included; nothing is filtered or sorted).
#pragma once

#include <dirent.h>

#include "base/io/I_Location.h"
#include "base/object/noncopyable.h"

namespace qmx
{

// Not reference counted. Idle until StartIteration, then running until
// StopIteration or destruction.
class Directory : public noncopyable
{
public:
    explicit Directory(const smart_ptr<I_Disk_Location>& folder);
    // Ends a running iteration, then releases the folder.
    ~Directory() override;

    // Ends a running iteration and opens the folder again; false when it cannot be
    // opened (an undefined location included).
    bool StartIteration();
    // The next entry: the folder's path, '/' and the entry's name, with its kind
    // fixed from the entry's type; empty at the end or when no iteration runs.
    smart_ptr<I_Disk_Location> NextItem();
    void StopIteration();

private:
    smart_ptr<I_Disk_Location> mFolder;
    DIR* mHandle = nullptr;
};

} // namespace qmx
