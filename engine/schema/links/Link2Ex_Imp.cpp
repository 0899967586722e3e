/*
 * Answers searches asked in terms of two tables by turning them into a direction code and passing
 * the RecID to the side operation that the concrete link kind implements. The code comes from
 * DetectLinkDirection, so the counting and finding forms agree on which table is the left one;
 * `direction` matters just where both tables are the same. FindLinkedAsBitSet builds on
 * FindLinked, one call per record. The pair forms of linking and unlinking feed the array forms,
 * and CopyLinksTo hands the pairs to the shared split routines.
 */
#include "engine/schema/links/Link2Ex_Imp.h"

#include "base/object/I_Table.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/index/iterators/I_IndexIterator.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/links/LinkDirection.h"
#include "engine/schema/links/LinkSplit.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFeatureNotSupported = 0xA000;       // ERR_FEATURE_NOT_SUPPORTED
constexpr uint32_t kErrInternalInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER

// The codes of DetectLinkDirection.
constexpr int32_t kLeftToRight = 1;
constexpr int32_t kRightToLeft = 2;
// Code 5, for tables the link does not join, has no constant here and falls to the default branch
// of the switches, which gives 0 or null.
constexpr int32_t kSelfLink = 4;

void CheckTables(const smart_ptr<const I_Table>& fromTable, const smart_ptr<const I_Table>& toTable,
                 const char* operation)
{
    // A null table is an error of the caller, unlike a table foreign to the link, which gives an
    // empty answer; `operation` names the method in the exception.
    if (!fromTable || !toTable)
        throw xInternalError(kErrInternalInvalidParameter, operation);
}

smart_ptr<I_Link> AsLink(const smart_ptr<I_Link2>& link)
{
    I_Link* answer = link ? static_cast<I_Link*>(link->QueryInterface(IID_I_Link)) : nullptr;
    if (!answer)
        throw xInternalError(kErrInternalInvalidParameter, "Link2Ex_Imp::CopyLinksTo");
    return smart_ptr<I_Link>(answer);
}

} // namespace

bool Link2Ex_Imp::get_IsBetween(smart_ptr<const I_Table> tableA, smart_ptr<const I_Table> tableB) const
{
    const smart_ptr<I_Table> left = get_Table(1);
    const smart_ptr<I_Table> right = get_Table(2);
    return (tableA.get() == left.get() && tableB.get() == right.get()) ||
           (tableA.get() == right.get() && tableB.get() == left.get());
}

int32_t Link2Ex_Imp::DetectLinkDirection(smart_ptr<const I_Table> first, smart_ptr<const I_Table> second) const
{
    return DetectLinkDirection_(smart_ptr<const I_Link>(static_cast<const I_Link*>(this)), first, second);
}

uint32_t Link2Ex_Imp::CountLinked(uint32_t recID, smart_ptr<const I_Table> fromTable, smart_ptr<const I_Table> toTable,
                                  ERecursionDirection direction) const
{
    CheckTables(fromTable, toTable, "Link2Ex_Imp::CountLinked");
    switch (DetectLinkDirection(fromTable, toTable))
    {
    // With A on the left and B on the right, a call from A to B gets code 1 and counts the B
    // records linked with record recID of A; from B to A it gets code 2 and counts A records.
    case kLeftToRight:
        return CountLinkedFrom1ToMany(recID);
    case kRightToLeft:
        return CountLinkedFromManyTo1(recID);
    case kSelfLink:
        // Going to the parents uses the Many-to-1 count. The other branch looks reversed but is
        // not: CountLinkedParents forwards to CountLinkedFrom1ToMany, which counts the children of
        // recID. Putting CountLinkedChildren there would count parents for both directions.
        return direction == kToParent ? CountLinkedFromManyTo1(recID) : CountLinkedParents(recID);
    default:
        get_Statistics()->Increment(Link_Statistics::kCountLinked);
        return 0;
    }
}

smart_ptr<ArraySet> Link2Ex_Imp::FindLinked(uint32_t recID, smart_ptr<const I_Table> fromTable,
                                            smart_ptr<const I_Table> toTable, ERecursionDirection direction) const
{
    CheckTables(fromTable, toTable, "Link2Ex_Imp::FindLinked");
    smart_ptr<ArraySet> linked;
    switch (DetectLinkDirection(fromTable, toTable))
    {
    case kLeftToRight:
        linked = FindLinkedFrom1ToMany(recID);
        break;
    case kRightToLeft:
        linked = FindLinkedFromManyTo1(recID);
        break;
    case kSelfLink:
        linked = direction == kToParent ? FindLinkedParents(recID) : FindLinkedChildren(recID);
        break;
    default:
        break;
    }
    // Reached for foreign tables too, so a search that gives null is counted; one with a null
    // table has thrown before.
    get_Statistics()->Increment(Link_Statistics::kFindLinked);
    return linked;
}

smart_ptr<ArraySet> Link2Ex_Imp::FindExclusivelyLinked(uint32_t recID, smart_ptr<const I_Table> fromTable,
                                                       smart_ptr<const I_Table> toTable,
                                                       ERecursionDirection direction) const
{
    // Counted before FindLinked checks the tables, so a call with a null table is counted here
    // although it throws.
    get_Statistics()->Increment(Link_Statistics::kFindExclusivelyLinked);
    return FindLinked(recID, fromTable, toTable, direction);
}

smart_ptr<BitSet> Link2Ex_Imp::FindAllLinked(smart_ptr<const I_Table> fromTable, smart_ptr<const I_Table> toTable,
                                             ERecursionDirection direction) const
{
    CheckTables(fromTable, toTable, "Link2Ex_Imp::FindAllLinked");
    smart_ptr<BitSet> linked;
    switch (DetectLinkDirection(fromTable, toTable))
    {
    case kLeftToRight:
        linked = FindAllLinkedInManyTable();
        break;
    case kRightToLeft:
        linked = FindAllLinkedIn1Table();
        break;
    case kSelfLink:
        linked = direction == kToParent ? FindAllLinkedParents() : FindAllLinkedChildren();
        break;
    default:
        break;
    }
    get_Statistics()->Increment(Link_Statistics::kFindAllLinked);
    return linked;
}

smart_ptr<BitSet> Link2Ex_Imp::FindLinkedAsBitSet(smart_ptr<Set> records, smart_ptr<const I_Table> fromTable,
                                                  smart_ptr<const I_Table> toTable,
                                                  ERecursionDirection direction) const
{
    if (!records)
        return nullptr;
    CheckTables(fromTable, toTable, "Link2Ex_Imp::FindLinkedAsBitSet");
    // Partners shared by several records merge in the bit set: if records 2 and 5 both have
    // partner 9, the result holds 9 once.
    smart_ptr<BitSet> result = toTable->SelectNoneRecords();
    const smart_ptr<SetIterator> walk = records->get_Iterator();
    for (uint32_t recID = walk->FirstItem(); recID != 0; recID = walk->NextItem())
    {
        const smart_ptr<ArraySet> partners = FindLinked(recID, fromTable, toTable, direction);
        if (!partners)
            continue;
        for (const uint32_t* partner = partners->get_Begin(); partner != partners->get_End(); ++partner)
            result->Append(*partner);
    }
    return result;
}

void Link2Ex_Imp::LinkRecords(uint32_t leftRecID, uint32_t rightRecID)
{
    uint32_t pair[2] = {leftRecID, rightRecID};
    LinkRecords(pair);
}

void Link2Ex_Imp::UnlinkRecords(uint32_t leftRecID, uint32_t rightRecID)
{
    uint32_t pair[2] = {leftRecID, rightRecID};
    UnlinkRecords(pair);
}

smart_ptr<I_Table> Link2Ex_Imp::get_OppositeTable(smart_ptr<const I_Table> table) const
{
    const smart_ptr<I_Table> left = get_Table(1);
    const smart_ptr<I_Table> right = get_Table(2);
    // For a link of a table to itself both sides match; this first test then returns the right
    // table, which is the same one.
    if (table.get() == left.get())
        return right;
    if (table.get() == right.get())
        return left;
    return nullptr;
}

void Link2Ex_Imp::CopyLinksFrom(smart_ptr<I_Link2>, smart_ptr<I_Link2>)
{
    throw xFeatureError(kErrFeatureNotSupported, "Convert M::1, 1::M or 1::1 from link-pair");
}

void Link2Ex_Imp::CopyLinksTo(smart_ptr<I_Link2> first, smart_ptr<I_Link2> second)
{
    const smart_ptr<I_Link> firstLink = AsLink(first);
    const smart_ptr<I_Link> secondLink = AsLink(second);
    const smart_ptr<I_Link> self(static_cast<I_Link*>(this));
    // The checks must come first: they throw while nothing has been copied yet, whereas the next
    // call writes into both target links.
    ConvertLink_Split_Checks(self, firstLink, secondLink);
    Convert_LinksData_Split_From_SingleLink(self, firstLink, secondLink);
}

smart_ptr<I_IndexIterator> Link2Ex_Imp::get_IndexIterator(smart_ptr<const I_Table>, uint16_t) const
{
    return nullptr;
}

void Link2Ex_Imp::DeleteRecords(const smart_ptr<Set>& records, I_TableEx* table) const
{
    if (!records)
        return;
    const smart_ptr<SetIterator> walk = records->get_Iterator();
    for (uint32_t recID = walk->FirstItem(); recID != 0; recID = walk->NextItem())
        table->DeleteRecord(recID);
}

} // namespace qmx
