/*
 * Sets up, copies and checks the state that one SQL statement is prepared and run with. The
 * constructors that do not copy all end in the shared-text one, which hands database and bound
 * values to the base and starts an empty used-object list. SetDependency later walks that list to
 * register its objects with a consumer.
 */
#include "engine/sql/frontend/SqlEnvironment.h"

#include "base/errors/xException.h"
#include "base/values/I_Value.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrInternalError = 0x99000; // ERR_INTERNAL_ERROR
constexpr uint32_t kUsedObjectsRoom = 10;

} // namespace

// An empty text becomes a null pointer, which QueryText() answers with the shared empty string.
SqlEnvironment::SqlEnvironment(const smart_ptr<I_SqlDatabaseEx>& database, const String& text,
                               const smart_ptr<ValueList>& boundValues)
    : SqlEnvironment(database, text.isEmpty() ? nullptr : std::make_shared<const String>(text), boundValues)
{
}

SqlEnvironment::SqlEnvironment(const smart_ptr<I_SqlDatabaseEx>& database, SharedText text,
                               const smart_ptr<ValueList>& boundValues)
    : Environment(smart_ptr<I_DatabaseEx>(database), boundValues), mCursorLocation(kCursorLocation_Default),
      mLockType(kLockType_Default), mCursorDirection(kCursorDirection_Default), mQueryText(std::move(text)),
      mSqlDatabase(database.get()), mLimit(kNoLimit), mUsedObjects(new UsedObjectList(kUsedObjectsRoom, false))
{
}

SqlEnvironment::SqlEnvironment() : SqlEnvironment(nullptr, SharedText(), nullptr) {}

// mNotForPool and mFromPool are not copied and start false in the copy. An object added to the
// copy's own list does not show up in the source's.
SqlEnvironment::SqlEnvironment(const SqlEnvironment& other)
    : Environment(other), mCursorLocation(other.mCursorLocation), mLockType(other.mLockType),
      mCursorDirection(other.mCursorDirection), mQueryText(other.mQueryText),
      mStatementText(other.mStatementText), mSqlDatabase(other.mSqlDatabase),
      mXNode(other.mXNode), mCursorOnValuesMaker(other.mCursorOnValuesMaker),
      mViews(other.mViews), mCurrentWith(other.mCurrentWith), mCursorDefs(other.mCursorDefs),
      mParentEnvironment(other.mParentEnvironment), mAffectedRecords(other.mAffectedRecords), mLimit(kNoLimit),
      mUsedObjects(new UsedObjectList(*other.mUsedObjects)), mQueryFlags(other.mQueryFlags),
      mSelectListIndex(other.mSelectListIndex), mDatabaseSwitched(other.mDatabaseSwitched)
{
}

SqlEnvironment::~SqlEnvironment() = default;

void SqlEnvironment::put_Database(const smart_ptr<I_SqlDatabaseEx>& database)
{
    // Both sides must change together: NamesMovedSince reads the base's mDatabase, not this
    // pointer.
    mSqlDatabase = database.get();
    Environment::put_Database(smart_ptr<I_DatabaseEx>(database));
}

void SqlEnvironment::ParsedInvariant() const
{
    if (!mNode)
        throw xInternalError(kErrInternalError);
}

void SetDependency(const SqlEnvironment& environment, const smart_ptr<I_Consumer>& consumer)
{
    const SqlEnvironment::UsedObjectList& used = *environment.mUsedObjects;
    // Positions are 1-based, so the last one is get_Count() itself; an empty list registers
    // nothing.
    for (uint32_t i = 1; i <= used.get_Count(); ++i)
        consumer->AddGoods(used.get_ItemAt(i));
}

} // namespace zsql
} // namespace qmx
