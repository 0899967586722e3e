/*
 * Prints the transaction statements as indented text and carries out COMMIT, whose flush runs in
 * the preprocessing step.
 */
#include "engine/sql/admin/Node_Transaction.h"

#include "base/io/I_Stream.h"
#include "base/object/I_Database.h"
#include "engine/expr/NodePrint.h"
#include "engine/sql/frontend/ConvertToMaterialTable.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

void Node_Commit::Dump(I_OStream& stream)
{
    print(stream, "Commit");
}

void Node_Commit::PreprocessSql(SqlEnvironment& environment)
{
    StatementDatabase(environment)->Flush();
}

void Node_Rollback::Dump(I_OStream& stream)
{
    print(stream, "Rollback");
}

void Node_Transaction::Dump(I_OStream& stream)
{
    print(stream, "Transaction");
    stream.IndentRight();
    // Both modes are cast to int, so the int32_t and the uint8_t member print through the same
    // overload, as numbers.
    print(stream, static_cast<int>(IsolationLevel), "IsolationLevel");
    print(stream, static_cast<int>(AccessMode), "AccessMode");
    stream.IndentLeft();
}

} // namespace zsql
} // namespace qmx
