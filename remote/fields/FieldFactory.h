// The factories of field and link proxies.
//
// qmx::Field_CreateInstance: the field proxy for a field that a structure answer
// describes, chosen by its type code, with the remote id and connection, entered
// in the connection's stub registry (never under id 0) and initialised with Init
// (owner table, local). `local` is true for the fields of a client-side result,
// which have no object on the server (remote id 0).
//
// The result holds the only reference. Classes by type code: ZC_ZField over the
// policy of each fixed-width type (2-11, 16, 17, 18, 28, 29) and, for 30,
// ZC_ZObjectPtr over the ObjectPtr column policy, which is also the I_Link of
// that field. Any other code has no client field class yet and gives an empty
// result, registering nothing.
#pragma once

#include <cstdint>

#include "base/object/Enumerations.h"
#include "base/object/I_Connection.h"
#include "base/object/I_Link.h"
#include "base/object/I_Table.h"
#include "base/object/smart_ptr.h"
#include "remote/fields/I_Buffered_Field.h"

namespace qmx
{

smart_ptr<I_Buffered_Field> Field_CreateInstance(bool local, uint32_t remoteID, I_Table* table,
                                                 smart_ptr<I_Connection> connection, uint32_t type);

// The nullability and maximum length of a field's description.
struct FieldShape
{
    bool nullable = false;
    uint32_t maxLength = 0;
};

// Field_CreateInstance for a description of `shape`: the proxy takes the shape
// before its Init, so that its value is made once and PutIsNullable and
// PutMaxLength with the same shape change nothing. The proxy ends as the one of
// Field_CreateInstance given those two setters; a Float or Double field, whose
// every Init asks the server, is made as Field_CreateInstance makes it and gets
// its shape from the setters. Field_CreateInstance is this with the shape of a
// new proxy (not nullable, length 0).
smart_ptr<I_Buffered_Field> Field_CreateShaped(bool local, uint32_t remoteID, I_Table* table,
                                               smart_ptr<I_Connection> connection, uint32_t type, FieldShape shape);

// The longest maximum length that a field description of `type` may claim: what
// the engine's own field of that type holds (VarChar 2044 characters, VarBinary
// 2044 bytes, Fixed Binary 65535 bytes, String and Text 0x7FFFFFFE characters),
// and for a String no more than a value whose room (two bytes a character and a
// terminator) an answer within the receive limit could fill, since a String
// field's value takes that room as it is made. Other types take no length from
// the description: any number.
uint32_t LongestClaimedMaxLength(uint32_t type);

// qmx::Link_CreateInstance: the proxy of a link that an answer names by remote id
// and link kind, registered by its own constructor: ZC_LinkOnValues for kind 3
// (RdbLink), ZC_ZObjectPtr over the link-side ObjectPtr policy for kind 0
// (initialised without an owner table), ZC_Link for every other kind.
smart_ptr<I_Link> Link_CreateInstance(uint32_t remoteID, smart_ptr<I_Connection> connection, ELinkKind kind);

} // namespace qmx
