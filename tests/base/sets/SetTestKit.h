// Small makers and views shared by the record-id set tests. The views read the
// sets directly (array buffer, membership), never through an iterator, so that
// the iterator tests stand on their own.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "tests/support/MemoryBinaryStream.h"

namespace qmx::test
{

using Ids = std::vector<uint32_t>;
using Bytes = std::vector<uint8_t>;

inline smart_ptr<ArraySet> MakeArray(std::initializer_list<uint32_t> ids, uint32_t capacity = 0)
{
    smart_ptr<ArraySet> set(new ArraySet(capacity));
    for (uint32_t id : ids)
        set->Append(id);
    return set;
}

inline smart_ptr<BitSet> MakeBits(uint32_t maxValue, std::initializer_list<uint32_t> ids)
{
    smart_ptr<BitSet> set(new BitSet(maxValue));
    for (uint32_t id : ids)
        set->Append(id);
    return set;
}

// The used ids of an array set, in array order.
inline Ids Items(const ArraySet& set)
{
    return Ids(set.get_Begin(), set.get_End());
}

// The members of a bit set of either kind, ascending, found with Include.
inline Ids Members(const BitSet& set)
{
    Ids ids;
    for (uint64_t id = 1; id <= set.get_MaxValue(); ++id)
    {
        if (set.Include(static_cast<uint32_t>(id)))
            ids.push_back(static_cast<uint32_t>(id));
    }
    return ids;
}

inline Ids Range(uint32_t first, uint32_t last)
{
    Ids ids;
    for (uint32_t id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

// The stream form that `set` writes into a binary stream.
inline Bytes StreamForm(const Set& set)
{
    smart_ptr<MemoryBinaryStream> stream(new MemoryBinaryStream());
    set.To(smart_ptr<I_OStream>(stream.get()), true);
    return stream->get_Bytes();
}

// A binary stream that reads `bytes`.
inline smart_ptr<I_IStream> Reading(Bytes bytes)
{
    return smart_ptr<I_IStream>(new MemoryBinaryStream(std::move(bytes)));
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline Bytes LittleEndian(uint32_t value)
{
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

inline Bytes BigEndian(uint32_t value)
{
    return {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

} // namespace qmx::test
