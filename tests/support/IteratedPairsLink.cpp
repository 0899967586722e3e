/*
 * Turns a link's pairs into sorted lists of keys and records and walks them with index iterators.
 * The two offer methods build one list per side, and get_IndexIterator hands out an iterator over
 * a copy of the fitting list, so a later offer does not disturb iterators already given. Clones
 * share that copy but keep their own positions, while the link, its iterators and their clones
 * count moves in one shared number.
 */
#include "tests/support/IteratedPairsLink.h"

#include <algorithm>
#include <utility>

#include "base/object/I_Table.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"

namespace qmx
{
namespace test
{

namespace
{

// Equal keys must stand next to each other, since the distinct count and NextDistinctValue compare
// neighbours only. RecID breaks ties, so the walk order does not depend on the order of insertion.
void SortPairs(std::vector<KeyedRecord>& pairs)
{
    std::sort(pairs.begin(), pairs.end(),
              [](const KeyedRecord& a, const KeyedRecord& b)
              { return a.key != b.key ? a.key < b.key : a.recID < b.recID; });
}

std::vector<KeyedRecord> EveryRecord(const I_Table& table)
{
    std::vector<KeyedRecord> pairs;
    const smart_ptr<BitSet> all = table.SelectAllRecords();
    if (!all)
        return pairs;
    const smart_ptr<SetIterator> walk = all->get_Iterator();
    // RecID 0 marks the end of the set, so an empty set gives no pairs.
    for (uint32_t id = walk->FirstItem(); id != 0; id = walk->NextItem())
        pairs.push_back({id, id});
    return pairs;
}

} // namespace

PairListIterator::PairListIterator(std::vector<KeyedRecord> pairs, bool unique, std::shared_ptr<uint32_t> moves)
    : mPairs(std::make_shared<const std::vector<KeyedRecord>>(std::move(pairs))), mUnique(unique),
      mMoves(std::move(moves))
{
}

PairListIterator::PairListIterator(std::shared_ptr<const std::vector<KeyedRecord>> pairs, bool unique,
                                   std::shared_ptr<uint32_t> moves, size_t position)
    : mPairs(std::move(pairs)), mUnique(unique), mMoves(std::move(moves)), mPosition(position)
{
}

smart_ptr<I_IndexIterator> PairListIterator::Clone() const
{
    return smart_ptr<I_IndexIterator>(new PairListIterator(mPairs, mUnique, mMoves, mPosition));
}

smart_ptr<I_Value> PairListIterator::get_BaseValue() const
{
    return smart_ptr<I_Value>(CreateValueULong(false));
}

// Counts the places where a key differs from the one before it: keys 3, 3, 5 give 2, and an empty
// list gives 0.
uint32_t PairListIterator::get_DistinctValuesCount() const
{
    uint32_t count = 0;
    for (size_t i = 0; i < mPairs->size(); ++i)
        count += i == 0 || (*mPairs)[i].key != (*mPairs)[i - 1].key;
    return count;
}

void PairListIterator::get_Value(I_Value& value)
{
    if (mPosition != kNone)
        value.put_ULong((*mPairs)[mPosition].key);
}

uint32_t PairListIterator::get_ValueCount()
{
    if (mPosition == kNone)
        return 0;
    const uint32_t key = (*mPairs)[mPosition].key;
    return static_cast<uint32_t>(
        std::count_if(mPairs->begin(), mPairs->end(), [key](const KeyedRecord& pair) { return pair.key == key; }));
}

uint32_t PairListIterator::get_RecID() const
{
    return mPosition == kNone ? 0 : (*mPairs)[mPosition].recID;
}

// The move methods set the position only through here, which keeps the shared count right. A
// position at or past the end, kNone among them, becomes kNone, and that attempt is counted as
// well.
uint32_t PairListIterator::MoveTo(size_t position)
{
    ++*mMoves;
    mPosition = position < mPairs->size() ? position : kNone;
    return get_RecID();
}

uint32_t PairListIterator::FirstPair()
{
    return MoveTo(0);
}

uint32_t PairListIterator::NextPair(bool* newValue)
{
    if (mPosition == kNone)
        return MoveTo(kNone);
    const uint32_t key = (*mPairs)[mPosition].key;
    const uint32_t recID = MoveTo(mPosition + 1);
    // After the last pair mPosition is kNone, so recID is tested first to keep the list from being
    // indexed with it.
    if (newValue)
        *newValue = recID == 0 || (*mPairs)[mPosition].key != key;
    return recID;
}

uint32_t PairListIterator::PrevPair(bool* newValue)
{
    // Position 0 has no pair before it, so the step leaves no current pair, yet it still counts as
    // a move.
    if (mPosition == kNone || mPosition == 0)
        return MoveTo(kNone);
    const uint32_t key = (*mPairs)[mPosition].key;
    const uint32_t recID = MoveTo(mPosition - 1);
    if (newValue)
        *newValue = (*mPairs)[mPosition].key != key;
    return recID;
}

// A jump over equal keys is one move however many pairs it skips: in (3, 1), (3, 4), (5, 2) it
// goes from the first pair straight to RecID 2.
uint32_t PairListIterator::NextDistinctValue()
{
    if (mPosition == kNone)
        return MoveTo(kNone);
    size_t next = mPosition + 1;
    while (next < mPairs->size() && (*mPairs)[next].key == (*mPairs)[mPosition].key)
        ++next;
    return MoveTo(next);
}

bool PairListIterator::Assign(const I_IndexIterator& other)
{
    const auto* same = dynamic_cast<const PairListIterator*>(&other);
    // A position has meaning only within the same list object, which clones share. Iterators from
    // two get_IndexIterator calls hold separate copies and are refused even when their pairs are
    // equal. A successful assignment counts no move.
    if (!same || same->mPairs != mPairs)
        return false;
    mPosition = same->mPosition;
    return true;
}

void IteratedPairsLink::OfferBinaryIterators(ESide left, ESide right)
{
    // A Many side keys each of its records by its partner.
    std::vector<KeyedRecord> leftByPartner;
    std::vector<KeyedRecord> rightByPartner;
    for (const auto& [l, r] : get_Pairs())
    {
        // The linked pair (7, 2) gives the left side key 2 with record 7, and the right side key 7
        // with record 2.
        leftByPartner.push_back({r, l});
        rightByPartner.push_back({l, r});
    }
    mLeftOffer.unique = left == kSideOne;
    mLeftOffer.pairs = mLeftOffer.unique ? EveryRecord(*get_Table(1)) : leftByPartner;
    mRightOffer.unique = right == kSideOne;
    mRightOffer.pairs = mRightOffer.unique ? EveryRecord(*get_Table(2)) : rightByPartner;
    SortPairs(mLeftOffer.pairs);
    SortPairs(mRightOffer.pairs);
    mOffered = true;
}

void IteratedPairsLink::OfferValueIterators(const std::map<uint32_t, uint32_t>& leftKeys, bool leftUnique,
                                            const std::map<uint32_t, uint32_t>& rightKeys, bool rightUnique)
{
    put_Kind(kLinkKind_OnValues);
    while (!get_Pairs().empty())
    {
        // The pair is copied out first because unlinking changes the list it came from. The loop
        // ends once UnlinkRecords has emptied that list.
        uint32_t pair[2] = {get_Pairs().front().first, get_Pairs().front().second};
        UnlinkRecords(pair);
    }
    mLeftOffer = Offer{{}, leftUnique};
    mRightOffer = Offer{{}, rightUnique};
    for (const auto& [l, key] : leftKeys)
        mLeftOffer.pairs.push_back({key, l});
    for (const auto& [r, key] : rightKeys)
        mRightOffer.pairs.push_back({key, r});
    // With left keys 1:10, 2:10 and right keys 5:10, 6:20 this links (1, 5) and (2, 5). Record 6
    // stays in the right offer although it has no partner.
    for (const auto& [l, leftKey] : leftKeys)
        for (const auto& [r, rightKey] : rightKeys)
            if (leftKey == rightKey)
                LinkRecords(l, r);
    SortPairs(mLeftOffer.pairs);
    SortPairs(mRightOffer.pairs);
    mOffered = true;
}

smart_ptr<I_IndexIterator> IteratedPairsLink::get_IndexIterator(smart_ptr<const I_Table> table, uint16_t side) const
{
    if (!mOffered)
        return nullptr;
    const I_Table* left = get_Table(1).get();
    const I_Table* right = get_Table(2).get();
    const Offer* offer = nullptr;
    // When both sides are the same table the pointer cannot tell them apart, so side decides, and
    // a value other than 1 means the right side. Between two different tables side is ignored.
    if (left == right)
        offer = table.get() == left ? (side == 1 ? &mLeftOffer : &mRightOffer) : nullptr;
    else if (table.get() == left)
        offer = &mLeftOffer;
    else if (table.get() == right)
        offer = &mRightOffer;
    if (!offer)
        return nullptr;
    return smart_ptr<I_IndexIterator>(new PairListIterator(offer->pairs, offer->unique, mMoves));
}

} // namespace test
} // namespace qmx
