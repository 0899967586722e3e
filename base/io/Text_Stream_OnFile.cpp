/*
 * Writes a byte-order mark as the stream is made, then shifts seeks from the start past it.
 */
#include "base/io/Text_Stream_OnFile.h"

#include "base/text/FileSignatures.h"

namespace qmx
{

Text_Stream_OnFile::Text_Stream_OnFile(const smart_ptr<I_File>& file) : File_Stream_T<Text_Stream>(file)
{
    uint32_t length = 0;
    const uint8_t* mark = Get_FileSignature_UTF_16(&length);
    mTextStart = length;
    mFile->Write(reinterpret_cast<const char*>(mark), length);
    mFile->Flush();
}

Text_Stream_OnFile::~Text_Stream_OnFile() = default;

uint64_t Text_Stream_OnFile::Seek(uint64_t position, ESeekMode origin)
{
    // With the 2-byte mark, position 10 from the start becomes byte 12 of the file.
    if (origin == kFromStart)
        position += mTextStart;
    return File_Stream_T<Text_Stream>::Seek(position, origin);
}

} // namespace qmx
