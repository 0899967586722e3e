// qmx::xUDFError: the failures of user-defined functions (registration, dropping,
// return types). It differs from xException only by its class.
#pragma once

#include "base/errors/xException.h"

namespace qmx
{

class xUDFError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

} // namespace qmx
