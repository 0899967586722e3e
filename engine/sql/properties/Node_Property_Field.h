// SET PROPERTY and GET PROPERTY OF FIELD column: the settings of one field of a
// table, read only through SQL, with the field's localizable (string fields only),
// encryptable and custom properties. A column reference that resolves to no field is
// refused at preparation with xFieldError ERR_FIELD_NOT_FOUND (0x8050B) and the field
// name as written, before the counts of names and values are compared.
//
// Own ids: 15 ID, 27 Size, 36 PropertyCount, 43 Type, 53 IndexByWords,
// 54 Compressed, 55 SegmentSize, 56 Nullable, 57 Indexed, 58 Unique, 59 Identity,
// 60 MethodText, 61 MaxLength, 62 LinkName. SET refuses every one of them with
// xZSQL_Semantic ERR_COMMAND_NOT_ALLOWED (0x55502) "Assignment"; GET refuses
// Compressed and SegmentSize of a field that is no BLOB, IndexByWords of one that is
// no string field and MaxLength of a BLOB, with the name as the parameter.
#pragma once

#include "engine/sql/properties/Node_GetProperty.h"
#include "engine/sql/properties/Node_SetProperty.h"
#include "engine/sql/properties/Node_ShowProperty.h"

namespace qmx
{

class ENode_Field_Desc;
class I_Field;
class I_FldBlob;
class I_FldString;
class I_Link;

namespace zsql
{

class Node_SetProperty_Field : public Node_SetProperty
{
public:
    explicit Node_SetProperty_Field(smart_ptr<ENode_Field_Desc> column);
    ~Node_SetProperty_Field() override;

    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    // "Field".
    void DumpOn(I_OStream& stream) override;

    const smart_ptr<ENode_Field_Desc>& get_Column() const { return mColumn; }

private:
    smart_ptr<ENode_Field_Desc> mColumn;
    smart_ptr<I_Field> mField;
};

class Node_GetProperty_Field : public Node_GetProperty
{
public:
    explicit Node_GetProperty_Field(smart_ptr<ENode_Field_Desc> column);
    ~Node_GetProperty_Field() override;

    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    void DumpOn(I_OStream& stream) override;

    const smart_ptr<ENode_Field_Desc>& get_Column() const { return mColumn; }

protected:
    smart_ptr<ENode> GetOwnProperty(int id) override;

private:
    smart_ptr<ENode_Field_Desc> mColumn;
    smart_ptr<I_Field> mField;
    smart_ptr<I_FldBlob> mBlob;
    smart_ptr<I_FldString> mString;
};

// SHOW PROPERTIES OF FIELD column: the read-only rows that fit the field's kind, then
// the shared ones.
class Node_ShowProperty_Field : public Node_ShowProperty
{
public:
    explicit Node_ShowProperty_Field(smart_ptr<ENode_Field_Desc> column);
    ~Node_ShowProperty_Field() override;

    // "Show_Property_Field" and, one step deeper, the column reference.
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    void MakeRow() override;

private:
    smart_ptr<ENode_Field_Desc> mColumn;
    smart_ptr<I_Field> mField;
    smart_ptr<I_FldBlob> mBlob;
    smart_ptr<I_FldString> mString;
    smart_ptr<I_Link> mLink;
};

// The field that the column reference names in the statement's environment.
smart_ptr<I_Field> ResolvePropertyField(SqlEnvironment& environment, const smart_ptr<ENode_Field_Desc>& column);

} // namespace zsql
} // namespace qmx
