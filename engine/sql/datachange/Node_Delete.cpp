/*
 * Deletes all records of a table or those that a condition selects, and sends deletes on a view to
 * its trigger. Preparation resolves the target and, for a searched delete on a table, the
 * condition; execution first confirms that the target still exists. The searched form falls back
 * to the plain one for a view or a missing condition.
 */
#include "engine/sql/datachange/Node_Delete.h"

#include "base/io/I_Stream.h"
#include "base/sets/BitSet.h"
#include "engine/expr/I_Node.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/search/Query.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

Node_Delete::Node_Delete(const String& name) : mTarget(name) {}

void Node_Delete::PreprocessSql(SqlEnvironment& environment)
{
    mTarget.Resolve(environment);
}

void Node_Delete::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    mTarget.CheckStillThere(environment);
    if (mTarget.get_IsView())
    {
        mTarget.RunInsteadOfTrigger(kTriggerEvent_Delete);
        return;
    }
    // The count is read before the delete, while the table still holds the records to be counted.
    environment.mAffectedRecords = mTarget.mTable->get_RecordCount();
    mTarget.mTable->DeleteAllRecords(nullptr);
}

void Node_Delete::Dump(I_OStream& stream)
{
    print(stream, "Delete");
    stream.IndentRight();
    print(stream, mTarget.mName);
    stream.IndentLeft();
}

Node_DeleteSearched::Node_DeleteSearched(const String& name, const smart_ptr<I_ENode>& where)
    : Node_Delete(name), mWhere(where)
{
}

void Node_DeleteSearched::PreprocessSql(SqlEnvironment& environment)
{
    Node_Delete::PreprocessSql(environment);
    if (mTarget.get_IsView())
        return;
    // The table must be in scope before the condition is prepared, so that column names in it can
    // be resolved.
    environment.mTables->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(mTarget.mTable, String())));
    // Preprocess returns null when the node can stay as it is; only a real replacement is stored.
    if (mWhere)
        if (const smart_ptr<I_ENode> replacement = mWhere->Preprocess(&environment))
            mWhere = replacement;
}

void Node_DeleteSearched::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    if (mTarget.get_IsView() || !mWhere)
    {
        Node_Delete::ExecuteSql(environment, explain);
        return;
    }
    mTarget.CheckStillThere(environment);
    const smart_ptr<Query> query(new Query(mTarget.mTable, mWhere, false));
    smart_ptr<BitSet> selection = query->Execute(nullptr);
    // A search on a field that matches nothing gives no set: the table still runs the
    // statement triggers for the empty set, as after a scan that matched nothing.
    if (!selection)
        selection = new BitSet(0);
    // The set must not be null here: Node_Delete passes null to delete every record. An empty set
    // thus stands for no match, and the count below becomes 0.
    mTarget.mTable->DeleteAllRecords(smart_ptr<Set>(selection.get()));
    environment.mAffectedRecords = selection->get_Count();
}

void Node_DeleteSearched::Dump(I_OStream& stream)
{
    print(stream, "DeleteSearched");
    stream.IndentRight();
    print(stream, mTarget.mName);
    // The cast also gives null for a null condition, so both cases print the placeholder.
    if (I_Node* condition = dynamic_cast<I_Node*>(mWhere.get()))
        condition->Dump(stream);
    else
        print(stream, "NUL");
    stream.IndentLeft();
}

Node_Delete* make_delete(const std::string& name)
{
    return new Node_Delete(String(name.c_str(), static_cast<int32_t>(name.size()), "UTF-8"));
}

Node_Delete* make_delete(const std::string& name, const smart_ptr<I_ENode>& where)
{
    return new Node_DeleteSearched(String(name.c_str(), static_cast<int32_t>(name.size()), "UTF-8"), where);
}

} // namespace zsql
} // namespace qmx
