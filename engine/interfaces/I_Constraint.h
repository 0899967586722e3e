// qmx::I_Constraint: a rule attached to one table (primary key, unique key, check,
// foreign key, index), and qmx::I_Constrainable, the table's side that holds its
// constraints in one array sorted by kind. Slot orders fixed after the five
// operations of I_Unknown.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"
#include "base/text/UChar.h"

namespace qmx
{

class BitSet;
class I_FieldEx;
class I_Link;
class String;

// Stored as the constraint's "Kind" property.
enum EConstraintKind : int32_t
{
    kConstraint_PrimaryKey = 0,
    kConstraint_Unique = 1,
    kConstraint_Check = 2,
    kConstraint_ForeignKey = 3,
    kConstraint_Index = 4
};

// A number the constraint keeps and stores ("Level"); fields make theirs with 0.
enum EConstraintLevel : int32_t
{
    kConstraintLevel_Field = 0,
    kConstraintLevel_Table = 1
};

class I_Constraint : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Constraint;

    // The checks throw xConstraintError when the record change breaks the rule.
    virtual void Check_OnAddRecord() = 0;
    virtual void Check_OnUpdateRecord(uint32_t recId) = 0;
    virtual void Check_OnUpdateAllRecords(const BitSet& records) = 0;
    virtual void Check_OnDeleteRecord(uint32_t recId) = 0;
    virtual void OnUpdateRecord(uint32_t recId) = 0;
    virtual void OnDeleteRecord(uint32_t recId) = 0;
    virtual EConstraintKind get_Kind() const = 0;
    virtual EConstraintLevel get_Level() const = 0;
    virtual bool get_IsTemporary() const = 0;
    virtual const String& get_Name() const = 0;
    virtual void put_Name(const UChar* text) = 0;
    virtual void put_Name(const String& name) = 0;
    virtual smart_ptr<I_FieldEx> get_Field(uint16_t index) const = 0;
    virtual uint16_t get_FieldCount() const = 0;
    // True when the constraint covers that field.
    virtual bool get_DependOn(smart_ptr<const I_FieldEx> field) const = 0;
    virtual bool get_DependOnLink(smart_ptr<I_Link> link) const = 0;
    virtual smart_ptr<I_Link> get_Link() const = 0;
    // Run by the table right after the constraint joined it, and right after it left.
    virtual void OnAddToOwner() = 0;
    virtual void OnDropFromOwner() = 0;
    virtual void FinishInitSelf() = 0;
};

class I_Constrainable : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Constrainable;

    virtual uint16_t get_ConstraintCount() const = 0;
    // 1-based; null for 0 and beyond the count.
    virtual smart_ptr<I_Constraint> get_Constraint(uint16_t index) const = 0;
    virtual smart_ptr<I_Constraint> get_Constraint(const String& name) const = 0;
    virtual void Block_ConstraintsArray(bool block) = 0;
    // Appends the constraint in kind order, writes it to the catalogue and runs its
    // OnAddToOwner.
    virtual void AddConstraint(smart_ptr<I_Constraint> constraint) = 0;
    virtual void AppendConstraint(smart_ptr<I_Constraint> constraint) = 0;
    virtual void DropConstraint(const String& name) = 0;
    // Takes the constraint out and runs its OnDropFromOwner; a null one does nothing.
    virtual void DropConstraint(smart_ptr<I_Constraint> constraint) = 0;
    virtual void Refresh() = 0;
};

} // namespace qmx
