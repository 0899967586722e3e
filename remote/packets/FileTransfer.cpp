/*
 * Moves file contents between disk and packets. PutFile and GetFile treat a file as one parameter
 * of the caller's packet; SendFile and ReceiveFile hold a dialogue in which each chunk is answered
 * before the next one is sent. Both receiving functions write through FileReplacement, whose
 * destructor removes the temporary file when an exception ends the transfer before Commit. The two
 * halves of each pair must read and write the same fields in the same order.
 */
#include "remote/packets/FileTransfer.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "base/errors/xException.h"
#include "base/io/Factories.h"
#include "base/io/FileCloser.h"
#include "base/io/I_File.h"
#include "base/io/I_Location.h"
#include "base/object/I_Packet.h"
#include "base/text/String.h"
#include "remote/core/ClientErrors.h"
#include "remote/packets/Packet.h"

namespace qmx
{

namespace
{

// Files are copied through a buffer of this size, never held whole.
constexpr uint32_t kCopyPiece = 64 * 1024;

// The file at a location, replaced only once its new contents are complete: they
// go into a new file beside it (same folder, a unique name, permissions 0600,
// exclusive creation), which Commit renames over the target. Without Commit the
// new file is removed and the target stays as it was.
class FileReplacement
{
public:
    explicit FileReplacement(const smart_ptr<I_Location>& location)
    {
        const String* path = location ? location->get_Path() : nullptr;
        if (!path || path->isEmpty())
            throw xInternalError(kErrInvalidParameter, "a file location without a path");
        mTarget = path->getBufferA(static_cast<const char*>(nullptr));
        // The temporary file shares the target's folder because rename cannot cross file systems.
        // mkostemp needs the six trailing X and overwrites them in place, so mTemporary then holds
        // the real name.
        mTemporary = mTarget + ".XXXXXX";
        mDescriptor = mkostemp(mTemporary.data(), O_CLOEXEC);
        if (mDescriptor < 0)
            throw xOSFileError(errno);
    }
    ~FileReplacement()
    {
        if (mDescriptor >= 0)
            ::close(mDescriptor);
        // After a commit the temporary name is gone, as the file now bears the target's name.
        if (!mCommitted)
            ::unlink(mTemporary.c_str());
    }
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    void Append(const uint8_t* bytes, uint32_t size)
    {
        // A write may take only part of the data: of 65536 bytes it may accept 40000, and the next
        // pass offers the other 25536. An interrupted call is repeated, and a write of 0 bytes is
        // reported as EIO because errno says nothing then.
        for (uint32_t done = 0; done < size;)
        {
            const ssize_t written = ::write(mDescriptor, bytes + done, size - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                throw xOSFileError(written < 0 ? errno : EIO);
            done += static_cast<uint32_t>(written);
        }
    }
    // The new contents on disk, then in place of the target.
    void Commit()
    {
        // Taken out of the member first, so that the destructor cannot close the same number again
        // after ::close, when it may already belong to another file.
        const int descriptor = mDescriptor;
        mDescriptor = -1;
        // Flushed before the rename, so that the target's name does not come to stand for contents
        // that have yet to reach the disk.
        if (::fsync(descriptor) != 0 || ::close(descriptor) != 0)
            throw xOSFileError(errno);
        if (::rename(mTemporary.c_str(), mTarget.c_str()) != 0)
            throw xOSFileError(errno);
        mCommitted = true;
    }

private:
    std::string mTarget;
    std::string mTemporary;
    int mDescriptor = -1;
    bool mCommitted = false;
};

smart_ptr<I_File> OpenFile(const smart_ptr<I_Location>& location)
{
    smart_ptr<I_File> file(CreateFile(location));
    file->Open();
    return file;
}

void ReadAt(I_File& file, uint8_t* buffer, uint64_t position, uint32_t size)
{
    // A short read counts as an error: the size was worked out from the file's length, so the file
    // must have shrunk since.
    if (file.Read(reinterpret_cast<char*>(buffer), position, size) != size)
        throw xOSFileError(EIO);
}

void Answer(I_OStream& out, const smart_ptr<I_Compressor>& compressor, uint32_t command)
{
    PacketSnd answer(out, 0, command, nullptr, compressor, kFileChunkVersion);
    answer.Send();
}

} // namespace

void PutFile(I_PacketSnd& packet, const smart_ptr<I_Location>& location)
{
    const smart_ptr<I_File> file = OpenFile(location);
    const FileCloser closer(*file);
    const uint64_t length = file->get_Length();
    // A length of 0xFFFFFFFE is still followed by all its bytes; from 0xFFFFFFFF on, nothing is
    // carried and the loop below does not run.
    const uint64_t carried = length < kFileLengthAlone ? length : 0;
    auto* built = dynamic_cast<PacketSnd*>(&packet);
    // Checked before the first put, so a refusal leaves the packet unchanged. A file of 1000 bytes
    // asks for 1008, the length field included.
    if (built && !built->CanTake(sizeof(uint64_t) + carried))
        throw xInternalError(kErrInvalidParameter, "a file too large for one packet");
    // The length and all pieces after it count as a single parameter, so the count passed is the
    // present one plus one.
    FixParamCount fix(packet, static_cast<uint16_t>(packet.get_ParamCount() + 1));
    packet.put_ULLongParam(length);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kCopyPiece]);
    // A file of 150000 bytes goes in as pieces of 65536, 65536 and 18928.
    for (uint64_t at = 0; at < carried;)
    {
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(kCopyPiece, carried - at));
        ReadAt(*file, buffer.get(), at, piece);
        packet.put_BinaryParam(buffer.get(), piece);
        at += piece;
    }
}

void GetFile(I_PacketRcv& packet, const smart_ptr<I_Location>& location)
{
    // Made before the packet is read, so a location that cannot be written fails with the packet
    // still unread.
    FileReplacement replacement(location);
    const uint64_t length = packet.get_ULLongParam();
    // This limit also makes the cast to 32 bits below lossless.
    if (length >= kFileLengthAlone)
        throw xConnectionError(kErrBrokenPacket);
    // The bytes lie inside the one received packet: a length that claims more
    // than is left in it fails before anything is written or allocated.
    const auto* received = dynamic_cast<const Packet*>(&packet);
    if (received && !received->IsReadingSafe(static_cast<uint32_t>(length)))
        throw xConnectionError(kErrBrokenPacket);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kCopyPiece]);
    for (uint64_t at = 0; at < length;)
    {
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(kCopyPiece, length - at));
        packet.get_BinaryParam(buffer.get(), piece);
        replacement.Append(buffer.get(), piece);
        at += piece;
    }
    // Reached only when all the announced bytes have been appended; any exception above leaves the
    // target alone.
    replacement.Commit();
}

bool SendFile(const smart_ptr<I_Location>& location, I_OStream& out, I_IStream& in,
              const smart_ptr<I_Compressor>& compressor)
{
    const smart_ptr<I_File> file = OpenFile(location);
    const FileCloser closer(*file);
    uint64_t remaining = file->get_Length();
    uint64_t offset = 0;
    std::unique_ptr<uint8_t[]> chunk(new uint8_t[kFileChunkSize]);
    // The end is tested after sending, so that an empty file still sends its one chunk of length
    // 0.
    for (;;)
    {
        const uint32_t size = static_cast<uint32_t>(std::min<uint64_t>(remaining, kFileChunkSize));
        // Reduced before it is written, because the packet states what is left after this chunk.
        // For 250000 bytes the chunks are 102400, 102400 and 45200, with 147600, 45200 and 0
        // remaining.
        remaining -= size;
        PacketSnd request(out, nullptr, compressor, kFileChunkVersion);
        request.Init(0, kFileChunkCommand, kFileChunkVersion);
        request.put_ULongParam(size);
        request.put_ULLongParam(remaining);
        if (size > 0)
        {
            ReadAt(*file, chunk.get(), offset, size);
            request.put_BinaryParam(chunk.get(), size);
        }
        request.Send();
        PacketRcv answer(in, nullptr, compressor);
        answer.Recieve();
        if (answer.get_Command() != kCommandSuccess)
            return false;
        if (remaining == 0)
            return true;
        offset += size;
    }
}

bool ReceiveFile(const smart_ptr<I_Location>& location, I_OStream& out, I_IStream& in,
                 const smart_ptr<I_Compressor>& compressor)
{
    FileReplacement replacement(location);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kCopyPiece]);
    uint64_t remaining = 0;
    do
    {
        PacketRcv chunk(in, nullptr, compressor);
        chunk.Recieve();
        const uint32_t size = chunk.get_ULongParam();
        remaining = chunk.get_ULLongParam();
        for (uint32_t done = 0; done < size;)
        {
            // The chunk length comes from the sender, so each copy is held to the buffer's size:
            // 102400 bytes are taken as 65536 and 36864.
            const uint32_t piece = std::min(kCopyPiece, size - done);
            chunk.get_BinaryParam(buffer.get(), piece);
            // Only the disk write is guarded. A packet that cannot be read passes its exception on
            // without an answer.
            try
            {
                replacement.Append(buffer.get(), piece);
            }
            catch (const xException&)
            {
                // SendFile waits for an answer after each chunk, so the refusal goes out before
                // the exception leaves; the sender then returns false.
                Answer(out, compressor, kCommandError);
                throw;
            }
            done += piece;
        }
        Answer(out, compressor, kCommandSuccess);
    } while (remaining != 0);
    replacement.Commit();
    return true;
}

} // namespace qmx
