// qmx::zsql::Node_Loop, qmx::zsql::Node_While and qmx::zsql::Node_Repeat: LOOP ... END
// LOOP, WHILE c DO ... END WHILE and REPEAT ... UNTIL c END REPEAT over a body block.
//
// Each loop takes both signals of its body: LEAVE (xLeaveIssued) ends the loop
// normally, ITERATE (xIterateIssued) ends the pass; whatever labels they carry, so
// they always act on the innermost loop. Anything else the body throws ends the
// loop and goes on. A condition holds when its value for record 0 is not 0 (UNKNOWN
// does not): WHILE tests before every pass and stops when it does not hold, REPEAT
// tests after every pass, ITERATE included, and stops when it holds. LOOP ends only
// by LEAVE or an error.
//
// The body runs in the loop's own environment, so its counts add up over the passes
// and the cursor left there is that of the last statement run.
//
// Slot order: those of SqlNode.
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{

class ENode_Pred;
class I_ENode;
class I_OStream;

namespace zsql
{

class Node_Loop : public SqlNode
{
public:
    explicit Node_Loop(const smart_ptr<SqlNode>& body);
    ~Node_Loop() override;

    const smart_ptr<SqlNode>& get_Body() const { return mBody; }

    void PreprocessSql(SqlEnvironment& environment) override;
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Procedure: Loop", then the body one step in.
    void Dump(I_OStream& stream) override;

private:
    const smart_ptr<SqlNode> mBody;
};

class Node_While : public SqlNode
{
public:
    Node_While(const smart_ptr<ENode_Pred>& condition, const smart_ptr<SqlNode>& body);
    ~Node_While() override;

    // The condition as built, or what its preparation replaced it with.
    const smart_ptr<I_ENode>& get_Condition() const { return mCondition; }
    const smart_ptr<SqlNode>& get_Body() const { return mBody; }

    void PreprocessSql(SqlEnvironment& environment) override;
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Procedure: While", then the condition and the body one step in.
    void Dump(I_OStream& stream) override;

private:
    smart_ptr<I_ENode> mCondition;
    const smart_ptr<SqlNode> mBody;
};

class Node_Repeat : public SqlNode
{
public:
    // The body comes first, as it is written.
    Node_Repeat(const smart_ptr<SqlNode>& body, const smart_ptr<ENode_Pred>& condition);
    ~Node_Repeat() override;

    const smart_ptr<I_ENode>& get_Condition() const { return mCondition; }
    const smart_ptr<SqlNode>& get_Body() const { return mBody; }

    void PreprocessSql(SqlEnvironment& environment) override;
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Procedure: Repeat", then the body and the condition one step in.
    void Dump(I_OStream& stream) override;

private:
    smart_ptr<I_ENode> mCondition;
    const smart_ptr<SqlNode> mBody;
};

} // namespace zsql
} // namespace qmx
