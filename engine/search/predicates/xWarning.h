// qmx::xWarning: conditions reported as warnings rather than errors, such as a
// comparison with the NULL literal (ERR_WARNING_NULL_COMPARE 0x1501).
#pragma once

#include "base/errors/xException.h"

namespace qmx
{

class xWarning : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

} // namespace qmx
