// Copying the record pairs of links into a binary link: one link of any kind into a
// binary link over the same two tables, or two links that meet in a middle table
// into one Many/Many link. The target is created by the caller and must still be
// empty; the sources are not changed.
#pragma once

#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Field;
class I_FieldEx;
class I_Link;

// True when the link relates any pair: its FindAllLinked from the first to the second
// table answers a set that is not empty.
bool LinksSomething(const I_Link& link);

// Throws xLinkError, with the parameters (source's name, target's name), in this order
// of checks:
// - ERR_LINK_CONVERT (0x81525) when source and target are one link;
// - ERR_LINK_CONVERT_SOURCE_LINK_TYPE (0x81527) when the source's left side is not One;
// - ERR_LINK_CONVERT_DIFFERENT_TABLES (0x81528) when the two links do not join the
//   same first and second tables;
// - ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY (0x81529) when the target links anything.
void ConvertLink_Checks(const smart_ptr<I_Link>& source, const smart_ptr<I_Link>& target);

// Walks the source's first table record by record and links every pair of the source
// in the target, first-table record first.
void Convert_LinkData_To_BinaryLink(const smart_ptr<I_Link>& source, const smart_ptr<I_Link>& target);

// Fills a link on values from a link on record ids (a binary link or an ObjectPtr
// field) over the same tables, through the target's first field pair: a key field
// other than the first table's "RecID" field first takes the RecID of each of its
// records (its index rebuilt after), then every child's pointer takes its parent's
// RecID. A calculated key (other than "RecID") or pointer throws xLinkError
// ERR_LINK_CONVERT_TARGET_KEY_METHOD (0x81530) or ERR_LINK_CONVERT_TARGET_PTR_METHOD
// (0x81531) (source's name, target's name) before anything changes; a target that is
// no link on values throws xInternalError ERR_INTERNAL_INVALID_PARAMETER (0x99513).
void Convert_LinkOnRecIDsData_To_RDB(const smart_ptr<I_Link>& source, const smart_ptr<I_Link>& target);

// Fills an ObjectPtr field (the target, in the source's second table) from a link
// over the same tables: every child of a record a of the first table gets a. Children
// linked to no parent keep their value. A target that is no field throws
// xInternalError ERR_INTERNAL_INVALID_PARAMETER (0x99513).
void Convert_LinkData_To_ObjectPtr(const smart_ptr<I_Link>& source, const smart_ptr<I_Link>& target);

// Rewrites key values as RecIDs: `target` and `pointer` are fields of one table, `key`
// a field of another. Every record whose pointer value equals the key value of a live
// record i of the key table gets i in `target` (a key value NULL or 0 names no
// record); other records keep their value. The
// pointer field becomes indexed, and `target` unique when the pointer is. A missing
// field throws xInternalError ERR_INTERNAL_INVALID_PARAMETER (0x99513).
void ConvertRecIDs(const smart_ptr<I_FieldEx>& target, const smart_ptr<I_FieldEx>& key,
                   const smart_ptr<I_Field>& pointer);

// Copying between two links on values is not supported: always throws xFeatureError
// ERR_FEATURE_NOT_SUPPORTED (0xA000) "Convert RDB to RDB".
void Convert_RDBData_To_RDB(const smart_ptr<I_Link>& source, const smart_ptr<I_Link>& target);

// Throws xLinkError, with the parameters (first's name ", " second's name; target's
// name), in this order of checks:
// - ERR_LINK_CONVERT_TARGET_MUSTBE_MM (0x81532) when the target is not Many/Many;
// - ERR_LINK_CONVERT (0x81525) when two of the three links are one link;
// - ERR_LINK_CONVERT_SOURCE_LINK_TYPE (0x81527) when either source's left side is not
//   One;
// - ERR_LINK_CONVERT_SOURCE_LINKS_NOT_CORRESPONDED (0x81535) when the sources do not
//   share their second table;
// - ERR_LINK_CONVERT_DIFFERENT_TABLES (0x81528) when the target does not join the
//   sources' first tables;
// - ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY (0x81529) when the target links anything.
void ConvertLinks_To_MM_Checks(const smart_ptr<I_Link>& first, const smart_ptr<I_Link>& second,
                               const smart_ptr<I_Link>& target);

// For every record x of the end table with more records (the first link's on a tie),
// every middle record m linked with x and every record y of the other end table
// linked with m: links the pair in the target, the first link's end record first.
void Convert_LinksData_To_MM(const smart_ptr<I_Link>& first, const smart_ptr<I_Link>& second,
                             const smart_ptr<I_Link>& target);

} // namespace qmx
