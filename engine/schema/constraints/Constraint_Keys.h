// The key constraints: a primary key (kind 0) makes the values of its field, or the
// combination of its fields' values, unique and never NULL; a unique key (kind 1)
// makes them unique and lets NULL through. Each is also what foreign keys refer to
// (DependableFromLink): it refuses an update or deletion that a referring link
// refuses, passes its record changes on to those links, and cannot be dropped while
// one refers to it.
//
// A one-field key tests a value through its field's value search, answered by the
// field's unique index. A several-field key builds the condition "a = va AND b = vb
// ..." of the pending values and runs it as a query over its table; it makes each of
// its fields neither indexed nor unique on its own, since each field alone may hold
// repeated values.
//
// Errors are xConstraintError with the key table's name and the constraint's name:
// ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION (0x23508), ERR_CONSTRAINT_UNIQUE_VIOLATION
// (0x23503); those of DependableFromLink pass through.
#pragma once

#include "engine/schema/constraints/Constraint_Imp.h"
#include "engine/schema/constraints/DependableFromLink.h"

namespace qmx
{

class Constraint_PrimaryKey_1 : public Constraint_Imp_1, public DependableFromLink
{
public:
    Constraint_PrimaryKey_1(const String& name, EConstraintLevel level, I_FieldEx* field, bool temporary);

    EConstraintKind get_Kind() const override { return kConstraint_PrimaryKey; }
    // NULL refused; a value another record holds refused. An identity field is not
    // tested; a calculated one computes its value first.
    void Check_OnAddRecord() override;
    // A value held by a record other than `recId` refused; a changed value must be
    // allowed by every referring link.
    void Check_OnUpdateRecord(uint32_t recId) override;
    // One value for two or more records is always refused.
    void Check_OnUpdateAllRecords(const BitSet& records) override;
    void Check_OnDeleteRecord(uint32_t recId) override { Check_OnDeleteForeignKeys(recId); }
    void OnUpdateRecord(uint32_t recId) override { UpdateLinkedRecords(recId); }
    void OnDeleteRecord(uint32_t recId) override { DeleteLinkedRecord(recId); }
    // The existing records must hold distinct values and no NULL; then the field
    // becomes NOT NULL and uniquely indexed. A failure while building the unique
    // index drops the index and throws ERR_CONSTRAINT_UNIQUE_VIOLATION.
    void OnAddToOwner() override;
    // Refused while links refer to the key; else the field's uniqueness goes.
    void OnDropFromOwner() override;
    // The field's storage flags: indexed and unique set, nullable cleared (not for an
    // identity field). No index is built here.
    void FinishInitSelf() override;

protected:
    I_TableEx& get_KeyTable() const override;
};

class Constraint_Unique : public Constraint_Imp_1, public DependableFromLink
{
public:
    Constraint_Unique(const String& name, EConstraintLevel level, I_FieldEx* field, bool temporary);

    EConstraintKind get_Kind() const override { return kConstraint_Unique; }
    // As the primary key, but a NULL value passes untested.
    void Check_OnAddRecord() override;
    void Check_OnUpdateRecord(uint32_t recId) override;
    // Refused for two or more records unless the field is calculated or the value is
    // NULL.
    void Check_OnUpdateAllRecords(const BitSet& records) override;
    void Check_OnDeleteRecord(uint32_t recId) override { Check_OnDeleteForeignKeys(recId); }
    void OnUpdateRecord(uint32_t recId) override { UpdateLinkedRecords(recId); }
    void OnDeleteRecord(uint32_t recId) override { DeleteLinkedRecord(recId); }
    // The field's storage becomes unique; a failure drops its index and unique flag
    // and throws ERR_CONSTRAINT_UNIQUE_VIOLATION.
    void OnAddToOwner() override;
    void OnDropFromOwner() override;
    void FinishInitSelf() override;

protected:
    I_TableEx& get_KeyTable() const override;
};

class Constraint_PrimaryKey_N : public Constraint_Imp_N, public DependableFromLink
{
public:
    Constraint_PrimaryKey_N(const String& name, EConstraintLevel level, const smart_ptr<FieldArray>& fields,
                            bool temporary);

    EConstraintKind get_Kind() const override { return kConstraint_PrimaryKey; }
    void Check_OnAddRecord() override;
    // The combined test, then every referring link.
    void Check_OnUpdateRecord(uint32_t recId) override;
    void Check_OnUpdateAllRecords(const BitSet&) override {}
    void Check_OnDeleteRecord(uint32_t recId) override { Check_OnDeleteForeignKeys(recId); }
    void OnUpdateRecord(uint32_t recId) override { UpdateLinkedRecords(recId); }
    void OnDeleteRecord(uint32_t recId) override { DeleteLinkedRecord(recId); }
    // Every field becomes NOT NULL; the existing records are not scanned.
    void OnAddToOwner() override;
    void OnDropFromOwner() override { Check_OnDrop(get_Name()); }
    // Every field's nullable flag is cleared.
    void FinishInitSelf() override;

protected:
    I_TableEx& get_KeyTable() const override;
};

class Constraint_Unique_N : public Constraint_Imp_N, public DependableFromLink
{
public:
    Constraint_Unique_N(const String& name, EConstraintLevel level, const smart_ptr<FieldArray>& fields,
                        bool temporary);

    EConstraintKind get_Kind() const override { return kConstraint_Unique; }
    void Check_OnAddRecord() override;
    void Check_OnUpdateRecord(uint32_t recId) override;
    void Check_OnUpdateAllRecords(const BitSet&) override {}
    void Check_OnDeleteRecord(uint32_t recId) override { Check_OnDeleteForeignKeys(recId); }
    void OnUpdateRecord(uint32_t recId) override { UpdateLinkedRecords(recId); }
    void OnDeleteRecord(uint32_t recId) override { DeleteLinkedRecord(recId); }
    void OnAddToOwner() override {}
    void OnDropFromOwner() override {}

protected:
    I_TableEx& get_KeyTable() const override;
};

// The combined test of a several-field key: refused when a record other than
// `recId` (0 for a new record) holds the current values of all the fields. The
// primary-key form also refuses a NULL value. xFieldError ERR_FIELD_WRONG_TYPE
// (0x8050A, the field's name and type name) for a value that gives no constant.
void CheckPrimaryKeyExists(const FieldExArray& fields, uint32_t recId, I_TableEx& table, const String& keyName);
void CheckRecordExists(const FieldExArray& fields, uint32_t recId, I_TableEx& table, const String& keyName);

} // namespace qmx
