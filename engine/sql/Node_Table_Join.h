// qmx::zsql::Node_Table_Join: a joined table of a FROM clause: exactly two operands,
// the left and the right, and one join clause (longer chains are nests of
// joins, the inner one wrapped as a derived table). Running a join is not offered
// yet, so its preparation refuses.
//
// qmx::zsql::Node_JoinSpec: the type and the condition of one join, as written in
// FROM.
#pragma once

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/search/EJoinType.h"
#include "engine/search/ENode_Pred.h"
#include "engine/sql/Node_TableRef.h"

namespace qmx
{
namespace zsql
{

class Node_Table_NonJoin;

class Node_JoinSpec : public Node_TableRef
{
public:
    // `definedInFrom` marks a join condition written in the FROM clause.
    Node_JoinSpec(EJoinType type, const smart_ptr<ENode_Pred>& condition, bool definedInFrom)
        : mType(type), mCondition(condition), mDefinedInFrom(definedInFrom)
    {
    }

    const EJoinType mType;
    const smart_ptr<ENode_Pred> mCondition;
    const bool mDefinedInFrom;
};

class Node_Table_Join : public Node_TableRef
{
public:
    using OperandArray = ArrayOfSmartPtrs<smart_ptr<Node_Table_NonJoin>>;
    using SpecArray = ArrayOfSmartPtrs<smart_ptr<Node_JoinSpec>>;

    // Both arrays are kept, not copied.
    Node_Table_Join(const smart_ptr<OperandArray>& operands, const smart_ptr<SpecArray>& clauses);
    ~Node_Table_Join() override;

    // Throws xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000) "Joined table".
    void PreprocessSql(SqlEnvironment& environment) override;

    const smart_ptr<OperandArray> mOperands;
    const smart_ptr<SpecArray> mSpecifications;
};

} // namespace zsql
} // namespace qmx
