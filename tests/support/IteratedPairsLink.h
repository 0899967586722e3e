// Doubles of what a link offers a merge join:
// - PairListIterator: an index iterator over a list of (key, RecID) pairs kept in
//   ascending (key, RecID) order, unique or not as told; keys are Unsigned Long
//   values. A move past either end leaves no current pair (RecID 0). Every move
//   (FirstPair, NextPair, PrevPair, NextDistinctValue, and so the steps of
//   FindForward) of the iterator and of its clones is counted in one shared counter.
// - IteratedPairsLink: a PairsLink whose get_IndexIterator answers such iterators,
//   shaped as the engine's links shape theirs:
//     OfferBinaryIterators: the binary links with a many side, from the linked
//       pairs: a One side offers every existing record of its table as its own key
//       (unique); a Many side offers (partner, record) pairs;
//     OfferValueIterators: a link on values, from a key value per record on each
//       side: each side offers (value, record) for its records with a value, and
//       the linked pairs become every pair of records with equal values.
//   Without an offer it answers null, as a link without iterators does.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/index/iterators/IndexIterator_Imp.h"
#include "tests/support/PairsLink.h"

namespace qmx
{
namespace test
{

struct KeyedRecord
{
    uint32_t key;
    uint32_t recID;
};

class PairListIterator : public IndexIterator_Imp
{
public:
    PairListIterator(std::vector<KeyedRecord> pairs, bool unique, std::shared_ptr<uint32_t> moves);

    smart_ptr<I_IndexIterator> Clone() const override;
    smart_ptr<I_Value> get_BaseValue() const override;
    uint32_t get_DistinctValuesCount() const override;
    bool get_IsUnique() const override { return mUnique; }
    void get_Value(I_Value& value) override;
    uint32_t get_ValueCount() override;
    uint32_t get_RecID() const override;
    uint32_t FirstPair() override;
    uint32_t NextPair(bool* newValue) override;
    uint32_t PrevPair(bool* newValue) override;
    uint32_t NextDistinctValue() override;
    bool AttachToPage(uint32_t, bool) override { return true; }
    // Only from a PairListIterator over the same pairs.
    bool Assign(const I_IndexIterator& other) override;
    void AppendDistinctValue(const I_Value&, uint32_t) override {}
    void AppendRecID(uint32_t) override {}

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    PairListIterator(std::shared_ptr<const std::vector<KeyedRecord>> pairs, bool unique,
                     std::shared_ptr<uint32_t> moves, size_t position);

    uint32_t MoveTo(size_t position);

    std::shared_ptr<const std::vector<KeyedRecord>> mPairs;
    bool mUnique;
    std::shared_ptr<uint32_t> mMoves;
    size_t mPosition = kNone;
};

class IteratedPairsLink : public PairsLink
{
public:
    enum ESide : uint16_t
    {
        kSideMany = 0,
        kSideOne = 1
    };

    using PairsLink::PairsLink;

    void OfferBinaryIterators(ESide left, ESide right);
    // `leftKeys` and `rightKeys` map RecIDs to key values; the linked pairs are
    // replaced. The kind becomes kLinkKind_OnValues.
    void OfferValueIterators(const std::map<uint32_t, uint32_t>& leftKeys, bool leftUnique,
                             const std::map<uint32_t, uint32_t>& rightKeys, bool rightUnique);

    // The moves of every iterator handed out.
    uint32_t get_Moves() const { return *mMoves; }
    void ResetMoves() { *mMoves = 0; }

    // The left table's iterator for the left table (for a link of a table to
    // itself: for side 1), the right table's for the right table (side 0); null
    // without an offer or for another table.
    smart_ptr<I_IndexIterator> get_IndexIterator(smart_ptr<const I_Table> table, uint16_t side) const override;

private:
    struct Offer
    {
        std::vector<KeyedRecord> pairs;
        bool unique = false;
    };

    Offer mLeftOffer;
    Offer mRightOffer;
    bool mOffered = false;
    std::shared_ptr<uint32_t> mMoves = std::make_shared<uint32_t>(0);
};

} // namespace test
} // namespace qmx
