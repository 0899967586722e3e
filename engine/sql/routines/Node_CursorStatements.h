// The procedure-cursor statements of a compound statement: DECLARE name CURSOR FOR
// query (qmx::zsql::Node_CursorDef), OPEN (Node_CursorOpen), FETCH (Node_CursorFetch)
// and CLOSE (Node_CursorClose), and the lookup of a declared cursor by name.
//
// A declaration takes effect when it is prepared: it prepares its query and fills
// its definition, which the block copies into its cursor definitions. OPEN, FETCH
// and CLOSE find that copy by name when they run (Get_CursorDef), so the open
// cursor lives in the block and stays open until CLOSE, across runs of the block.
#pragma once

#include <cstdint>
#include <string>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/expr/I_ENode.h"
#include "engine/sql/frontend/CursorDef.h"
#include "engine/sql/frontend/SqlNode.h"
#include "engine/sql/routines/Node_Block.h"

namespace qmx
{

class String;
class VariableName_List;

namespace zsql
{

// How FETCH moves before it reads the row.
enum ECursor_FetchDirection : int32_t
{
    kFetchCurrent = 0, // no move: the row at the current position
    kFetchNext = 1,
    kFetchPrior = 2,
    kFetchFirst = 3,
    kFetchLast = 4,
    kFetchAbsolute = 5, // to the position given (from 1)
    kFetchRelative = 6, // the current position plus the count
    kFetchForward = 7,  // as NEXT
    kFetchBackward = 8  // as PRIOR
};

// The definition of the cursor of that name that a statement of this environment
// sees: the environment's own cursor definitions first, in order, then those of the
// enclosing environments outward. Names compare exactly, case included. Null when
// none matches.
CursorDef* Get_CursorDef(SqlEnvironment& environment, const String& name);

class Node_CursorDef : public SqlNode, public I_BlockDeclaration
{
public:
    Node_CursorDef(const std::string& name, const smart_ptr<SqlNode>& query);
    ~Node_CursorDef() override;

    // Prepares the query where it is declared, then fills the definition: the name,
    // the query, not open, read-only options (location 1, lock type 2, direction 2).
    void PreprocessSql(SqlEnvironment& environment) override;
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Declare Cursor", then one level deeper the name and the query.
    void Dump(I_OStream& stream) override;
    // A copy of the definition becomes one of the block's cursor definitions
    // (ERR_ZELKOVA_PARAM_NAME_ALREADY_EXISTS, 0x93501, for a name it holds).
    void DeclareIn(Node_Block& block) override;

    // The definition the block copies; empty before preparation.
    CursorDef* get_CursorDef() { return &mDefinition; }
    const std::string& get_CursorName() const { return mCursorName; }
    const smart_ptr<SqlNode>& get_Query() const { return mQuery; }

private:
    const std::string mCursorName;
    const smart_ptr<SqlNode> mQuery;
    CursorDef mDefinition;
};

// The statements that name a declared cursor. Their runs throw xDBError
// ERR_DB_IDENTIFIER_NOT_FOUND (0x51500) with the name when no enclosing block
// declares it.
class Node_CursorStatement : public SqlNode
{
public:
    explicit Node_CursorStatement(const std::string& name) : mCursorName(name) {}

    const std::string& get_CursorName() const { return mCursorName; }

protected:
    // The definition that the name finds from this environment.
    CursorDef& FindDefinition(SqlEnvironment& environment) const;
    // The same, refusing a closed cursor: xCursorError ERR_CURSOR_ALREADY_CLOSED
    // (0x56502) with the name.
    CursorDef& FindOpenDefinition(SqlEnvironment& environment) const;
    // The title line, then one level deeper the name.
    void DumpTitleAndName(I_OStream& stream, const char* title) const;

    const std::string mCursorName;
};

class Node_CursorOpen : public Node_CursorStatement
{
public:
    using Node_CursorStatement::Node_CursorStatement;

    // xCursorError ERR_CURSOR_ALREADY_OPENED (0x56501) with the name when it is
    // open. Runs the query with the definition's options in this environment and
    // keeps its cursor, standing on its first row, as the open cursor; the
    // statement itself leaves no cursor. An error of the query leaves it closed.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Procedure Cursor Open", then one level deeper the name.
    void Dump(I_OStream& stream) override;
};

class Node_CursorClose : public Node_CursorStatement
{
public:
    using Node_CursorStatement::Node_CursorStatement;

    // ERR_CURSOR_ALREADY_CLOSED (0x56502) when it is not open; drops the open cursor.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Procedure Cursor Close", then one level deeper the name.
    void Dump(I_OStream& stream) override;
};

class Node_CursorFetch : public Node_CursorStatement
{
public:
    using VariableArray = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

    // `offset` is the count of ABSOLUTE and RELATIVE, -1 for the other directions.
    Node_CursorFetch(const std::string& name, ECursor_FetchDirection direction, int32_t offset,
                     const smart_ptr<VariableName_List>& names);
    ~Node_CursorFetch() override;

    // Resolves the INTO names in order: xDBError ERR_DB_IDENTIFIER_NOT_FOUND
    // (0x51500) with the first that is no variable or parameter.
    void PreprocessSql(SqlEnvironment& environment) override;
    // On the open cursor (ERR_CURSOR_ALREADY_CLOSED otherwise): the column count
    // must equal the variable count (xCardinalitySQLError ERR_TOO_FEW_VALUES,
    // 0x21501, for more columns; ERR_TOO_MUCH_VALUES, 0x21502, for fewer), then the
    // move (SetCursorPosition), then the row is copied into the variables (all NULL
    // for a cursor without rows). A failure assigns nothing and closes nothing.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Procedure Cursor Fetch", then one level deeper the name, the direction, the
    // offset and the names.
    void Dump(I_OStream& stream) override;

    // Moves the definition's open cursor as the direction says: none for 0 (and for
    // values above 8), NextRecord for NEXT and FORWARD, PrevRecord for PRIOR and
    // BACKWARD, FirstRecord, LastRecord, put_Position(offset) for ABSOLUTE and
    // put_Position(current + offset) for RELATIVE. A move the cursor refuses throws
    // xCursorError ERR_CURSOR_WRONG_POSITION (0x56503) with the cursor's name and
    // the move: "NextRecord", "PrevRecord", "FirstRecord", "Last", or
    // "put_Position( " followed by the position asked for and ")".
    void SetCursorPosition(CursorDef& definition) const;

    ECursor_FetchDirection get_Direction() const { return mDirection; }
    int32_t get_Offset() const { return mOffset; }
    const smart_ptr<VariableName_List>& get_VariableNames() const { return mVariableNames; }
    // Null before preparation.
    const smart_ptr<VariableArray>& get_Variables() const { return mVariables; }

private:
    const ECursor_FetchDirection mDirection;
    const int32_t mOffset;
    const smart_ptr<VariableName_List> mVariableNames;
    smart_ptr<VariableArray> mVariables;
};

} // namespace zsql
} // namespace qmx
