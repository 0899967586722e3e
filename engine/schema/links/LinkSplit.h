// Splitting one link into two links that meet in a middle table: every linked
// pair (a, b) of the source gets a new record m of the middle table, linked as
// (a, m) in the first link and (b, m) in the second. The middle table is the
// second table of both new links.
#pragma once

#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Link;

// Throws xLinkError, with the parameters (first's name ", " second's name;
// source's name), in this order of checks:
// - ERR_LINK_CONVERT (0x81525) when two of the three links are one link;
// - ERR_LINK_CONVERT_TARGET_LINKS_NOT_CORRESPONDED (0x81534) when the new links do
//   not share their second table;
// - ERR_LINK_CONVERT_DIFFERENT_TABLES (0x81528) when the first new link starts at
//   one of the source's tables and the second new link not at the other one;
// - ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY (0x81529) when the first, then the
//   second, new link already links records.
void ConvertLink_Split_Checks(const smart_ptr<I_Link>& source, const smart_ptr<I_Link>& first,
                              const smart_ptr<I_Link>& second);

// Walks the source's first table record by record and moves every pair as above.
// Nothing is undone when a lower layer fails half-way.
void Convert_LinksData_Split_From_SingleLink(const smart_ptr<I_Link>& source, const smart_ptr<I_Link>& first,
                                             const smart_ptr<I_Link>& second);

} // namespace qmx
