/*
 * Carries out the method double's evaluation, noting each call before it either throws or delivers
 * the preset result.
 */
#include "tests/support/FakeMethod.h"

#include "base/errors/xException.h"
#include "base/values/I_Value.h"

namespace qmx
{
namespace test
{

const INTERFACE_ITEM* FakeMethod::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Method, OffsetOf<I_Method>(this)}, {0, 0}};
    return table;
}

void FakeMethod::Evaluate(uint32_t recId, const smart_ptr<I_Value>& value)
{
    // The notes come before the throw, so a failed evaluation is counted and recorded as well.
    ++evaluations;
    lastRecId = recId;
    evaluatedOnPrevious = mUsingPrevious;
    if (failEvaluate)
        throw xInternalError(0x99000, "FakeMethod::Evaluate");
    value->put_Long(result);
}

} // namespace test
} // namespace qmx
