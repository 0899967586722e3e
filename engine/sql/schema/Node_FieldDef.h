// qmx::zsql::Node_FieldDef: one column of a CREATE TABLE or ALTER TABLE statement as
// the grammar reads it. The column rules set the name and the type; the column
// constraints set the flags, the default value and the method text. Nothing is
// checked while the fields are set: the statement checks them when it is prepared.
// The owning statement hands it a table before executing it, which creates the field.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{

class ENode_Const;
class ENode_TypeDef;
class I_Field;
class I_PropertyContainer;
class I_Table;

namespace zsql
{

class Node_FieldDef : public SqlNode
{
public:
    // Empty name and method text, no type, no default, every flag false.
    Node_FieldDef();
    ~Node_FieldDef() override;

    // The field flags of the attributes: 0x0001 nullable unless NOT NULL, 0x0008 by
    // words, 0x0010 compressed, 0x0020 method, 0x0040 identity. Indexed and unique
    // come from constraints, never from here.
    uint16_t GetFlags() const;
    // A new container with the declared type's parameters ("maxlen", "bywords",
    // "segmentSize", "Precision", "Scale") and the method text.
    smart_ptr<I_PropertyContainer> GetProperties() const;

    // The name must be well formed (xFieldError ERR_FIELD_BAD_NAME, 0x80502, with the
    // name), then the type known (ERR_FIELD_WRONG_TYPE, 0x8050A, with the name and "0"),
    // then a VarChar length of at most 2044 (ERR_FIELD_MAX_LENGTH_TOO_BIG, 0x80511, with
    // the name).
    void PreprocessSql(SqlEnvironment& environment) override;
    // Creates the field in mTable, gives it the default and marks the schema changed.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // The DEFAULT constant converted through the field's own value type becomes the
    // field's default; without a constant nothing happens.
    void SetDefaultValue(const smart_ptr<I_Field>& field, SqlEnvironment& environment);
    // A column has no sub-elements of its own: nothing.
    void SetSubElements(SqlEnvironment& environment);
    // "column_definition", then one level deeper the name, "Method" when calculated,
    // the type, the default and the set flags.
    void Dump(I_OStream& stream) override;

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
    // The declared type code, fixed by preparation.
    uint32_t mTypeCode = 0;
    // Where ExecuteSql creates the field; not owned.
    I_Table* mTable = nullptr;
};

} // namespace zsql
} // namespace qmx
