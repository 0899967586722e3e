/*
 * Raises a user error in two steps: preparation turns the code text into a number and checks its
 * range, and execution throws that number with the message. Execution does not check the code
 * again, so it relies on preparation having run.
 */
#include "engine/sql/routines/Node_RaiseError.h"

#include <utility>

#include "base/errors/ZsqlErrorMap.h"
#include "base/io/I_Stream.h"
#include "base/text/String.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/NodePrint.h"
#include "engine/sql/frontend/SqlState.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrSpRaiseError = 0x92504; // ERR_SP_RAISE_ERROR

// The length is passed explicitly, so the conversion does not depend on a terminating zero; an
// empty text passes length 0.
String FromUtf8(const std::string& text)
{
    return String(text.data(), static_cast<int32_t>(text.size()), "UTF-8");
}

} // namespace

Node_RaiseError::Node_RaiseError(std::string codeText, std::string message)
    : mCodeText(std::move(codeText)), mMessage(std::move(message))
{
}

Node_RaiseError::~Node_RaiseError() = default;

void Node_RaiseError::PreprocessSql(SqlEnvironment&)
{
    mErrorCode = GetSqlState(mCodeText.data(), static_cast<int32_t>(mCodeText.size()));
    // Both ends belong to the range: 0x50000 and 0x50FFF pass, while 0x4FFFF and 0x51000 throw.
    if (mErrorCode < gUserErrorRangeStart || mErrorCode > gUserErrorRangeEnd)
        throw xStoredProcedureError(kErrSpRaiseError, mCodeText.c_str());
}

void Node_RaiseError::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>)
{
    // An empty message is still the error's text: the parameter is given, empty.
    const String message = FromUtf8(mMessage);
    throw xUserError(mErrorCode, message.c_str());
}

void Node_RaiseError::Dump(I_OStream& stream)
{
    print(stream, "RaiseError");
    stream.IndentRight();
    print(stream, FromUtf8(mCodeText));
    print(stream, FromUtf8(mMessage));
    stream.IndentLeft();
}

Node_RaiseError* make_raise_error(const std::string& codeText, const std::string& message)
{
    return new Node_RaiseError(codeText, message);
}

} // namespace zsql
} // namespace qmx
