// qmx::zsql::Node_ShowProperty: the base of the SHOW PROPERTIES nodes, one per owner
// kind. The result table has the columns "name" and "prop_value" (VarChar 1022) and
// "isSystem", "isReadOnly" and "isTemporary" (Boolean); its rows are the owner
// kind's own (MakeRow), then, for each aspect the target has, the eleven localizable
// rows, the three encryptable rows and the custom-property rows ("PropertyCount",
// then one row per stored property in the container's order).
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/sql/admin/Node_Show.h"

namespace qmx
{

class ENode;
class I_Encryptable;
class I_Localizable;
class I_SchemaStorable;
class I_Unknown;
class I_Value;

namespace zsql
{

class Node_ShowProperty : public Node_Show
{
public:
    Node_ShowProperty();
    ~Node_ShowProperty() override;

    // The five columns and every row.
    void CreateResult(SqlEnvironment& environment) override;
    // The owner kind's own rows.
    virtual void MakeRow() = 0;

protected:
    void MakeRow_LocalizableProperty();
    void MakeRow_EncryptableProperty();
    void MakeRow_CustomProperty();
    void MakeRow_Helper(const String& name, const String& value, bool isSystem, bool isReadOnly, bool isTemporary);
    void MakeRow_Helper(const String& name, int32_t value, bool isSystem, bool isReadOnly, bool isTemporary);
    void MakeRow_Helper(const String& name, uint64_t value, bool isSystem, bool isReadOnly, bool isTemporary);
    // A system row of the text of a GET PROPERTY value constant, not temporary.
    void MakeRow_Value(const char* name, const smart_ptr<ENode>& value, bool isReadOnly);

    void SetTargets(I_Localizable* localizable, I_Encryptable* encryptable, I_SchemaStorable* storable);
    void SetTargetsOf(I_Unknown* target);

    smart_ptr<I_Localizable> mLocalizable;
    smart_ptr<I_Encryptable> mEncryptable;
    smart_ptr<I_SchemaStorable> mSchemaStorable;

private:
    smart_ptr<I_Value> mName;
    smart_ptr<I_Value> mValue;
    smart_ptr<I_Value> mIsSystem;
    smart_ptr<I_Value> mIsReadOnly;
    smart_ptr<I_Value> mIsTemporary;
};

} // namespace zsql
} // namespace qmx
