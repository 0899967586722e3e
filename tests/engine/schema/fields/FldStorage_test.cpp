// The per-field storage of engine fields over the RAM table fixture (and over real
// volumes where names and volumes matter): record slots, nullability, the index
// lifecycle, a new field's files, calculated fields, renaming, and the sound
// behaviour at 64-bit lengths, failed builds and fields without a master.
#include "engine/schema/fields/FldStorage.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/I_Property.h"
#include "base/sets/BitSet.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/schema/fields/ZField_Numeric_imp.h"
#include "engine/storage/files/I_File_Embedded.h"
#include "tests/engine/index/IndexTestKit.h"
#include "tests/engine/schema/fields/FieldStorageFixture.h"
#include "tests/engine/schema/tables/TableTestKit.h"
#include "tests/support/StorageTestField.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace
{

using test::Hex;
using test::IdsOf;
using test::RecordingFile;
using test::Span;

// Type codes of the fields, then the numbers of the column, index and null-bit files. A file's
// number also appears in its numeric name.
constexpr uint32_t kLong = 8;
constexpr uint32_t kULong = 9;
constexpr int16_t kColumnKind = 3;
constexpr int16_t kIndexKind = 5;
constexpr int16_t kNullsKind = 10;

// Gives the numeric name of a file inside a volume, or 0 for a file that does not offer
// I_File_Embedded. The name reads from the top as 16 bits of field ID, 16 bits of file kind and 32
// bits of table ID: 0x0007000500000001 is field 7, kind 5, table 1.
uint64_t EmbeddedName(const smart_ptr<I_File>& file)
{
    const smart_ptr<I_File_Embedded> embedded(file);
    return embedded ? embedded->get_NumericName() : 0;
}

smart_ptr<I_Volume> VolumeOf(const smart_ptr<I_File>& file)
{
    const smart_ptr<I_File_Embedded> embedded(file);
    return embedded ? embedded->get_Volume() : nullptr;
}

// A file that claims a length it does not hold: writes and length changes are
// recorded, never stored.
class ClaimedLengthFile : public RecordingFile
{
public:
    explicit ClaimedLengthFile(uint64_t length)
    {
        // The length is claimed while the file is being built. The tests expect `lengths` to be
        // empty afterwards, so it shows just the changes made later by the storage.
        Create();
        put_Length(length, false);
    }

    std::vector<uint64_t> lengths;

protected:
    uint32_t DoWrite(const char*, uint64_t position, uint32_t count) override
    {
        // Reports the full count as written, so the caller carries on as after a real write, and a
        // file of over 4 GiB costs no memory.
        writes.push_back({position, count});
        return count;
    }
    void DoPutLength(uint64_t length) override { lengths.push_back(length); }
};

// A calculated Long: record r computes 2 x r.
class DoublingMethod : public I_Method
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // The pair of zeros ends the list. The offsets are the same for all objects of the class,
        // so the table can be static.
        static const INTERFACE_ITEM table[] = {{IID_I_Method, OffsetOf<I_Method>(this)}, {0, 0}};
        return table;
    }

    void Evaluate(uint32_t recId, const smart_ptr<I_Value>& value) override
    {
        // Distinct records get distinct values, so a search in an index over this method can tell
        // which record each entry came from.
        value->put_Long(static_cast<int32_t>(2 * recId));
    }

    // The calls that no test here should make go to UnexpectedCall; this one has no return
    // statement and depends on that function not returning. The remaining methods give fixed
    // harmless answers.
    const String& get_Text() const override { test::UnexpectedCall("DoublingMethod::get_Text"); }
    void put_Text(const UChar*) override { test::UnexpectedCall("DoublingMethod::put_Text"); }
    void put_Text(const String&) override { test::UnexpectedCall("DoublingMethod::put_Text"); }
    bool get_IsCorrect() const override { return true; }
    uint32_t get_Language() const override { return 1; }
    void put_Language(uint32_t) override { test::UnexpectedCall("DoublingMethod::put_Language"); }
    void Compile() override {}
    bool get_IsDirty() const override { return false; }
    bool DependOn(smart_ptr<const I_Field>) const override { return false; }
    void FinishCreate(I_Field*) override {}
    void UsePrevValues(bool) override {}
};

// A RAM file whose opening fails while `failOpen` is set.
class FailingOpenFile : public RecordingFile
{
public:
    bool failOpen = false;

protected:
    void DoOpen() override
    {
        // Thrown before the base class opens anything, so the file stays closed and a later
        // attempt can succeed once the flag is cleared.
        if (failOpen)
            throw xOSFileError(5u);
        RecordingFile::DoOpen();
    }
};

// Makes numeric fields in the fixture's table, fills their records and compares three views of an
// index: the one the storage holds, those registered with the database, and the index file in the
// table's storage. Fill needs a created field, and Found looks only at an index that is already
// held. `fields` keeps the returned references valid.
class FldStorageTest : public test::FieldStorageFixture
{
protected:
    void ReleaseFields() override { fields.clear(); }

    // Data, index and temporary volumes on disk for the table's files.
    void UseVolumes()
    {
        // The order in which volumes are added counts: tests refer to `volumes[1]` as the index
        // volume and `volumes[2]` as the temporary one.
        const smart_ptr<I_Volume> data = AddVolume("data.dat");
        const smart_ptr<I_Volume> index = AddVolume("index.ind");
        table->get_TestStorage().UseVolumes(data, index, AddVolume("temp.tmp"));
    }

    // A created engine field of the table.
    Field_Imp& NewField(uint32_t type, uint16_t flags, uint16_t id = 1)
    {
        // Set before FinishCreate so that the field takes this ID, which its file names and its
        // index name are built from. Create comes last because it already makes files under those
        // names.
        table->put_NextFieldID(id);
        smart_ptr<ZField_Numeric_imp> field(new ZField_Numeric_imp(String("n")));
        field->FinishCreate(smart_ptr<I_Table>(table.get()), type, flags, nullptr);
        Storage(*field).Create();
        fields.push_back(field);
        return *field;
    }

    static FldStorage& Storage(const Field_Imp& field) { return dynamic_cast<FldStorage&>(*field.get_Storage()); }

    // Gives the table `count` records; record r of the field holds value(r).
    void Fill(Field_Imp& field, uint32_t count, int32_t (*value)(uint32_t))
    {
        // The slots have to exist before values are written to them. WriteValue takes what the
        // field's own value holds, so after the loop that value is the one of the last record.
        table->put_RecordCount(count);
        for (uint32_t r = 1; r <= count; ++r)
        {
            field.get_Value()->put_Long(value(r));
            field.WriteValue(r);
        }
    }

    // Builds the field's index anew from what the records hold.
    static void Rebuild(const Field_Imp& field)
    {
        // The held index goes first, because get_IndexFile would otherwise return it unchanged.
        // The field needs the indexed flag for the build to happen.
        Storage(field).ThrowOutIndexFile();
        ASSERT_TRUE(Storage(field).get_IndexFile(true));
    }

    // Gives 10, 20, 30 and so on, so a search for 10 * r finds record r alone; the function below
    // gives all records the value 4, over which a unique index cannot be built.
    static int32_t Distinct(uint32_t r) { return static_cast<int32_t>(10 * r); }
    static int32_t Same(uint32_t) { return 4; }

    // The records the field's held index gives for `number`.
    std::vector<uint32_t> Found(const Field_Imp& field, int32_t number) const
    {
        // Asks with false so that the search itself cannot cause a lazy build; without a held
        // index the result is empty.
        const smart_ptr<I_Index> index = Storage(field).get_IndexFile(false);
        if (!index)
            return {};
        // Searches with a clone, as the field's own value would otherwise be overwritten.
        const smart_ptr<I_Value> value = field.get_Value()->Clone(false);
        value->put_Long(number);
        return IdsOf(smart_ptr<Set>(index->FindAsBitSet(smart_ptr<const I_Value>(value.get()), 100).get()));
    }

    const std::vector<smart_ptr<I_Index>>& Registered() const { return table->get_TestDatabase().get_Indexes(); }

    static int64_t Warnings() { return gKernelStatistics.Get(Kernel_Statistics::kWarnings); }
    // The lines the warnings log gained since it held `before` (its text then); the
    // fixture keeps warnings off, so a step whose lines are read turns them on.
    static std::string LoggedSince(const std::string& before)
    {
        // Relies on the log only growing, so that the text taken earlier is still its beginning
        // and the rest is new.
        return test::WarningsLogText().substr(before.size());
    }

    std::vector<smart_ptr<ZField_Numeric_imp>> fields;
};

// ---- Record slots ----

TEST_F(FldStorageTest, SetRecordCountSizesTheColumnAndTheNullBitsAndTouchesNothingWhenTheColumnFits)
{
    // The column takes 4 bytes a slot, the null file one byte for 8 slots. From 3 to 5 slots the
    // null file still needs one byte and stays unwritten; from 3 to 10 it needs a second, where
    // slots 9 and 10 get set bits, 03. Shortening the column to 4 bytes changes its length without
    // any write.
    const struct
    {
        const char* what;
        uint32_t count;
        bool columnAlreadyFits;
        uint64_t columnLength;
        bool columnWritten;
        const char* nullBytes;
        bool nullFileWritten;
    } cases[] = {
        {"3 to 5", 5, false, 20, true, "07", false},
        {"3 to 10", 10, false, 40, true, "07 03", true},
        {"column already at 5 slots", 5, true, 20, false, "07", false},
        // The null file keeps its one byte, so it is not written.
        {"3 to 1", 1, false, 4, false, "07", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        const smart_ptr<RecordingFile> column(new RecordingFile);
        const smart_ptr<RecordingFile> nulls(new RecordingFile);
        // Put in place before the field is made, so that the field uses these recording files
        // instead of new ones.
        table->get_TestStorage().put_File(kColumnKind, 1, smart_ptr<I_File>(column.get()));
        table->get_TestStorage().put_File(kNullsKind, 1, smart_ptr<I_File>(nulls.get()));
        FldStorage& storage = Storage(NewField(kULong, kFldNullable));
        table->put_RecordCount(3);
        if (c.columnAlreadyFits)
            storage.get_File()->FillBy(12, 8, 0);
        // Writes still pending from the setup are pushed out and forgotten, so what is recorded
        // from here on comes from SetRecordCount alone.
        storage.Flush();
        column->writes.clear();
        nulls->writes.clear();

        storage.SetRecordCount(c.count);
        storage.Flush();
        EXPECT_EQ(c.columnLength, column->get_Length());
        EXPECT_EQ(std::string(static_cast<size_t>(c.columnLength), '\0'),
                  column->Bytes(0, static_cast<uint32_t>(c.columnLength)));
        EXPECT_EQ(c.columnWritten, !column->writes.empty());
        EXPECT_EQ(c.nullBytes, Hex(nulls->Bytes(0, static_cast<uint32_t>(nulls->get_Length()))));
        EXPECT_EQ(c.nullFileWritten, !nulls->writes.empty());
    }
}

TEST_F(FldStorageTest, SetRecordCountComputesTheColumnLengthIn64Bits)
{
    // 0x40000002 slots of 4 bytes: 4 GiB + 8, which 32 bits would make 8.
    const uint64_t wanted = 0x100000008;
    const struct
    {
        const char* what;
        uint64_t claimed;
        std::vector<uint64_t> lengths;
        uint64_t firstWrite;
    } cases[] = {
        {"already that long", wanted, {}, 0},
        {"longer: cut to 4 GiB + 8", wanted + 8, {wanted}, 0},
        {"shorter: 8 zero bytes added at 4 GiB", wanted - 8, {}, wanted - 8},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        const smart_ptr<ClaimedLengthFile> column(new ClaimedLengthFile(c.claimed));
        table->get_TestStorage().put_File(kColumnKind, 1, smart_ptr<I_File>(column.get()));
        table->put_NextFieldID(1);
        // Built by hand instead of with NewField, which would also call Create and so touch the
        // claimed file before the call under test.
        smart_ptr<ZField_Numeric_imp> field(new ZField_Numeric_imp(String("n")));
        field->FinishCreate(smart_ptr<I_Table>(table.get()), kULong, 0, nullptr);
        fields.push_back(field);

        Storage(*field).SetRecordCount(0x40000002);
        Storage(*field).Flush();
        EXPECT_EQ(c.lengths, column->lengths);
        // A length worked out in 32 bits would be 8, and the column would have been cut to two
        // slots.
        EXPECT_EQ(wanted, column->get_Length());
        if (c.firstWrite == 0)
        {
            EXPECT_TRUE(column->writes.empty());
        }
        else
        {
            ASSERT_FALSE(column->writes.empty());
            EXPECT_EQ(c.firstWrite, column->writes.front().position);
        }
    }
}

// ---- Nullability ----

TEST_F(FldStorageTest, MakeNullableGivesEveryRecordSlotAClearBit)
{
    const struct
    {
        const char* what;
        uint32_t slots;
        uint32_t records;
    } cases[] = {
        {"10 records", 10, 10},
        // Sized for the records alone, the file would be 1 byte, and the next growth
        // would add set bits for slots 9 to 16.
        {"10 slots holding 6 records", 10, 6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        Field_Imp& field = NewField(kLong, 0);
        // The fill gives the column all 10 slots; the next line lowers just the number of existing
        // records, so in the second case slots 7 to 10 are there without a record.
        Fill(field, c.slots, Distinct);
        table->put_ExistingRecordCount(c.records);
        Storage(field).MakeNullable();
        // The master in use was chosen for a field without null bits. A new one is needed before
        // reads take the bits into account.
        field.MakeNewStorageMaster();

        ASSERT_TRUE(Storage(field).get_NullFile());
        // Ten bits need 2 bytes, in both cases.
        EXPECT_EQ(2u, Storage(field).get_NullFile()->get_Length());
        // Seventeen slots need a third null byte. Slots 11 to 16 fall into the second byte, which
        // exists already with clear bits, so only slot 17 comes up NULL.
        table->put_RecordCount(17);
        // A separate nullable value is used for reading, since the field was created without the
        // nullable flag.
        const smart_ptr<I_Value> value(internal::CreateValue(kLong, kFldNullable));
        for (uint32_t r = 1; r <= 17; ++r)
        {
            field.ReadValue(r, value);
            EXPECT_EQ(r == 17, value->get_IsNull()) << "record " << r;
            if (r <= c.slots)
            {
                EXPECT_EQ(Distinct(r), value->get_Long()) << "record " << r;
            }
        }
    }
}

TEST_F(FldStorageTest, DropNullableDeletesTheNullBitsAndThrowsOutTheIndex)
{
    Field_Imp& field = NewField(kLong, kFldNullable | kFldIndexed);
    Fill(field, 3, Distinct);
    // Kept from before the call, because afterwards the storage no longer leads to the file and
    // the test still has to ask whether it exists.
    const smart_ptr<I_File> nulls = table->get_TestStorage().get_FileOf(kNullsKind, 1);
    ASSERT_TRUE(nulls->get_Exists());
    ASSERT_TRUE(Storage(field).get_IndexFile(false));

    Storage(field).DropNullable();
    // The indexed flag outlives the index that was thrown out, so a later get_IndexFile(true) may
    // build it anew.
    EXPECT_EQ(kFldIndexed, Storage(field).get_Flags());
    EXPECT_FALSE(Storage(field).get_NullFile());
    EXPECT_FALSE(nulls->get_Exists());
    EXPECT_FALSE(Storage(field).get_IndexFile(false));
    EXPECT_TRUE(Registered().empty());
}

// ---- Indexes ----

TEST_F(FldStorageTest, AnIndexIsNamedAfterTheFieldAndOnlyThePermanentOneIsRegistered)
{
    // `volume` is the position in the fixture's list: 1 is the index volume, 2 the temporary one.
    const struct
    {
        bool temporary;
        const char* name;
        size_t volume;
    } cases[] = {{false, "index_7", 1}, {true, "tmp_index_7", 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Restart();
        UseVolumes();
        Field_Imp& field = NewField(kLong, 0, 7);
        Fill(field, 3, Distinct);
        FldStorage& storage = Storage(field);
        if (c.temporary)
            storage.MakeTmpIndexed();
        else
            storage.MakeIndexed();

        const smart_ptr<I_Index> index = storage.get_IndexFile(false);
        ASSERT_TRUE(index);
        EXPECT_EQ(c.name, test::Utf8(index->get_Name()));
        const smart_ptr<I_File> file = table->get_TestStorage().get_FileOf(kIndexKind, 7);
        // Field 7, kind 5, table 1. The numeric name is the same for both sorts of index; they
        // differ in the index's own name, in the volume and in being registered.
        EXPECT_EQ(0x0007000500000001u, EmbeddedName(file));
        EXPECT_EQ(volumes[c.volume].get(), VolumeOf(file).get());
        EXPECT_EQ(c.temporary ? 0u : 1u, Registered().size());
        EXPECT_EQ(3u, index->get_RecordCount());
        EXPECT_EQ(std::vector<uint32_t>{2}, Found(field, 20));

        // Each sort of index is dropped by the counterpart of the call that made it, and either
        // way the indexed flag has to be gone afterwards.
        if (c.temporary)
            storage.DropTmpIndexed();
        else
            storage.DropIndexed();
        EXPECT_EQ(0, storage.get_Flags() & kFldIndexed);
        EXPECT_FALSE(storage.get_IndexFile(false));
        EXPECT_TRUE(Registered().empty());
    }
}

TEST_F(FldStorageTest, AFailedBuildLeavesTheFieldWithoutAnIndex)
{
    // A unique index over repeated values cannot be built.
    Field_Imp& field = NewField(kLong, 0);
    Fill(field, 3, Same);
    FldStorage& storage = Storage(field);
    // Raises the flag without building or checking anything, so the repeated values are first
    // noticed when an index is built. put_Flags adds to the flags already there, as the check
    // after Reindex shows.
    storage.put_Flags(kFldUnique);

    EXPECT_THROW(storage.MakeIndexed(), xException);
    // MakeIndexed has to take back its own indexed flag when the build fails, or the field would
    // claim an index it lacks.
    EXPECT_EQ(kFldUnique, storage.get_Flags());
    EXPECT_FALSE(storage.get_IndexFile(false));
    // The storage still knows the file object, but the half-built file itself must be gone.
    EXPECT_FALSE(table->get_TestStorage().get_FileOf(kIndexKind, 1)->get_Exists());
    EXPECT_TRUE(Registered().empty());

    // A lazy build that fails keeps no partial index either; the flag stays.
    storage.put_Flags(kFldIndexed);
    // Unlike MakeIndexed, a lazy build did not set the indexed flag, so it leaves the flag alone
    // and a later request can try again.
    EXPECT_THROW(storage.get_IndexFile(true), xException);
    EXPECT_FALSE(storage.get_IndexFile(false));
    EXPECT_TRUE(Registered().empty());

    // Reindex swallows the failure, logging twice, and also keeps no partial index.
    const int64_t warnings = Warnings();
    // The log is read after warnings are turned on and before Reindex, so the difference holds
    // exactly the two lines of this call.
    gWarningsMode = 1;
    const std::string log = test::WarningsLogText();
    EXPECT_NO_THROW(storage.Reindex());
    EXPECT_EQ(warnings + 2, Warnings());
    EXPECT_EQ("Reindex of : n\nUnexpected Exception on Reindex of : n\n", LoggedSince(log));
    EXPECT_FALSE(storage.get_IndexFile(false));
    EXPECT_EQ(kFldIndexed | kFldUnique, storage.get_Flags());

    // Once the values differ, the next request builds the whole index.
    Fill(field, 3, Distinct);
    const smart_ptr<I_Index> index = storage.get_IndexFile(true);
    ASSERT_TRUE(index);
    EXPECT_TRUE(index->get_IsUnique());
    EXPECT_EQ(3u, index->get_RecordCount());
    EXPECT_EQ(std::vector<uint32_t>{3}, Found(field, 30));
}

TEST_F(FldStorageTest, MakeUniqueOverRepeatedValuesKeepsTheFlagsAndTheIndexTheFieldHad)
{
    const struct
    {
        const char* what;
        uint16_t flags;
    } cases[] = {{"not indexed", 0}, {"indexed", kFldIndexed}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        Field_Imp& field = NewField(kLong, c.flags);
        Fill(field, 3, Same);
        FldStorage& storage = Storage(field);

        // Record values are all 4, so the unique index fails. MakeUnique has to undo its flag, and
        // a field that was indexed must end up with a complete index that allows repeats.
        EXPECT_THROW(storage.MakeUnique(), xException);
        EXPECT_EQ(c.flags, storage.get_Flags());
        const smart_ptr<I_Index> index = storage.get_IndexFile(false);
        ASSERT_EQ(c.flags != 0, bool(index));
        if (index)
        {
            EXPECT_FALSE(index->get_IsUnique());
            EXPECT_EQ(3u, index->get_RecordCount());
            ASSERT_EQ(1u, Registered().size());
            // Exactly one index is registered and it is the one held; a leftover of the failed
            // unique build would show up here as a second entry.
            EXPECT_EQ(index.get(), Registered().front().get());
        }
        else
        {
            EXPECT_TRUE(Registered().empty());
        }
    }
}

TEST_F(FldStorageTest, ALazyBuildNeedsTheIndexedFlagAndTheTablesIndexChanges)
{
    // A lazy build happens when the caller asks for it and the table allows index changes. With
    // either missing, the result is null and no error is raised.
    const struct
    {
        bool indexChanges;
        bool build;
        bool built;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "index changes " << c.indexChanges << ", build " << c.build);
        Restart();
        Field_Imp& field = NewField(kLong, kFldIndexed);
        Fill(field, 4, Distinct);
        // Filling left an index in place, which would be returned whatever the arguments are, so
        // it is removed first.
        Storage(field).ThrowOutIndexFile();
        table->put_IndexChanges(c.indexChanges);
        EXPECT_EQ(c.built, bool(Storage(field).get_IndexFile(c.build)));
        if (c.built)
        {
            EXPECT_EQ(std::vector<uint32_t>{4}, Found(field, 40));
        }
    }
}

TEST_F(FldStorageTest, UniquenessRebuildsTheIndexOnlyWhenItsKindChanges)
{
    Field_Imp& field = NewField(kLong, kFldIndexed);
    Fill(field, 3, Distinct);
    FldStorage& storage = Storage(field);
    // The steps run in sequence on one field and each starts from the state the last one left.
    // Repeating a step must keep the same index object, as there is nothing to rebuild.
    const struct
    {
        const char* step;
        void (FldStorage::*operation)();
        bool rebuilt;
        bool unique;
    } steps[] = {
        {"MakeUnique", &FldStorage::MakeUnique, true, true},
        {"MakeUnique again", &FldStorage::MakeUnique, false, true},
        {"DropUnique", &FldStorage::DropUnique, true, false},
        {"DropUnique again", &FldStorage::DropUnique, false, false},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.step);
        // Holding the old index keeps its address in use, so a rebuilt one cannot land on the same
        // address and pass for unchanged.
        const smart_ptr<I_Index> before = storage.get_IndexFile(false);
        (storage.*s.operation)();
        const smart_ptr<I_Index> after = storage.get_IndexFile(false);
        ASSERT_TRUE(after);
        EXPECT_EQ(s.rebuilt, after.get() != before.get());
        EXPECT_EQ(s.unique, after->get_IsUnique());
        EXPECT_EQ(s.unique, (storage.get_Flags() & kFldUnique) != 0);
        EXPECT_EQ(3u, after->get_RecordCount());
        ASSERT_EQ(1u, Registered().size());
        EXPECT_EQ(after.get(), Registered().front().get());
    }

    storage.MakeUnique();
    storage.DropIndexed();
    // Dropping the index leaves the unique flag standing, so a later MakeIndexed would have to
    // build a unique index.
    EXPECT_EQ(kFldUnique, storage.get_Flags());
    EXPECT_FALSE(storage.get_IndexFile(false));
}

TEST_F(FldStorageTest, OpenRebuildsAVanishedIndexAndThrowsOutOneThatFailsToOpen)
{
    // A vanished file is rebuilt during Open and logged once. A file that exists but cannot be
    // opened makes Open go on without an index and log nothing.
    const struct
    {
        const char* what;
        bool failOpen;
        int64_t warnings;
        const char* logged;
        bool heldAfterOpen;
    } cases[] = {{"vanished", false, 1, "Reindex of : n\n", true}, {"failing to open", true, 0, "", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        const smart_ptr<FailingOpenFile> file(new FailingOpenFile);
        table->get_TestStorage().put_File(kIndexKind, 1, smart_ptr<I_File>(file.get()));
        Field_Imp& field = NewField(kLong, kFldIndexed);
        Fill(field, 4, Distinct);
        FldStorage& storage = Storage(field);
        // Closed first, so that Open has to deal with the file in the state prepared below.
        storage.Close();
        if (c.failOpen)
            file->failOpen = true;
        else
            file->ThrowOut();

        const int64_t warnings = Warnings();
        gWarningsMode = 1;
        const std::string log = test::WarningsLogText();
        EXPECT_NO_THROW(storage.Open());
        EXPECT_EQ(warnings + c.warnings, Warnings());
        EXPECT_EQ(c.logged, LoggedSince(log));
        EXPECT_EQ(c.heldAfterOpen, bool(storage.get_IndexFile(false)));
        // With the fault gone, asking for the index builds it in the second case and returns the
        // one made by Open in the first; both must then hold the 4 records.
        file->failOpen = false;
        const smart_ptr<I_Index> index = storage.get_IndexFile(true);
        ASSERT_TRUE(index);
        EXPECT_NE(Registered().end(), std::find(Registered().begin(), Registered().end(), index));
        EXPECT_EQ(4u, storage.get_IndexFile(false)->get_RecordCount());
        EXPECT_EQ(std::vector<uint32_t>{3}, Found(field, 30));
    }
}

TEST_F(FldStorageTest, OpenLeavesTheIndexFileClosedUntilTheIndexIsFirstAskedFor)
{
    // Two ways in which an index can be needed for the first time: asking for it, and adding up
    // the sizes of the files.
    const struct
    {
        const char* use;
        void (*firstUse)(const FldStorage&);
    } cases[] = {{"get_IndexFile", [](const FldStorage& s) { s.get_IndexFile(false); }},
                 {"get_Size", [](const FldStorage& s) { s.get_Size(); }}};
    std::vector<uint64_t> sizes;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.use);
        Restart();
        const smart_ptr<FailingOpenFile> file(new FailingOpenFile);
        table->get_TestStorage().put_File(kIndexKind, 1, smart_ptr<I_File>(file.get()));
        Field_Imp& field = NewField(kLong, kFldIndexed);
        Fill(field, 4, Distinct);
        // Makes the index from the stored records before closing, so there is a complete file for
        // Open to find.
        Rebuild(field);
        FldStorage& storage = Storage(field);
        storage.Close();

        storage.Open();
        EXPECT_FALSE(file->get_IsOpen());
        const test::FakeDatabaseEx& database = table->get_TestDatabase();
        EXPECT_EQ(1u, database.get_UnmadeIndexCount()) << "listed, the index object waits for its first use";
        // Cleared so that the check after Flush sees that call's writes alone. An index that is
        // still closed must not be opened merely to be flushed.
        file->writes.clear();
        storage.Flush();
        EXPECT_FALSE(file->get_IsOpen());
        EXPECT_TRUE(file->writes.empty());
        EXPECT_EQ(1u, database.get_UnmadeIndexCount()) << "a flush has nothing to write for it";

        c.firstUse(storage);
        EXPECT_EQ(0u, database.get_UnmadeIndexCount());
        EXPECT_TRUE(file->get_IsOpen());
        const smart_ptr<I_Index> registered = Registered().back();
        // The object made on first use has to be the one the database lists, not a second one
        // beside it.
        EXPECT_EQ(registered.get(), storage.get_IndexFile(false).get());
        sizes.push_back(storage.get_Size());
        EXPECT_EQ(std::vector<uint32_t>{3}, Found(field, 30));
    }
    // Both rounds have the same records, so their sizes must agree whichever call opened the
    // index.
    EXPECT_EQ(sizes.front(), sizes.back()) << "the size counts the index file it opens";
}

TEST_F(FldStorageTest, RemakeIndexInstanceKeepsTheIndexContents)
{
    Field_Imp& field = NewField(kLong, kFldIndexed);
    Fill(field, 3, Distinct);
    Rebuild(field);
    FldStorage& storage = Storage(field);
    // Kept so that the two addresses can be compared. RemakeIndexInstance swaps the index object
    // over the same contents, and the search for 10 has to find record 1 through the new one.
    const smart_ptr<I_Index> before = storage.get_IndexFile(false);
    storage.RemakeIndexInstance();
    const smart_ptr<I_Index> after = storage.get_IndexFile(false);
    ASSERT_TRUE(after);
    EXPECT_NE(before.get(), after.get());
    EXPECT_TRUE(after->get_IsOpen());
    EXPECT_EQ(std::vector<uint32_t>{1}, Found(field, 10));
    ASSERT_EQ(1u, Registered().size());
}

// ---- A new field ----

TEST_F(FldStorageTest, ANewIndexedFieldPairsTheValueReadOnceWithEveryRecord)
{
    // With 5 records the value is read once and entered for all of them, which works because the
    // slots of a new column are alike. Without records there is nothing to read.
    const struct
    {
        uint32_t records;
        int64_t reads;
    } cases[] = {{0, 0}, {5, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.records);
        Restart();
        // The count is set before the field exists, so that Create meets a table that already has
        // records.
        table->get_TestStorage().put_PhysicalRecordCount(c.records);
        Field_Imp& field = NewField(kLong, kFldIndexed);
        EXPECT_TRUE(table->get_TestStorage().get_FileOf(kColumnKind, 1)->get_Exists());
        EXPECT_TRUE(table->get_TestStorage().get_FileOf(kIndexKind, 1)->get_Exists());
        EXPECT_EQ(4u * c.records, Storage(field).get_File()->get_Length());
        EXPECT_EQ(c.reads, field.get_Statistics()->Get(Field_Statistics::kReadValue));
        EXPECT_EQ(c.records, Storage(field).get_IndexFile(false)->get_RecordCount());
        // The new slots hold 0, so a search for 0 has to give the records 1 to 5, or none in the
        // empty table.
        EXPECT_EQ(Span(1, c.records), Found(field, 0));
    }
}

TEST_F(FldStorageTest, ACalculatedFieldHasNoColumnButMayHaveNullBits)
{
    // The values are computed, so no column is needed, yet the nullable flag still brings a
    // null-bit file.
    const struct
    {
        uint16_t flags;
        bool nullFile;
    } cases[] = {{kFldMethod, false}, {kFldMethod | kFldNullable, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        Restart();
        table->get_TestStorage().put_PhysicalRecordCount(3);
        FldStorage& storage = Storage(NewField(kLong, c.flags));
        EXPECT_FALSE(storage.get_File());
        EXPECT_FALSE(storage.get_File2());
        EXPECT_FALSE(table->get_TestStorage().get_FileOf(kColumnKind, 1));
        EXPECT_EQ(c.nullFile, bool(storage.get_NullFile()));
        EXPECT_EQ(c.nullFile, bool(table->get_TestStorage().get_FileOf(kNullsKind, 1)));
        // RenameFile has no column to rename, and an unchanged number of requests shows that it
        // did not ask for one.
        const size_t requests = table->get_TestStorage().get_Requests().size();
        storage.RenameFile();
        EXPECT_EQ(requests, table->get_TestStorage().get_Requests().size());
        EXPECT_FALSE(storage.get_File());
    }
}

TEST_F(FldStorageTest, ANewCalculatedIndexedFieldIndexesTheValueOfEveryRecord)
{
    table->put_RecordCount(3);
    table->put_NextFieldID(1);
    smart_ptr<ZField_Numeric_imp> field(new ZField_Numeric_imp(String("m")));
    fields.push_back(field);
    field->FinishCreate(smart_ptr<I_Table>(table.get()), kLong, kFldMethod | kFldIndexed, nullptr);
    FldStorage& storage = Storage(*field);
    // The method has to be there before Create, which builds the index by evaluating it for each
    // record. NewField calls Create at once and so cannot be used here.
    storage.put_Method(smart_ptr<I_Method>(new DoublingMethod));
    storage.Create();

    EXPECT_FALSE(storage.get_File());
    const smart_ptr<I_Index> index = storage.get_IndexFile(false);
    ASSERT_TRUE(index);
    EXPECT_EQ(3u, index->get_RecordCount());
    // Record r computes 2 * r, so the searches for 2, 4 and 6 must give the records 1, 2 and 3,
    // one each.
    for (uint32_t r = 1; r <= 3; ++r)
        EXPECT_EQ(std::vector<uint32_t>{r}, Found(*field, static_cast<int32_t>(2 * r)));
}

TEST_F(FldStorageTest, RenamingGivesTheFilesTheCurrentTableID)
{
    UseVolumes();
    FldStorage& storage = Storage(NewField(kLong, kFldNullable, 3));
    // The ID changes after the files were made, so their names are out of date until the two
    // rename calls. As 32 bits, -2 is FFFFFFFE, the lower half of the names expected below.
    table->get_TestStorage().put_TableID(-2);
    storage.RenameFile();
    storage.RenameNullFile();
    EXPECT_EQ(0x00030003FFFFFFFEu, EmbeddedName(storage.get_File()->get_FileStorage()));
    EXPECT_EQ(0x0003000AFFFFFFFEu, EmbeddedName(storage.get_NullFile()->get_FileStorage()));
    EXPECT_TRUE(storage.get_File()->get_IsOpen());
}

TEST_F(FldStorageTest, ConvertedFilesAreTakenOverUnderTheFieldsOwnNames)
{
    UseVolumes();
    FldStorage& storage = Storage(NewField(kLong, kFldNullable, 1));
    Field_Imp& converted = NewField(kLong, kFldNullable | kFldIndexed, 2);
    Fill(converted, 3, Distinct);
    // The field gives up its own files first, since the converted ones are about to take their
    // names.
    storage.OnDropField();

    storage.put_ConvertedFiles(converted.get_Storage());
    // The column object is shared with the converted field and not copied; what changes is its
    // name, from field ID 2 to field ID 1.
    EXPECT_EQ(Storage(converted).get_File().get(), storage.get_File().get());
    EXPECT_EQ(0x0001000300000001u, EmbeddedName(storage.get_File()->get_FileStorage()));
    EXPECT_EQ(0x0001000A00000001u, EmbeddedName(storage.get_NullFile()->get_FileStorage()));
    // The index is taken as it is, under its own name.
    ASSERT_TRUE(storage.get_IndexFile(false));
    EXPECT_EQ(Storage(converted).get_IndexFile(false).get(), storage.get_IndexFile(false).get());
    EXPECT_EQ("index_2", test::Utf8(storage.get_IndexFile(false)->get_Name()));
}

// ---- Fields without a master ----

TEST_F(FldStorageTest, AFieldWhoseValuesHaveNoLayoutIsRefusedBeforeAnyFileIsMade)
{
    // The types here have no storage master for the flags asked for. ObjectsPtr has one while it
    // is not nullable, so in its last row it is MakeNullable that has to refuse.
    const struct
    {
        const char* what;
        uint32_t type;
        uint16_t flags;
        bool makeNullable;
    } cases[] = {
        {"nullable ObjectsPtr", 31, kFldNullable, false},
        {"stored RecID", 28, 0, false},
        {"type 14", 14, 0, false},
        {"ObjectsPtr made nullable", 31, 0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        // The value is an ordinary unsigned integer in all rows; put_TypeCode then changes the
        // type the field reports, which is what the refusal goes by.
        const smart_ptr<test::StorageTestField> field(new test::StorageTestField(
            *table, smart_ptr<I_Value>(internal::CreateValue(kULong, c.flags)), c.makeNullable ? 0 : c.flags));
        field->put_TypeCode(c.type);
        try
        {
            if (c.makeNullable)
                field->Storage().MakeNullable();
            else
                field->Storage().Create();
            // Without this a call that refused nothing would pass, since the other checks on the
            // error are in the handler.
            ADD_FAILURE() << "not refused";
        }
        catch (const xFieldError& e)
        {
            EXPECT_EQ(0x8050Au, e.get_ErrorCode());
            EXPECT_EQ("f", test::Utf8(e.get_Param(1)));
            EXPECT_EQ(std::to_string(c.type), test::Utf8(e.get_Param(2)));
        }
        // The refusal comes before any change: MakeNullable has not left its flag behind, and the
        // storage was not asked for a single file.
        EXPECT_EQ(c.flags, field->Storage().get_Flags());
        EXPECT_TRUE(table->get_TestStorage().get_Requests().empty());
    }
}

} // namespace
} // namespace qmx
