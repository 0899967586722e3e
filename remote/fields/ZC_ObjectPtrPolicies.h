// The two column policies of an ObjectPtr field proxy (ZC_ZObjectPtr):
//
//   ZC_ObjectPtr_BufferedPolicy       the field of a table or cursor: a page of u32
//                                     record ids of the target table, filled like
//                                     every other column; values of type 30
//   ZC_ObjectPtr_DataBufferedPolicy   the field side of a link of kind 0: no owner
//                                     table, no page when made; its nullability
//                                     (at Init), name, owner table and null state
//                                     are asked of the server
//
// Both move the current value and the page element exactly as the Unsigned Long
// policy does.
#pragma once

#include <cstdint>

#include "base/object/I_Table.h"
#include "base/object/smart_ptr.h"
#include "base/sets/BitSet.h"
#include "base/text/String.h"
#include "base/values/TypeCodes.h"
#include "remote/fields/ZC_FixedWidthPolicies.h"
#include "remote/stubs/ZC_Gen_Field.h"

namespace qmx
{

using ZC_ObjectPtr_BufferedPolicy = ZC_SubtypePolicy<ZC_ULong_BufferedPolicy, kTypeObjectPtr, false>;

class ZC_ObjectPtr_DataBufferedPolicy : public ZC_ULong_BufferedPolicy
{
public:
    // Ignores the table and the flag (no owner table, not local); takes the
    // nullability the server reports (an error answer is recorded and counts as not
    // nullable) and makes the value for it. A nullable field gets null bits for
    // its count when it has none, so that the element operations never meet a
    // nullable field without them.
    void Init(I_Table*, bool) override
    {
        const bool nullable = ZC_Gen_Field::get_Nullable();
        mNullable = nullable;
        if (nullable && !mNulls)
            mNulls = new BitSet(mCount);
        InitValue(nullptr, false, kTypeObjectPtr, nullptr);
        mOldValue = nullptr;
    }
    // Known without asking.
    uint32_t get_Type() const override { return kTypeObjectPtr; }
    const String& get_Name() const override { return ZC_Gen_Field::get_Name(); }
    smart_ptr<I_Table> get_Table() const override { return ZC_Gen_Field::get_Table(); }
    bool get_IsNull() const override { return ZC_Gen_Field::get_IsNull(); }
};

} // namespace qmx
