// qmx::ChunkedArray<T, kChunk>: an array of `size` elements, each a
// value-initialised T until it is written, kept in chunks of kChunk elements that are
// made when an element in them is first written. An array as long as an index has
// pages costs, right after it is made, a pointer for each chunk and nothing for the
// elements: a search that touches a few pages makes a few chunks. Inserting or
// erasing an element moves every later one, as a vector does, skipping runs of
// chunks never made.
//
// Invariant: an element of a chunk not made, and every element of a made chunk at
// or past `size`, is a value-initialised T.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace qmx
{

template <class T, size_t kChunk> class ChunkedArray
{
public:
    size_t size() const { return mSize; }

    // `count` value-initialised elements; the chunks made before are given back.
    void assign(size_t count)
    {
        mChunks.clear();
        mChunks.resize((count + kChunk - 1) / kChunk);
        mSize = count;
    }
    void clear() { assign(0); }

    // Element i (< size), or null while its chunk is not made (the element is then a
    // value-initialised T).
    const T* Find(size_t i) const
    {
        const T* chunk = mChunks[i / kChunk].get();
        return chunk ? chunk + i % kChunk : nullptr;
    }
    T* Find(size_t i) { return const_cast<T*>(static_cast<const ChunkedArray*>(this)->Find(i)); }
    // Element i (< size), its chunk made first when it is not.
    T& At(size_t i) { return Made(i / kChunk)[i % kChunk]; }

    // A value-initialised element at i (<= size); the elements from i on move up.
    void Insert(size_t i)
    {
        ++mSize;
        if (mChunks.size() * kChunk < mSize)
            mChunks.emplace_back();
        const size_t first = i / kChunk;
        for (size_t p = mChunks.size(); p-- > first;)
        {
            const size_t from = p == first ? i % kChunk : 0;
            T* below = p > first ? mChunks[p - 1].get() : nullptr;
            if (!mChunks[p] && !below)
                continue;
            T* chunk = Made(p);
            // The chunk's last element moved into the next chunk before this one.
            // One block move (a memmove for plain elements), not an element at a time.
            std::move_backward(chunk + from, chunk + kChunk - 1, chunk + kChunk);
            chunk[from] = below ? std::move(below[kChunk - 1]) : T();
        }
    }

    // Removes element i (< size); the later elements move down.
    void Erase(size_t i)
    {
        const size_t first = i / kChunk;
        for (size_t p = first; p < mChunks.size(); ++p)
        {
            const size_t from = p == first ? i % kChunk : 0;
            T* above = p + 1 < mChunks.size() ? mChunks[p + 1].get() : nullptr;
            if (!mChunks[p] && !above)
                continue;
            T* chunk = Made(p);
            std::move(chunk + from + 1, chunk + kChunk, chunk + from);
            chunk[kChunk - 1] = above ? std::move(above[0]) : T();
        }
        --mSize;
        if ((mSize + kChunk - 1) / kChunk < mChunks.size())
            mChunks.pop_back();
    }

    // Calls `visit`(element) for every element of every made chunk (those of chunks
    // not made are value-initialised).
    template <class Visit> void ForEachMade(Visit visit)
    {
        for (const std::unique_ptr<T[]>& chunk : mChunks)
            if (chunk)
                for (size_t k = 0; k < kChunk; ++k)
                    visit(chunk[k]);
    }

private:
    T* Made(size_t p)
    {
        if (!mChunks[p])
            mChunks[p].reset(new T[kChunk]());
        return mChunks[p].get();
    }

    std::vector<std::unique_ptr<T[]>> mChunks;
    size_t mSize = 0;
};

} // namespace qmx
