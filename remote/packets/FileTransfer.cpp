#include "remote/packets/FileTransfer.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "base/io/Factories.h"
#include "base/io/I_File.h"
#include "base/io/I_Location.h"
#include "base/object/I_Packet.h"
#include "remote/core/ClientErrors.h"
#include "remote/packets/Packet.h"

namespace qmx
{

namespace
{

// Files are copied through a buffer of this size, never held whole.
constexpr uint32_t kCopyPiece = 64 * 1024;

// Closes the file on every exit.
class FileCloser
{
public:
    explicit FileCloser(I_File& file) : mFile(file) {}
    ~FileCloser()
    {
        // A failure to close must not replace the failure that is on its way.
        try
        {
            mFile.Close();
        }
        catch (const xException&)
        {
        }
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    I_File& mFile;
};

smart_ptr<I_File> OpenFile(const smart_ptr<I_Location>& location)
{
    smart_ptr<I_File> file(CreateFile(location));
    file->Open();
    return file;
}

void ReadAt(I_File& file, uint8_t* buffer, uint64_t position, uint32_t size)
{
    if (file.Read(reinterpret_cast<char*>(buffer), position, size) != size)
        throw xOSFileError(EIO);
}

// All `size` bytes at `position`: a file takes fewer only when it is full or
// interrupted, and the call for the rest then throws why.
void WriteAt(I_File& file, const uint8_t* buffer, uint64_t position, uint32_t size)
{
    for (uint32_t done = 0; done < size;)
    {
        const uint32_t written = file.Write(reinterpret_cast<const char*>(buffer) + done, position + done, size - done);
        if (written == 0)
            throw xOSFileError(EIO);
        done += written;
    }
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
    if (length >= kFileLengthAlone)
        throw xOSFileError(EFBIG);
    FixParamCount fix(packet, static_cast<uint16_t>(packet.get_ParamCount() + 1));
    packet.put_ULLongParam(length);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kCopyPiece]);
    for (uint64_t at = 0; at < length;)
    {
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(kCopyPiece, length - at));
        ReadAt(*file, buffer.get(), at, piece);
        packet.put_BinaryParam(buffer.get(), piece);
        at += piece;
    }
}

void GetFile(I_PacketRcv& packet, const smart_ptr<I_Location>& location)
{
    const smart_ptr<I_File> file(CreateFile(location));
    file->Create();
    try
    {
        const uint64_t length = packet.get_ULLongParam();
        if (length >= kFileLengthAlone)
            throw xConnectionError(kErrBrokenPacket);
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[kCopyPiece]);
        for (uint64_t at = 0; at < length;)
        {
            const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(kCopyPiece, length - at));
            packet.get_BinaryParam(buffer.get(), piece);
            WriteAt(*file, buffer.get(), at, piece);
            at += piece;
        }
        file->Close();
    }
    catch (...)
    {
        try
        {
            file->Close();
            file->ThrowOut();
        }
        catch (const xException&)
        {
        }
        throw;
    }
}

bool SendFile(const smart_ptr<I_Location>& location, I_OStream& out, I_IStream& in,
              const smart_ptr<I_Compressor>& compressor)
{
    const smart_ptr<I_File> file = OpenFile(location);
    const FileCloser closer(*file);
    uint64_t remaining = file->get_Length();
    uint64_t offset = 0;
    std::unique_ptr<uint8_t[]> chunk(new uint8_t[kFileChunkSize]);
    for (;;)
    {
        const uint32_t size = static_cast<uint32_t>(std::min<uint64_t>(remaining, kFileChunkSize));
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
    const smart_ptr<I_File> file(CreateFile(location));
    file->Create();
    const FileCloser closer(*file);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kCopyPiece]);
    uint64_t remaining = 0;
    uint64_t written = 0;
    do
    {
        PacketRcv chunk(in, nullptr, compressor);
        chunk.Recieve();
        const uint32_t size = chunk.get_ULongParam();
        remaining = chunk.get_ULLongParam();
        for (uint32_t done = 0; done < size;)
        {
            const uint32_t piece = std::min(kCopyPiece, size - done);
            chunk.get_BinaryParam(buffer.get(), piece);
            try
            {
                WriteAt(*file, buffer.get(), written, piece);
            }
            catch (const xException&)
            {
                Answer(out, compressor, kCommandError);
                throw;
            }
            done += piece;
            written += piece;
        }
        Answer(out, compressor, kCommandSuccess);
    } while (remaining != 0);
    return true;
}

} // namespace qmx
