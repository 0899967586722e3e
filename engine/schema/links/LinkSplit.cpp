/*
 * Checks and carries out the splitting of one link into two that share a middle table.
 * ConvertLink_Split_Checks only compares tables and looks for existing pairs, while
 * Convert_LinksData_Split_From_SingleLink adds the middle records and links them. The second
 * repeats none of the checks, so the caller has to run them first.
 */
#include "engine/schema/links/LinkSplit.h"

#include <cstdint>

#include "base/object/I_Link.h"
#include "base/object/I_Table.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/text/String.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/schema/links/LinkConversion.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrLinkConvert = 0x81525;                      // ERR_LINK_CONVERT
constexpr uint32_t kErrLinkConvertDifferentTables = 0x81528;       // ERR_LINK_CONVERT_DIFFERENT_TABLES
constexpr uint32_t kErrLinkConvertTargetNotEmpty = 0x81529;        // ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY
constexpr uint32_t kErrLinkConvertTargetsNotCorresponded = 0x81534; // ERR_LINK_CONVERT_TARGET_LINKS_NOT_CORRESPONDED

// The blank record buffer of a new middle record, as a record added by the engine.
constexpr EValueAccess kBlankForAdd = static_cast<EValueAccess>(2);

// Joins both targets' names into the first parameter, such as "L1, L2", and puts the source's name
// second.
[[noreturn]] void ThrowSplitError(uint32_t code, const I_Link& source, const I_Link& first, const I_Link& second)
{
    String targets(first.get_LinkName());
    targets += ", ";
    targets += second.get_LinkName();
    throw xLinkError(code, targets.c_str(), source.get_LinkName().c_str());
}

} // namespace

void ConvertLink_Split_Checks(const smart_ptr<I_Link>& source, const smart_ptr<I_Link>& first,
                              const smart_ptr<I_Link>& second)
{
    // Compared as objects. Linking into the source itself would change it while its pairs are
    // being walked.
    if (source.get() == first.get() || source.get() == second.get() || first.get() == second.get())
        ThrowSplitError(kErrLinkConvert, *source, *first, *second);
    if (first->get_Table(2).get() != second->get_Table(2).get())
        ThrowSplitError(kErrLinkConvertTargetsNotCorresponded, *source, *first, *second);
    const I_Table* sourceLeft = source->get_Table(1).get();
    const I_Table* sourceRight = source->get_Table(2).get();
    const I_Table* firstStart = first->get_Table(1).get();
    const I_Table* secondStart = second->get_Table(1).get();
    // When the source joins a table T to itself, both sides are T, so a first link starting at T
    // needs a second one starting at T as well.
    if ((firstStart == sourceLeft && secondStart != sourceRight) ||
        (firstStart == sourceRight && secondStart != sourceLeft))
        ThrowSplitError(kErrLinkConvertDifferentTables, *source, *first, *second);
    if (LinksSomething(*first) || LinksSomething(*second))
        ThrowSplitError(kErrLinkConvertTargetNotEmpty, *source, *first, *second);
}

void Convert_LinksData_Split_From_SingleLink(const smart_ptr<I_Link>& source, const smart_ptr<I_Link>& first,
                                             const smart_ptr<I_Link>& second)
{
    const smart_ptr<I_Table> left = source->get_Table(1);
    const smart_ptr<I_Table> right = source->get_Table(2);
    const smart_ptr<I_Table> middle = first->get_Table(2);
    // The walk uses the table's own current record and leaves it moved.
    for (bool more = left->FirstRecord(); more; more = left->NextRecord())
    {
        const uint32_t a = left->get_RecID();
        const smart_ptr<ArraySet> partners = source->FindLinked(a, left, right, kToChild);
        if (!partners)
            continue;
        // Each pair gets its own middle record. If a is 3 with partners 7 and 9, and AddRecord
        // answers 1 and 2, the first link gets (3, 1) and (3, 2), the second (7, 1) and (9, 2).
        for (const uint32_t* b = partners->get_Begin(); b != partners->get_End(); ++b)
        {
            // Blanked for every pair, so no values left in the buffer reach the new record.
            middle->SetBlank(kBlankForAdd);
            const uint32_t m = middle->AddRecord();
            // The middle table is the second table of both links, so m takes the second place in
            // each pair.
            uint32_t firstPair[2] = {a, m};
            first->LinkRecords(firstPair);
            uint32_t secondPair[2] = {*b, m};
            second->LinkRecords(secondPair);
        }
    }
}

} // namespace qmx
