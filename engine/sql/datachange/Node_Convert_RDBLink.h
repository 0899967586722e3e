// qmx::zsql::Node_Convert_RDBLink: CONVERT RDBLINK key = pointer INTO objectptr. Fills
// an ObjectPtr field from the relation that a key column and a pointer column form:
// each record whose pointer holds a key gets that key record's RecID. The INTO column
// must be an ObjectPtr field: any other throws xFieldError ERR_FIELD_WRONG_TYPE
// (0x8050A) with its name and type name when the statement is prepared.
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{

class I_ENode;
class I_Field;
class I_FldObjectPtr;

namespace zsql
{

class Node_Convert_RDBLink : public SqlNode
{
public:
    Node_Convert_RDBLink(const smart_ptr<I_ENode>& key, const smart_ptr<I_ENode>& pointer,
                         const smart_ptr<I_ENode>& objectPtr);

    // "Convert_RDBLink", then the three column references two levels deeper.
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    // Sets the schema-changed bit (1) of the query flags.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;

private:
    // The field the column reference names, resolved in the environment.
    static smart_ptr<I_Field> Field_Preprocess(const smart_ptr<I_ENode>& column, SqlEnvironment& environment);

    smart_ptr<I_ENode> mKeyColumn;
    smart_ptr<I_ENode> mPointerColumn;
    smart_ptr<I_ENode> mObjectPtrColumn;
    smart_ptr<I_Field> mKeyField;
    smart_ptr<I_Field> mPointerField;
    smart_ptr<I_Field> mObjectPtrField;
};

// The statement's columns in written order: the key (table1.key), the pointer
// (table2.pointer), the INTO column.
smart_ptr<SqlNode> make_convertRDBLink(const smart_ptr<I_ENode>& first, const smart_ptr<I_ENode>& second,
                                       const smart_ptr<I_ENode>& target);

} // namespace zsql
} // namespace qmx
