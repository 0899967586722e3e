// qmx::zsql::SqlParserPool: the process's parsers, made on the first
// GetSqlParserPool and kept until the process ends. Every caller takes the first.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/noncopyable.h"
#include "base/object/smart_ptr.h"
#include "engine/sql/frontend/SqlParser.h"

namespace qmx
{
namespace zsql
{

class SqlParserPool : public noncopyable
{
public:
    // The number of parsers the pool is made with.
    static uint32_t sItemsInPool;

    static SqlParserPool* GetSqlParserPool();

    SqlParser& get_Parser() const { return *mParsers->get_ItemAt(1); }

private:
    SqlParserPool();

    static SqlParserPool* sSqlParserPool;

    smart_ptr<ArrayOfPtrs<SqlParser*>> mParsers;
};

} // namespace zsql
} // namespace qmx
