// qmx::zsql::SqlPlan and qmx::zsql::SqlPlanPool: the prepared form of batches run
// with bound values, kept per SQL database so the same text run again skips
// scanning, parsing and preparation.
//
// A plan is the batch text (its key) and the shared array of the statement
// environments that hold the prepared statements, one per statement in order. The
// pool keeps at most kCapacity plans, oldest first, and drops the oldest for a new
// one (first in, first out; a hit does not reorder).
//
// The queries of texts run without bound values are kept apart, in a second list
// of the same capacity and order: texts that differ only in their literals then
// never push a plan with bound values out. Emptying the pool empties both.
//
// A plan is bound to the schema objects its statements resolved, so its database
// empties the pool on every change of its schema. A field made, dropped or
// converted through a table's own interface passes the database by; so a plan also
// remembers the fields of each table its statements used, and one whose tables no
// longer have exactly those fields is not current: the pool is emptied before it
// would be used. So is one made before a table or view of the database was renamed,
// made or dropped by any way. The check is cheap while a table's record reports the
// field list version it had when the fields were last compared.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/Array.h"
#include "base/object/noncopyable.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_Record.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/sql/frontend/NameMapsVersion.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

// Owns its environments.
using SqlEnvironmentArray = ArrayOfPtrs<SqlEnvironment*>;

struct SqlPlan : public noncopyable
{
    // Notes the fields of every table that the environments' statements used.
    SqlPlan(const smart_ptr<SqlEnvironmentArray>& environments, const String& text);

    // No table or view of the database was named anew, made or dropped since the
    // plan was made, and each table the statements used still has the very fields,
    // in the same order, that it had then.
    bool get_IsCurrent() const;

    smart_ptr<SqlEnvironmentArray> mEnvironments;
    String mText;
    // mText's length in UTF-16 code units: a search of the pool compares the units
    // only of texts of the length it looks for.
    int32_t mTextLength = 0;

private:
    // Counted, so that no other table, record or field can take the place of one
    // noted here. The record, its fields version and the table's count of built-in
    // fields are those of the last time the fields compared equal: while they stay,
    // so do the fields.
    struct TableFields
    {
        smart_ptr<I_TableEx> table;
        std::vector<smart_ptr<I_FieldEx>> fields;
        mutable smart_ptr<I_Record> record;
        mutable uint32_t fieldsVersion = 0;
        mutable uint16_t internalFields = 0;

        bool Unchanged() const;
        bool SameFields() const;
        void NoteVersion() const;
    };
    std::vector<TableFields> mTables;
    // The change counts of the database's table and view names when the plan was
    // made: a table renamed through its own interface passes the database's schema
    // statements by too, and the names the statements resolved may then mean other
    // objects. The database is not counted: it outlives its pool.
    I_DatabaseEx* mDatabase = nullptr;
    NameMapsVersion mNames;

    bool NamesMoved() const;
};

class SqlPlanPool : public noncopyable
{
public:
    static constexpr uint32_t kCapacity = 10;

    SqlPlanPool();
    ~SqlPlanPool();

    // The first plan, oldest first, whose text is exactly `text`; null when none.
    // The plan belongs to the pool.
    SqlPlan* get_SqlPlan(const String& text) const;
    // Takes the plan; a full pool first destroys its oldest one. The new count.
    uint32_t put_SqlPlan(SqlPlan* plan);
    // The same for the plans of texts without bound values.
    SqlPlan* get_TextPlan(const String& text) const;
    uint32_t put_TextPlan(SqlPlan* plan);
    // Destroys every plan of both lists.
    void InvalidateAllPlans();
    // Same length in UTF-16 code units and the same code units: case, blanks,
    // comments and literal values all count.
    static bool IsPlanCorrespondToQuery(const SqlPlan& plan, const String& text);

    // The plans with bound values.
    uint32_t get_Count() const { return mPlans->get_Count(); }
    uint32_t get_TextPlanCount() const { return mTextPlans->get_Count(); }

private:
    using PlanArray = ArrayOfPtrs<SqlPlan*>;

    static SqlPlan* Find(const PlanArray& plans, const String& text);
    static bool SameUnits(const SqlPlan& plan, const String& text, int32_t length);
    static uint32_t Put(PlanArray& plans, SqlPlan* plan);
    static void Empty(PlanArray& plans);

    smart_ptr<PlanArray> mPlans;
    smart_ptr<PlanArray> mTextPlans;
};

} // namespace zsql
} // namespace qmx
