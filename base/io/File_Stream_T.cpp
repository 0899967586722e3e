/*
 * Backs a text stream with a file by passing raw reads and writes, position, length, flush and
 * close on to the file it holds. No data or position is kept here, so moving the file's position
 * elsewhere moves the stream too. End of input is judged from the recorded error, not from the
 * position.
 */
#include "base/io/File_Stream_T.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrStreamEof = 0x60508; // ERR_STREAM_EOF
constexpr uint64_t kBadOrigin = 0xFFFFFFFF;

} // namespace

template <class S> File_Stream_T<S>::File_Stream_T(const smart_ptr<I_File>& file) : mFile(file) {}

template <class S> File_Stream_T<S>::~File_Stream_T() = default;

template <class S> uint32_t File_Stream_T<S>::DoGet(void* buffer, uint32_t count)
{
    return mFile->Read(static_cast<char*>(buffer), count);
}

template <class S> uint32_t File_Stream_T<S>::DoPut(const void* buffer, uint32_t count)
{
    return mFile->Write(static_cast<const char*>(buffer), count);
}

template <class S> uint64_t File_Stream_T<S>::Tell() const
{
    return mFile->get_Pos();
}

template <class S> uint64_t File_Stream_T<S>::get_ByteSize() const
{
    return mFile->get_Length();
}

template <class S> void File_Stream_T<S>::Flush()
{
    mFile->Flush();
}

template <class S> void File_Stream_T<S>::Close()
{
    mFile->Close();
}

template <class S> uint64_t File_Stream_T<S>::Seek(uint64_t position, ESeekMode origin)
{
    const uint64_t current = mFile->get_Pos();
    uint64_t target;
    // The origin gives the direction of an unsigned distance: in a file of 100 bytes, 10 with
    // kBackFromEnd gives 90.
    switch (origin)
    {
    case kFromStart:
        target = position;
        break;
    case kFromCurrent:
        target = current + position;
        break;
    case kBackFromCurrent:
        target = current - position;
        break;
    case kBackFromEnd:
        target = mFile->get_Length() - position;
        break;
    default:
        return kBadOrigin;
    }
    mFile->put_Pos(target);
    return target;
}

template <class S> bool File_Stream_T<S>::get_Eof() const
{
    return this->mLastError == kErrStreamEof;
}

template <class S> bool File_Stream_T<S>::CanRead() const
{
    // Any other recorded error still answers true.
    return this->mLastError != kErrStreamEof;
}

template <class S> const INTERFACE_ITEM* File_Stream_T<S>::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_IStream, OffsetOf<I_IStream>(this)}, {0, 0}};
    return table;
}

// The members are defined in this source and the header declares the instance extern, so without
// this line its users would not link.
template class File_Stream_T<Text_Stream>;

} // namespace qmx
