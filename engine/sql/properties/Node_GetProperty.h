// qmx::zsql::Node_GetProperty: the base of the GET PROPERTY statement nodes, one per
// owner kind. Preparation turns every name into an id; execution builds one row with
// one value per name, in the order of the names, and makes it the environment's
// result: a cursor of values whose columns are named "No_name1", "No_name2", ...
//
// A localizable name of a target without that aspect (a field that is not of a
// string type) reads as NULL, since SET changes nothing there; an encryptable name
// of a target without that aspect (a link) reads as the custom property of that
// name, which is what SET makes of it there.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/sql/frontend/CursorOnValues.h"
#include "engine/sql/frontend/SqlNode.h"
#include "engine/sql/properties/Node_SetProperty.h"

namespace qmx
{

class ENode;

namespace zsql
{

class Node_GetProperty : public SqlNode
{
public:
    Node_GetProperty();
    ~Node_GetProperty() override;

    void SetPropNames(smart_ptr<PropertyName_List> names);

    // "Get_Property", then one step deeper the owner part and the names.
    void Dump(I_OStream& stream) override;
    // Nothing in the base.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // The common preparation: the count of names and a fresh id list.
    void PreprocessSql(SqlEnvironment& environment) override;
    virtual void DumpOn(I_OStream& stream) = 0;

    uint32_t get_NameCount() const { return mNameCount; }
    const smart_ptr<PropertyIdArray>& get_PropIds() const { return mPropIds; }

protected:
    // A localizable (ids 4-14) or encryptable (1-3) name i: its id is appended.
    bool PreprocessLocalizable(uint32_t position);
    bool PreprocessEncryptable(uint32_t position);
    // Text constants of the localizable settings (the collation attributes by name,
    // ERR_INVALID_PARAMETER_VALUE for a value without one); 1 or 0 of the encryptable
    // ones; the text of the custom property of name i, the empty text when there is
    // none. NULL without the aspect.
    smart_ptr<ENode> GetLocalizableProperty(int id);
    smart_ptr<ENode> GetEncryptableProperty(int id);
    smart_ptr<ENode> GetCustomProperty(uint32_t position);

    // The owner kind's value of one of its own ids.
    virtual smart_ptr<ENode> GetOwnProperty(int id);
    // One row of the values of every id, made the environment's result cursor.
    void ExecuteRow(SqlEnvironment& environment);
    // The result cursor over the rows (none, or the one row).
    static void MakeResult(SqlEnvironment& environment, const smart_ptr<ValueRows>& rows);

    const String& NameAt(uint32_t position) const;
    void Append(int id) { mPropIds->AddItem(id); }
    void SetTargets(I_Localizable* localizable, I_Encryptable* encryptable, I_SchemaStorable* storable);
    void SetTargetsOf(I_Unknown* target);
    // The number of stored properties of the target; 0 without the aspect.
    int64_t CustomPropertyCount() const;

    // xZSQL_Semantic ERR_COMMAND_NOT_ALLOWED (0x55502) with the parameter.
    [[noreturn]] static void Refuse(const char* parameter);

    uint32_t mNameCount = 0;
    smart_ptr<PropertyIdArray> mPropIds;
    smart_ptr<I_Localizable> mLocalizable;
    smart_ptr<I_Encryptable> mEncryptable;
    smart_ptr<I_SchemaStorable> mSchemaStorable;
    smart_ptr<PropertyName_List> mPropNames;
};

// Constant nodes of GET PROPERTY rows.
smart_ptr<ENode> PropertyInt(int64_t value);
smart_ptr<ENode> PropertyText(const String& text);
smart_ptr<ENode> PropertyText(const char* text);

} // namespace zsql
} // namespace qmx
