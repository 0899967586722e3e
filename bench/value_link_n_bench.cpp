// A link on several values answers every question with a table search over all its
// field pairs, planned through the pointer fields' indexes: the costs of matching the
// children of a key record and the parent of a pointer record, of the check that a
// pointer record's buffer values name a key, and of the restrict check a table asks
// before deleting a key.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "base/io/I_Property.h"
#include "base/object/Array.h"
#include "base/object/I_Field.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/links/Link_On_Values_N.h"
#include "engine/schema/links/ValueLinkSearch.h"
#include "engine/schema/tables/Table.h"
#include "tests/support/FakeDatabaseEx.h"
#include "tests/support/TestServices.h"

namespace
{

using qmx::smart_ptr;

constexpr auto kPlain = qmx::kValueAccess_Completion;
// Sets the size of P at keys * kChildrenPerKey records, which is also where
// BM_FindParentOfAPointer wraps its cursor.
constexpr uint32_t kChildrenPerKey = 4;

smart_ptr<qmx::I_FieldEx> FieldEx(const smart_ptr<qmx::I_Field>& field)
{
    // The requested IID and the cast's target type must name the same interface, since the cast
    // itself checks nothing.
    return smart_ptr<qmx::I_FieldEx>(static_cast<qmx::I_FieldEx*>(field->QueryInterface(qmx::IID_I_FieldEx)));
}

// K of `keys` records with the pairs (i / 16, i % 16); P of four records per key
// holding its pair; every field indexed, both RAM tables.
struct PairLinkedTables
{
    explicit PairLinkedTables(uint32_t keys)
    {
        qmx::test::InstallTestServices();
        qmx::internal::RegisterStandardValues();
        database = new qmx::test::FakeDatabaseEx();
        k = MakeTable(u"K");
        a = AddField(*k, u"a");
        b = AddField(*k, u"b");
        p = MakeTable(u"P");
        x = AddField(*p, u"x");
        y = AddField(*p, u"y");
        // Key 37 becomes the pair (2, 5), and 2 * 16 + 5 leads back to 37, so no two keys share a
        // pair. Neither half is enough alone: with 256 keys, x = 2 and y = 5 each match 64 records
        // of P, and only both together narrow that to the four children. With 4096 keys x = 2
        // still matches 64, but y = 5 matches 1024.
        for (uint32_t i = 1; i <= keys; ++i)
        {
            a->get_Value(kPlain)->put_Long(static_cast<int32_t>(i / 16));
            b->get_Value(kPlain)->put_Long(static_cast<int32_t>(i % 16));
            k->AddRecord();
            for (uint32_t c = 0; c < kChildrenPerKey; ++c)
            {
                // The same two expressions as for the key record; if they differed, the children
                // would no longer match their parent.
                x->get_Value(kPlain)->put_Long(static_cast<int32_t>(i / 16));
                y->get_Value(kPlain)->put_Long(static_cast<int32_t>(i % 16));
                p->AddRecord();
            }
        }
        // The two arrays correspond by position, a with x and b with y, so both must be filled in
        // the same order.
        keyFields = Pair(a, b);
        ptrFields = Pair(x, y);
        link = new qmx::Link_On_Values_N(database, 1, qmx::String(u"fk"), keyFields, ptrFields,
                                         qmx::kOnDelete_Restrict, qmx::kOnUpdate_Restrict, true, false);
    }

    // The storage is created here, before the caller adds fields and records to the table.
    smart_ptr<qmx::Table> MakeTable(const char16_t* name)
    {
        smart_ptr<qmx::Table> table(
            new qmx::Table(database.get(), qmx::String(name), 7, qmx::kTblPermanent, qmx::kStorage_RAM, 1));
        table->get_Storage()->Create();
        return table;
    }

    static smart_ptr<qmx::I_FieldEx> AddField(qmx::Table& table, const char16_t* name)
    {
        const smart_ptr<qmx::I_FieldEx> field = FieldEx(table.CreateField(qmx::String(name), 8, 1, nullptr));
        // The index is asked for while the table is still empty, ahead of the load in the
        // constructor.
        field->get_Storage()->MakeIndexed();
        return field;
    }

    static smart_ptr<qmx::FieldArray> Pair(const smart_ptr<qmx::I_FieldEx>& first,
                                           const smart_ptr<qmx::I_FieldEx>& second)
    {
        // AddItem is called in argument order, and that order decides which key field is compared
        // with which pointer field.
        smart_ptr<qmx::FieldArray> fields(new qmx::FieldArray(2, true));
        fields->AddItem(smart_ptr<qmx::I_Field>(first.get()));
        fields->AddItem(smart_ptr<qmx::I_Field>(second.get()));
        return fields;
    }

    // Members are released in reverse order, so the database outlives the link, the fields and the
    // tables that were given its bare pointer.
    smart_ptr<qmx::test::FakeDatabaseEx> database;
    smart_ptr<qmx::Table> k;
    smart_ptr<qmx::Table> p;
    smart_ptr<qmx::I_FieldEx> a;
    smart_ptr<qmx::I_FieldEx> b;
    smart_ptr<qmx::I_FieldEx> x;
    smart_ptr<qmx::I_FieldEx> y;
    // Kept beside the link because BM_MatchChildrenOfAKey hands both arrays straight to the
    // search.
    smart_ptr<qmx::FieldArray> keyFields;
    smart_ptr<qmx::FieldArray> ptrFields;
    smart_ptr<qmx::Link_On_Values_N> link;
};

void BM_MatchChildrenOfAKey(benchmark::State& state)
{
    const uint32_t keys = static_cast<uint32_t>(state.range(0));
    PairLinkedTables tables(keys);
    uint32_t recID = 1;
    for (auto _ : state)
    {
        // Calls the search function directly, without going through the link: recID is a record of
        // K, its key fields give the values, and the pointer fields are what is searched.
        benchmark::DoNotOptimize(qmx::SearchMatchedRecords(recID, tables.keyFields, tables.ptrFields));
        recID = recID == keys ? 1 : recID + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_MatchChildrenOfAKey)->Arg(1 << 8)->Arg(1 << 12);

void BM_FindParentOfAPointer(benchmark::State& state)
{
    const uint32_t keys = static_cast<uint32_t>(state.range(0));
    PairLinkedTables tables(keys);
    // The table pointers are converted once, ahead of the loop, so the conversion is not measured.
    const smart_ptr<const qmx::I_Table> k(tables.k.get());
    const smart_ptr<const qmx::I_Table> p(tables.p.get());
    uint32_t recID = 1;
    for (auto _ : state)
    {
        // recID counts records of P, the first table named; the answer comes from K, the second.
        benchmark::DoNotOptimize(tables.link->FindLinked(recID, p, k, qmx::kToChild));
        recID = recID == keys * kChildrenPerKey ? 1 : recID + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_FindParentOfAPointer)->Arg(1 << 8)->Arg(1 << 12);

void BM_PointerCheckBeforeInsert(benchmark::State& state)
{
    const uint32_t keys = static_cast<uint32_t>(state.range(0));
    PairLinkedTables tables(keys);
    const smart_ptr<const qmx::I_Table> p(tables.p.get());
    // A key number from the load, not a record number; it is split into its pair just as the load
    // does.
    uint32_t key = 1;
    for (auto _ : state)
    {
        // Key numbers run from 1 to keys, so each pair put here is one that K holds. Starting at 0
        // would give (0, 0), which the load never stores. Both puts are inside the loop and count
        // in the measured time.
        tables.x->get_Value(kPlain)->put_Long(static_cast<int32_t>(key / 16));
        tables.y->get_Value(kPlain)->put_Long(static_cast<int32_t>(key % 16));
        // The values to check are in the field buffers, so no stored record is named and 0 is
        // passed. Nothing is added afterwards, which keeps P the same size throughout.
        benchmark::DoNotOptimize(tables.link->IsUpdateAllowedFor(p, 0, qmx::kToChild));
        key = key == keys ? 1 : key + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_PointerCheckBeforeInsert)->Arg(1 << 8)->Arg(1 << 12);

void BM_RestrictCheckBeforeDeletion(benchmark::State& state)
{
    const uint32_t keys = static_cast<uint32_t>(state.range(0));
    PairLinkedTables tables(keys);
    const smart_ptr<const qmx::I_Table> k(tables.k.get());
    uint32_t recID = 1;
    for (auto _ : state)
    {
        // Each key has four children, so the check always meets a key that is still pointed at; as
        // nothing is deleted, every lap asks the same questions.
        benchmark::DoNotOptimize(tables.link->IsDeletionAllowedFor(k, recID, qmx::kToChild));
        recID = recID == keys ? 1 : recID + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
// 256 and 4096 keys, hence 1024 and 16384 pointer records, show how the cost grows with the
// tables.
BENCHMARK(BM_RestrictCheckBeforeDeletion)->Arg(1 << 8)->Arg(1 << 12);

} // namespace
