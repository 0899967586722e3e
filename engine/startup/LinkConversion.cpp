/*
 * Copies the record pairs of one link, or the pairs that two links make over a shared table, into
 * another link. Each copy has a checking function that throws xLinkError when a rule is broken;
 * the copy itself tests none of those rules, so the check has to run first. Both copies walk a
 * table with FirstRecord and NextRecord, which moves that table's current record.
 */
#include "engine/startup/LinkConversion.h"

#include <cstdint>

#include "base/object/I_Link.h"
#include "base/object/I_Table.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/text/String.h"
#include "engine/startup/EngineErrors.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrLinkConvert = 0x81525;                       // ERR_LINK_CONVERT
constexpr uint32_t kErrLinkConvertSourceLinkType = 0x81527;         // ERR_LINK_CONVERT_SOURCE_LINK_TYPE
constexpr uint32_t kErrLinkConvertDifferentTables = 0x81528;        // ERR_LINK_CONVERT_DIFFERENT_TABLES
constexpr uint32_t kErrLinkConvertTargetNotEmpty = 0x81529;         // ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY
constexpr uint32_t kErrLinkConvertTargetMustBeMM = 0x81532;         // ERR_LINK_CONVERT_TARGET_MUSTBE_MM
constexpr uint32_t kErrLinkConvertSourcesNotCorresponded = 0x81535; // ERR_LINK_CONVERT_SOURCE_LINKS_NOT_CORRESPONDED

constexpr uint16_t kSideOne = 1;
constexpr uint16_t kSideMany = 0;

// The side kinds of a two-table link; a link of another kind answers Many on both
// sides, like a link that only relates sets.
struct SideKinds
{
    uint16_t left = kSideMany;
    uint16_t right = kSideMany;
};

// Only the answers of I_Link2 can change the defaults, so a caller that demands kSideOne also
// turns away links without that interface.
SideKinds KindsOf(const I_Link& link)
{
    SideKinds kinds;
    if (I_Link2* link2 = static_cast<I_Link2*>(link.QueryInterface(IID_I_Link2)))
    {
        const smart_ptr<I_Link2> held(link2);
        kinds.left = held->get_LeftType();
        kinds.right = held->get_RightType();
    }
    return kinds;
}

[[noreturn]] void ThrowMergeError(uint32_t code, const I_Link& first, const I_Link& second, const I_Link& target)
{
    // Both source names go into one text, as in "A, B", because the error takes a single source
    // text ahead of the target's name.
    String sources(first.get_LinkName());
    sources += ", ";
    sources += second.get_LinkName();
    throw xLinkError(code, sources.c_str(), target.get_LinkName().c_str());
}

void LinkPair(const smart_ptr<I_Link>& target, uint32_t first, uint32_t second)
{
    uint32_t pair[2] = {first, second};
    target->LinkRecords(pair);
}

} // namespace

bool LinksSomething(const I_Link& link)
{
    // Looks from table 1 towards table 2 over the whole link; a null set counts as no links, just
    // as an empty one does.
    const smart_ptr<BitSet> linked = link.FindAllLinked(link.get_Table(1), link.get_Table(2), kToChild);
    return linked && !linked->get_IsEmpty();
}

void ConvertLink_Checks(const smart_ptr<I_Link>& source, const smart_ptr<I_Link>& target)
{
    const auto fail = [&](uint32_t code)
    { throw xLinkError(code, source->get_LinkName().c_str(), target->get_LinkName().c_str()); };
    if (source.get() == target.get())
        fail(kErrLinkConvert);
    if (KindsOf(*source).left != kSideOne)
        fail(kErrLinkConvertSourceLinkType);
    // Tables are compared as objects and by position: a source over A and B does not fit a target
    // over B and A.
    if (source->get_Table(1).get() != target->get_Table(1).get() ||
        source->get_Table(2).get() != target->get_Table(2).get())
        fail(kErrLinkConvertDifferentTables);
    if (LinksSomething(*target))
        fail(kErrLinkConvertTargetNotEmpty);
}

void Convert_LinkData_To_BinaryLink(const smart_ptr<I_Link>& source, const smart_ptr<I_Link>& target)
{
    const smart_ptr<I_Table> first = source->get_Table(1);
    const smart_ptr<I_Table> second = source->get_Table(2);
    for (bool more = first->FirstRecord(); more; more = first->NextRecord())
    {
        const uint32_t a = first->get_RecID();
        // If record 3 is linked to 5 and 9, the target gets the pairs (3, 5) and (3, 9); a record
        // without partners adds none.
        const smart_ptr<ArraySet> partners = source->FindLinked(a, first, second, kToChild);
        if (!partners)
            continue;
        for (const uint32_t* b = partners->get_Begin(); b != partners->get_End(); ++b)
            LinkPair(target, a, *b);
    }
}

void ConvertLinks_To_MM_Checks(const smart_ptr<I_Link>& first, const smart_ptr<I_Link>& second,
                               const smart_ptr<I_Link>& target)
{
    // This comes before the identity tests, so a target with a One side gives the MUSTBE_MM code
    // even when it is also one of the sources.
    const SideKinds targetKinds = KindsOf(*target);
    if (targetKinds.left != kSideMany || targetKinds.right != kSideMany)
        ThrowMergeError(kErrLinkConvertTargetMustBeMM, *first, *second, *target);
    if (first.get() == second.get() || first.get() == target.get() || second.get() == target.get())
        ThrowMergeError(kErrLinkConvert, *first, *second, *target);
    if (KindsOf(*first).left != kSideOne || KindsOf(*second).left != kSideOne)
        ThrowMergeError(kErrLinkConvertSourceLinkType, *first, *second, *target);
    // Table 2 of both sources is the table the copy joins over, so it has to be the same object.
    if (first->get_Table(2).get() != second->get_Table(2).get())
        ThrowMergeError(kErrLinkConvertSourcesNotCorresponded, *first, *second, *target);
    const I_Table* targetFirst = target->get_Table(1).get();
    const I_Table* targetSecond = target->get_Table(2).get();
    const I_Table* firstStart = first->get_Table(1).get();
    const I_Table* secondStart = second->get_Table(1).get();
    if ((targetFirst == firstStart && targetSecond != secondStart) ||
        (targetFirst == secondStart && targetSecond != firstStart))
        ThrowMergeError(kErrLinkConvertDifferentTables, *first, *second, *target);
    if (LinksSomething(*target))
        ThrowMergeError(kErrLinkConvertTargetNotEmpty, *first, *second, *target);
}

void Convert_LinksData_To_MM(const smart_ptr<I_Link>& first, const smart_ptr<I_Link>& second,
                             const smart_ptr<I_Link>& target)
{
    const smart_ptr<I_Table> firstEnd = first->get_Table(1);
    const smart_ptr<I_Table> secondEnd = second->get_Table(1);
    const smart_ptr<I_Table> middle = first->get_Table(2);
    // The walk runs over the end table with more records, the first link's on a tie.
    const bool exchanged = firstEnd->get_RecordCount() < secondEnd->get_RecordCount();
    // With 3 records in the first end table and 10 in the second, exchanged is true and the second
    // link's table is walked.
    const smart_ptr<I_Table> walked = exchanged ? secondEnd : firstEnd;
    const smart_ptr<I_Table> other = exchanged ? firstEnd : secondEnd;
    const smart_ptr<I_Link> walkedLink = exchanged ? second : first;
    const smart_ptr<I_Link> otherLink = exchanged ? first : second;
    for (bool more = walked->FirstRecord(); more; more = walked->NextRecord())
    {
        const uint32_t x = walked->get_RecID();
        const smart_ptr<ArraySet> middles = walkedLink->FindLinked(x, walked, middle, kToChild);
        if (!middles)
            continue;
        for (const uint32_t* m = middles->get_Begin(); m != middles->get_End(); ++m)
        {
            // The step back from the middle record goes to its parents in the other link. With 3
            // linked to 7 in the first link and 5 to 7 in the second, the target gets (3, 5); a
            // middle record linked in one source alone adds nothing.
            const smart_ptr<ArraySet> ends = otherLink->FindLinked(*m, middle, other, kToParent);
            if (!ends)
                continue;
            // The pair keeps the first link's record in front whichever table is walked, hence the
            // swap when exchanged. Two records that share two middle records are passed to
            // LinkRecords twice.
            for (const uint32_t* y = ends->get_Begin(); y != ends->get_End(); ++y)
                if (exchanged)
                    LinkPair(target, *y, x);
                else
                    LinkPair(target, x, *y);
        }
    }
}

} // namespace qmx
