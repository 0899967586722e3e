// Whole-table record sets, the maintenance walks (Diagnose with its report lines,
// Compact, Defragment, Reindex, Repair) and the dump hand-offs of a qmx::Table.
#include "engine/schema/tables/Table.h"

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Link.h"
#include "base/sets/BitSet.h"
#include "base/sets/Range.h"
#include "base/text/String.h"
#include "engine/diagnostics/DiagnoseReporter.h"
#include "engine/expr/Node_Explain.h"
#include "engine/index/I_Index.h"
#include "engine/interfaces/I_FldStorage.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternalError = 0x99000; // ERR_INTERNAL_ERROR
constexpr ESearch kSearchIndexed = static_cast<ESearch>(0);

// A report line may be written: there is a report, the reporter's header is out and
// the level reaches the line's threshold.
bool MayWrite(const smart_ptr<I_OStream>& report, const DiagnoseReporter& reporter, EVerboseLevel level,
              EVerboseLevel threshold)
{
    return report && reporter.IsWriteAllowed() && level >= threshold;
}

void WriteLine(const smart_ptr<I_OStream>& report, const String& line)
{
    // No line end is added; each caller puts the "\n" into its own text.
    report->put(line.begin(), line.length());
}

// `operation` of every user field in order; an error ends the walk.
void WalkFields(const I_TableEx& table, void (I_Field::*operation)())
{
    // If the operation throws at field 3, fields 1 and 2 stay processed and the later ones are not
    // reached; nothing is rolled back here.
    const uint16_t count = table.get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
        if (const smart_ptr<I_FieldEx> field = table.get_FieldEx(i))
            (field.get()->*operation)();
}

String FieldLine(const I_FieldEx& field)
{
    String line("Field: ");
    line << field.get_Name();
    return line;
}

} // namespace

// ---- Selections ----

smart_ptr<BitSet> Table::SelectAllRecords() const
{
    // Without a storage the answer is null, not an empty set, so callers have to test it before
    // use.
    return mStorage ? mStorage->SelectAllRecords() : smart_ptr<BitSet>();
}

smart_ptr<BitSet> Table::SelectNoneRecords() const
{
    // Sized by the physical record count, as is the index search in Diagnose_Indexes, and not by
    // get_RecordCount.
    return smart_ptr<BitSet>(new BitSet(get_PhysicalRecordCount()));
}

smart_ptr<BitSet> Table::InvertSelection(smart_ptr<BitSet> selection) const
{
    return InvertSelection_WithExplain(selection, nullptr);
}

smart_ptr<BitSet> Table::InvertSelection_WithExplain(smart_ptr<BitSet> selection, Node_Explain* explain) const
{
    smart_ptr<Node_Explain> child;
    if (explain)
    {
        // The node is created and its start time taken before the selection work, so that the time
        // span covers both building the full set and subtracting from it.
        child = explain->MakeNewChild();
        child->mKind = String("Table");
        child->mObject = mName;
        child->mStartTime = GetMiliseconds();
    }
    // Inverts by subtraction from the records that exist instead of flipping bits: with records 1,
    // 2 and 4 and the selection {2}, the result is {1, 4}, and the absent 3 does not appear. A
    // null selection gives all records; a table without storage gives null.
    const smart_ptr<BitSet> result = SelectAllRecords();
    if (result && selection)
        result->Difference(*selection);
    if (child)
    {
        child->mEndTime = GetMiliseconds();
        child->mAction = String("InvertSelection");
        // A null result is shown as 0 rows in the explain tree.
        child->mRows = result ? result->get_Count() : 0;
        child->mRowsShown = true;
    }
    return result;
}

// ---- Diagnose ----

bool Table::Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level)
{
    // A result table passes without checks. This comes before the reporter is built, so no
    // reporter is involved for such a table.
    if (mStorage && mStorage->get_TableKind() == kTblResultTable)
        return true;
    String title("Table: ");
    title << mName;
    DiagnoseReporter reporter(report, level, kObjectLevel_Table, title);
    bool ok = true;
    const uint16_t count = get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_FieldEx> field = UserField(i);
        // With a report, the walk goes on after a failing field so that the others can report too.
        if (!field || field->Diagnose(report, level))
            continue;
        ok = false;
        // Without a report nobody is told more: the first failure decides.
        if (!report)
            break;
    }
    // Indexes are checked only when every field passed, and links only when the indexes passed as
    // well. If field 2 of 5 fails with a report present, fields 3 to 5 are still diagnosed, but
    // both later stages are skipped.
    if (ok)
        ok = Diagnose_Indexes(report, level, reporter);
    if (ok)
        ok = Diagnose_Links(report, level, reporter);
    // The field loop breaks rather than returns, so failed runs hand the reporter their result
    // too.
    reporter.put_Result(ok);
    return ok;
}

bool Table::Diagnose(smart_ptr<I_Location> report, EVerboseLevel level)
{
    return DiagnoseIntoTextFile(report, [&](const smart_ptr<I_OStream>& stream) { return Diagnose(stream, level); });
}

bool Table::Diagnose_Indexes(const smart_ptr<I_OStream>& report, EVerboseLevel level, DiagnoseReporter& reporter)
{
    const uint32_t records = get_RecordCount();
    bool ok = true;
    const uint16_t count = get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_FieldEx> field = UserField(i);
        const smart_ptr<I_FldStorage> storage = field ? field->get_Storage() : smart_ptr<I_FldStorage>();
        const smart_ptr<I_Index> index = storage ? storage->get_IndexFile(false) : smart_ptr<I_Index>();
        if (!index)
            continue;
        const uint32_t inIndex = index->get_RecordCount();
        // This count comparison runs at every level, unlike the search further down, which costs a
        // walk of the whole index.
        if (inIndex != records)
        {
            ok = false;
            // When no line can be written, further findings would not change the answer, so the
            // first mismatch ends the check.
            if (!MayWrite(report, reporter, level, kVerbose_Normal))
                return false;
            String line = FieldLine(*field);
            line << String(". Index record count (");
            line.addUInt(inIndex);
            line << String(") differ from field one (");
            line.addUInt(records);
            line << String(").\n");
            WriteLine(report, line);
        }
        // The deeper check needs the highest detail and at least one record. A field that failed
        // the count above still gets here if its line was written, and may then report twice.
        if (level < kVerbose_VeryHigh || records == 0)
            continue;

        // A range with no bound at either end matches every value, so the result holds each record
        // the index can reach by value.
        const smart_ptr<const Range> everything(new Range(true, nullptr, nullptr, true));
        const smart_ptr<BitSet> found = index->FindAsBitSet(everything, get_PhysicalRecordCount());
        const uint32_t inValues = found ? found->get_Count() : 0;
        uint32_t expected = records;
        // Records with NULL have no value in the index, so a nullable field is measured against
        // its non-null records: of 100 records with 10 NULLs, 90 are expected.
        if (field->get_Nullable())
        {
            const smart_ptr<BitSet> notNulls = field->FindNotNulls(smart_ptr<const BitSet>(), kSearchIndexed);
            expected = notNulls ? notNulls->get_Count() : 0;
        }
        if (inValues == expected)
            continue;
        ok = false;
        if (!MayWrite(report, reporter, level, kVerbose_VeryHigh))
            return false;
        String line = FieldLine(*field);
        line << String(". Index have ");
        // The smaller count is taken from the larger because both are unsigned. With 90 expected,
        // 88 found reads as 2 missing records and 93 found as 3 phantom ones.
        line.addUInt(inValues < expected ? expected - inValues : inValues - expected);
        line << String(inValues < expected ? " missing records.\n" : " phantom records.\n");
        WriteLine(report, line);
    }
    return ok;
}

bool Table::Diagnose_Links(const smart_ptr<I_OStream>& report, EVerboseLevel level, DiagnoseReporter& reporter)
{
    bool ok = true;
    const I_Table* self = this;
    for (uint32_t i = 1; i <= mLinks->get_Count(); ++i)
    {
        const smart_ptr<I_Link>& link = mLinks->get_ItemAt(i);
        // A link belongs here if either of its two ends is this very table object; the test
        // compares pointers, not names.
        if (link->get_Table(1).get() == self || link->get_Table(2).get() == self)
            continue;
        ok = false;
        // Unlike the index check, this goes on to the next link when no line may be written; the
        // answer is already false and stays so.
        if (!MayWrite(report, reporter, level, kVerbose_High))
            continue;
        String line("Link ");
        line << link->get_LinkName() << String(" registered to this table but should not.\n");
        WriteLine(report, line);
    }
    return ok;
}

// ---- Maintenance walks ----

void Table::Compact()
{
    WalkFields(*this, &I_Field::Compact);
}

void Table::Defragment()
{
    WalkFields(*this, &I_Field::Defragment);
}

void Table::Reindex()
{
    WalkFields(*this, &I_Field::Reindex);
}

void Table::Repair()
{
    // Fields come first, so an error thrown by a field's Repair leaves the links untouched.
    WalkFields(*this, &I_Field::Repair);
    for (uint32_t i = 1; i <= mLinks->get_Count(); ++i)
        mLinks->get_ItemAt(i)->Repair();
}

// ---- Exchange hand-offs ----

void Table::Dump(smart_ptr<I_Location> target, uint8_t kind, EDumpData data, bool formatted, OS_Type lineEnds,
                 const char* encoding)
{
    // The database does the actual dump, so a table that has none throws here instead of returning
    // with nothing written.
    if (!mDatabase)
        throw xInternalError(kErrInternalError, "Table::Dump");
    mDatabase->DumpTable(smart_ptr<I_TableEx>(this), target, kind, data, formatted, lineEnds, encoding);
}

void Table::LoadDump(smart_ptr<I_Location> dump, uint8_t kind, const char* encoding)
{
    // Loading depends on the database in the same way, and the test comes before the dump location
    // is handed on.
    if (!mDatabase)
        throw xInternalError(kErrInternalError, "Table::LoadDump");
    mDatabase->LoadDumpTable(smart_ptr<I_TableEx>(this), dump, kind, encoding);
}

} // namespace qmx
