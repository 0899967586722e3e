// qmx::Environment: the scope an expression tree is preprocessed against: the
// database (its date format and collator), the tables and aliases in scope, the
// values bound to the statement's parameters, the declared parameters and
// variables of the routine or block, the trigger whose body is prepared, and the
// enclosing environment. The SQL layer's statement environment derives from it.
//
// The members are open to the engine's classes, which read and set them directly.
// The database, the collator, the trigger and the parent are not counted: an
// environment must not outlive them (a child environment lives within its
// parent's lifetime).
#pragma once

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/interfaces/I_DatabaseEx.h"

namespace qmx
{

struct DTFormat;
class ENode_ParameterDef;
class I_Collator;
class I_Trigger;
class I_Value;
class TableOrAlias;

class Environment
{
public:
    using TableList = ArrayOfSmartPtrs<smart_ptr<TableOrAlias>>;
    using ValueList = ArrayOfSmartPtrs<smart_ptr<I_Value>>;
    using ParameterList = ArrayOfSmartPtrs<smart_ptr<ENode_ParameterDef>>;

    // An empty table list (room for 10), the bound values held (may be none), no
    // trigger, declared parameters or parent, then put_Database.
    Environment(const smart_ptr<I_DatabaseEx>& database, const smart_ptr<ValueList>& boundValues);
    // The same without bound values.
    explicit Environment(const smart_ptr<I_DatabaseEx>& database);
    // A table list of its own holding the same entries in the same order (same
    // room); the bound values and the declared parameters are shared; trigger,
    // parent and flag copied; the collator taken again from the database.
    Environment(const Environment& other);
    Environment& operator=(const Environment&) = delete;
    virtual ~Environment();

    // The database; a database that is not none also sets the collator to the one
    // of its I_Localizable side (none when it has no such side). None keeps the
    // collator.
    void put_Database(const smart_ptr<I_DatabaseEx>& database);
    // The date format of the database, the database's own object (not copied); none
    // without a database or from one that keeps none.
    const DTFormat* get_DTFormat() const;

    I_DatabaseEx* mDatabase = nullptr;
    smart_ptr<TableList> mTables;
    smart_ptr<ValueList> mBoundValues;
    I_Collator* mCollator = nullptr;
    I_Trigger* mTrigger = nullptr;
    smart_ptr<ParameterList> mDeclaredParams;
    Environment* mParent = nullptr;
    // Set by the SQL layer while it prepares a UNION, EXCEPT or INTERSECT; the
    // expression trees do not read it.
    bool mIsSetOperation = false;
    // The first entries of mTables that belong to an enclosing query (the scope of a
    // correlated subquery): a column found in one of them reads the current record
    // of its table, which the enclosing query positions, not the record asked for.
    uint16_t mOuterTableCount = 0;

private:
    void SetDatabase(I_DatabaseEx* database);
};

} // namespace qmx
