/*
 * Answers the link queries by scanning one vector of (left, right) record pairs, where the left
 * record is the "1" side of the method names and the right one the "Many" side. The directional
 * queries go through two helpers, Partners and AllOnSide, which take the side as a flag.
 */
#include "tests/support/PairsLink.h"

#include <algorithm>

#include "base/object/I_Table.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"

namespace qmx
{
namespace test
{

PairsLink::PairsLink(const smart_ptr<I_DatabaseEx>& database, const UChar* name, const smart_ptr<I_Table>& left,
                     const smart_ptr<I_Table>& right, bool temporary)
    : Link2Ex_Imp(database, 7, String(name), kOnDelete_Restrict, kOnUpdate_Restrict, temporary), mLeft(left),
      mRight(right)
{
}

const INTERFACE_ITEM* PairsLink::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Link, OffsetOf<I_Link>(this)},
                                           {IID_I_Link2, OffsetOf<I_Link2>(this)},
                                           {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                           {0, 0}};
    return table;
}

smart_ptr<I_Table> PairsLink::get_Table(uint32_t branch) const
{
    if (branch == 1)
        return mLeft;
    if (branch == 2)
        return mRight;
    return nullptr;
}

// recIDs must hold two IDs, the left record first; the same order applies when linking and
// unlinking.
bool PairsLink::get_IsLinked(uint32_t* recIDs) const
{
    return std::find(mPairs.begin(), mPairs.end(), std::make_pair(recIDs[0], recIDs[1])) != mPairs.end();
}

void PairsLink::LinkRecords(uint32_t* recIDs)
{
    // Duplicates are not checked for: linking (1, 5) twice makes record 1 count two links, and a
    // single UnlinkRecords removes both.
    mPairs.emplace_back(recIDs[0], recIDs[1]);
}

void PairsLink::UnlinkRecords(uint32_t* recIDs)
{
    mPairs.erase(std::remove(mPairs.begin(), mPairs.end(), std::make_pair(recIDs[0], recIDs[1])), mPairs.end());
}

uint32_t PairsLink::CountLinkedFrom1ToMany(uint32_t recID) const
{
    return static_cast<uint32_t>(
        std::count_if(mPairs.begin(), mPairs.end(), [recID](const auto& pair) { return pair.first == recID; }));
}

uint32_t PairsLink::CountLinkedFromManyTo1(uint32_t recID) const
{
    return static_cast<uint32_t>(
        std::count_if(mPairs.begin(), mPairs.end(), [recID](const auto& pair) { return pair.second == recID; }));
}

smart_ptr<ArraySet> PairsLink::Partners(uint32_t recID, bool fromLeft) const
{
    smart_ptr<ArraySet> partners;
    for (const auto& [left, right] : mPairs)
    {
        // With pairs (1, 5), (1, 6), (2, 5), asking for 1 from the left gives 5, 6, and asking for
        // 5 from the right gives 1, 2.
        if ((fromLeft ? left : right) != recID)
            continue;
        // Creating the array at the first match is what makes the result null when nothing
        // matches.
        if (!partners)
            partners = smart_ptr<ArraySet>(new ArraySet(0));
        partners->Append(fromLeft ? right : left);
    }
    return partners;
}

smart_ptr<ArraySet> PairsLink::FindLinkedFrom1ToMany(uint32_t recID) const
{
    return Partners(recID, true);
}

smart_ptr<ArraySet> PairsLink::FindLinkedFromManyTo1(uint32_t recID) const
{
    return Partners(recID, false);
}

smart_ptr<BitSet> PairsLink::AllOnSide(bool left) const
{
    // Returning here also means the side's table is not used while there are no pairs; once there
    // is one, that table must not be null.
    if (mPairs.empty())
        return nullptr;
    // The set has to come from the chosen side's own table, because left and right IDs number
    // records of different tables.
    smart_ptr<BitSet> all = (left ? mLeft : mRight)->SelectNoneRecords();
    for (const auto& pair : mPairs)
        all->Append(left ? pair.first : pair.second);
    return all;
}

smart_ptr<BitSet> PairsLink::FindAllLinkedInManyTable() const
{
    return AllOnSide(false);
}

smart_ptr<BitSet> PairsLink::FindAllLinkedIn1Table() const
{
    return AllOnSide(true);
}

} // namespace test
} // namespace qmx
