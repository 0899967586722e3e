// qmx::zsql::Node_RaiseError: RAISE code [, 'message']: raises an error of the user
// range (0x50000 to 0x50FFF) that reads as its message, as a qmx::zsql::xUserError.
//
// The code is written as five hexadecimal digits or as an error name and stays text
// until the statement is prepared: preparing turns it into the code and refuses one
// outside the user range, so a bad RAISE fails before anything of its block runs.
//
// Slot order: those of SqlNode.
#pragma once

#include <cstdint>
#include <string>

#include "engine/diagnostics/EngineErrors.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{

class I_OStream;

namespace zsql
{

class Node_RaiseError : public SqlNode
{
public:
    // The code and the message as written (UTF-8); the message is empty when none
    // was given.
    Node_RaiseError(std::string codeText, std::string message);
    ~Node_RaiseError() override;

    const std::string& get_CodeText() const { return mCodeText; }
    const std::string& get_Message() const { return mMessage; }
    // 0 until prepared.
    uint32_t get_ErrorCode() const { return mErrorCode; }

    // The code of the text (GetSqlState: xValueError ERR_SQLSTATE_VALUE_INVALID,
    // 0x62507, for an invalid one); a code outside the user range throws
    // xStoredProcedureError ERR_SP_RAISE_ERROR (0x92504) with the code text.
    void PreprocessSql(SqlEnvironment& environment) override;
    // Throws xUserError with the code and the message.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "RaiseError", then one step in the code text and the message.
    void Dump(I_OStream& stream) override;

private:
    const std::string mCodeText;
    const std::string mMessage;
    uint32_t mErrorCode = 0;
};

// The RAISE statement node of a code text and a message (empty: none).
Node_RaiseError* make_raise_error(const std::string& codeText, const std::string& message);

} // namespace zsql
} // namespace qmx
