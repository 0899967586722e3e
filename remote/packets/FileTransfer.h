// Files in packets, in two forms.
//
// Inside one parameter (PutFile / GetFile): u64 file length, then, when the length
// is above 0 and below 0xFFFFFFFF, the file's bytes. A file of 0xFFFFFFFF bytes or
// more travels as its length alone, and GetFile refuses such a length. GetFile
// receives into a new file beside the target and renames it over the target only
// once the last byte arrived: a failed transfer leaves the target as it was.
//
// As chunk packets (SendFile / ReceiveFile), one packet per chunk: remote id 0,
// command 15, version 0x300; parameters u32 chunk length (at most 102400), u64
// bytes remaining after this chunk, then the chunk's bytes. An empty file is one
// chunk of length 0 with 0 remaining. The receiver answers each chunk with a packet
// without parameters: 79 to go on, 69 when it could not write the chunk.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Compressor;
class I_IStream;
class I_Location;
class I_OStream;
class I_PacketRcv;
class I_PacketSnd;

constexpr uint32_t kFileChunkCommand = 15;
constexpr uint32_t kFileChunkSize = 102400;
constexpr uint16_t kFileChunkVersion = 0x300;
// A PutFile length from which on no bytes follow.
constexpr uint64_t kFileLengthAlone = 0xFFFFFFFF;

// One parameter. A file whose bytes would take the packet past what it can frame
// (a total length, or an envelope's lengths, beyond 32 bits) throws xInternalError
// 0x99513 ERR_INTERNAL_INVALID_PARAMETER before the packet is touched; file errors
// pass through.
void PutFile(I_PacketSnd& packet, const smart_ptr<I_Location>& location);
// Replaces the file at the location by the one received, or leaves it as it was:
// a length of 0xFFFFFFFF or more, or one that claims more bytes than are left in
// a received packet, throws xConnectionError 0x82515 before anything is written;
// a packet that ends early throws 0x82515, file errors throw xOSFileError; a location without a
// path throws xInternalError 0x99513 before anything is read.
void GetFile(I_PacketRcv& packet, const smart_ptr<I_Location>& location);

// Sends the file in chunks, reading each answer: false as soon as one is not 79,
// true when the last chunk was taken. File, stream and packet failures pass through.
bool SendFile(const smart_ptr<I_Location>& location, I_OStream& out, I_IStream& in,
              const smart_ptr<I_Compressor>& compressor);
// Receives chunks until none remains, answering each, and then replaces the file
// at the location by them (as GetFile does: a failure leaves it as it was); a
// chunk that cannot be written is answered 69 and its failure passes on.
bool ReceiveFile(const smart_ptr<I_Location>& location, I_OStream& out, I_IStream& in,
                 const smart_ptr<I_Compressor>& compressor);

} // namespace qmx
