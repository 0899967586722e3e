// qmx::EValueAccess: why a field's value is taken (get_Value, put_IsNull,
// SetBlank). The field proxies tell apart only kValueAccess_ForChange: the value
// is about to change the current record, so a clean field keeps a copy of it
// first. The record buffers pass kValueAccess_Completion when they complete a new
// record. Other values pass through unchanged.
#pragma once

#include <cstdint>

#include "base/object/InterfaceTypes.h"

namespace qmx
{

enum EValueAccess : int32_t
{
    kValueAccess_Completion = 1,
    kValueAccess_ForChange = 2
};

} // namespace qmx
