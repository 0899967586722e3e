/*
 * Keeps the fixed vocabulary of schema item kinds in a system table and answers which record holds
 * a given kind. The constant rows are the source: a new file gets them all in row order, while an
 * opened writable one gets the rows it lacks and has its owner links corrected. A lookup goes from
 * kind code to row to noted RecID, and falls back on a search of the "Kind" column. The notes are
 * shared by readers and writers and tied to a change stamp and a record count, so a write that
 * bypasses CreateDescription makes them inexact.
 */
#include "engine/schema/catalogue/SysItemDescription.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>

#include "base/io/I_Stream.h"
#include "base/object/I_Database.h"
#include "base/sets/BitSet.h"
#include "base/text/I_Localizable.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_DatabaseStorage.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/I_SchemaStorable_Impl.h"
#include "engine/schema/catalogue/CatalogueFields.h"
#include "engine/schema/fields/FieldInstanceFactories.h"
#include "engine/schema/fields/FldStorage.h"
#include "engine/storage/volumes/I_Volume.h"

namespace qmx
{

namespace
{

// These codes go into "ColumnType" of each record written from the table below, and two of them
// also choose the class of numeric fields in the constructor. Changing one affects only records
// added later, because AddNewItems never rewrites the type of a record already there.
constexpr uint8_t kBoolean = 2;
constexpr uint8_t kByte = 3;
constexpr uint8_t kShort = 4;
constexpr uint8_t kUShort = 5;
constexpr uint8_t kLong = 8;
constexpr uint8_t kULong = 9;
constexpr uint8_t kLLong = 10;
constexpr uint8_t kString = 19;
constexpr uint8_t kVarChar = 20;
constexpr uint8_t kText = 24;

} // namespace

// Order matters in two ways. An owner number is a position in this table plus one: "TimeOut" has
// owner 1, which is row 0, "Database". The object kinds must also stay ahead of all property rows,
// since AddNewItems walks downwards and needs an owner's record before its properties. kRowCount
// has to grow with the table: a count too large would leave zeroed rows with a null name, one too
// small does not compile.
const SysItemDescription::Row SysItemDescription::sSysItemValues[SysItemDescription::kRowCount] = {
    // Object kinds.
    {-1, "Database", 0, 0},
    {-2, "Table", 0, 0},
    {-3, "BaseObject", 0, 0},
    {-4, "Field", 0, 0},
    {-5, "Link", 0, 0},
    {-6, "LinkBranch", 0, 0},
    {-7, "EnumType", 0, 0},
    {-8, "User", 0, 0},
    {-9, "Group", 0, 0},
    {-10, "Procedure", 0, 0},
    {-11, "EnumItem", 0, 0},
    {-12, "Index", 0, 0},
    {-13, "Constraint", 0, 0},
    {-14, "Role", 0, 0},
    {-15, "Trigger", 0, 0},
    {-16, "View", 0, 0},
    {-17, "IndexStyle", 0, 0},
    {-18, "Property", 0, 0},
    // Database.
    {-100, "TimeOut", kULong, 1},
    {-101, "Timer", kLLong, 1},
    {-102, "DateFormat", kString, 1},
    {-103, "DateSep", kString, 1},
    {-104, "TimeSep", kString, 1},
    {-105, "DateCentury1", kLong, 1},
    {-106, "DateCentury2", kLong, 1},
    {-107, "DateBound", kLong, 1},
    {-108, "DscExtension", kVarChar, 1},
    {-109, "DatExtension", kVarChar, 1},
    {-110, "BlbExtension", kVarChar, 1},
    {-111, "IndExtension", kVarChar, 1},
    {-112, "MacCreator", kVarChar, 1},
    {-113, "MacDscType", kVarChar, 1},
    {-114, "MacDatType", kVarChar, 1},
    {-115, "MacBlbType", kVarChar, 1},
    {-116, "MacIndType", kVarChar, 1},
    {-117, "IsEncrypted", kBoolean, 1},
    {-118, "EncryptedExample", kVarChar, 1},
    {-119, "IsStructureEncrypted", kBoolean, 1},
    {-120, "EncStructExample", kVarChar, 1},
    {-121, "LocaleName", kString, 1},
    {-122, "StorageEncoding", kString, 1},
    {-123, "IOEncoding", kString, 1},
    {-130, "FRENCH_COLLATION", kLong, 1},
    {-131, "ALTERNATE_HANDLING", kLong, 1},
    {-132, "CASE_FIRST", kLong, 1},
    {-133, "CASE_LEVEL", kLong, 1},
    {-134, "NORMALIZATION_MODE", kLong, 1},
    {-135, "STRENGTH", kLong, 1},
    {-136, "HIRAGANA", kLong, 1},
    {-137, "NUMERIC_COLLATION", kLong, 1},
    // Table.
    {-200, "Name", kVarChar, 2},
    {-201, "TableID", kLong, 2},
    {-202, "TableStructure", kLong, 2},
    {-203, "IsEncrypted", kBoolean, 2},
    {-204, "EncryptedExample", kVarChar, 2},
    {-205, "LastAutoID", kULong, 2},
    // BaseObject.
    {-251, "Parent", kVarChar, 3},
    {-252, "InheritanceType", kShort, 3},
    {-253, "Abstract", kBoolean, 3},
    // Field.
    {-301, "Name", kVarChar, 4},
    {-302, "Type", kByte, 4},
    {-303, "FieldID", kLong, 4},
    {-304, "Field_Index", kLong, 4},
    {-305, "IndexStyleID", kULong, 4},
    {-306, "Nullable", kBoolean, 4},
    {-307, "Indexed", kBoolean, 4},
    {-308, "Unique", kBoolean, 4},
    {-309, "CaseInsensetive", kBoolean, 4},
    {-310, "ByWords", kBoolean, 4},
    {-311, "Compressed", kBoolean, 4},
    {-312, "AutoInc", kBoolean, 4},
    {-313, "IsMethod", kBoolean, 4},
    {-314, "MaxLength", kULong, 4},
    {-315, "Segment", kULong, 4},
    {-316, "Encoding", kVarChar, 4},
    {-317, "MethodText", kText, 4},
    {-318, "Compression", kUShort, 4},
    {-319, "Quality", kUShort, 4},
    {-320, "MinValue", kVarChar, 4},
    {-321, "MaxValue", kVarChar, 4},
    {-322, "DefaultValue", kVarChar, 4},
    {-323, "Constrain", kVarChar, 4},
    {-324, "IsEncrypted", kBoolean, 4},
    {-325, "EncryptedExample", kVarChar, 4},
    {-326, "Precision", kULong, 4},
    {-327, "Scale", kULong, 4},
    // Link.
    {-400, "Name", kVarChar, 5},
    {-401, "LinkID", kLong, 5},
    {-402, "LinkType", kLong, 5},
    {-403, "LeftField", kLong, 5},
    {-404, "RightField", kLong, 5},
    {-405, "LeftTable", kLong, 5},
    {-406, "RightTable", kLong, 5},
    {-407, "LeftType", kLong, 5},
    {-408, "RightType", kLong, 5},
    {-409, "StorageType", kLong, 5},
    {-410, "LinkOwner", kLong, 5},
    {-411, "DeletionControl", kLong, 5},
    {-412, "UpdateControl", kLong, 5},
    // LinkBranch.
    {-500, "Name", kVarChar, 6},
    {-501, "ID", kLong, 6},
    {-502, "RelType", kLong, 6},
    {-503, "DeletionControl", kLong, 6},
    {-504, "UpdateControl", kLong, 6},
    // EnumType.
    {-600, "ID", kLong, 7},
    {-601, "Name", kVarChar, 7},
    // User.
    {-700, "Name", kVarChar, 8},
    {-701, "UserID", kLong, 8},
    {-702, "Password", kVarChar, 8},
    // Group.
    {-800, "Name", kVarChar, 9},
    {-801, "GroupID", kLong, 9},
    // Procedure.
    {-900, "Name", kVarChar, 10},
    {-901, "ProcID", kLong, 10},
    {-902, "ProcText", kText, 10},
    {-903, "ProcLanguage", kVarChar, 10},
    // EnumItem.
    {-1000, "EnumItemValue", kVarChar, 11},
    {-1001, "EnumItemIndex", kVarChar, 11},
    // Index.
    {-1100, "Index_ID", kULong, 12},
    {-1101, "Name", kVarChar, 12},
    {-1102, "CatalogPageCount", kULong, 12},
    {-1103, "BaseValue", kVarChar, 12},
    // Constraint.
    {-1200, "Name", kVarChar, 13},
    {-1201, "Kind", kLong, 13},
    {-1202, "Level", kLong, 13},
    {-1203, "ConstrExpression", kVarChar, 13},
    {-1204, "ConstrFieldID", kLong, 13},
    // IndexStyle, View and Trigger: their codes do not follow the row order.
    {-1301, "ID", kULong, 17},
    {-1302, "Name", kVarChar, 17},
    {-1303, "IgnoreLength", kULong, 17},
    {-1304, "IgnoreWords", kText, 17},
    {-1601, "ID", kULong, 16},
    {-1602, "Name", kVarChar, 16},
    {-1603, "ViewText", kText, 16},
    {-1501, "ID", kULong, 15},
    {-1502, "IsEnable", kBoolean, 15},
    {-1503, "IsForEachRow", kBoolean, 15},
    {-1504, "Name", kVarChar, 15},
    {-1505, "TriggeredTime", kULong, 15},
    {-1506, "TriggeredEvents", kULong, 15},
    {-1507, "TriggeringObjectType", kULong, 15},
    {-1508, "TriggeringObject", kULong, 15},
    {-1509, "TriggerText", kText, 15},
    // Property.
    {-1801, "Name", kVarChar, 18},
    {-1802, "Type", kByte, 18},
    {-1803, "Value", kVarChar, 18},
};

namespace
{

// The row of sSysItemValues of each kind code by the code's magnitude (every code is
// negative), -1 where no row has it. Made when the library is loaded, after the
// constant table it is made from: asking it takes no guard of a local static.
std::vector<int16_t> MakeRowsByMagnitude()
{
    // Starting from 0 and taking the minimum finds the code of greatest magnitude, as the codes
    // are all negative.
    int32_t lowest = 0;
    for (const SysItemDescription::Row& row : SysItemDescription::sSysItemValues)
        lowest = std::min(lowest, row.kind);
    // The lowest code is -1803, so there are 1804 slots and the magnitude itself is the index.
    // Slot 0 and the gaps between the groups of codes keep -1.
    std::vector<int16_t> rows(static_cast<size_t>(-lowest) + 1, -1);
    // For example, -200 is the kind of row 50, so slot 200 holds 50. Row numbers up to 144 fit
    // easily in 16 bits.
    for (uint32_t i = 0; i < SysItemDescription::kRowCount; ++i)
        rows[static_cast<size_t>(-SysItemDescription::sSysItemValues[i].kind)] = static_cast<int16_t>(i);
    return rows;
}
const std::vector<int16_t> kRowsByMagnitude = MakeRowsByMagnitude();

// The "Kind" and "ParentPtr" columns of the vocabulary as a new file holds them: row
// i in record i + 1, so each owner number is its owner's RecID.
struct StandardColumns
{
    std::vector<uint32_t> kinds;
    std::vector<uint32_t> owners;
};
StandardColumns MakeStandardColumns()
{
    StandardColumns columns;
    for (const SysItemDescription::Row& row : SysItemDescription::sSysItemValues)
    {
        // The signed code is kept as its unsigned bit pattern, -1 as 4294967295, because
        // NoteRecords compares this column with one read as unsigned four-byte values.
        columns.kinds.push_back(static_cast<uint32_t>(row.kind));
        columns.owners.push_back(row.owner);
    }
    return columns;
}
const StandardColumns kStandardColumns = MakeStandardColumns();

// The row of sSysItemValues that holds the kind code; -1 for a code outside the
// vocabulary.
int32_t RowOfKind(int32_t kind)
{
    // Widened before the sign is changed: negating the lowest 32-bit integer would overflow in 32
    // bits. Zero and positive codes give a magnitude below 1 and so fall out at the range test.
    const int64_t magnitude = -static_cast<int64_t>(kind);
    return magnitude > 0 && magnitude < static_cast<int64_t>(kRowsByMagnitude.size())
               ? kRowsByMagnitude[static_cast<size_t>(magnitude)]
               : -1;
}

} // namespace

void UA_AssignStorageEncoding(const smart_ptr<I_TableEx>& table)
{
    I_Localizable* settings = static_cast<I_Localizable*>(table->QueryInterface(IID_I_Localizable));
    I_SchemaStorable_Impl* storable =
        I_SchemaStorable_Impl::PartOf(static_cast<I_SchemaStorable*>(table->QueryInterface(IID_I_SchemaStorable)));
    // A table without either interface is left as it is, with no error raised.
    if (!settings || !storable)
        return;
    // Marked as opening, the setter takes the change as the system's, not a user's.
    struct Opening
    {
        // The earlier flag is saved instead of assuming false, so a table already marked as
        // opening stays marked afterwards. The destructor puts it back even when the encoding
        // setter throws.
        explicit Opening(I_SchemaStorable_Impl& object) : mObject(object), mSaved(object.get_DbOpening())
        {
            object.put_DbOpening(true);
        }
        ~Opening() { mObject.put_DbOpening(mSaved); }
        I_SchemaStorable_Impl& mObject;
        const bool mSaved;
    } opening(*storable);
    const smart_ptr<I_DatabaseEx> database = table->get_DatabaseEx();
    const smart_ptr<I_DatabaseStorage> storage = database ? database->get_Storage() : smart_ptr<I_DatabaseStorage>();
    const smart_ptr<I_Volume> volume = storage ? storage->get_Volume(0, false) : smart_ptr<I_Volume>();
    // If the database, its storage or the volume is not there, the choice falls to "UTF-16". Only
    // a volume that reports swapped bytes gives the big-endian name.
    settings->put_StorageEncoding(volume && volume->get_NeedSwap() ? "UTF-16BE" : "UTF-16");
}

SysItemDescription* SysItemDescription::CreateInstance(I_DatabaseObjects& owner)
{
    return new SysItemDescription(CreateCatalogueTable(owner, u"sysItemDescription"));
}

// The fields are made in the field-id order of the volume format, so these calls must not be
// reordered. mRecIDs gets its full size here and is only overwritten in place later, which keeps
// the pointers handed out by NoteOf valid.
SysItemDescription::SysItemDescription(const smart_ptr<I_TableEx>& table) : mTable(table), mRecIDs(kRowCount, 0)
{
    if (I_Localizable* settings = static_cast<I_Localizable*>(table->QueryInterface(IID_I_Localizable)))
        settings->put_StorageEncoding("UTF-16");
    const smart_ptr<I_Table> plain(table);
    mKind = AsCatalogueField(CreateNumericFieldInstance(plain, String(u"Kind"), kLong, 6, nullptr));
    mColumnName = AsCatalogueField(CreateVarCharFieldInstance(plain, String(u"ColumnName"), 504, 2, nullptr));
    mColumnType = AsCatalogueField(CreateNumericFieldInstance(plain, String(u"ColumnType"), kByte, 0, nullptr));
    // The table is passed twice, as the holder of the field and as the target of the pointer: a
    // property record refers to another record of the same table.
    mParentPtr = AsCatalogueField(CreateRecordPointerField(plain, String(u"ParentPtr"), plain, kOnDelete_Restrict));
}

SysItemDescription::~SysItemDescription() = default;

const INTERFACE_ITEM* SysItemDescription::GetInterfaceTable() const
{
    // Built once, on the first call, from that object's offsets; they are the same for every
    // instance. The zero pair ends the list.
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

uint64_t SysItemDescription::get_Size() const
{
    return mTable->get_Size();
}

void SysItemDescription::Create()
{
    // The encoding is set before the storage is created, so that the records added below are
    // written with it. The table must be empty at this point, or the owner numbers written by
    // AddAllSystemItems would not be the RecIDs of the owners.
    UA_AssignStorageEncoding(mTable);
    mTable->get_Storage()->Create();
    AddAllSystemItems();
}

void SysItemDescription::Open()
{
    UA_AssignStorageEncoding(mTable);
    mTable->get_Storage()->Open();
    const smart_ptr<I_Database> database = mTable->get_Database();
    // A read-only database still gets its notes taken, but neither missing rows nor wrong owner
    // links are mended. With no database to ask, the table is treated as writable.
    if (!database || !database->get_IsReadOnly())
        AddNewItems();
    else
        NoteRecords(nullptr);
}

void SysItemDescription::Close()
{
    // The notes are dropped with the files. Otherwise a reopened table that happened to show the
    // same stamp and record count could be answered from RecIDs of the earlier session.
    mNotesExact = false;
    std::fill(mRecIDs.begin(), mRecIDs.end(), 0);
    mTable->get_Storage()->Close();
}

void SysItemDescription::Flush()
{
    mTable->get_Storage()->Flush();
}

void SysItemDescription::CreateDescription(int32_t kind, uint32_t owner, const String& name, uint8_t valueType)
{
    // Asked before anything is written, because writing the "Kind" value moves the change stamp
    // and the old state would no longer match afterwards.
    const bool exact = NotesExact();
    mTable->SetBlank(kCatalogueWrite);
    mKind->get_Value(kCatalogueWrite)->put_Long(kind);
    // The owner is written as a RecID, not as a vocabulary position. The two agree only in a
    // freshly filled table, so other callers must translate first, as AddNewItems does.
    mParentPtr->get_Value(kCatalogueWrite)->put_ULong(owner);
    mColumnName->get_Value(kCatalogueWrite)->put_String(name);
    mColumnType->get_Value(kCatalogueWrite)->put_ULong(valueType);
    const uint32_t recId = mTable->AddRecord();
    // A kind outside the vocabulary has no slot; its record is added all the same and can be found
    // only by search.
    if (uint32_t* noted = NoteOf(kind))
        *noted = recId;
    // The record just added is noted: exact notes stay exact.
    mNotesExact = exact;
    // The state is taken again after the write, so that the next NotesExact compares against a
    // table that includes this record. Notes that were inexact before stay so.
    if (exact)
        mNotedState = CurrentState();
}

void SysItemDescription::AddAllSystemItems()
{
    // Going through the rows in order gives row i the RecID i + 1 in an empty table, which is what
    // lets row.owner be passed on untranslated.
    for (const Row& row : sSysItemValues)
        CreateDescription(row.kind, row.owner, String(row.name), row.valueType);
    Flush();
}

void SysItemDescription::AddNewItems()
{
    // Every record's kind read once: from here on the notes name exactly the records
    // that hold each kind, as only CreateDescription adds a record (noting it) and
    // nothing below changes a kind. Row i's kind is noted in mRecIDs[i], and an
    // owner number is its owner's row + 1.
    std::vector<uint32_t> parents;
    // The file as this engine writes it: every row there, every owner linked.
    if (NoteRecords(&parents) && parents == kStandardColumns.owners)
        return;
    std::vector<bool> added(kRowCount, false);
    bool diagnosed = false;
    for (uint32_t i = 0; i < kRowCount; ++i)
    {
        const Row& row = sSysItemValues[i];
        // The notes double as the list of what is missing: a zero means that no record holds this
        // row's kind. A file with only "Scale" missing has a zero at row 85 and gets one record
        // added.
        if (mRecIDs[i] != 0)
            continue;
        if (!diagnosed)
        {
            // Rows are added to a damaged table only after it has been checked.
            diagnosed = true;
            // Run at most once, and only when a row is missing. A failure leaves before the loop
            // below as well, so the owner links are not corrected either.
            if (!mTable->Diagnose(smart_ptr<I_OStream>(), kVerbose_Normal))
            {
                LogWarning("Schema catalogue",
                           "sysItemDescription failed its diagnosis: the vocabulary was not brought up to date.", true);
                return;
            }
        }
        // The owner's record wherever it landed: the pointer column takes only a
        // RecID of a record the table has.
        const uint32_t owner = row.owner ? mRecIDs[row.owner - 1] : 0;
        // This call also notes the new RecID in mRecIDs[i]. Should an object kind itself be
        // missing, its property rows later in this same loop therefore find the new record as
        // their owner.
        CreateDescription(row.kind, owner, String(row.name), row.valueType);
        added[i] = true;
    }
    // Links are checked in a second pass, once every owner has its final RecID. This also mends a
    // file that has all the kinds but a wrong "ParentPtr" in some record.
    for (uint32_t i = 0; i < kRowCount; ++i)
    {
        const Row& row = sSysItemValues[i];
        if (row.owner == 0)
            continue;
        const uint32_t target = mRecIDs[row.owner - 1];
        const uint32_t recId = mRecIDs[i];
        if (recId == 0)
            continue;
        // Only the pointer column is read (with the kinds for the records there
        // before); the record is loaded when it changes.
        uint32_t parent = parents[i];
        // The parents read at the start hold 0 for a row that had no record then, so the pointer
        // of an added record is read afresh.
        if (added[i])
        {
            const smart_ptr<I_Value>& read = ReadSlot(*mParentPtr, mParentRead);
            mParentPtr->ReadValue(recId, read);
            parent = read->get_ULong();
        }
        // Equal pointers are skipped, so a file whose links are right is not written to.
        if (parent == target)
            continue;
        // The record is made current first, so the update changes the pointer and keeps the
        // record's other values.
        mTable->put_RecID(recId);
        mParentPtr->get_Value(kCatalogueWrite)->put_ULong(target);
        mTable->UpdateRecord(0);
    }
}

uint32_t SysItemDescription::FindDescription(int32_t kind) const
{
    // A note is trusted only after its record has been read and still holds the kind. A zero note
    // proves nothing here and leads to a search.
    uint32_t* const noted = NoteOf(kind);
    if (noted && *noted != 0 && HoldsKind(*noted, kind))
        return *noted;
    const smart_ptr<I_Value> value(CreateValueLong());
    value->put_Long(kind);
    const uint32_t recId =
        mKind->FindSingleValue(smart_ptr<const I_Value>(value), smart_ptr<const BitSet>(), kSearchDefault);
    // The result is noted even when it is 0, which clears a stale RecID. Exactness is not claimed
    // here, since only one kind was looked up.
    if (noted)
        *noted = recId;
    return recId;
}

uint32_t SysItemDescription::NotedDescription(int32_t kind) const
{
    // Unlike FindDescription, this takes the slot unchecked, and a zero counts as a final answer.
    // Call NoteAllRecords first.
    const uint32_t* const noted = NoteOf(kind);
    return noted ? *noted : FindDescription(kind);
}

void SysItemDescription::NoteAllRecords() const
{
    if (!NotesExact())
        NoteRecords(nullptr);
}

SysItemDescription::TableState SysItemDescription::CurrentState() const
{
    // The catalogue's own engine field: its storage is the engine's.
    const smart_ptr<I_FldStorage> storage = mKind->get_Storage();
    // Both numbers are needed: a deletion leaves the change stamp alone, and a rewritten kind
    // leaves the record count alone.
    return {storage ? static_cast<const FldStorage&>(*storage).get_Changes() : 0, mTable->get_RecordCount()};
}

uint32_t* SysItemDescription::NoteOf(int32_t kind) const
{
    const int32_t row = RowOfKind(kind);
    // The slot is writable from const methods because the notes are a mutable cache. The row is
    // never past the end, as RowOfKind yields only vocabulary rows or -1.
    return row >= 0 ? &mRecIDs[static_cast<size_t>(row)] : nullptr;
}

bool SysItemDescription::NoteRecords(std::vector<uint32_t>* parents) const
{
    // Exact again only once the whole column is read.
    mNotesExact = false;
    // The ids give the order for the columns read next: kinds[i] and owners[i] belong to record
    // ids[i].
    const std::vector<uint32_t> ids = RecordsOf(*mTable);
    const std::vector<uint32_t> kinds = ReadFourByteColumn(*mKind, ids, mKindRead);
    std::vector<uint32_t> owners =
        parents ? ReadFourByteColumn(*mParentPtr, ids, mParentRead) : std::vector<uint32_t>();
    // Records 1 to kRowCount, none deleted, and the column as a new file has it.
    const bool standard = ids.size() == kRowCount && ids.back() == kRowCount && kinds == kStandardColumns.kinds;
    if (standard)
    {
        // Row 0 gets 1, row 1 gets 2 and so on up to 145; no code has to be looked up.
        std::iota(mRecIDs.begin(), mRecIDs.end(), 1u);
        if (parents)
            *parents = std::move(owners);
    }
    else
    {
        // Old notes are cleared first, so a kind that has lost its record ends with 0 and not with
        // an outdated RecID.
        std::fill(mRecIDs.begin(), mRecIDs.end(), 0);
        if (parents)
            parents->assign(kRowCount, 0);
        for (size_t i = 0; i < ids.size(); ++i)
        {
            const int32_t row = RowOfKind(static_cast<int32_t>(kinds[i]));
            // Records with a code outside the vocabulary are passed over and stay in the table
            // untouched.
            if (row < 0)
                continue;
            mRecIDs[static_cast<size_t>(row)] = ids[i];
            if (parents)
                (*parents)[static_cast<size_t>(row)] = owners[i];
        }
    }
    // Set only after both columns have been read and the slots filled. If a read throws, the flag
    // stays false and the next NoteAllRecords starts over.
    mNotedState = CurrentState();
    mNotesExact = true;
    return standard;
}

bool SysItemDescription::HoldsKind(uint32_t recId, int32_t kind) const
{
    // A noted record may have been deleted since, so its existence is checked before its value is
    // read.
    if (!mTable->get_RecordExists(recId))
        return false;
    const smart_ptr<I_Value>& read = ReadSlot(*mKind, mKindRead);
    mKind->ReadValue(recId, read);
    // A null kind matches no code, not even 0.
    return !read->get_IsNull() && read->get_Long() == kind;
}

void SysItemDescription::KeepEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor,
                                                  const smart_ptr<I_Encryptor>& decryptor)
{
    KeepCatalogueCiphers(*mTable, {mKind, mParentPtr, mColumnName, mColumnType}, encryptor, decryptor);
}

void SysItemDescription::SetEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor,
                                                 const smart_ptr<I_Encryptor>& decryptor)
{
    SetCatalogueCiphers(*mTable, encryptor, decryptor);
}

} // namespace qmx
