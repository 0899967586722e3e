// qmx::Field_CreateInstance: the field proxy for a field that a structure answer
// describes, chosen by its type code, with the remote id and connection, entered
// in the connection's stub registry (never under id 0) and initialised with Init
// (owner table, local). `local` is true for the fields of a client-side result,
// which have no object on the server (remote id 0).
//
// The result holds the only reference. A type code without a client field class
// gives an empty result and registers nothing.
#pragma once

#include <cstdint>

#include "base/object/I_Connection.h"
#include "base/object/I_Table.h"
#include "base/object/smart_ptr.h"
#include "remote/fields/I_Buffered_Field.h"

namespace qmx
{

smart_ptr<I_Buffered_Field> Field_CreateInstance(bool local, uint32_t remoteID, I_Table* table,
                                                 smart_ptr<I_Connection> connection, uint32_t type);

} // namespace qmx
