/*
 * Holds the name and level tables of the counter blocks, and the two global blocks themselves. A
 * row belongs to a counter only by its position, which must equal the value in that class's
 * ECounter: "POOL_USAGE" is the row at 17, as kPoolUsage is 17. A new counter therefore needs its
 * enum value, its row and sElementCount changed together; a row too few would compile and leave a
 * null name at the end.
 */
#include "engine/diagnostics/Statistics.h"

namespace qmx
{

// A negative count must become 0, because Holds compares indexes with the count cast to unsigned:
// -1 would turn into 4294967295 and let nearly every index pass.
Statistics::Statistics(int32_t count) : mCount(count > 0 ? count : 0) {}

Statistics::~Statistics() = default;

const StatisticsEntry Db_Statistics::sStatistics_Dict[Db_Statistics::sElementCount] = {
    {0, "COMMIT"},       {1, "CREATE INDEX STYLE"},  {1, "CREATE LINK"},      {1, "CREATE STORED PROCEDURE"},
    {1, "CREATE TABLE"}, {1, "CREATE TABLE SYSTEM"}, {1, "CREATE TABLE TMP"}, {1, "CREATE TRIGGER"},
    {1, "CREATE VIEW"},  {1, "DROP INDEX STYLE"},    {1, "DROP LINK"},        {1, "DROP STORED PROCEDURE"},
    {1, "DROP TABLE"},   {1, "DROP TRIGGER"},        {1, "DROP VIEW"},        {1, "EXECUTE"},
    {1, "FLUSH"},        {0, "POOL_USAGE"},          {0, "ROLLBACK"},         {1, "SELECT"}};

// Indexes mean something only within their own block kind: "FLUSH" is 6 here, 16 for a database
// and 4 for a link.
const StatisticsEntry Table_Statistics::sStatistics_Dict[Table_Statistics::sElementCount] = {
    {0, "ADD RECORD"},    {1, "CREATE CONSTRAINT"}, {1, "CREATE FIELD"},
    {0, "DELETE RECORD"}, {1, "DROP CONSTRAINT"},   {1, "DROP FIELD"},
    {1, "FLUSH"},         {1, "LOCK RECORD"},       {1, "LOCK SET"},
    {1, "SORT"},          {1, "UNLOCK RECORD"},     {1, "UNLOCK SET"},
    {0, "UPDATE RECORD"}};

const StatisticsEntry Link_Statistics::sStatistics_Dict[Link_Statistics::sElementCount] = {
    {1, "COUNT LINKED"}, {1, "FIND ALL LINKED"}, {1, "FIND EXCLUSIVELY LINKED"}, {1, "FIND LINKED"},
    {1, "FLUSH"},        {0, "LINK RECORDS"},    {0, "UNLINK RECORDS"}};

const StatisticsEntry Field_Statistics::sStatistics_Dict[Field_Statistics::sElementCount] = {
    {1, "FIND INDEXED"}, {1, "FIND NOT INDEXED"}, {1, "FIND NULLS"}, {0, "READ VALUE"}, {0, "WRITE VALUE"}};

const StatisticsEntry Execute_Statistics::sStatistics_Dict[Execute_Statistics::sElementCount] = {{0, "EXECUTE"}};

const StatisticsEntry Server_Statistics::sStatistics_Dict[Server_Statistics::sElementCount] = {{0, "CONNECT"},
                                                                                               {0, "DISCONNECT"}};

const StatisticsEntry Kernel_Statistics::sStatistics_Dict[Kernel_Statistics::sElementCount] = {
    {0, "CACHE DIRTY PAGES"}, {0, "CACHE FLUSH"},      {0, "CACHE FOUND PAGES"},  {0, "CACHE LOCKED PAGES"},
    {0, "CACHE NEW PAGES"},   {0, "CACHE READ PAGES"}, {0, "CACHE REQUEST READ"}, {0, "CACHE REQUEST WRITE"},
    {0, "CACHE WRITE PAGES"}, {0, "WARNINGS"}};

Kernel_Statistics gKernelStatistics;
Server_Statistics gServerStatistics;

} // namespace qmx
