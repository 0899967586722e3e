// qmx::zsql::xDataSQLError: a statement's data cannot be stored as asked (0x22xxx),
// such as a query column that cannot feed a BLOB-like column (ERR_CONVERT_NOT_ALLOWED,
// 0x22501).
#pragma once

#include "base/errors/xZSQLException.h"

namespace qmx
{
namespace zsql
{

class xDataSQLError : public xZSQLException
{
public:
    using xZSQLException::xZSQLException;
    void DummyCall() const override {}
};

} // namespace zsql
} // namespace qmx
