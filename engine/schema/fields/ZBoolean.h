// qmx::ZBoolean: the field of type 2 (Boolean). Its column keeps one bit per record
// (FldStorage_Bool), read and written through the storage master; NULL flags are in
// the null-bit file of a nullable field. The bit column serves as the field's index:
// the field always counts as indexed, and a search loads the column as a record set
// in one read and combines it with set operations, never visiting records one by one.
// A calculated field has no column: its values come from its method.
//
// Searches leave out the records that do not exist and, for a nullable field, the
// NULL records, whose bit is 0: a NULL record is found neither for true nor for false.
//
// Convert_23_24 upgrades a column written as one byte per record (0 false, else true)
// to bits.
#pragma once

#include <cstdint>

#include "engine/schema/fields/Field_Imp.h"

namespace qmx
{

class FileOfBits;

class ZBoolean : public Field_Imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit ZBoolean(const String& name);
    ~ZBoolean() override;

    // 601 I_Field, 651 I_FieldEx, 502 I_Encryptable, 554 I_EncryptableEx, 1952 I_SchemaStorable,
    // 608 I_ForeignPlugin.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    uint16_t get_FlagsAlwaysON() const override { return 0x0002; }
    // With a selection or a count out, ValueExists_SomeRecords; else
    // ValueExists_AllRecords. The search mode is not used.
    bool ValueExists(smart_ptr<const I_Value> value, smart_ptr<BitSet> selection, uint32_t* count,
                     ESearch search) const override;
    // The existing records (of the selection) holding the value's truth value; null
    // for a table without record slots. The search mode is not used.
    smart_ptr<BitSet> FindValue(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                ESearch search) const override;
    // FindValue of the opposite truth value.
    smart_ptr<BitSet> FindNotValue(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                   ESearch search) const override;
    // FindValue as at most `limit` record ids; null where FindValue gives null.
    smart_ptr<ArraySet> FindValueAsArraySet(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                            uint32_t limit, ESearch search) const override;
    // A FldStorage_Bool, unless the field has a storage.
    void MakeNewStorage(uint16_t flags) override;

    // The number of records of FindValue (stored in `count` when given); true when
    // it is not 0.
    bool ValueExists_SomeRecords(const smart_ptr<const I_Value>& value, const smart_ptr<BitSet>& selection,
                                 uint32_t* count) const;
    // Whether an existing record that is not NULL holds the value's truth value: the
    // column is read in blocks of at most 4096 bytes up to the first deciding byte.
    bool ValueExists_AllRecords(const I_Value& value) const;

    // Rewrites a column of one byte per record as bits. The new column is made under
    // a provisional name and filled; the old file moves to a spare name, the new one
    // takes the column's name and is installed, and only then is the old one thrown
    // out. A failure before the install gives the old file its name back and keeps
    // the field on it; the partly made new file is thrown out.
    void Convert_23_24();

    // The storage's column (a clone's is its source's); null without one.
    FileOfBits* get_BitFile() const;

private:
    // The truth values of a calculated field, computed record by record.
    smart_ptr<BitSet> EvaluateAll(uint32_t count, const smart_ptr<BitSet>& existing) const;
};

} // namespace qmx
