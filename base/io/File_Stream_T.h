// A stream whose medium is a file: reads and writes go to the file at its current
// position, so the stream has no position of its own and shares the file's.
#pragma once

#include <cstdint>

#include "base/io/I_File.h"
#include "base/io/Text_Stream.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

// The one instance is File_Stream_T<Text_Stream>. Its interface table holds only
// id 902 (the input side); callers that need the output side take the object's
// I_OStream part directly.
template <class S> class File_Stream_T : public S
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Holds one reference to the file.
    explicit File_Stream_T(const smart_ptr<I_File>& file);
    // Releases the file without flushing or closing it.
    ~File_Stream_T() override;

    uint32_t DoGet(void* buffer, uint32_t count) override;
    uint32_t DoPut(const void* buffer, uint32_t count) override;
    // The file's position and length; Flush and Close are the file's.
    uint64_t Tell() const override;
    uint64_t get_ByteSize() const override;
    void Flush() override;
    void Close() override;
    // Moves the file's position by the origin and returns it; an origin outside
    // ESeekMode returns 0xFFFFFFFF and moves nothing.
    uint64_t Seek(uint64_t position, ESeekMode origin) override;

    // Whether the last error is ERR_STREAM_EOF (0x60508), which only a subclass sets.
    bool get_Eof() const override;
    bool CanRead() const override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

protected:
    smart_ptr<I_File> mFile;
};

extern template class File_Stream_T<Text_Stream>;

} // namespace qmx
