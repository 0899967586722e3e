// A link on one value answers every question with a stored-value read and an index
// search of the other field: the costs of following a key to its children and a
// pointer to its key, of linking and unlinking a pair (one column write and one index
// pair moved), and of the restrict check a table asks before deleting a key.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "base/io/I_Property.h"
#include "base/object/I_Field.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/links/Link_On_Values.h"
#include "engine/schema/tables/Table.h"
#include "tests/support/FakeDatabaseEx.h"
#include "tests/support/TestServices.h"

namespace
{

using qmx::smart_ptr;

constexpr auto kPlain = qmx::kValueAccess_Completion;
// The load loop, the parent computation and the wrap points of the benches that walk P all rest on
// this number: P holds keys * kChildrenPerKey records.
constexpr uint32_t kChildrenPerKey = 4;

smart_ptr<qmx::I_FieldEx> FieldEx(const smart_ptr<qmx::I_Field>& field)
{
    // The cast is right only because the IID names the same interface as the target type; change
    // the two together.
    return smart_ptr<qmx::I_FieldEx>(static_cast<qmx::I_FieldEx*>(field->QueryInterface(qmx::IID_I_FieldEx)));
}

// K of `keys` records with keys 1 .. keys (unique); P of four records per key, record
// p pointing at key (p - 1) / 4 + 1; both RAM tables.
struct ValueLinkedTables
{
    explicit ValueLinkedTables(uint32_t keys)
    {
        qmx::test::InstallTestServices();
        qmx::internal::RegisterStandardValues();
        database = new qmx::test::FakeDatabaseEx();
        k = MakeTable(u"K");
        key = FieldEx(k->CreateField(qmx::String(u"key"), 8, 0, nullptr));
        // The load stores each key once, so it keeps to uniqueness; the pointer field below is
        // only indexed, because four records share each of its values.
        key->get_Storage()->MakeUnique();
        p = MakeTable(u"P");
        ptr = FieldEx(p->CreateField(qmx::String(u"ptr"), 8, 1, nullptr));
        ptr->get_Storage()->MakeIndexed();
        // For i = 2 this adds K record 2 and P records 5 to 8, the order BM_UnlinkAndLinkPair
        // counts on to compute a child's parent.
        for (uint32_t i = 1; i <= keys; ++i)
        {
            key->get_Value(kPlain)->put_Long(static_cast<int32_t>(i));
            k->AddRecord();
            for (uint32_t c = 0; c < kChildrenPerKey; ++c)
            {
                // Put again before each AddRecord, so the load does not depend on what AddRecord
                // leaves in the field's buffer.
                ptr->get_Value(kPlain)->put_Long(static_cast<int32_t>(i));
                p->AddRecord();
            }
        }
        // Made after the load, so the rows go in before the link exists.
        link = new qmx::Link_On_Values(database, 1, qmx::String(u"fk"), key, ptr, qmx::kOnDelete_Restrict,
                                       qmx::kOnUpdate_Restrict, true, false);
    }

    smart_ptr<qmx::Table> MakeTable(const char16_t* name)
    {
        smart_ptr<qmx::Table> table(
            new qmx::Table(database.get(), qmx::String(name), 7, qmx::kTblPermanent, qmx::kStorage_RAM, 1));
        table->get_Storage()->Create();
        return table;
    }

    // Declared first and so released last: the link, the fields and the tables let go before the
    // database, whose bare pointer the tables were built with.
    smart_ptr<qmx::test::FakeDatabaseEx> database;
    smart_ptr<qmx::Table> k;
    smart_ptr<qmx::Table> p;
    smart_ptr<qmx::I_FieldEx> key;
    smart_ptr<qmx::I_FieldEx> ptr;
    smart_ptr<qmx::Link_On_Values> link;
};

void BM_FindChildrenOfAKey(benchmark::State& state)
{
    const uint32_t keys = static_cast<uint32_t>(state.range(0));
    // Built before the loop, so loading the tables is not in the measured time.
    ValueLinkedTables tables(keys);
    uint32_t recID = 1;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(tables.link->FindLinkedFrom1ToMany(recID));
        // Record numbers start at 1, not 0: with 256 keys the cursor goes 255, 256, 1.
        recID = recID == keys ? 1 : recID + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_FindChildrenOfAKey)->Arg(1 << 8)->Arg(1 << 12);

void BM_FindKeyOfAPointer(benchmark::State& state)
{
    const uint32_t keys = static_cast<uint32_t>(state.range(0));
    ValueLinkedTables tables(keys);
    uint32_t recID = 1;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(tables.link->FindLinkedFromManyTo1(recID));
        // The cursor walks P here, so with 256 keys it wraps after record 1024, and four records
        // in a row lead to the same key.
        recID = recID == keys * kChildrenPerKey ? 1 : recID + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_FindKeyOfAPointer)->Arg(1 << 8)->Arg(1 << 12);

void BM_UnlinkAndLinkPair(benchmark::State& state)
{
    const uint32_t keys = static_cast<uint32_t>(state.range(0));
    ValueLinkedTables tables(keys);
    uint32_t child = 1;
    for (auto _ : state)
    {
        // Reverses the load order by integer division: child 4 gives (4 - 1) / 4 + 1 = 1, child 5
        // gives 2.
        const uint32_t parent = (child - 1) / kChildrenPerKey + 1;
        // The load leaves every pair linked, so unlinking must come first; linking the same pair
        // again restores the state the next lap over the children starts from.
        tables.link->UnlinkRecords(parent, child);
        tables.link->LinkRecords(parent, child);
        child = child == keys * kChildrenPerKey ? 1 : child + 1;
    }
    // One iteration is two operations, so the reported rate is per single link or unlink.
    state.SetItemsProcessed(int64_t(state.iterations()) * 2);
}
BENCHMARK(BM_UnlinkAndLinkPair)->Arg(1 << 8)->Arg(1 << 12);

void BM_RestrictCheckBeforeDeletion(benchmark::State& state)
{
    const uint32_t keys = static_cast<uint32_t>(state.range(0));
    ValueLinkedTables tables(keys);
    const smart_ptr<const qmx::I_Table> table(tables.k.get());
    uint32_t recID = 1;
    for (auto _ : state)
    {
        // Only the question is asked and no record is deleted, so each key still has its four
        // children when the cursor comes round again.
        benchmark::DoNotOptimize(tables.link->IsDeletionAllowedFor(table, recID, qmx::kToChild));
        recID = recID == keys ? 1 : recID + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_RestrictCheckBeforeDeletion)->Arg(1 << 8)->Arg(1 << 12);

} // namespace
