#include "engine/index/sorting/SM_Factory.h"

#include "base/errors/xException.h"
#include "base/object/Enumerations.h"
#include "base/object/I_Table.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/text/I_Localizable.h"
#include "base/values/I_Value.h"
#include "base/values/Value_string.h"
#include "engine/interfaces/I_FieldSortable.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/index/I_Index.h"
#include "engine/index/iterators/I_IndexIterator.h"
#include "engine/index/sorting/SM_OnArray.h"
#include "engine/index/sorting/SM_OnFieldFile.h"
#include "engine/index/sorting/SM_OnFile.h"
#include "engine/storage/volumes/FilesTableEmb.h"
#include "engine/storage/files/LogicalFile_Imp.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableStorage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace qmx
{

namespace
{

constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER

smart_ptr<I_SM> Attached(SM_Imp* map)
{
    smart_ptr<I_SM> held(map);
    map->AttachToIndex();
    return held;
}

smart_ptr<I_Index> IndexOf(const I_FieldSortable& field)
{
    const smart_ptr<I_FldStorage> storage = field.get_Storage();
    return storage ? storage->get_IndexFile(true) : smart_ptr<I_Index>();
}

uint32_t PhysicalRecordCountOf(const I_FieldSortable& field)
{
    const smart_ptr<I_Table> table = field.get_Table();
    return table ? table->get_PhysicalRecordCount() : 0;
}

bool IsTemporaryTable(const I_FieldSortable& field)
{
    const smart_ptr<I_Table> table = field.get_Table();
    return table && table->get_IsTemporary();
}

smart_ptr<I_TableStorage> TableStorageOf(const I_FieldSortable& field, const char* where)
{
    const smart_ptr<I_TableEx> table = field.get_TableEx();
    smart_ptr<I_TableStorage> storage = table ? table->get_Storage() : smart_ptr<I_TableStorage>();
    if (!storage)
        throw xInternalError(kErrInvalidParameter, where);
    return storage;
}

// Bytes per rank: the value's width for 1 and 2 bytes, else 4; 4 as well when the
// index already holds more distinct values than the narrow width can rank.
uint32_t RankWidthFor(const I_FieldSortable& field)
{
    const uint32_t allocated = field.get_Value()->get_Allocated();
    uint32_t width = allocated == 1 ? 1 : allocated == 2 ? 2 : 4;
    if (width < 4)
    {
        const smart_ptr<I_Index> index = IndexOf(field);
        const uint32_t distinct = index ? index->get_DistinctValuesCount() : 0;
        if (distinct > (width == 1 ? 0xFFu : 0xFFFFu))
            width = 4;
    }
    return width;
}

constexpr uint16_t kFlagIndexed = 0x0002; // kFldIndexed

// A record's scan: its index is not there.
constexpr ESearch kSearchScan = static_cast<ESearch>(1);

// Room for the sort key of one index key (at most 255 bytes of text); a longer key
// is asked for again with the room it needs.
constexpr int32_t kSortKeyRoom = 512;

// A column of a result table (table id 0, whose index would be temporary) without
// an index that may be indexed: its map may be ranked from its values instead.
bool IsUnindexedResultColumn(const I_FieldSortable& field, const I_FieldEx& owner)
{
    if (IndexOf(field))
        return false;
    const smart_ptr<I_TableEx> table = owner.get_TableEx();
    return table && table->get_ID() == 0 && !(owner.get_FlagsAlwaysOFF() & kFlagIndexed);
}

// The text value whose sort keys order such a column as its index would, or null:
// the value collates under its own collator with sort keys and its index keys hold
// the value's own units.
const Value_string* SortKeyedText(const I_FieldSortable& field, const I_FieldEx& owner)
{
    const smart_ptr<I_Value> value = owner.get_Value();
    const Value_string* text = dynamic_cast<const Value_string*>(value.get());
    if (!text || !text->get_KeyHoldsValueUnits() || !text->get_Collator() || !IsUnindexedResultColumn(field, owner))
        return nullptr;
    uint8_t probe[kSortKeyRoom];
    const UChar letter[] = {u'a'};
    return text->get_Collator()->getSortKey(letter, 1, probe, kSortKeyRoom) > 0 ? text : nullptr;
}

// The records a text column's map ranks: every record but, as an index build leaves
// them out, the NULL records a calculated column's search finds (which takes a text
// that collates equal to the empty one for NULL).
smart_ptr<BitSet> TextRecordsToRank(I_FieldEx& owner)
{
    const smart_ptr<I_Table> table = owner.get_Table();
    smart_ptr<BitSet> records = table->SelectAllRecords();
    if (records && owner.get_Nullable() && owner.get_IsMethod())
        if (const smart_ptr<BitSet> nulls = owner.FindNulls(nullptr, kSearchScan))
            records = Difference(*records, *nulls);
    return records;
}

// Reads the value of each of the records in turn and hands `take` the record and its
// value when that is not NULL; `take` answers false to stop. False when it stopped.
template <class Take> bool ForEachValue(I_FieldEx& owner, const BitSet& records, Take take)
{
    const smart_ptr<I_Value> value = owner.get_Value()->Clone(true);
    const smart_ptr<SetIterator> it = records.get_Iterator();
    for (uint32_t id = it->FirstItem(); id != 0; id = it->NextItem())
    {
        owner.ReadValue(id, value);
        if (!value->get_IsNull() && !take(id, *value))
            return false;
    }
    return true;
}

// Gives the records of `sorted` (in the order of `before`) dense ranks from 1, records
// that neither comes before the other one rank.
template <class Record, class Before>
void SetDenseRanks(const std::vector<Record>& sorted, const Before& before, I_SM& map)
{
    uint32_t rank = 0;
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        if (i == 0 || before(sorted[i - 1], sorted[i]))
            ++rank;
        map.Set(sorted[i].recID, rank);
    }
}

struct KeyedRecord
{
    size_t offset; // of the sort key in the key bytes
    size_t length;
    uint32_t recID;
};

// Ranks from the sort key of each record's value, made once per record: the records
// in the bytewise order of their keys, equal keys one rank, NULL records left at 0,
// as LoadIndexToSM would rank the records of an index built on the column.
void LoadSortKeysToSM(I_FieldEx& owner, const Value_string& text, I_SM& map)
{
    const smart_ptr<BitSet> records = TextRecordsToRank(owner);
    if (!records)
        return;
    std::vector<uint8_t> keys;
    std::vector<KeyedRecord> keyed;
    keyed.reserve(records->get_Count());
    ForEachValue(owner, *records, [&](uint32_t id, const I_Value& value) {
        const size_t offset = keys.size();
        keys.resize(offset + size_t(kSortKeyRoom));
        int32_t length = text.ValueSortKey(value, keys.data() + offset, kSortKeyRoom);
        if (length > kSortKeyRoom)
        {
            keys.resize(offset + size_t(length));
            length = text.ValueSortKey(value, keys.data() + offset, length);
        }
        length = std::max(length, 0);
        keys.resize(offset + size_t(length));
        keyed.push_back({offset, size_t(length), id});
        return true;
    });
    const uint8_t* bytes = keys.data();
    const auto before = [bytes](const KeyedRecord& a, const KeyedRecord& b)
    {
        return std::lexicographical_compare(bytes + a.offset, bytes + a.offset + a.length, bytes + b.offset,
                                            bytes + b.offset + b.length);
    };
    std::sort(keyed.begin(), keyed.end(), before);
    SetDenseRanks(keyed, before, map);
}

// One record's order key: a number whose unsigned order is the order of the record's
// value in an index on the column.
struct NumberKey
{
    uint64_t order;
    uint32_t recID;
};

// Whether such a column holds numbers, dates or times whose index keys are numbers
// compared as such (a Value_Numeric's) and whose map is a rank map of 4-byte items
// with storage of its own (MakeNew_SM): then the map is ranked from order keys.
bool RanksByNumberKeys(const I_FieldSortable& field, const I_FieldEx& owner)
{
    const smart_ptr<I_Value> value = owner.get_Value();
    const uint32_t allocated = value->get_Allocated();
    if (allocated <= 2 || allocated > 8)
        return false;
    switch (value->get_Category())
    {
    case kCategorySigned:
    case kCategoryUnsigned:
        // Integers of up to 4 bytes have the map that reads the field itself.
        if (allocated <= 4)
            return false;
        break;
    case kCategoryApproximate:
    case kCategoryDate:
    case kCategoryTime:
    case kCategoryDateTime:
        break;
    default:
        return false;
    }
    return IsUnindexedResultColumn(field, owner);
}

// The order key of a value that is neither NULL nor NaN: an unsigned number as it
// is; a signed one (dates and date-times give their signed encodings, times their
// unsigned ones) with its sign bit flipped; a floating-point number's bits, all
// flipped when it is negative and else with the sign bit set, the two zeros one key
// as the index compares them equal.
uint64_t OrderKey(const I_Value& value, VALUE_CATEGORY category)
{
    constexpr uint64_t kSignBit = uint64_t(1) << 63;
    switch (category)
    {
    case kCategoryUnsigned:
        return value.get_ULLong();
    case kCategoryApproximate:
    {
        double number = value.get_Double();
        if (number == 0)
            number = 0;
        uint64_t bits = 0;
        std::memcpy(&bits, &number, sizeof bits);
        return (bits & kSignBit) ? ~bits : bits | kSignBit;
    }
    default:
        return uint64_t(value.get_LLong()) ^ kSignBit;
    }
}

// The order key of every record whose value is not NULL, in record order; false
// when some value is NaN, which orders against no number as an index keeps it (its
// map is then filled from an index). A number compares unequal to NULL, so the NULL
// records that an index build takes out of a calculated column by searching it are
// those whose value reads NULL here: no search is needed.
bool ReadNumberKeys(I_FieldEx& owner, std::vector<NumberKey>& keys)
{
    const smart_ptr<BitSet> records = owner.get_Table()->SelectAllRecords();
    if (!records)
        return true;
    const VALUE_CATEGORY category = owner.get_Value()->get_Category();
    keys.reserve(records->get_Count());
    return ForEachValue(owner, *records, [&](uint32_t id, const I_Value& value) {
        if (category == kCategoryApproximate && std::isnan(value.get_Double()))
            return false;
        keys.push_back({OrderKey(value, category), id});
        return true;
    });
}

// Ranks the records by their order keys, equal keys one rank: the ranks LoadIndexToSM
// gives from an index on the column. NULL records stay at 0.
void LoadNumberKeysToSM(std::vector<NumberKey>& keys, I_SM& map)
{
    const auto before = [](const NumberKey& a, const NumberKey& b) { return a.order < b.order; };
    std::sort(keys.begin(), keys.end(), before);
    SetDenseRanks(keys, before, map);
}

} // namespace

smart_ptr<I_SM> MakeNew_SM(const smart_ptr<I_FieldSortable>& field)
{
    const smart_ptr<I_Value> value = field->get_Value();
    const VALUE_CATEGORY category = value->get_Category();
    if (value->get_Allocated() <= 4 && (category == kCategorySigned || category == kCategoryUnsigned))
        return MakeNew_SM_OnFieldFile(field);
    return MakeNew_SM_Separate(field);
}

smart_ptr<I_SM> MakeNew_SM_OnFieldFile(const smart_ptr<I_FieldSortable>& field)
{
    return Attached(new SM_OnFieldFile(field.get()));
}

smart_ptr<I_SM> MakeNew_SM_Separate(const smart_ptr<I_FieldSortable>& field)
{
    if (TableStorageOf(*field, "MakeNew_SM_Separate")->get_StorageType() == kStorage_Disk)
        return MakeNew_SM_Separate_ForDisk(field);
    return MakeNew_SM_Separate_ForRam(field);
}

smart_ptr<I_SM> MakeNew_SM_Separate_ForDisk(const smart_ptr<I_FieldSortable>& field)
{
    if (IsTemporaryTable(*field))
        return MakeNew_SM_Separate_ForDisk_Tmp(field);
    return MakeNew_SM_Separate_ForDisk_NotTmp(field);
}

smart_ptr<I_SM> MakeNew_SM_Separate_ForDisk_Tmp(const smart_ptr<I_FieldSortable>& field)
{
    if (PhysicalRecordCountOf(*field) > kSM_MaxArrayRecords)
        return MakeNew_SM_OnFile(field);
    return MakeNew_SM_OnArray(field);
}

smart_ptr<I_SM> MakeNew_SM_Separate_ForDisk_NotTmp(const smart_ptr<I_FieldSortable>& field)
{
    return MakeNew_SM_OnFile(field);
}

smart_ptr<I_SM> MakeNew_SM_Separate_ForRam(const smart_ptr<I_FieldSortable>& field)
{
    if (IsTemporaryTable(*field))
        return MakeNew_SM_Separate_ForRam_Tmp(field);
    return MakeNew_SM_Separate_ForRam_NotTmp(field);
}

smart_ptr<I_SM> MakeNew_SM_Separate_ForRam_Tmp(const smart_ptr<I_FieldSortable>& field)
{
    return MakeNew_SM_OnArray(field);
}

smart_ptr<I_SM> MakeNew_SM_Separate_ForRam_NotTmp(const smart_ptr<I_FieldSortable>& field)
{
    return MakeNew_SM_OnArray(field);
}

smart_ptr<I_SM> MakeNew_SM_OnArray(const smart_ptr<I_FieldSortable>& field)
{
    switch (RankWidthFor(*field))
    {
    case 1:
        return Attached(new SM_OnArray_T<uint8_t>(field.get()));
    case 2:
        return Attached(new SM_OnArray_T<uint16_t>(field.get()));
    default:
        return Attached(new SM_OnArray_T<uint32_t>(field.get()));
    }
}

smart_ptr<I_SM> MakeNew_SM_OnFile(const smart_ptr<I_FieldSortable>& field)
{
    const smart_ptr<I_FldStorage> storage = field->get_Storage();
    if (!storage)
        throw xInternalError(kErrInvalidParameter, "MakeNew_SM_OnFile");
    const smart_ptr<I_File> embedded =
        TableStorageOf(*field, "MakeNew_SM_OnFile")
            ->MakeNewFile(kEmbFile_Index2, storage->get_Index(), kStorage_Default, false, false);
    const smart_ptr<I_LogicalFile> file(new LogicalFile_Imp(embedded, 1));
    switch (RankWidthFor(*field))
    {
    case 1:
        return Attached(new SM_OnFile_1(field.get(), file));
    case 2:
        return Attached(new SM_OnFile_2(field.get(), file));
    default:
        return Attached(new SM_OnFile_4(field.get(), file));
    }
}

void LoadIndexToSM(const smart_ptr<I_Index>& index, const smart_ptr<I_SM>& map)
{
    const smart_ptr<I_IndexIterator> iterator = index->MakeNewIndexIterator();
    uint32_t rank = 1;
    bool newValue = false;
    for (uint32_t recID = iterator->FirstPair(); recID != 0;)
    {
        map->Set(recID, rank);
        recID = iterator->NextPair(&newValue);
        if (newValue)
            ++rank;
    }
}

smart_ptr<I_SM> Build_SM(const smart_ptr<I_FieldSortable>& field)
{
    const smart_ptr<I_FieldEx> brother = field->get_Brother();
    const Value_string* text = brother ? SortKeyedText(*field, *brother) : nullptr;
    std::vector<NumberKey> numbers;
    const bool byNumbers = brother && !text && RanksByNumberKeys(*field, *brother) && ReadNumberKeys(*brother, numbers);
    const bool ranked = text || byNumbers;
    if (brother && !ranked)
        brother->put_Indexed(true);
    smart_ptr<I_SM> map;
    try
    {
        map = MakeNew_SM(field);
        if (!map->get_HaveOwnStorage())
            return map;
        const smart_ptr<I_Index> index = ranked ? smart_ptr<I_Index>() : IndexOf(*field);
        if (!ranked && !index)
            return smart_ptr<I_SM>();
        map->Create();
        if (text)
            LoadSortKeysToSM(*brother, *text, *map);
        else if (byNumbers)
            LoadNumberKeysToSM(numbers, *map);
        else
            LoadIndexToSM(index, map);
        map->Flush();
    }
    catch (const xException&)
    {
        // The sorter finds out when it reads the map, and reindexes the field.
        if (map && map->get_HaveOwnStorage())
        {
            try
            {
                map->ThrowOut();
            }
            catch (const xException&)
            {
                // A map whose storage cannot even be thrown out fails its reads all
                // the same.
            }
        }
    }
    return map;
}

smart_ptr<I_SM> Get_SM(const smart_ptr<I_FieldSortable>& given, bool build)
{
    // The map of a copy of a field (a result's column) is the one of the field that
    // owns the storage: it reads the same records and may be kept with the index.
    const smart_ptr<I_FieldEx> brother = given->get_Brother();
    const smart_ptr<I_FieldSortable>& field = brother ? brother : given;
    const smart_ptr<I_Index> index = IndexOf(*field);
    smart_ptr<I_SM> candidate;
    if (index && index->get_Index2())
        candidate = smart_ptr<I_SM>(index->get_Index2());
    if (!candidate)
        candidate = MakeNew_SM(field);
    if (candidate->get_Exists())
    {
        try
        {
            if (!candidate->get_IsOpen())
                candidate->Open();
            if (candidate->get_ItemCount() == PhysicalRecordCountOf(*field))
                return candidate;
        }
        catch (const xException&)
        {
            // A stored map that cannot be opened is as good as stale.
        }
        try
        {
            candidate->Close();
            candidate->ThrowOut();
        }
        catch (const xException&)
        {
            // The stale map is dropped whatever its storage says.
        }
    }
    candidate = nullptr;
    return build ? Build_SM(field) : smart_ptr<I_SM>();
}

smart_ptr<I_SM> Get_Index2(const smart_ptr<I_FieldSortable>& field, bool build)
{
    return Get_SM(field, build);
}

} // namespace qmx
