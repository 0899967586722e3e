/*
 * Builds and copies the scope used to prepare expressions. Construction, copying and put_Database
 * all go through SetDatabase, which stores the database pointer uncounted and takes the collator
 * from it, so the two are set together.
 */
#include "engine/expr/Environment.h"

#include "base/object/I_Database.h"
#include "base/text/I_Localizable.h"
#include "base/values/I_Value.h"
#include "engine/expr/ENode_ParameterDef.h"
#include "engine/expr/TableOrAlias.h"

namespace qmx
{

namespace
{

constexpr uint32_t kInitialRoom = 10;

} // namespace

Environment::Environment(const smart_ptr<I_DatabaseEx>& database, const smart_ptr<ValueList>& boundValues)
    : mTables(new TableList(kInitialRoom, true)), mBoundValues(boundValues)
{
    put_Database(database);
}

Environment::Environment(const smart_ptr<I_DatabaseEx>& database) : Environment(database, nullptr) {}

// The list is duplicated so that tables added to the copy do not appear in the original, while the
// TableOrAlias objects in it stay shared.
Environment::Environment(const Environment& other)
    : mTables(other.mTables ? new TableList(*other.mTables) : new TableList(kInitialRoom, true)),
      mBoundValues(other.mBoundValues), mTrigger(other.mTrigger), mDeclaredParams(other.mDeclaredParams),
      mParent(other.mParent), mIsSetOperation(other.mIsSetOperation), mOuterTableCount(other.mOuterTableCount)
{
    // mCollator is not in the initializer list: it starts as null and is set here only if there is
    // a database.
    SetDatabase(other.mDatabase);
}

Environment::~Environment() = default;

void Environment::put_Database(const smart_ptr<I_DatabaseEx>& database)
{
    // Only the raw pointer is kept, so the caller's reference must outlast this environment.
    SetDatabase(database.get());
}

const DTFormat* Environment::get_DTFormat() const
{
    const I_Database* database =
        mDatabase ? static_cast<const I_Database*>(mDatabase->QueryInterface(IID_I_Database)) : nullptr;
    return database ? database->get_DTFormat() : nullptr;
}

void Environment::SetDatabase(I_DatabaseEx* database)
{
    mDatabase = database;
    if (!database)
        return;
    // Asked without a reference: the environment never holds one, and a database
    // that nobody counts must not be released here.
    auto* localizable = static_cast<I_Localizable*>(database->QueryInterface(IID_I_Localizable));
    mCollator = localizable ? localizable->get_Collator() : nullptr;
}

} // namespace qmx
