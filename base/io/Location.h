// The disk location: a UTF-16 path and what is known of its kind.
#pragma once

#include <cstdint>
#include <memory>

#include "base/io/I_Location.h"
#include "base/object/noncopyable.h"

namespace qmx
{

// Its interface table holds only id 1: QueryInterface answers no other id.
class Location : public I_Disk_Location, public noncopyable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Undefined for a null path.
    explicit Location(const String* path = nullptr);
    explicit Location(const UChar* path);
    // Takes the path made for it (null: undefined), as put_Path would keep it.
    explicit Location(std::unique_ptr<String> path);
    // A copy of the path; the kind is not copied (it is tested again on disk).
    Location(const Location& other);
    ~Location() override;

    // Replaces the path with a copy of the other's; count and kind stay.
    Location& operator=(const Location& other);

    smart_ptr<I_Location> Clone() const override;
    const String* get_Path() const override { return mPath; }
    void put_Path(const UChar* path) override;
    // Keeps a copy; when the location is a folder (as fixed by put_IsDirectory, or
    // else as the disk says now) and the path ends in neither '/' nor '\\', a '/'
    // is appended. An empty path stays empty.
    void put_Path(const String& path) override;
    // The put_Path of a path made for this location.
    void TakePath(std::unique_ptr<String> path);
    bool get_IsUndefined() const override { return mPath == nullptr; }
    smart_ptr<I_Location> get_ChildLocation(const char* name) const override;
    smart_ptr<I_Location> get_ChildLocation(const UChar* name) const override;
    smart_ptr<I_Location> get_ChildLocation(const String& name) const override;
    // An undefined location's parent is an undefined location.
    smart_ptr<I_Location> get_ParentDirectory() const override;

    // The empty text for an undefined location.
    const String& get_FileName() const override;
    // A kind fixed by put_IsDirectory, else whether the path opens as a folder now
    // (the answer is not kept).
    bool get_IsDirectory() const override;
    void put_IsDirectory(bool isDirectory) override { mKind = isDirectory ? kFolder : kFile; }
    bool get_Exists() const override;

    // The application location becomes the working folder; nothing changes when
    // the working folder cannot be read into 255 bytes.
    static void MakeNewAppLocation();

    const INTERFACE_ITEM* GetInterfaceTable() const;

private:
    enum Kind : int32_t
    {
        kUnknown = 0,
        kFolder = 1,
        kFile = 2
    };

    // The path in 8-bit text (default converter); null while undefined.
    const char* PathA() const;

    String* mPath = nullptr;
    int32_t mKind = kUnknown;
};

} // namespace qmx
