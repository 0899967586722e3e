/*
 * Implements declared cursors around one shared record, the definition copied into the block,
 * whose mOpenCursor is null while the cursor is closed. DECLARE fills and registers it during
 * preparation; at run time OPEN, FETCH and CLOSE look it up by name and test mOpenCursor before
 * acting. OPEN must precede FETCH and CLOSE, and a second OPEN needs a CLOSE in between. FETCH
 * also needs its own preparation, which resolves the variables it writes to.
 */
#include "engine/sql/routines/Node_CursorStatements.h"

#include <string>

#include "base/io/I_Stream.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/Get_Param.h"
#include "engine/expr/Name_List.h"
#include "engine/expr/NodePrint.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/routines/CursorToVariables.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrIdentifierNotFound = 0x51500; // ERR_DB_IDENTIFIER_NOT_FOUND
constexpr uint32_t kErrCursorAlreadyOpened = 0x56501; // ERR_CURSOR_ALREADY_OPENED
constexpr uint32_t kErrCursorAlreadyClosed = 0x56502; // ERR_CURSOR_ALREADY_CLOSED
constexpr uint32_t kErrCursorWrongPosition = 0x56503; // ERR_CURSOR_WRONG_POSITION

// A declared cursor is read forward and backward and never changed through.
constexpr ECursorLocation kCursorLocation = kCursorLocation_Client;
constexpr ELockType kReadOnly = kLockType_ReadOnly;
constexpr ECursorDirection kCursorDirection = kCursorDirection_Scrollable;

} // namespace

CursorDef* Get_CursorDef(SqlEnvironment& environment, const String& name)
{
    // The search goes from the inside out and stops at the first match, so a cursor declared in an
    // inner block hides one of the same name further out. A scope without cursors is passed over
    // and does not end the search.
    for (SqlEnvironment* scope = &environment; scope != nullptr; scope = scope->mParentEnvironment)
    {
        const SqlEnvironment::CursorDefList* definitions = scope->mCursorDefs.get();
        if (definitions == nullptr)
            continue;
        for (uint32_t i = 1; i <= definitions->get_Count(); ++i)
            if (definitions->get_ItemAt(i).mName == name)
                return const_cast<CursorDef*>(&definitions->get_ItemAt(i));
    }
    return nullptr;
}

Node_CursorDef::Node_CursorDef(const std::string& name, const smart_ptr<SqlNode>& query)
    : mCursorName(name), mQuery(query)
{
}

Node_CursorDef::~Node_CursorDef() = default;

void Node_CursorDef::PreprocessSql(SqlEnvironment& environment)
{
    mQuery->PreprocessSql(environment);
    mDefinition.mName = toString(mCursorName);
    mDefinition.mQuery = mQuery;
    mDefinition.mCursorLocation = kCursorLocation;
    mDefinition.mLockType = kReadOnly;
    mDefinition.mCursorDirection = kCursorDirection;
}

// The declaration did its work during preparation. Running it again neither closes nor resets a
// cursor that is open.
void Node_CursorDef::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>) {}

void Node_CursorDef::DeclareIn(Node_Block& block)
{
    // The block keeps a copy, so mDefinition must be complete by now; OPEN, FETCH and CLOSE work
    // on the copy and leave mDefinition alone.
    block.put_CursorDefinition(mDefinition);
}

void Node_CursorDef::Dump(I_OStream& stream)
{
    print(stream, "Declare Cursor");
    stream.IndentRight();
    print(stream, mCursorName.c_str());
    print(stream, smart_ptr<I_Node>(mQuery.get()));
    stream.IndentLeft();
}

CursorDef& Node_CursorStatement::FindDefinition(SqlEnvironment& environment) const
{
    CursorDef* definition = Get_CursorDef(environment, toString(mCursorName));
    if (definition == nullptr)
        throw xDBError(kErrIdentifierNotFound, mCursorName.c_str());
    return *definition;
}

CursorDef& Node_CursorStatement::FindOpenDefinition(SqlEnvironment& environment) const
{
    CursorDef& definition = FindDefinition(environment);
    if (!definition.mOpenCursor)
        throw xCursorError(kErrCursorAlreadyClosed, mCursorName.c_str());
    return definition;
}

void Node_CursorStatement::DumpTitleAndName(I_OStream& stream, const char* title) const
{
    print(stream, title);
    // The indentation stays raised on return so that callers can print more at this level; each
    // caller must lower it again with IndentLeft.
    stream.IndentRight();
    print(stream, mCursorName.c_str());
}

void Node_CursorOpen::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    CursorDef& definition = FindDefinition(environment);
    if (definition.mOpenCursor)
        throw xCursorError(kErrCursorAlreadyOpened, mCursorName.c_str());
    // The options reach the query through the environment, so they have to be set before it runs.
    environment.mCursorLocation = definition.mCursorLocation;
    environment.mLockType = definition.mLockType;
    environment.mCursorDirection = definition.mCursorDirection;
    definition.mQuery->ExecuteSql(environment, explain);
    definition.mOpenCursor = environment.mCursor;
    // The cursor now belongs to the definition. Left in the environment, it would be passed on by
    // Node_Block::RunStatement as the result of the OPEN statement.
    environment.mCursor = nullptr;
}

void Node_CursorOpen::Dump(I_OStream& stream)
{
    DumpTitleAndName(stream, "Procedure Cursor Open");
    stream.IndentLeft();
}

void Node_CursorClose::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    // Clearing the reference is all that closing does; the definition and its prepared query
    // remain, so the cursor can be opened again.
    FindOpenDefinition(environment).mOpenCursor = nullptr;
}

void Node_CursorClose::Dump(I_OStream& stream)
{
    DumpTitleAndName(stream, "Procedure Cursor Close");
    stream.IndentLeft();
}

Node_CursorFetch::Node_CursorFetch(const std::string& name, ECursor_FetchDirection direction, int32_t offset,
                                   const smart_ptr<VariableName_List>& names)
    : Node_CursorStatement(name), mDirection(direction), mOffset(offset), mVariableNames(names)
{
}

Node_CursorFetch::~Node_CursorFetch() = default;

void Node_CursorFetch::PreprocessSql(SqlEnvironment& environment)
{
    mVariables = Get_Params(&environment, smart_ptr<Name_List>(mVariableNames.get()));
}

void Node_CursorFetch::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    CursorDef& definition = FindOpenDefinition(environment);
    // Checked before the move, so a mismatch such as three columns for two variables leaves the
    // cursor on the row where it stood.
    CheckCursorForVariable(definition.mOpenCursor, mVariables, false);
    SetCursorPosition(definition);
    FetchCursorRowToVariables(definition.mOpenCursor, mVariables);
}

void Node_CursorFetch::SetCursorPosition(CursorDef& definition) const
{
    I_Cursor& cursor = *definition.mOpenCursor;
    // Starts as true so that a direction without a move passes the check at the end and the
    // current row is read again.
    bool moved = true;
    std::string move;
    switch (mDirection)
    {
    case kFetchNext:
    case kFetchForward:
        moved = cursor.NextRecord();
        move = "NextRecord";
        break;
    case kFetchPrior:
    case kFetchBackward:
        moved = cursor.PrevRecord();
        move = "PrevRecord";
        break;
    case kFetchFirst:
        moved = cursor.FirstRecord();
        move = "FirstRecord";
        break;
    case kFetchLast:
        moved = cursor.LastRecord();
        move = "Last";
        break;
    case kFetchAbsolute:
        // The position is unsigned: an offset of -1 is asked for as 4294967295, while the message
        // shows -1.
        moved = cursor.put_Position(static_cast<uint32_t>(mOffset));
        move = "put_Position( " + std::to_string(mOffset) + ")";
        break;
    case kFetchRelative:
    {
        // Unsigned addition wraps, which makes negative offsets work: position 5 with offset -2
        // gives 3. Going below zero wraps to a huge position, so position 1 with offset -3 asks
        // for 4294967294, and the message shows that number.
        const uint32_t position = cursor.get_Position() + static_cast<uint32_t>(mOffset);
        moved = cursor.put_Position(position);
        move = "put_Position( " + std::to_string(position) + ")";
        break;
    }
    default:
        break;
    }
    if (!moved)
        throw xCursorError(kErrCursorWrongPosition, mCursorName.c_str(), move.c_str());
}

void Node_CursorFetch::Dump(I_OStream& stream)
{
    DumpTitleAndName(stream, "Procedure Cursor Fetch");
    print(stream, static_cast<int>(mDirection));
    print(stream, static_cast<int>(mOffset));
    print(stream, smart_ptr<I_Node>(mVariableNames.get()));
    stream.IndentLeft();
}

} // namespace zsql
} // namespace qmx
