// The final class over a column policy for the policy tests: what the field layer
// adds (reference count, interface table), reduced to what the tests need, plus a
// view of the page and a record of the element buffers the policy asked for.
#pragma once

#include <cstdint>
#include <vector>

#include "base/errors/xException.h"
#include "base/object/I_Field.h"
#include "base/object/smart_ptr.h"

namespace qmx
{
namespace test
{

template <class Policy> class PolicyColumn : public Policy
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Field, OffsetOf<I_Field>(this)}, {0, 0}};
        return table;
    }

    const auto& Element(uint32_t i) const { return this->mPage[i]; }
    bool ElementIsNull(uint32_t i) const { return this->mNulls && this->mNulls->Include(i + 1); }

    // The sizes of the element buffers made, in order.
    std::vector<uint32_t> bufferSizes;
    // The next element buffer throws as an exhausted heap does.
    bool failNextBuffer = false;

protected:
    uint8_t* NewElementBytes(uint32_t size) override
    {
        bufferSizes.push_back(size);
        if (failNextBuffer)
        {
            failNextBuffer = false;
            throw xInsufficientError(0x53502);
        }
        return Policy::NewElementBytes(size);
    }
};

// A column of `Policy` without a connection: Init run with `local`, then the
// nullability and the maximum length given as a structure answer gives them.
template <class Policy>
smart_ptr<PolicyColumn<Policy>> MakePolicyColumn(bool nullable, bool local = true, uint32_t maxLength = 10)
{
    smart_ptr<PolicyColumn<Policy>> column(new PolicyColumn<Policy>);
    column->Init(nullptr, local);
    column->PutIsNullable(nullable);
    column->PutMaxLength(maxLength);
    return column;
}

} // namespace test
} // namespace qmx
