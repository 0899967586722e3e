// The byte-order signature written at the start of text exports and dumps.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/storage/files/I_FileIterator.h"

namespace qmx
{

class String;

// Writes the signature of the named encoding (names compared ignoring case; an
// empty name is UTF-16) at the iterator's position and flushes the iterator:
//   "", "UTF-16", "UTF16"   FF FE          "UTF-7", "UTF7"  2B 2F 76 38
//   "UTF-32", "UTF32"       FF FE 00 00    "SCSU"           0E FE FF
//   "UTF-8", "UTF8"         EF BB BF       "BOCU-1"         FB EE 28
//   "UTF-EBCDIC"            DD 73 66 73
// Returns the signature's length; 0, writing nothing, for any other name.
uint32_t WriteUnicodeSignature(const String& encoding, const smart_ptr<I_FileIterator>& iterator);

// Whether text in the named encoding is UTF-16 as it lies in memory, so that dumps
// read and write it without a converter: an empty name, "UTF-16", "UTF16",
// "UTF-16LE" and "UTF16LE", compared ignoring case.
bool IsMemoryUTF16(const String& encoding);

} // namespace qmx
