// qmx::PiecewiseArray<T, kPiece>: an array of `size` elements, each a
// value-initialised T until it is written, kept in pieces of kPiece elements that are
// made when an element in them is first written. An array as long as an index has
// pages costs, right after it is made, a pointer for each piece and nothing for the
// elements: a search that touches a few pages makes a few pieces. Inserting or
// erasing an element moves every later one, as a vector does, skipping runs of
// pieces never made.
//
// Invariant: an element of a piece not made, and every element of a made piece at
// or past `size`, is a value-initialised T.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace qmx
{

template <class T, size_t kPiece> class PiecewiseArray
{
public:
    size_t size() const { return mSize; }

    // `count` value-initialised elements; the pieces made before are given back.
    void assign(size_t count)
    {
        mPieces.clear();
        mPieces.resize((count + kPiece - 1) / kPiece);
        mSize = count;
    }
    void clear() { assign(0); }

    // Element i (< size), or null while its piece is not made (the element is then a
    // value-initialised T).
    const T* Find(size_t i) const
    {
        const T* piece = mPieces[i / kPiece].get();
        return piece ? piece + i % kPiece : nullptr;
    }
    T* Find(size_t i) { return const_cast<T*>(static_cast<const PiecewiseArray*>(this)->Find(i)); }
    // Element i (< size), its piece made first when it is not.
    T& At(size_t i) { return Made(i / kPiece)[i % kPiece]; }

    // A value-initialised element at i (<= size); the elements from i on move up.
    void Insert(size_t i)
    {
        ++mSize;
        if (mPieces.size() * kPiece < mSize)
            mPieces.emplace_back();
        const size_t first = i / kPiece;
        for (size_t p = mPieces.size(); p-- > first;)
        {
            const size_t from = p == first ? i % kPiece : 0;
            T* below = p > first ? mPieces[p - 1].get() : nullptr;
            if (!mPieces[p] && !below)
                continue;
            T* piece = Made(p);
            // The piece's last element moved into the next piece before this one.
            for (size_t k = kPiece - 1; k > from; --k)
                piece[k] = std::move(piece[k - 1]);
            piece[from] = below ? std::move(below[kPiece - 1]) : T();
        }
    }

    // Removes element i (< size); the later elements move down.
    void Erase(size_t i)
    {
        const size_t first = i / kPiece;
        for (size_t p = first; p < mPieces.size(); ++p)
        {
            const size_t from = p == first ? i % kPiece : 0;
            T* above = p + 1 < mPieces.size() ? mPieces[p + 1].get() : nullptr;
            if (!mPieces[p] && !above)
                continue;
            T* piece = Made(p);
            for (size_t k = from; k + 1 < kPiece; ++k)
                piece[k] = std::move(piece[k + 1]);
            piece[kPiece - 1] = above ? std::move(above[0]) : T();
        }
        --mSize;
        if ((mSize + kPiece - 1) / kPiece < mPieces.size())
            mPieces.pop_back();
    }

    // Calls `visit`(element) for every element of every made piece (those of pieces
    // not made are value-initialised).
    template <class Visit> void ForEachMade(Visit visit)
    {
        for (const std::unique_ptr<T[]>& piece : mPieces)
            if (piece)
                for (size_t k = 0; k < kPiece; ++k)
                    visit(piece[k]);
    }

private:
    T* Made(size_t p)
    {
        if (!mPieces[p])
            mPieces[p].reset(new T[kPiece]());
        return mPieces[p].get();
    }

    std::vector<std::unique_ptr<T[]>> mPieces;
    size_t mSize = 0;
};

} // namespace qmx
