// qmx::zsql::Node_SetProperty: the base of the SET PROPERTY statement nodes, one per
// owner kind (field, table, link, database, server, connection, global).
//
// The tree walk hands it the property names and one constant per written value.
// Preparation (by the owner kind) finds the target, keeps its localizable,
// encryptable and schema-storage aspects, and turns every name into an id and an
// integer value (the collation attribute value for ids 7-14, the owner's own number
// where it keeps one, else 0); nothing is changed before execution. Execution acts
// by id, name by name, and adds query flag 1 to the environment: assignments before
// a failing one stay made.
#pragma once

#include <cstdint>
#include <string>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{

class ENode_Const;
class I_Encryptable;
class I_Localizable;
class I_SchemaStorable;
class PropertyName_List;

namespace zsql
{

using PropertyValueArray = ArrayOfSmartPtrs<smart_ptr<ENode_Const>>;
using PropertyIdArray = ArrayOfSimples<int>;

// The value constant's text for record 0 without a limit; the empty text for a
// constant that gives none.
String PropertyValueText(ENode_Const& value);
// The text in the default 8-bit code page, for the enumeration-name lookups.
std::string Narrow(const String& text);

class Node_SetProperty : public SqlNode
{
public:
    Node_SetProperty();
    ~Node_SetProperty() override;

    void SetPropNames(smart_ptr<PropertyName_List> names);
    void SetPropValues(smart_ptr<PropertyValueArray> values);

    // "Set_Property", then one step deeper the owner part, the names, "=" and the
    // values.
    void Dump(I_OStream& stream) override;
    // Adds query flag 1.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // The common preparation: the count of names; xCardinalitySQLError
    // ERR_TOO_FEW_VALUES (0x21501) or ERR_TOO_MUCH_VALUES (0x21502) when the count of
    // values differs; fresh id and integer lists.
    void PreprocessSql(SqlEnvironment& environment) override;
    // The owner part of the dump.
    virtual void DumpOn(I_OStream& stream) = 0;

    uint32_t get_NameCount() const { return mNameCount; }
    const smart_ptr<PropertyIdArray>& get_PropIds() const { return mPropIds; }
    const smart_ptr<PropertyIdArray>& get_IntValues() const { return mIntValues; }
    const smart_ptr<PropertyName_List>& get_PropNames() const { return mPropNames; }
    const smart_ptr<PropertyValueArray>& get_PropValues() const { return mPropValues; }

protected:
    // xDataSQLError ERR_INVALID_PARAMETER_VALUE (0x22023) when value i (from 1) is
    // the NULL constant.
    void PreprocessIsSystem(uint32_t position);
    // A localizable name i: NULL check, its id and its integer (the collation value
    // that the value's text names for ids 7-14, -1 for a text that names none; 0 for
    // ids 4-6); false for any other name.
    bool PreprocessLocalizable(uint32_t position);
    // xZSQL_Semantic ERR_COMMAND_NOT_ALLOWED (0x55502) "Assignment" for an
    // encryptable name, which is read-only; false for any other.
    bool PreprocessEncryptable(uint32_t position);
    // Ids 4-14 at position i, on the localizable aspect; nothing without one.
    void SetLocalizableProperty(int id, uint32_t position);
    // The custom property of name i: set to the value's text, or removed by NULL;
    // nothing without a schema-storage aspect.
    void SetCustomProperty(uint32_t position);

    // xZSQL_Semantic ERR_COMMAND_NOT_ALLOWED (0x55502) "Assignment": a read-only name.
    [[noreturn]] static void RefuseAssignment();

    // The name and the value at position i (from 1).
    const String& NameAt(uint32_t position) const;
    ENode_Const& ValueAt(uint32_t position) const;
    void Append(int id, int value);
    // Localizable and custom properties: ids 4-14 to the localizable assignment,
    // every other id to the custom one, then query flag 1.
    void ExecuteShared(SqlEnvironment& environment);
    // The three aspects, each null when the target lacks it.
    void SetTargets(I_Localizable* localizable, I_Encryptable* encryptable, I_SchemaStorable* storable);
    // The target's aspects found from any of its interfaces.
    void SetTargetsOf(I_Unknown* target);

    uint32_t mNameCount = 0;
    smart_ptr<PropertyIdArray> mPropIds;
    smart_ptr<PropertyIdArray> mIntValues;
    smart_ptr<I_Localizable> mLocalizable;
    smart_ptr<I_Encryptable> mEncryptable;
    smart_ptr<I_SchemaStorable> mSchemaStorable;
    smart_ptr<PropertyName_List> mPropNames;
    smart_ptr<PropertyValueArray> mPropValues;
};

} // namespace zsql
} // namespace qmx
