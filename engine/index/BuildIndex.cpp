/*
 * Creates an index afresh and fills it from a field's records. BuildIndex prepares the storage,
 * BuildIndexAlgorithm separates NULL records where needed, and the dispatcher sends the rest
 * either through an in-memory sort or through one AddPair per record. The NULL records are added
 * to the count last, and the flush ends the work. An exception on the way skips both of these
 * steps.
 */
#include "engine/index/BuildIndex.h"

#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/values/I_Value.h"
#include "engine/index/I_Index.h"
#include "engine/index/Index_Imp.h"
#include "engine/index/sorting/I_SM.h"
#include "engine/index/sorting/MapSet.h"
#include "engine/index/sorting/SM_Factory.h"
#include "engine/index/xIndexError.h"
#include "engine/interfaces/I_FieldSortable.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternal = 0x99000; // ERR_INTERNAL_ERROR

// The field's searches scan its records: its index is the one being built.
constexpr ESearch kSearchScan = static_cast<ESearch>(1);

uint32_t TableRecordCount(const I_Field& field)
{
    const smart_ptr<I_Table> table = field.get_Table();
    return table ? table->get_RecordCount() : 0;
}

// The bulk path needs an index with LoadMapSet and a field whose value sort map it
// can make.
bool TakesBulkPath(const I_Field& field, const I_Index& index)
{
    // Tested before the size, since BuildIndex_Numeric throws an internal error when either cast
    // fails. The size test uses the whole table's record count, even when only a subset of records
    // is indexed.
    if (!dynamic_cast<const Index_Imp*>(&index) || !AsSortable(&field))
        return false;
    return UseBulkBuild(field.get_Type(), field.get_Value()->get_ByteLength(), TableRecordCount(field));
}

// Takes the field's NULL records out of `records`; returns those taken out (null
// when there are none).
smart_ptr<BitSet> TakeOutNulls(const I_Field& field, smart_ptr<BitSet>& records)
{
    const smart_ptr<BitSet> nulls = field.FindNulls(nullptr, kSearchScan);
    if (!nulls || nulls->get_IsEmpty())
        return nullptr;
    // The intersection must be taken before the next line replaces `records`, or the NULL records
    // would already be gone from it.
    smart_ptr<BitSet> taken = Intersection(*records, *nulls);
    records = Difference(*records, *nulls);
    return taken && !taken->get_IsEmpty() ? taken : nullptr;
}

// A NULL pair is counted in the record count and never stored, as a general build
// would have added it.
void CountNulls(I_Index& index, const smart_ptr<BitSet>& nulls)
{
    if (!nulls)
        return;
    const smart_ptr<SetIterator> it = nulls->get_Iterator();
    // Record id 0 marks the end of the iteration.
    for (uint32_t id = it->FirstItem(); id != 0; id = it->NextItem())
        index.AddPair(nullptr, id);
}

smart_ptr<I_FieldEx> EngineSide(const smart_ptr<I_Field>& field)
{
    smart_ptr<I_FieldEx> engine(field);
    if (!engine)
        throw xInternalError(kErrInternal);
    return engine;
}

} // namespace

bool IsBulkBuildType(uint32_t type)
{
    return (type >= 3 && type <= 9) || type == 16 || type == 17;
}

bool UseBulkBuild(uint32_t type, uint32_t width, uint32_t recordCount)
{
    // The 64-bit product keeps a large table from wrapping round to a small size. At width 4,
    // 13107199 records give 52428796 bytes and pass, while 13107200 give 52428800, one over the
    // limit.
    return IsBulkBuildType(type) && uint64_t(width) * recordCount <= kBulkBuildMaxBytes;
}

void BuildIndex(const smart_ptr<I_Field>& field, const smart_ptr<I_Index>& index, const smart_ptr<BitSet>& records)
{
    if (!field || !index)
        return;
    const smart_ptr<I_Table> table = field->get_Table();
    if (!table)
        return;
    // A file cannot be created while it is open.
    if (index->get_IsOpen())
        index->Close();
    // Runs before the record count is looked at, so an empty table still gets a new, empty index.
    index->Create();
    if (table->get_RecordCount() == 0)
        return;
    BuildIndexAlgorithm(field, index, records ? records : table->SelectAllRecords());
}

void BuildIndexAlgorithm(const smart_ptr<I_Field>& field, const smart_ptr<I_Index>& index,
                         const smart_ptr<BitSet>& records)
{
    // A local pointer, so taking out the NULL records leaves the caller's set as it was.
    smart_ptr<BitSet> rest = records;
    smart_ptr<BitSet> nulls;
    if (rest && field->get_Nullable() && (field->get_IsMethod() || TakesBulkPath(*field, *index)))
        nulls = TakeOutNulls(*field, rest);
    if (rest && !rest->get_IsEmpty())
        BuildIndex_Dispatcher(field, index, rest);
    // Comes after the fill because the bulk path expects an index to which nothing has been added.
    CountNulls(*index, nulls);
    index->Flush();
}

void BuildIndex_Dispatcher(const smart_ptr<I_Field>& field, const smart_ptr<I_Index>& index,
                           const smart_ptr<BitSet>& records)
{
    if (TakesBulkPath(*field, *index))
        BuildIndex_Numeric(field, index, records);
    else
        BuildIndex_General(field, index, records);
}

void BuildIndex_Numeric(const smart_ptr<I_Field>& field, const smart_ptr<I_Index>& index,
                        const smart_ptr<BitSet>& records)
{
    Index_Imp* target = dynamic_cast<Index_Imp*>(index.get());
    const smart_ptr<I_FieldSortable> sortable(AsSortable(field.get()));
    if (!target || !sortable)
        throw xInternalError(kErrInternal);

    const smart_ptr<MapSet> map(new MapSet(records->get_Count()));
    map->LoadSet(smart_ptr<Set>(records.get()));
    map->LoadSM(MakeNew_SM_OnFieldFile(sortable), 0);
    const uint32_t count = map->get_Count();
    // Without this return, count - 1 would wrap to 0xFFFFFFFF as the upper bound of the sort.
    if (count == 0)
        return;
    map->qsort(0, count - 1);
    if (index->get_IsUnique())
    {
        const MapSet::Item* items = map->get_Items();
        // Sorting has put equal keys side by side, so comparing neighbours is enough: keys 3, 7, 7
        // throw at i = 2, before LoadMapSet stores anything.
        for (uint32_t i = 1; i < count; ++i)
        {
            if (items[i].key == items[i - 1].key)
                throw xIndexError(kErrIndexUniqueViolation);
        }
    }
    else
    {
        // The sort by key alone does not settle the order within equal keys. Records 9 and 2 under
        // one key become 2, 9, the ascending order in which the general path adds them.
        map->SortGroupsByRecID();
    }
    target->LoadMapSet(*map);
}

void BuildIndex_General(const smart_ptr<I_Field>& field, const smart_ptr<I_Index>& index,
                        const smart_ptr<BitSet>& records)
{
    const smart_ptr<I_FieldEx> engine = EngineSide(field);
    const smart_ptr<I_Value> value = field->get_Value()->Clone(true);
    // A const view of the same object as `value`: each ReadValue overwrites what the next AddPair
    // receives, so one clone serves the whole loop and the read must come first.
    const smart_ptr<const I_Value> pairValue(value.get());
    const smart_ptr<SetIterator> it = records->get_Iterator();
    for (uint32_t id = it->FirstItem(); id != 0; id = it->NextItem())
    {
        engine->ReadValue(id, value);
        index->AddPair(pairValue, id);
    }
}

} // namespace qmx
