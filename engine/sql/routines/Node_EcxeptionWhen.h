// qmx::zsql::Node_EcxeptionWhen: the EXCEPTION section of a BEGIN ... END block: one
// branch per WHEN, each a list of error codes with the statements to run for them,
// and the statements of WHEN OTHERS.
//
// The block prepares it after its statements, in an environment of its own (the
// block's last), and runs it there when one of its statements throws: it sets
// ErrorCode, runs the handler and reads IsHandled. Every branch whose list holds the
// code runs, in written order; OTHERS runs only when none did. Codes match by their
// whole value: a class code does not catch the errors of its class.
//
// Slot order: those of SqlNode.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{

class ErrorCodeName_List;
class I_OStream;

namespace zsql
{

class Node_EcxeptionWhen : public SqlNode
{
public:
    using CodeListArray = ArrayOfSmartPtrs<smart_ptr<ErrorCodeName_List>>;
    using StatementArray = ArrayOfSmartPtrs<smart_ptr<I_SqlNode>>;

    // No branch, no OTHERS statement, code 0, not handled.
    Node_EcxeptionWhen();
    ~Node_EcxeptionWhen() override;

    // One WHEN branch: its code texts as names, and its statements.
    void AddBranch(const smart_ptr<ErrorCodeName_List>& codes, const smart_ptr<I_SqlNode>& statement);
    void put_OthersStatement(const smart_ptr<I_SqlNode>& statement) { mOthersStatement = statement; }

    const smart_ptr<CodeListArray>& get_ArrayOfErrorCodeLists() const { return mArrayOfErrorCodeLists; }
    const smart_ptr<StatementArray>& get_ArrayOfStatements() const { return mArrayOfStatements; }
    const smart_ptr<I_SqlNode>& get_OthersStatement() const { return mOthersStatement; }

    // The code of the error being handled, set by the block before it runs the
    // handler; 0 otherwise.
    void put_ErrorCode(uint32_t code) { mErrorCode = code; }
    uint32_t get_ErrorCode() const { return mErrorCode; }
    // Whether the last run ran a branch.
    bool get_IsHandled() const { return mIsHandled; }

    // Turns every code text of every branch into its code (GetSqlState, appended to
    // the list's codes in name order) and prepares the branch statements, then the
    // OTHERS statement. An invalid text throws xValueError ERR_SQLSTATE_VALUE_INVALID
    // (0x62507) with the text.
    void PreprocessSql(SqlEnvironment& environment) override;
    // Runs the branches that list ErrorCode, or else the OTHERS statement; sets
    // IsHandled when one ran and clears ErrorCode.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Ecxeptons Catch Block", then one step in: per branch "when" with its code
    // list and "then" with its statements, each one step further in; then "OTHERS"
    // and its statements.
    void Dump(I_OStream& stream) override;

private:
    static bool Lists(const ErrorCodeName_List& codes, uint32_t code);

    const smart_ptr<CodeListArray> mArrayOfErrorCodeLists;
    const smart_ptr<StatementArray> mArrayOfStatements;
    smart_ptr<I_SqlNode> mOthersStatement;
    uint32_t mErrorCode = 0;
    bool mIsHandled = false;
};

} // namespace zsql
} // namespace qmx
