// qmx::Constraint_Imp: what every constraint shares: its name, temporary flag and
// level, its own reference count and its place in the catalogue (an item of kind
// "Constraint" under its table's item, written once the table is its parent).
// qmx::Constraint_Imp_1 adds the one field of a constraint over one field (or none,
// for a check that reads no field); qmx::Constraint_Imp_N the fields of a constraint
// over several.
//
// Catalogue form: "Name" (text), "Level", "Kind" and, for a one-field constraint,
// "ConstrFieldID" (the field's ID). A temporary constraint writes nothing, also when
// it is renamed.
#pragma once

#include "base/object/Array.h"
#include "base/object/noncopyable.h"
#include "base/text/String.h"
#include "engine/interfaces/I_Constraint.h"
#include "engine/schema/I_SchemaStorable_Impl.h"

namespace qmx
{

class I_Field;

class Constraint_Imp : public I_Constraint, public I_SchemaStorable_Impl, public noncopyable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    Constraint_Imp(const String& name, EConstraintLevel level, bool temporary);

    // 352 I_Constraint, 1952 I_SchemaStorable.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    void OnUpdateRecord(uint32_t) override {}
    void OnDeleteRecord(uint32_t) override {}
    EConstraintLevel get_Level() const override { return mLevel; }
    bool get_IsTemporary() const override { return mTemporary; }
    const String& get_Name() const override { return mName; }
    // With a catalogue and not temporary, "Name" is rewritten at once.
    void put_Name(const UChar* text) override;
    void put_Name(const String& name) override { put_Name(name.c_str()); }
    bool get_DependOnLink(smart_ptr<I_Link>) const override { return false; }
    smart_ptr<I_Link> get_Link() const override;
    void FinishInitSelf() override {}

    // ---- I_SchemaStorable ----
    smart_ptr<I_Schema> get_Schema() const override { return I_SchemaStorable_Impl::get_Schema(); }
    bool get_DbOpening() const override { return I_SchemaStorable_Impl::get_DbOpening(); }
    bool get_IsStatic() const override { return I_SchemaStorable_Impl::get_IsStatic(); }
    // A constraint has no child items.
    smart_ptr<I_SchemaStorable> CreateElementInstance(SysItemKind kind, uint32_t itemId) override;
    // "Name", "Level", "Kind"; nothing without a catalogue or when temporary.
    void WriteProperties() override;
    // The table rebuilds its constraints from their items itself.
    void ReadProperties() override {}

protected:
    // Whether WriteProperties writes anything.
    bool get_Writes() const { return get_Schema() && !mTemporary; }

private:
    String mName;
    bool mTemporary;
    EConstraintLevel mLevel;
};

class Constraint_Imp_1 : public Constraint_Imp
{
public:
    Constraint_Imp_1(const String& name, EConstraintLevel level, I_FieldEx* field, bool temporary);

    // The field for 1 (null for a constraint without one), null for any other index.
    smart_ptr<I_FieldEx> get_Field(uint16_t index) const override;
    uint16_t get_FieldCount() const override { return 1; }
    // True for the constraint's own field (the same object).
    bool get_DependOn(smart_ptr<const I_FieldEx> field) const override { return mField && field.get() == mField; }
    // The base properties, then "ConstrFieldID" when there is a field.
    void WriteProperties() override;

protected:
    I_FieldEx* get_OwnField() const { return mField; }

private:
    // Not counted: the table owns its fields and drops a field's constraints first.
    I_FieldEx* mField;
};

using FieldExArray = ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>;
using FieldArray = ArrayOfSmartPtrs<smart_ptr<I_Field>>;

class Constraint_Imp_N : public Constraint_Imp
{
public:
    // The fields are held (counted) as I_FieldEx.
    Constraint_Imp_N(const String& name, EConstraintLevel level, const smart_ptr<FieldArray>& fields, bool temporary);

    // Field `index` (1-based), null beyond the count.
    smart_ptr<I_FieldEx> get_Field(uint16_t index) const override;
    uint16_t get_FieldCount() const override;
    // True when the fields hold that very object.
    bool get_DependOn(smart_ptr<const I_FieldEx> field) const override;

protected:
    // Never null: an empty array stands for no fields.
    const FieldExArray& get_OwnFields() const { return *mFields; }

private:
    smart_ptr<FieldExArray> mFields;
};

} // namespace qmx
