// ALTER TABLE: qmx::zsql::Node_AlterTable finds the table, hands it to every action,
// prepares all actions and then executes them in the order written. CREATE INDEX and
// DROP INDEX are built as ALTER TABLE statements too. There is no undo: actions run
// before a failing one stay applied.
#pragma once

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/sql/frontend/SqlNode.h"
#include "engine/sql/schema/Node_AlterAction.h"

namespace qmx
{
namespace zsql
{

using AlterActionList = ArrayOfSmartPtrs<smart_ptr<Node_AlterAction>>;

class Node_AlterTable : public SqlNode
{
public:
    Node_AlterTable(const String& name, const smart_ptr<AlterActionList>& actions);
    ~Node_AlterTable() override;

    // A name that no table has (views do not count) throws xTableError
    // ERR_TABLE_NOT_FOUND (0x70503) with it. Each action gets the table and is
    // prepared; once all are, the plan pool is emptied.
    void PreprocessSql(SqlEnvironment& environment) override;
    // Each action in order, the database flushed after each; then the
    // schema-changed query flag.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Alter_Table", then the name and each action.
    void Dump(I_OStream& stream) override;

    const String mName;
    const smart_ptr<AlterActionList> mActions;
};

} // namespace zsql
} // namespace qmx
