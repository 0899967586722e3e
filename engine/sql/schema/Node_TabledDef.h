// CREATE TABLE: qmx::zsql::Node_TabledDef, a list of column definitions and
// constraints. It creates the table whole or not at all: a failure after the table
// was made drops it again and the same exception goes on.
#pragma once

#include <cstdint>
#include <string>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{
namespace zsql
{

class Node_FieldDef;
class Tbl_Constraint;

// The temporary clause: none, LOCAL TEMPORARY (or plain TEMPORARY), GLOBAL TEMPORARY.
enum ETmpLocation : int32_t
{
    kTmpLocation_None = 0,
    kTmpLocation_Local = 1,
    kTmpLocation_Global = 2
};

using FieldDefList = ArrayOfSmartPtrs<smart_ptr<Node_FieldDef>>;
using TblConstraintList = ArrayOfSmartPtrs<smart_ptr<Tbl_Constraint>>;

class Node_TabledDef : public SqlNode
{
public:
    // Kept and dumped; no effect on execution.
    enum EOnCommit : int32_t
    {
        kOnCommit_None = 0,
        kOnCommit_DeleteRows = 1,
        kOnCommit_PreserveRows = 2
    };

    // `name`: the statement's UTF-8 text. Both lists are shared, never null.
    Node_TabledDef(const std::string& name, ETmpLocation location, bool ram, bool system,
                   const smart_ptr<FieldDefList>& fields, const smart_ptr<TblConstraintList>& constraints,
                   EOnCommit onCommit, bool ifNotExists);
    ~Node_TabledDef() override;

    // A view of the name: xDBError ERR_DATABASE_AMBIGUOUS_IDENTIFIER (0x51508). Each
    // column is prepared, then compared with the later ones (exact comparison,
    // xFieldError ERR_FIELD_NAME_NOT_UNIQUE 0x80501); the constraints are prepared
    // without a table. Empties the plan pool.
    void PreprocessSql(SqlEnvironment& environment) override;
    // Creates the table, its fields, then its constraints, in written order; drops
    // the table and rethrows on any failure of a field or constraint.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "CREATE TABLE", then the name, "Location", "OnRam", the columns, the
    // constraints, "Action" and "IfNotExists".
    void Dump(I_OStream& stream) override;

    const String mName;
    const ETmpLocation mLocation;
    const bool mRam;
    const bool mSystem;
    const smart_ptr<FieldDefList> mFields;
    const smart_ptr<TblConstraintList> mConstraints;
    const EOnCommit mOnCommit;
    const bool mIfNotExists;
};

} // namespace zsql
} // namespace qmx
