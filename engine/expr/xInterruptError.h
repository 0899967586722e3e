// qmx::xInterruptError: an operation stopped before it could give its answer: a
// statement refused while it is being prepared, before any record is touched (a
// column named twice in a column list), or a regular-expression match that ran out
// of its time limit. It differs from xException only by its class.
#pragma once

#include "base/errors/xException.h"

namespace qmx
{

class xInterruptError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

} // namespace qmx
