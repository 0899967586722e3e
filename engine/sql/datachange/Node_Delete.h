// DELETE FROM name [WHERE condition]: qmx::zsql::Node_Delete (every record) and
// qmx::zsql::Node_DeleteSearched (the records the condition selects). Both assign the
// records they deleted to the environment's affected count; on a view they run the
// view's INSTEAD OF DELETE trigger and leave the count alone.
#pragma once

#include <string>

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/expr/I_ENode.h"
#include "engine/sql/datachange/Node_Insert_Target.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{
namespace zsql
{

class Node_Delete : public SqlNode
{
public:
    explicit Node_Delete(const String& name);

    // Resolves the name: xTableError ERR_TABLE_NOT_FOUND (0x70503) for neither a
    // table nor a view.
    void PreprocessSql(SqlEnvironment& environment) override;
    // On a table: the affected count becomes the record count, then every record is
    // deleted. On a view: its INSTEAD OF DELETE trigger (xViewError
    // ERR_VIEW_READONLY, 0x88506, without one). First ERR_TABLE_NOT_FOUND when the
    // object is gone from the database.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Delete", then one level deeper the name.
    void Dump(I_OStream& stream) override;

    // The name and, once prepared, the table or view it names.
    const DataChangeTarget& get_Target() const { return mTarget; }

protected:
    DataChangeTarget mTarget;
};

class Node_DeleteSearched : public Node_Delete
{
public:
    Node_DeleteSearched(const String& name, const smart_ptr<I_ENode>& where);

    // As Node_Delete; a table is then put in scope and the condition prepared.
    void PreprocessSql(SqlEnvironment& environment) override;
    // On a table: the records that the condition selects are deleted, and their
    // number becomes the affected count (0 when none match). The table runs its
    // DELETE statement triggers also when none match.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "DeleteSearched", then one level deeper the name and the condition or "NUL".
    void Dump(I_OStream& stream) override;

private:
    smart_ptr<I_ENode> mWhere;
};

// The factories of the tree walk.
Node_Delete* make_delete(const std::string& name);
Node_Delete* make_delete(const std::string& name, const smart_ptr<I_ENode>& where);

} // namespace zsql
} // namespace qmx
