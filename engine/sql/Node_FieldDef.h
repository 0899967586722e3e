// qmx::zsql::Node_FieldDef: one column of a CREATE TABLE or ALTER TABLE statement as
// the grammar reads it. The column rules set the name and the type; the column
// constraints set the flags, the default value and the method text. Nothing is
// checked while the fields are set: the statement checks them when it is prepared.
#pragma once

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/sql/SqlNode.h"

namespace qmx
{

class ENode_Const;
class ENode_TypeDef;

namespace zsql
{

class Node_FieldDef : public SqlNode
{
public:
    // Empty name and method text, no type, no default, every flag false.
    Node_FieldDef();
    ~Node_FieldDef() override;

    String mName;
    smart_ptr<ENode_TypeDef> mType;
    // A later DEFAULT replaces an earlier one.
    smart_ptr<ENode_Const> mDefaultValue;
    bool mNotNull = false;
    bool mWords = false;
    bool mAutoincrement = false;
    bool mCompressed = false;
    // The expression of a calculated (METHOD) field, as written between the quotes.
    String mMethodText;
};

} // namespace zsql
} // namespace qmx
