// qmx::Constraint_Imp_1: the base of the constraints over one field: its name, level,
// temporary flag and field (not counted: the table owns its fields and drops a
// field's constraints before the field). It has its own reference count.
//
// The record checks, the catalogue form and the renaming belong to the constraint
// model that is not built yet; they throw xInternalError ERR_INTERNAL_ERROR (0x99000)
// with the operation's name.
#pragma once

#include "base/object/noncopyable.h"
#include "base/text/String.h"
#include "engine/schema/I_Constraint.h"

namespace qmx
{

class Constraint_Imp_1 : public I_Constraint, public noncopyable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    Constraint_Imp_1(const String& name, EConstraintLevel level, I_FieldEx* field, bool temporary);

    const INTERFACE_ITEM* GetInterfaceTable() const;

    void Check_OnAddRecord() override;
    void Check_OnUpdateRecord(uint32_t recId) override;
    void Check_OnUpdateAllRecords(const BitSet& records) override;
    void Check_OnDeleteRecord(uint32_t recId) override;
    void OnUpdateRecord(uint32_t) override {}
    void OnDeleteRecord(uint32_t) override {}
    EConstraintLevel get_Level() const override { return mLevel; }
    bool get_IsTemporary() const override { return mTemporary; }
    const String& get_Name() const override { return mName; }
    void put_Name(const UChar* text) override;
    void put_Name(const String& name) override { put_Name(name.c_str()); }
    // The field for 1, null for any other index.
    smart_ptr<I_FieldEx> get_Field(uint16_t index) const override;
    uint16_t get_FieldCount() const override { return 1; }
    // True for the constraint's own field (the same object).
    bool get_DependOn(smart_ptr<const I_FieldEx> field) const override { return field.get() == mField; }
    bool get_DependOnLink(smart_ptr<I_Link>) const override { return false; }
    smart_ptr<I_Link> get_Link() const override;
    void FinishInitSelf() override {}

protected:
    I_FieldEx* get_OwnField() const { return mField; }

private:
    String mName;
    bool mTemporary;
    EConstraintLevel mLevel;
    I_FieldEx* mField;
};

} // namespace qmx
