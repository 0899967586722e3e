/*
 * Turns the two jump statements into C++ exceptions, so that control leaves any depth of nested
 * statements until an enclosing handler catches that type. Neither node checks or resolves its
 * label: it is only copied into the exception and printed by the dump.
 */
#include "engine/sql/routines/Node_Jumps.h"

#include <utility>

#include "base/io/I_Stream.h"
#include "base/text/String.h"
#include "engine/expr/NodePrint.h"
#include "engine/sql/routines/LoopExits.h"

namespace qmx
{
namespace zsql
{

namespace
{

void DumpJump(I_OStream& stream, const char* title, const std::string& label)
{
    print(stream, title);
    stream.IndentRight();
    // The scanner hands names on as UTF-8.
    print(stream, String(label.data(), static_cast<int32_t>(label.size()), "UTF-8"));
    stream.IndentLeft();
}

} // namespace

Node_Iterate::Node_Iterate(std::string label) : mLabel(std::move(label)) {}

Node_Iterate::~Node_Iterate() = default;

void Node_Iterate::PreprocessSql(SqlEnvironment&) {}

void Node_Iterate::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>)
{
    throw xIterateIssued(mLabel);
}

void Node_Iterate::Dump(I_OStream& stream)
{
    DumpJump(stream, "Procedure: Iterate", mLabel);
}

Node_Leave::Node_Leave(std::string label) : mLabel(std::move(label)) {}

Node_Leave::~Node_Leave() = default;

void Node_Leave::PreprocessSql(SqlEnvironment&) {}

void Node_Leave::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>)
{
    // The type differs from that of the ITERATE signal because the type alone, not the label,
    // tells a loop whether to stop or to go on.
    throw xLeaveIssued(mLabel);
}

void Node_Leave::Dump(I_OStream& stream)
{
    DumpJump(stream, "Procedure: Leave", mLabel);
}

} // namespace zsql
} // namespace qmx
