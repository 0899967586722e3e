// qmx::zsql::Node_Block: a statement block: the statements of one BEGIN ... END (a
// real block) or of one plain statement list (an IF or CASE branch, a loop body, an
// exception handler's branch), in written order.
//
// The block gives each of its statements a statement environment of its own, made
// when the block is prepared and used for every execution; it holds the definitions
// its statements find by name (the routine's arguments, then the variables of its
// DECLAREs, and its procedure cursors) and chains to those of its upper block; it
// runs its statements in order, folding each one's cursor, count and query flags
// into the environment it was run with; it takes, passes or refuses the LEAVE and
// ITERATE signals by its place; and it hands errors of its statements to its
// exception handler.
//
// References run downwards only: a block holds its statements, handler, definitions
// and environments, and keeps its upper block as a plain back pointer (an enclosing
// block owns its inner blocks through its statements).
//
// Slot order: those of SqlNode; the block adds no virtual operation.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/expr/Environment.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{

class ENode_ParameterDef;
class I_ENode;
class I_OStream;

namespace zsql
{

class Node_Block;
class Node_EcxeptionWhen;

using SqlStatementArray = ArrayOfSmartPtrs<smart_ptr<I_SqlNode>>;
using ParameterDefArray = Environment::ParameterList;

// A declaration among a block's statements (DECLARE of a variable or a cursor):
// once prepared, it registers what it declared with the block that holds it, through
// put_VariableDefinition or put_CursorDefinition. Registration follows the
// statement's own preparation, so a declaration never sees what it declares.
class I_BlockDeclaration
{
public:
    virtual ~I_BlockDeclaration() = default;

    virtual void DeclareIn(Node_Block& block) = 0;
};

class Node_Block : public SqlNode
{
public:
    // One environment per statement in statement order, then the handler's; owned.
    using EnvironmentArray = ArrayOfPtrs<SqlEnvironment*>;
    using CursorDefArray = SqlEnvironment::CursorDefList;

    // No statements, no upper block, not real, no handler, no definitions, argument
    // count 0, no environments.
    Node_Block();
    ~Node_Block() override;

    // Assembly by the tree parser.
    // The statements, shared; the old array is released.
    void put_ArrayOfStatements(const smart_ptr<SqlStatementArray>& statements);
    // Kept as a plain pointer: no reference is taken.
    void put_UpperBlock(const smart_ptr<Node_Block>& upper) { mUpperBlock = upper.get(); }
    void put_IsRealBlock(bool isReal) { mIsRealBlock = isReal; }
    void put_ExceptionWhen(const smart_ptr<Node_EcxeptionWhen>& handler);

    // The routine's declared arguments: that very array becomes the definitions and
    // its count the argument count. Throws xZelkovaError
    // ERR_ZELKOVA_PARAM_NAME_ALREADY_EXISTS (0x93501) with the name when two of them
    // share a name, and then sets nothing. Null: nothing.
    void put_ArgumentDeclarations(const smart_ptr<ParameterDefArray>& arguments);
    // Binds a call's argument nodes to the declared arguments, in order. Without
    // declared arguments whatever is given is ignored; otherwise a count other than
    // the argument count throws xCardinalitySQLError ERR_TOO_FEW_VALUES (0x21501) or
    // ERR_TOO_MUCH_VALUES (0x21502), without parameters, before anything is bound.
    void put_ArgumentDefinitions(const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_ENode>>>& arguments);
    // Appends a DECLAREd variable's definition; a name already among the
    // definitions throws 0x93501 with the name.
    void put_VariableDefinition(const smart_ptr<ENode_ParameterDef>& definition);
    // Appends a copy of a DECLAREd cursor's definition; a cursor name already
    // declared in this block throws 0x93501 with the name.
    void put_CursorDefinition(const CursorDef& definition);

    const smart_ptr<SqlStatementArray>& get_ArrayOfStatements() const { return mStatements; }
    Node_Block* get_UpperBlock() const { return mUpperBlock; }
    bool get_IsRealBlock() const { return mIsRealBlock; }
    const smart_ptr<Node_EcxeptionWhen>& get_ExceptionWhen() const { return mExceptionWhen; }
    const smart_ptr<ParameterDefArray>& get_Definitions() const { return mDefinitions; }
    const smart_ptr<CursorDefArray>& get_CursorDefinitions() const { return mCursorDefinitions; }
    uint32_t get_ArgumentCount() const { return mArgumentCount; }
    const smart_ptr<EnvironmentArray>& get_Environments() const { return mEnvironments; }

    // The last environment made, or null before the first.
    SqlEnvironment* get_LastEnvironmentInThisBlock() const;

    // Makes the block's environments afresh and prepares every statement, then the
    // handler, each in its own environment copied from `environment`.
    void PreprocessBlockBody(SqlEnvironment& environment);

    // Prepares the declared arguments (their value holders), then the body.
    void PreprocessSql(SqlEnvironment& environment) override;
    // Runs the statements in order. Throws xInternalError ERR_INTERNAL_ERROR
    // (0x99000) when the block holds statements but was never prepared.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Begin .. END Block", then one step in: "not real begin end block" for a plain
    // list, "have upper block" or "no upper block", the definitions, the statements
    // and the handler.
    void Dump(I_OStream& stream) override;

private:
    // Links an environment to this block's definitions and, when there is an upper
    // block, to the environment of the upper block's statement that holds this one.
    void InitEnvironment(SqlEnvironment& environment) const;
    // Makes, links and keeps the environment of one statement, prepares the
    // statement in it and passes the objects it used on to `environment`.
    void InitStatement(SqlEnvironment& environment, const smart_ptr<I_SqlNode>& statement);
    // Runs statement `index` in its environment and folds its results into
    // `environment`. False when a LEAVE ended this block.
    bool RunStatement(uint32_t index, SqlEnvironment& environment, const smart_ptr<Node_Explain>& explain);
    // A LEAVE ends a real block whose upper block is absent or real; elsewhere it
    // goes on outward.
    bool EndsOnLeave() const;

    smart_ptr<SqlStatementArray> mStatements;
    Node_Block* mUpperBlock = nullptr;
    bool mIsRealBlock = false;
    smart_ptr<Node_EcxeptionWhen> mExceptionWhen;
    smart_ptr<ParameterDefArray> mDefinitions;
    smart_ptr<CursorDefArray> mCursorDefinitions;
    uint32_t mArgumentCount = 0;
    smart_ptr<EnvironmentArray> mEnvironments;
};

// Throws xZelkovaError ERR_ZELKOVA_PARAM_NAME_ALREADY_EXISTS (0x93501) with the name
// at the first pair of definitions whose names are equal (exact comparison).
void CheckArrayForUniqueNames(const smart_ptr<ParameterDefArray>& definitions);
// The same when a definition of the list has the name of `definition`.
void CheckCursorDefForUniqueNames(const smart_ptr<Node_Block::CursorDefArray>& definitions,
                                  const CursorDef& definition);

} // namespace zsql
} // namespace qmx
