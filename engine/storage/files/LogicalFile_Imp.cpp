/*
 * Serves raw and typed reads and writes of a file through one iterator, made on demand, whose
 * position they all share. Create and Open settle the byte order; ReadValue and WriteValue then
 * reverse numbers when the volume's order is foreign, while raw blocks and fills pass unchanged.
 * Typed access to such a volume therefore has to follow Create or Open. Close and length changes
 * reach the iterator before the file.
 */
#include "engine/storage/files/LogicalFile_Imp.h"

#include <algorithm>
#include <cstring>

#include "base/errors/ErrorCodes.h"
#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/text/String.h"
#include "engine/storage/files/I_File_Embedded.h"
#include "engine/storage/files/MakeNewFileIterator.h"
#include "engine/storage/volumes/I_Volume.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER

// Works on a byte copy, so integers and floats share one path: the uint32_t 0x01020304 becomes
// 0x04030201, and a one-byte value comes back unchanged.
template <class T> T Reversed(T value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    std::reverse(bytes, bytes + sizeof(T));
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

} // namespace

LogicalFile_Imp::LogicalFile_Imp(const smart_ptr<I_File>& file, uint32_t iteratorKind)
    : mFile(file), mIteratorKind(iteratorKind)
{
    if (!mFile)
        throw xInternalError(kErrInvalidParameter);
    // Kinds 1 to 6 can wait for the first use. Any other kind is tried at once, so a file with a
    // cached aspect refuses kind 7 here, in the constructor, while a RAM file ignores the kind and
    // accepts it.
    if (!IsIteratorKindOfEveryFile(iteratorKind))
        MakeIterator();
}

LogicalFile_Imp::~LogicalFile_Imp() = default;

// Const because a plain query such as get_Pos can be the first use; mIterator is mutable for that
// reason.
void LogicalFile_Imp::MakeIterator() const
{
    mIterator = MakeNewFileIterator(mFile, mIteratorKind);
    if (!mIterator)
        throw xInternalError(kErrInvalidParameter);
}

const INTERFACE_ITEM* LogicalFile_Imp::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_LogicalFile, OffsetOf<I_LogicalFile>(this)}, {0, 0}};
    return table;
}

void LogicalFile_Imp::Create()
{
    mFile->Create();
    DecideByteSwap();
}

void LogicalFile_Imp::Open()
{
    mFile->Open();
    DecideByteSwap();
}

void LogicalFile_Imp::Close()
{
    I_FileIterator& iterator = Iterator();
    // What the iterator still holds must go out while it is attached and the file is open, so the
    // order of these three calls matters.
    iterator.Flush();
    iterator.OnFileClose();
    mFile->Close();
}

void LogicalFile_Imp::DecideByteSwap()
{
    const smart_ptr<I_File_Embedded> embedded(mFile);
    // A file that is not embedded, or is detached from its volume, leaves the flag as it was,
    // which is false after construction.
    if (!embedded)
        return;
    const smart_ptr<I_Volume> volume = embedded->get_Volume();
    if (volume)
        mNeedSwap = volume->get_NeedSwap();
}

void LogicalFile_Imp::put_Length(uint64_t length, bool apply)
{
    // The iterator must hear of the change while the file still has its old length.
    Iterator().OnChangeFileLength(length);
    mFile->put_Length(length, apply);
}

uint32_t LogicalFile_Imp::Read(char* buffer, uint64_t position, uint32_t count)
{
    return Iterator().ReadAt(buffer, position, count);
}

void LogicalFile_Imp::Prefetch(const uint64_t* positions, uint32_t count)
{
    Iterator().Prefetch(positions, count);
}

uint32_t LogicalFile_Imp::Write(const char* buffer, uint64_t position, uint32_t count)
{
    Iterator().put_Pos(position);
    return Iterator().Write(buffer, count);
}

void LogicalFile_Imp::FillBy(uint64_t position, uint32_t count, uint8_t value)
{
    if (count == 0)
        return;
    // Only the part of the buffer that will be written is set. A count of 10000 goes out as 4096,
    // 4096 and 1808 bytes, each write continuing where the last one left the position.
    const uint32_t chunk = std::min(count, kFillChunk);
    char buffer[kFillChunk];
    std::memset(buffer, value != 0 ? 0xFF : 0x00, chunk);
    Iterator().put_Pos(position);
    while (count > 0)
    {
        const uint32_t piece = std::min(count, chunk);
        Iterator().Write(buffer, piece);
        count -= piece;
    }
}

template <class T> T LogicalFile_Imp::ReadValue()
{
    // Zeroed first because a short read leaves the rest untouched. If one byte 0x12 arrives for a
    // uint16_t on a little-endian machine, the result is 0x0012, or 0x1200 when swapping.
    T value{};
    Iterator().Read(reinterpret_cast<char*>(&value), sizeof(T));
    return mNeedSwap ? Reversed(value) : value;
}

template <class T> void LogicalFile_Imp::WriteValue(T value)
{
    if (mNeedSwap)
        value = Reversed(value);
    Iterator().Write(reinterpret_cast<const char*>(&value), sizeof(T));
}

int8_t LogicalFile_Imp::Read_char()
{
    return ReadValue<int8_t>();
}

uint8_t LogicalFile_Imp::Read_uchar()
{
    return ReadValue<uint8_t>();
}

int16_t LogicalFile_Imp::Read_short()
{
    return ReadValue<int16_t>();
}

uint16_t LogicalFile_Imp::Read_ushort()
{
    return ReadValue<uint16_t>();
}

int32_t LogicalFile_Imp::Read_long()
{
    return ReadValue<int32_t>();
}

uint32_t LogicalFile_Imp::Read_ulong()
{
    return ReadValue<uint32_t>();
}

int64_t LogicalFile_Imp::Read_llong()
{
    return ReadValue<int64_t>();
}

uint64_t LogicalFile_Imp::Read_ullong()
{
    return ReadValue<uint64_t>();
}

float LogicalFile_Imp::Read_float()
{
    return ReadValue<float>();
}

double LogicalFile_Imp::Read_double()
{
    return ReadValue<double>();
}

// The parameter type alone fixes the width stored, here and in the writers below, so changing one
// changes the file layout.
void LogicalFile_Imp::Write_char(int8_t value)
{
    WriteValue(value);
}

void LogicalFile_Imp::Write_uchar(uint8_t value)
{
    WriteValue(value);
}

void LogicalFile_Imp::Write_short(int16_t value)
{
    WriteValue(value);
}

void LogicalFile_Imp::Write_ushort(uint16_t value)
{
    WriteValue(value);
}

void LogicalFile_Imp::Write_long(int32_t value)
{
    WriteValue(value);
}

void LogicalFile_Imp::Write_ulong(uint32_t value)
{
    WriteValue(value);
}

void LogicalFile_Imp::Write_llong(int64_t value)
{
    WriteValue(value);
}

void LogicalFile_Imp::Write_ullong(uint64_t value)
{
    WriteValue(value);
}

void LogicalFile_Imp::Write_float(float value)
{
    WriteValue(value);
}

void LogicalFile_Imp::Write_double(double value)
{
    WriteValue(value);
}

void LogicalFile_Imp::ThrowDamaged(const String& what) const
{
    // An embedded file is known by its volume's file and its number in the volume.
    const auto* embedded = static_cast<const I_File_Embedded*>(mFile->QueryInterface(IID_I_File_Embedded));
    const smart_ptr<I_Volume> volume = embedded ? embedded->get_Volume() : nullptr;
    // An embedded file without a volume falls back to its own location, and a missing path is
    // reported as an empty one.
    const smart_ptr<I_Location> location = volume ? volume->get_Location() : mFile->get_Location();
    const String* path = location ? location->get_Path() : nullptr;
    String text;
    if (embedded)
    {
        text = "embedded file ";
        text += String().setLLongAsHex(static_cast<int64_t>(embedded->get_NumericName()));
        text += ": ";
    }
    text += what;
    throw xOSFileError(ERR_OS_FILE_DAMAGED, path ? path->c_str() : u"", text.c_str());
}

} // namespace qmx

qmx::I_LogicalFile* CreateLogicalFile(qmx::I_File* file, uint32_t iteratorKind)
{
    // Answers null before the constructor could throw for a null file; its exception for an
    // unusable kind still reaches the caller.
    if (!file)
        return nullptr;
    return new qmx::LogicalFile_Imp(qmx::smart_ptr<qmx::I_File>(file), iteratorKind);
}
