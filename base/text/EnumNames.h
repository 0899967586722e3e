// Fixed texts of the shared enumerations, as SHOW and GET PROPERTY statements and
// dumps print them. A "2String" function answers a constant 8-bit text, or null
// for a value not in its table; a "String2" function reads a text back ignoring
// ASCII case and answers -1 for null and for a text not in its table.
#pragma once

#include <cstdint>

#include "base/object/Enumerations.h"
#include "base/text/I_Localizable.h"

namespace qmx
{

// "kDscDatBlbInd" (1) ... "kDsc_DatInd_Blb" (8).
const char* DatabaseMode2String(DbMode mode);
DbMode String2DatabaseMode(const char* text);

// "kStorage_Default", "kStorage_Disk", "kStorage_RAM".
const char* StorageType2String(EStorageType type);

// Only "kMDY", "kDMY" and "kYMD" have texts; the other orders answer null.
const char* DateFormat2String(EDateFormat format);
EDateFormat String2DateFormat(const char* text);

// "kDefault" (-1), "kPrimary" ... "kUpperFirst" (25), ICU's numbering; the
// numbers between them have no text. Reading "kDefault" also answers -1.
const char* ColAttribValue2String(UColAttributeValue value);
UColAttributeValue String2ColAttribValue(const char* text);

// 0 and 1 both print as "kTblPermanent".
const char* TableKind2String(ETableKind kind);

// Side of a binary link: 0 "Many", 1 "One".
const char* LinkType2String(uint16_t type);

// "SetNull", "Cascade", "Restrict", "Default" (1 to 4), one table for both rules.
const char* OnDelete2String(EOnDeletion rule);
const char* OnUpdate2String(EOnUpdate rule);

// "ObjectPtr", "ObjectsPtr", "BinaryLink", "RdbLink" (0 to 3).
const char* LinkKind2String(ELinkKind kind);

} // namespace qmx
