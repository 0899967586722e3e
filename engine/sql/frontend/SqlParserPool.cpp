#include "engine/sql/frontend/SqlParserPool.h"

namespace qmx
{
namespace zsql
{

uint32_t SqlParserPool::sItemsInPool = 1;
SqlParserPool* SqlParserPool::sSqlParserPool = nullptr;

SqlParserPool::SqlParserPool() : mParsers(new ArrayOfPtrs<SqlParser*>(sItemsInPool, true))
{
    // At least one: every caller takes the first.
    for (uint32_t i = 0; i < sItemsInPool || i == 0; ++i)
        mParsers->AddItem(new SqlParser());
}

SqlParserPool* SqlParserPool::GetSqlParserPool()
{
    if (!sSqlParserPool)
        sSqlParserPool = new SqlParserPool();
    return sSqlParserPool;
}

} // namespace zsql
} // namespace qmx
