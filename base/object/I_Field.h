// qmx::I_Field: a field (column) of a table, the engine's or the client's proxy.
// Slot order fixed after the five operations of I_Unknown. A field answers id 601
// and, by its kind, 603 (BLOB, Text, Picture), 604 (ObjectPtr), 606 (Picture),
// 607 (String, VarChar, Text) or 609 (Float, Double); see I_TypedFields.h.
//
// Searches take an optional selection (null: the whole table) that they only read,
// and answer the matching records of the field's table within it.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceTypes.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_IndexStyle;
class I_Table;

class I_Field : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Field;

    // Second step of creating or converting a field of `table` with the type code,
    // flags and named properties given to the table's CreateField or ConvertField.
    virtual void FinishCreate(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                              smart_ptr<const I_PropertyContainer> properties) = 0;
    virtual void FinishConvert(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                               smart_ptr<const I_PropertyContainer> properties) = 0;
    virtual void InitCloned(smart_ptr<const I_Field> source, smart_ptr<I_Table> table) = 0;
    // Null when the field declares no default.
    virtual smart_ptr<I_Value> get_DefaultValue() const = 0;
    virtual void put_DefaultValue(smart_ptr<const I_Value> value) = 0;
    virtual uint16_t get_ID() const = 0;
    virtual void put_ID(uint16_t id) = 0;
    virtual smart_ptr<I_IndexStyle> get_IndexStyle() = 0;
    virtual void put_IndexStyle(smart_ptr<I_IndexStyle> style) = 0;
    // A calculated field, whose value comes from its method text.
    virtual bool get_IsMethod() const = 0;
    virtual bool get_IsTemporary() const = 0;
    virtual uint32_t get_MaxLength() const = 0;
    virtual bool put_MaxLength(uint32_t length) = 0;
    // Names and texts of a remote field live in strings shared by every field proxy:
    // copy them before the next call.
    virtual const String& get_MethodText() const = 0;
    virtual void put_MethodText(const String& text) = 0;
    virtual const String& get_Name() const = 0;
    virtual void put_Name(const String& name) = 0;
    virtual uint32_t get_RecID() const = 0;
    virtual uint64_t get_Size() const = 0;
    virtual smart_ptr<I_Table> get_Table() const = 0;
    // The type code (2 Boolean ... 32 TimeStamp).
    virtual uint32_t get_Type() const = 0;
    // The display name of the type in the named locale.
    virtual String get_TypeString(const char* locale) const = 0;
    // A new container of the field's named properties.
    virtual smart_ptr<I_PropertyContainer> get_Properties() const = 0;
    virtual bool get_Nullable() const = 0;
    virtual void put_Nullable(bool nullable) = 0;
    virtual bool get_Indexed() const = 0;
    virtual void put_Indexed(bool indexed) = 0;
    virtual bool get_Unique() const = 0;
    virtual void put_Unique(bool unique) = 0;
    virtual bool get_Identity() const = 0;
    virtual uint16_t get_FlagsAlwaysON() const = 0;
    virtual uint16_t get_FlagsAlwaysOFF() const = 0;

    // The value of the table's current record.
    virtual bool get_IsNull() const = 0;
    virtual void put_IsNull(bool isNull, EValueAccess access) = 0;
    virtual smart_ptr<I_Value> get_Value() const = 0;
    virtual smart_ptr<I_Value> get_Value(EValueAccess access) = 0;
    virtual void put_Value(smart_ptr<const I_Value> value) = 0;
    virtual bool get_IsDirty() const = 0;
    virtual void put_IsDirty(bool dirty) = 0;
    virtual void Assign(const I_Field& source) = 0;
    virtual void AssignDefault() = 0;
    virtual void SetBlank(EValueAccess access) = 0;

    // `escape`: one UTF-16 unit.
    virtual smart_ptr<BitSet> FindLike(smart_ptr<const I_Value> pattern, uint16_t escape,
                                       smart_ptr<const BitSet> selection, ESearch search) const = 0;
    virtual smart_ptr<BitSet> FindRegEx(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                        ESearch search) const = 0;
    // Stores the number of matching records through `count` unless it is null.
    virtual bool ValueExists(smart_ptr<const I_Value> value, smart_ptr<BitSet> selection, uint32_t* count,
                             ESearch search) const = 0;
    virtual smart_ptr<BitSet> FindValue(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                        ESearch search) const = 0;
    virtual smart_ptr<BitSet> FindNotValue(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                           ESearch search) const = 0;
    virtual smart_ptr<ArraySet> FindValueAsArraySet(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                                    uint32_t limit, ESearch search) const = 0;
    // The record id of one record that holds the value; 0 when none does.
    virtual uint32_t FindSingleValue(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                     ESearch search) const = 0;
    virtual smart_ptr<BitSet> FindRange(smart_ptr<const Range> range, smart_ptr<const BitSet> selection,
                                        ESearch search) const = 0;
    virtual smart_ptr<ArraySet> FindRangeAsArraySet(smart_ptr<const Range> range, smart_ptr<const BitSet> selection,
                                                    uint32_t limit, ESearch search) const = 0;
    virtual smart_ptr<BitSet> FindValues(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> values,
                                         smart_ptr<const BitSet> selection, ESearch search) const = 0;
    virtual smart_ptr<BitSet> FindRanges(smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>> ranges,
                                         smart_ptr<const BitSet> selection, ESearch search) const = 0;
    virtual smart_ptr<BitSet> FindValuesAndRanges(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> values,
                                                  smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>> ranges,
                                                  smart_ptr<const BitSet> selection, ESearch search) const = 0;
    virtual smart_ptr<BitSet> FindNulls(smart_ptr<const BitSet> selection, ESearch search) const = 0;
    virtual smart_ptr<BitSet> FindNotNulls(smart_ptr<const BitSet> selection, ESearch search) const = 0;
    virtual smart_ptr<BitSet> InvertSelection(smart_ptr<BitSet> selection) const = 0;
    virtual smart_ptr<BitSet> FindDistinct(smart_ptr<const BitSet> selection, ESearch search) const = 0;

    virtual void Defragment() = 0;
    // True when the report was written.
    virtual bool Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level) = 0;
    virtual bool Diagnose(smart_ptr<I_Location> report, EVerboseLevel level) = 0;
    virtual void Compact() = 0;
    virtual void Reindex() = 0;
    virtual void Repair() = 0;
    // Called while the field's database is being destroyed.
    virtual void OnDatabaseDestroy() = 0;
};

} // namespace qmx
