// qmx::FldStorage_Bool: the storage of a Boolean field (type 2). Its column (kind 3)
// is a bit file without header: the value of record r is bit (r - 1) mod 8 of byte
// (r - 1) div 8, set for true. The column is sized like any column, one byte per
// record slot (the Boolean value's storage size), with zero bytes on growth; only the
// first (count + 7) div 8 bytes carry bits. A nullable field has the null-bit file
// beside it. A Boolean field has no index file: its column serves as its index.
#pragma once

#include "engine/schema/fields/FldStorage.h"

namespace qmx
{

class FldStorage_Bool : public FldStorage
{
public:
    using FldStorage::FldStorage;

    // The column becomes `file` (a bit file); the one held before is released.
    void putFile_24(const smart_ptr<I_LogicalFile>& file) { put_File(file); }

    // Nothing for a calculated field, a field with a column or no table storage.
    void MakeNewFile() override;
    void MakeNewIndexFile(bool) override {}
    void MakeNewIndexFileLight() override {}
    // No index: nothing to build or change.
    smart_ptr<I_Index> get_IndexFile(bool) const override { return smart_ptr<I_Index>(); }
    void Reindex() override {}
    void ChangeIndexType() override {}
};

} // namespace qmx
