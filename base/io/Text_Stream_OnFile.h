// A text stream on a file that starts its text with the UTF-16LE byte-order mark.
//
// File form (when written from position 0): FF FE, then the UTF-16LE units of the text.
#pragma once

#include <cstdint>

#include "base/io/File_Stream_T.h"

namespace qmx
{

class Text_Stream_OnFile : public File_Stream_T<Text_Stream>
{
public:
    // Writes the mark at the file's current position and flushes the file; errors
    // of the file propagate.
    explicit Text_Stream_OnFile(const smart_ptr<I_File>& file);
    ~Text_Stream_OnFile() override;

    // kFromStart counts from the end of the mark; other origins as the file stream.
    // Tell is not adjusted: right after the mark it is 2.
    uint64_t Seek(uint64_t position, ESeekMode origin) override;

private:
    // Bytes of the mark.
    uint32_t mTextStart = 0;
};

} // namespace qmx
