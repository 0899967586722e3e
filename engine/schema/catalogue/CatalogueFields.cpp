/*
 * Makes the catalogue's tables and pointer columns, reads the columns back in bulk and passes them
 * their ciphers. A reader takes the record IDs from RecordsOf and gives them to
 * ReadFourByteColumn, which relies on their ascending order to read the column in one piece. When
 * that is not possible it reads record by record into the value that ReadSlot makes once and hands
 * out again.
 */
#include "engine/schema/catalogue/CatalogueFields.h"

#include <cstring>
#include <limits>
#include <numeric>

#include "base/object/I_Table.h"
#include "base/sets/BitSet.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "engine/interfaces/I_DatabaseObjects.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/storage/files/I_LogicalFile.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/Encryptable_Imp.h"
#include "engine/schema/fields/FieldInstanceFactories.h"
#include "engine/schema/fields/Field_Imp.h"

namespace qmx
{

namespace
{

constexpr uint16_t kFlagIndexed = 2;

} // namespace

smart_ptr<I_TableEx> CreateCatalogueTable(I_DatabaseObjects& owner, const UChar* name)
{
    return owner.CreateTableInstance(String(name), kTblSystem, kStorage_Default, 1);
}

I_FieldEx* AsCatalogueField(const smart_ptr<I_Field>& field)
{
    return static_cast<I_FieldEx*>(field->QueryInterface(IID_I_FieldEx));
}

smart_ptr<I_Field> CreateRecordPointerField(const smart_ptr<I_Table>& table, const String& name,
                                            const smart_ptr<I_Table>& target, EOnDeletion rule)
{
    return CreateObjectPtrInstance(table, name, target, rule, kFlagIndexed);
}

std::vector<uint32_t> RecordsOf(const I_Table& table)
{
    std::vector<uint32_t> ids;
    // A null set leaves the list empty, as a table without records does.
    if (const smart_ptr<BitSet> records = table.SelectAllRecords())
    {
        const uint32_t count = records->get_Count();
        // Record IDs start at 1, so count and last are equal exactly when there is no gap. Records
        // 1 to 5 give 5 and 5 and the list is simply counted up; without record 3 they give 4 and
        // 5, and the loop finds 1, 2, 4 and 5.
        const uint32_t last = records->get_MaxValue();
        // A catalogue's records are dense: with none deleted every id up to the
        // last is one, else asking each id is cheaper than an iterator's step.
        if (count == last)
        {
            ids.resize(count);
            std::iota(ids.begin(), ids.end(), 1u);
            return ids;
        }
        ids.reserve(count);
        for (uint32_t id = 1; id <= last; ++id)
            if (records->Include(id))
                ids.push_back(id);
    }
    return ids;
}

// The reference returned is to the caller's own slot, so each further read into it overwrites the
// value before.
const smart_ptr<I_Value>& ReadSlot(const I_FieldEx& field, smart_ptr<I_Value>& slot)
{
    if (!slot)
        slot = field.get_Value()->Clone(false);
    return slot;
}

// The IDs must ascend without duplicates: the first and last set the range that is read, and a
// count equal to that range is taken to mean that no ID is left out.
std::vector<uint32_t> ReadFourByteColumn(I_FieldEx& field, const std::vector<uint32_t>& ids,
                                         smart_ptr<I_Value>& slot)
{
    constexpr uint32_t kWidth = 4;
    if (ids.empty())
        return {};
    const smart_ptr<I_FldStorage> storage = field.get_Storage();
    const smart_ptr<I_LogicalFile> column = storage ? storage->get_File() : smart_ptr<I_LogicalFile>();
    // IDs 3, 5 and 6 give first 3 and span 4: 16 bytes are read from offset 8, and the values are
    // slots 0, 2 and 3.
    const uint32_t first = ids.front();
    const uint32_t span = ids.back() - first + 1;
    // The last test keeps span * kWidth within 32 bits, which allows at most 1073741823 slots. The
    // offset needs no such test because it is computed in 64 bits.
    if (column && !field.get_Nullable() && !field.get_IsMethod() && field.get_Value()->get_StorageSize() == kWidth &&
        span <= std::numeric_limits<uint32_t>::max() / kWidth)
    {
        std::vector<uint32_t> slots(span);
        // A read that returns fewer bytes than asked for is not used; control falls through to the
        // loop over single records.
        if (column->Read(reinterpret_cast<char*>(slots.data()), uint64_t(first - 1) * kWidth, span * kWidth) ==
            span * kWidth)
        {
            const bool swap = column->get_NeedByteSwap();
            // Ascending ids with none left out (a catalogue without deleted
            // records): the slots read are the values.
            if (span == ids.size())
            {
                if (swap)
                    for (uint32_t& bytes : slots)
                        bytes = __builtin_bswap32(bytes);
                return slots;
            }
            std::vector<uint32_t> values(ids.size());
            for (size_t i = 0; i < ids.size(); ++i)
            {
                const uint32_t bytes = slots[ids[i] - first];
                values[i] = swap ? __builtin_bswap32(bytes) : bytes;
            }
            return values;
        }
    }
    // The slot is requested only here, so a column read in one piece never makes a value.
    const smart_ptr<I_Value>& read = ReadSlot(field, slot);
    std::vector<uint32_t> values(ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
    {
        field.ReadValue(ids[i], read);
        std::memcpy(&values[i], read->begin(), kWidth);
    }
    return values;
}

// The table takes the pair first, because the fields get no pair as an argument and can only pass
// on what is already kept. A null field, or one that is no Field_Imp, is passed over, since
// dynamic_cast gives null for both.
void KeepCatalogueCiphers(I_TableEx& table, std::initializer_list<I_FieldEx*> fields,
                          const smart_ptr<I_Encryptor>& encryptor, const smart_ptr<I_Encryptor>& decryptor)
{
    if (Encryptable_Imp* ciphers = dynamic_cast<Encryptable_Imp*>(&table))
        ciphers->KeepEncryptionAttributes(encryptor, decryptor);
    for (I_FieldEx* field : fields)
        if (Field_Imp* part = dynamic_cast<Field_Imp*>(field))
            part->PropagateEncryptionAttributes();
}

void SetCatalogueCiphers(I_TableEx& table, const smart_ptr<I_Encryptor>& encryptor,
                         const smart_ptr<I_Encryptor>& decryptor)
{
    if (Encryptable_Imp* ciphers = dynamic_cast<Encryptable_Imp*>(&table))
        ciphers->SetEncryptionAttributes(encryptor, decryptor);
}

} // namespace qmx
