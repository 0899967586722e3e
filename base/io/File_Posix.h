// A file on disk, reached through a POSIX descriptor with positioned 64-bit reads
// and writes (the descriptor's own offset is never used by them).
#pragma once

#include <cstdint>
#include <memory>

#include "base/io/File.h"

namespace qmx
{

// An open descriptor that several holders share; the last one to let go closes it.
using SharedDescriptor = std::shared_ptr<const int>;
SharedDescriptor ShareDescriptor(int descriptor);

// Paths go to the system as the location's path in 8-bit text (default code page).
// A failing system call throws qmx::xOSFileError whose code is errno and which has
// no parameters.
class File_Posix : public File
{
    QMX_IMPLEMENT_UNKNOWN

public:
    File_Posix() = default;
    // A descriptor still open is closed without flushing and without telling the
    // aspects; nothing is thrown and the disk file stays as it is.
    ~File_Posix() override;

    bool get_IsOpen() const override { return mDescriptor != -1; }
    bool get_IsReadOnly() const override { return mReadOnly; }
    // fsync when open; nothing when closed.
    void Flush() override;

    // lseek64 with the system's origins (0 start, 1 current, 2 end); the new offset.
    virtual uint64_t Seek(uint64_t position, uint16_t origin);

    // The next Open takes `descriptor`, open on the file at the path (read-only when
    // `readOnly`), instead of opening the path again. The file holds it until it
    // closes; the descriptor closes with its last holder.
    void put_DescriptorToOpen(SharedDescriptor descriptor, bool readOnly);

    const INTERFACE_ITEM* GetInterfaceTable() const;

protected:
    // The open descriptor, -1 while closed.
    int32_t get_Descriptor() const { return mDescriptor; }
    // Tells the aspects that the file closes (message 1), then closes it.
    void DoClose() override;
    // Exclusive creation with the permission bits 0600: a name taken again after
    // Create removed the old file makes the call fail.
    void DoCreate() override;
    // Read-write, else read-only (then the read-only flag is set); a folder or a
    // path that opens neither way throws ERR_OS_FILE_NOT_FOUND (0x59502) with the path.
    // A descriptor given to put_DescriptorToOpen is taken as it is.
    void DoOpen() override;
    // Throws ERR_OS_FILE_READ_ONLY (0x59508) without parameter on a read-only file.
    void DoPutLength(uint64_t length) override;
    // The size stat reports for the path; 0 when it cannot be had.
    uint64_t DoGetLengthOfClosed() const override;
    // The size of the open descriptor; 0 when it cannot be had.
    uint64_t DoGetLengthOfOpened() const override;
    void DoThrowOut() override;
    // Fewer bytes than asked only at the end of the file.
    uint32_t DoRead(char* buffer, uint64_t position, uint32_t count) override;
    // Throws ERR_OS_FILE_READ_ONLY (0x59508) without parameter on a read-only file.
    uint32_t DoWrite(const char* buffer, uint64_t position, uint32_t count) override;

private:
    const char* PathA() const;
    void CheckWritable() const;

    int32_t mDescriptor = -1;
    // Holds mDescriptor while it is a shared one.
    SharedDescriptor mShared;
    SharedDescriptor mToOpen;
    bool mToOpenReadOnly = false;
};

} // namespace qmx
