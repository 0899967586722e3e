/*
 * Turns journal headers and records into bytes and back, composing numbers byte by byte so that
 * the machine's own byte order does not matter. Records are appended to a string the caller owns,
 * each sealed with a checksum that begins with the header's salt, so writer and reader need the
 * same salt. Reading a record takes three steps in order: DecodeRecordHead bounds the count,
 * CheckRecord uses that count to find and compare the checksum, and DecodeRegion then rebuilds the
 * region.
 */
#include "engine/storage/journal/JournalFormat.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qmx
{

namespace journal
{

namespace
{

constexpr char kMagic[8] = {'Z', 'K', 'J', 'R', 'N', 'L', '\r', '\n'};
constexpr uint32_t kFirstVersion = 1;
constexpr uint32_t kFirstVersionWithSyncedRecords = 3;
constexpr uint32_t kGapDescriptorLength = 4;
// A run of zeros shorter than this stays in its record: leaving it out would save
// little more than the 4 bytes that describe it.
constexpr uint32_t kMinGap = 32;
// Slot 2, flags 2, segment field 4, length 8 and name length 2 bytes; the name follows.
constexpr uint32_t kEntryFixedLength = 18;
constexpr uint32_t kMaxNameLength = 255;

// Lowest byte first: 0x1234 at width 2 appends 0x34, then 0x12. Bits above the width are dropped,
// so the value must fit.
void Put(std::string& out, uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Begins with the highest byte. The cast to uint8_t keeps a negative char from spreading its sign
// bits over the value.
uint64_t Get(const char* bytes, int width)
{
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(bytes[i]);
    return value;
}

// Keeps the name a single component inside the journal's folder; a zero byte would cut it short in
// a system call.
bool IsValidName(const std::string& name)
{
    return !name.empty() && name.size() <= kMaxNameLength && name != "." && name != ".." &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

} // namespace

const Entry* Header::Find(uint16_t slot) const
{
    for (const Entry& entry : entries)
        if (entry.slot == slot)
            return &entry;
    return nullptr;
}

#if defined(__x86_64__)

namespace
{

// The functions that use the carry-less multiply instruction, called only where the
// processor has it.
#define ZK_FOLD_TARGET __attribute__((target("pclmul,sse4.1")))

ZK_FOLD_TARGET __m128i Load(const unsigned char* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// x times k, folded onto the 128 bits that follow it.
ZK_FOLD_TARGET __m128i Fold(__m128i x, __m128i k, __m128i next)
{
    // 0x00 multiplies the two low halves and 0x11 the two high halves. The xor of both products
    // has the same remainder as x moved forward by the distance that k encodes.
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// The CRC register (not inverted) after `count` bytes, a multiple of 16 and at least
// 64, from the register `crc`: four lanes of 16 bytes folded forward 64 bytes at a
// time by carry-less multiplication with x^(512+32) and x^(512-32) mod P, folded into
// one lane, reduced to 64 and then 32 bits (Barrett, with P and floor(x^64 / P)). The
// constants are those of the bit-reflected polynomial 0xEDB88320.
ZK_FOLD_TARGET uint32_t FoldCrc(uint32_t crc, const unsigned char* bytes, size_t count)
{
    const __m128i fold4 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i fold1 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i fold64 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);

    // The running register enters through the first 4 bytes, which is how a CRC continues over
    // further data.
    __m128i x1 = _mm_xor_si128(Load(bytes), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = Load(bytes + 16);
    __m128i x3 = Load(bytes + 32);
    __m128i x4 = Load(bytes + 48);
    bytes += 64;
    count -= 64;
    // With a count of 160, the first 64 bytes are loaded above, one round here takes 64 more, and
    // the 16-byte loop below takes the last 32 in two steps.
    for (; count >= 64; bytes += 64, count -= 64)
    {
        x1 = Fold(x1, fold4, Load(bytes));
        x2 = Fold(x2, fold4, Load(bytes + 16));
        x3 = Fold(x3, fold4, Load(bytes + 32));
        x4 = Fold(x4, fold4, Load(bytes + 48));
    }
    // The lanes lie 16 bytes apart, so each is folded by 16 bytes onto the next, and x4's place is
    // where the sum ends up.
    x1 = Fold(Fold(Fold(x1, fold1, x2), fold1, x3), fold1, x4);
    for (; count >= 16; bytes += 16, count -= 16)
        x1 = Fold(x1, fold1, Load(bytes));

    // 128 bits to 64.
    __m128i x = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, fold1, 0x10));
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), fold64, 0x00), _mm_srli_si128(x, 4));
    // 64 bits to 32.
    __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x, low32), poly, 0x10);
    q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), poly, 0x00);
    return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x, q), 1));
}

#undef ZK_FOLD_TARGET

bool CanFold()
{
    // Asked once and kept. On a processor without these instructions FoldCrc would end in an
    // illegal instruction.
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return can;
}

} // namespace

#endif

uint32_t Crc32(uint32_t crc, const void* bytes, size_t count)
{
    const unsigned char* at = static_cast<const unsigned char*>(bytes);
#if defined(__x86_64__)
    // The journal checksums whole blocks: folding takes them several times faster
    // than zlib's tables; the last bytes of fewer than 16 go to zlib.
    if (count >= 64 && CanFold())
    {
        // Rounded down to a multiple of 16: 100 bytes give 96 to folding and 4 to zlib.
        const size_t whole = count & ~size_t(15);
        // zlib takes and returns the inverted register while FoldCrc works on the plain one.
        // Inverting on both sides lets zlib continue from this result.
        crc = ~FoldCrc(~crc, at, whole);
        at += whole;
        count -= whole;
    }
#endif
    return static_cast<uint32_t>(crc32(crc, at, static_cast<uInt>(count)));
}

std::string EncodeHeader(const Header& header)
{
    std::string out(kMagic, sizeof kMagic);
    Put(out, 0, 4); // the length, set below
    Put(out, header.version, 4);
    Put(out, header.salt, 8);
    Put(out, header.entries.size(), 2);
    Put(out, 0, 2);
    if (header.version >= kFirstVersionWithSyncedRecords)
        Put(out, header.syncedRecords, 8);
    for (const Entry& entry : header.entries)
    {
        Put(out, entry.slot, 2);
        Put(out, entry.present ? 1 : 0, 2);
        Put(out, entry.segmentField, 4);
        Put(out, entry.length, 8);
        Put(out, entry.name.size(), 2);
        out += entry.name;
    }
    // The length counts the 4 checksum bytes still to come, and it must be in place before the
    // checksum is taken over it. One entry with an 8-letter name in version 3 gives 36 + 18 + 8 +
    // 4 = 66.
    const uint32_t length = static_cast<uint32_t>(out.size() + 4);
    for (int i = 0; i < 4; ++i)
        out[8 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    Put(out, Crc32(0, out.data(), out.size()), 4);
    return out;
}

uint32_t DeclaredHeaderLength(const char* bytes, size_t size)
{
    // 12 bytes cover the magic and the length field. The result is only what the bytes claim;
    // DecodeHeader tests its range.
    if (size < 12 || std::memcmp(bytes, kMagic, sizeof kMagic) != 0)
        return 0;
    return static_cast<uint32_t>(Get(bytes + 8, 4));
}

// Fields go into a local header that is moved out at the very end, so a rejected header leaves the
// caller's object unchanged.
uint32_t DecodeHeader(const char* bytes, size_t size, Header& header)
{
    const uint32_t length = DeclaredHeaderLength(bytes, size);
    // Must come before the checksum: a length below 4 would wrap in length - 4, and one above size
    // would read past the buffer.
    if (length < kMinHeaderLength || length > kMaxHeaderLength || length > size)
        return 0;
    if (Crc32(0, bytes, length - 4) != static_cast<uint32_t>(Get(bytes + length - 4, 4)))
        return 0;
    const uint32_t version = static_cast<uint32_t>(Get(bytes + 12, 4));
    if (version < kFirstVersion || version > kVersion || Get(bytes + 26, 2) != 0)
        return 0;
    const uint32_t count = static_cast<uint32_t>(Get(bytes + 24, 2));
    if (count == 0 || count > kSlotCount)
        return 0;
    Header decoded;
    decoded.version = version;
    decoded.salt = Get(bytes + 16, 8);
    uint32_t at = 28;
    const uint32_t end = length - 4;
    if (version >= kFirstVersionWithSyncedRecords)
    {
        // The minimum length of 32 puts end at 28 or more, so the unsigned difference cannot wrap.
        if (end - at < 8)
            return 0;
        decoded.syncedRecords = Get(bytes + at, 8);
        at += 8;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        if (end - at < kEntryFixedLength)
            return 0;
        Entry entry;
        entry.slot = static_cast<uint16_t>(Get(bytes + at, 2));
        const uint64_t flags = Get(bytes + at + 2, 2);
        entry.segmentField = static_cast<uint32_t>(Get(bytes + at + 4, 4));
        entry.length = Get(bytes + at + 8, 8);
        const uint32_t nameLength = static_cast<uint32_t>(Get(bytes + at + 16, 2));
        at += kEntryFixedLength;
        // The name length is compared with the bytes left before the name is read, which also
        // keeps at from passing end.
        if (flags > 1 || entry.slot >= kSlotCount || nameLength > end - at)
            return 0;
        // Strictly rising slots rule out duplicates, so the first match in Find is the only one.
        if (!decoded.entries.empty() && entry.slot <= decoded.entries.back().slot)
            return 0;
        entry.present = flags == 1;
        if (!entry.present && (entry.length != 0 || entry.segmentField != 0))
            return 0;
        entry.name.assign(bytes + at, nameLength);
        at += nameLength;
        if (!IsValidName(entry.name))
            return 0;
        decoded.entries.push_back(std::move(entry));
    }
    // Bytes left between the last entry and the checksum mean that the entry count and the length
    // disagree.
    if (at != end)
        return 0;
    header = std::move(decoded);
    return length;
}

namespace
{

// The checksum of a record's first `count` bytes at `record`, salted.
uint32_t RecordCrc(uint64_t salt, const char* record, size_t count)
{
    // Laid out lowest byte first, so that a journal gives the same checksum on machines of either
    // byte order.
    char saltBytes[8];
    for (int i = 0; i < 8; ++i)
        saltBytes[i] = static_cast<char>((salt >> (8 * i)) & 0xFF);
    return Crc32(Crc32(0, saltBytes, sizeof saltBytes), record, count);
}

void PutHead(std::string& out, uint16_t type, uint16_t slot, uint32_t count, uint64_t position)
{
    Put(out, type, 2);
    Put(out, slot, 2);
    Put(out, count, 4);
    Put(out, position, 8);
}

// Must come last, once head and body are complete. The checksum begins at start because out may
// already hold other records.
void SealRecord(std::string& out, size_t start, uint64_t salt)
{
    Put(out, RecordCrc(salt, out.data() + start, out.size() - start), 4);
}

// Copied with memcpy because the bytes need not be aligned for a 64-bit read. The word is only
// compared with zero, so byte order does not matter.
uint64_t WordAt(const char* bytes, uint32_t at)
{
    uint64_t word;
    std::memcpy(&word, bytes + at, sizeof word);
    return word;
}

// The longest run of zeros in the bytes that holds an aligned zero word (no shorter
// run is worth leaving out): its start into `at`, its length returned, 0 for none.
uint32_t LongestZeroRun(const char* bytes, uint32_t count, uint32_t& at)
{
    constexpr uint32_t kWord = sizeof(uint64_t);
    uint32_t best = 0;
    at = 0;
    // Looking at aligned words alone is enough: a run of 15 or more zeros covers a whole aligned
    // word wherever it starts, and AppendOldBytes uses no run below kMinGap.
    for (uint32_t i = 0; i + kWord <= count;)
    {
        if (WordAt(bytes, i) != 0)
        {
            i += kWord;
            continue;
        }
        // With zeros at bytes 5 to 50, the word at 8 is the first zero one. The start goes back to
        // 5, the end advances by words to 48 and by bytes to 51, and the search resumes at 56.
        uint32_t start = i;
        while (start > 0 && bytes[start - 1] == 0)
            --start;
        uint32_t end = i + kWord;
        while (end + kWord <= count && WordAt(bytes, end) == 0)
            end += kWord;
        while (end < count && bytes[end] == 0)
            ++end;
        // Of runs equally long, the first is kept.
        if (end - start > best)
        {
            best = end - start;
            at = start;
        }
        // The word that holds bytes[end] is not zero.
        i = (end / kWord + 1) * kWord;
    }
    return best;
}

} // namespace

void AppendRecord(std::string& out, uint64_t salt, uint16_t type, uint16_t slot, uint64_t position,
                  const char* bytes, uint32_t count)
{
    const size_t start = out.size();
    PutHead(out, type, slot, count, position);
    out.append(bytes, count);
    SealRecord(out, start, salt);
}

void AppendOldBytes(std::string& out, uint64_t salt, uint16_t slot, uint64_t position, const char* bytes,
                    uint32_t count)
{
    uint32_t gapAt = 0;
    const uint32_t gap = LongestZeroRun(bytes, count, gapAt);
    if (gap < kMinGap)
    {
        AppendRecord(out, salt, kRecordOldBytes, slot, position, bytes, count);
        return;
    }
    const size_t start = out.size();
    // The count covers the descriptor and the bytes kept. A region of 4096 bytes with 3000 zeros
    // from byte 1000 on gives 4 + 1096 = 1100: 1000 bytes before the run and 96 after it.
    PutHead(out, kRecordOldBytesGapped, slot, kGapDescriptorLength + count - gap, position);
    Put(out, gapAt, 2);
    Put(out, gap, 2);
    out.append(bytes, gapAt);
    out.append(bytes + gapAt + gap, count - gapAt - gap);
    SealRecord(out, start, salt);
}

// Judges the head by itself. Whether the slot has an entry in the header, and whether the region
// lies within that entry's length, is not tested here.
bool DecodeRecordHead(const char* head, Record& record, uint32_t version)
{
    record.type = static_cast<uint16_t>(Get(head, 2));
    record.slot = static_cast<uint16_t>(Get(head + 2, 2));
    record.count = static_cast<uint32_t>(Get(head + 4, 4));
    record.position = Get(head + 8, 8);
    record.length = 0;
    // The limit on the position keeps position plus a region's length from wrapping, and the limit
    // on the count bounds the body to be read next.
    if (record.type == kRecordOldBytes)
        return record.count >= 1 && record.count <= kBlockSize && record.position <= UINT64_MAX - kBlockSize;
    if (record.type == kRecordOldBytesGapped)
        return version >= 2 && record.count >= kGapDescriptorLength &&
               record.count <= kGapDescriptorLength + kBlockSize && record.position <= UINT64_MAX - kBlockSize;
    return record.type == kRecordCreated && record.count == 0 && record.position == 0;
}

// Continues one checksum over head and body, which may lie in separate buffers, and so matches
// what SealRecord computed over the joined bytes. The count must have passed DecodeRecordHead, as
// it locates the stored checksum.
bool CheckRecord(const char* head, const char* body, uint64_t salt, const Record& record)
{
    uint32_t crc = RecordCrc(salt, head, kRecordHeadLength);
    crc = Crc32(crc, body, record.count);
    return crc == static_cast<uint32_t>(Get(body + record.count, 4));
}

bool DecodeRegion(const char* body, Record& record, char* region)
{
    if (record.type == kRecordOldBytes)
    {
        std::memcpy(region, body, record.count);
        record.length = record.count;
        return true;
    }
    if (record.type != kRecordOldBytesGapped)
        return false;
    const uint32_t gapAt = static_cast<uint32_t>(Get(body, 2));
    const uint32_t gap = static_cast<uint32_t>(Get(body + 2, 2));
    const uint32_t stored = record.count - kGapDescriptorLength;
    // The count limit in DecodeRecordHead leaves at most 4096 stored bytes, so this keeps the
    // region within its buffer: 1096 stored bytes allow a run of up to 3000. gapAt may equal
    // stored, when the run ends the region; an all-zero region stores no bytes at all.
    if (gapAt > stored || gap > kBlockSize - std::min(stored, kBlockSize) || stored + gap == 0)
        return false;
    const char* bytes = body + kGapDescriptorLength;
    std::memcpy(region, bytes, gapAt);
    std::memset(region + gapAt, 0, gap);
    // With gapAt 1000, gap 3000 and 1096 stored bytes, the last 96 go to byte 4000 and the length
    // becomes 4096.
    std::memcpy(region + gapAt + gap, bytes + gapAt, stored - gapAt);
    record.length = stored + gap;
    return true;
}

} // namespace journal

} // namespace qmx
