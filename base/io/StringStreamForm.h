// Stream form of a qmx::String, written through the stream's typed operations:
//
//   int32   length in UTF-16 units
//   bool    only when length > 0: true when the text goes in its 8-bit form
//   bytes   single-byte: `length` bytes of the 8-bit form (the string's own
//           converter); otherwise the `length` units as raw bytes (2 × length)
//
// An empty string is the length 0 alone.
#pragma once

#include "base/io/I_Stream.h"

namespace qmx
{

class String;

// The 8-bit form is written when the string is single-byte and its 8-bit text
// really holds `length` non-zero bytes; otherwise the units are.
I_OStream& operator<<(I_OStream& stream, const String& text);

// Reads the form back into `text`. A negative length throws xExternalError
// ERR_STREAM_READ_ERROR (0x6050A); a stream that ends before the text does throws
// xExternalError ERR_STREAM_EOF (0x60508). Either leaves `text` unchanged, and
// memory grows only with the bytes that really arrive, whatever length the stream
// claims.
I_IStream& operator>>(I_IStream& stream, String& text);

} // namespace qmx
