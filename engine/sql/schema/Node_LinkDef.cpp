/*
 * Creates and drops named links between tables. Preparation resolves names into objects held by
 * the node: the left and right tables and a possible existing link for a creation, the link itself
 * for a drop. Execution works on those objects, changes the database and flags the schema change.
 * A held link is cleared once it has been dropped, so the node does not keep using it.
 */
#include "engine/sql/schema/Node_LinkDef.h"

#include <utility>

#include "base/io/I_Property.h"
#include "base/io/I_Stream.h"
#include "base/io/LinkProperties.h"
#include "base/object/I_Database.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/FindTableEx.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/SchemaNames.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrTableBadName = 0x70502;  // ERR_TABLE_BAD_NAME
constexpr uint32_t kErrTableNotFound = 0x70503; // ERR_TABLE_NOT_FOUND
constexpr uint32_t kErrLinkNotFound = 0x81502;  // ERR_LINK_NOT_FOUND
constexpr uint16_t kSchemaChanged = 1;

// CheckLinkNameIsUnique and the link calls in this code work on I_Database, so the environment's
// database is first asked for that interface.
smart_ptr<I_Database> BaseDatabase(const SqlEnvironment& environment)
{
    return smart_ptr<I_Database>(static_cast<I_Database*>(environment.mDatabase->QueryInterface(IID_I_Database)));
}

smart_ptr<I_TableEx> FindTable(const SqlEnvironment& environment, const String& name)
{
    const WarningsOff quiet;
    return FindTableEx(environment.mDatabase->get_Tables(), name);
}

smart_ptr<I_Link> FindLink(const SqlEnvironment& environment, const String& name)
{
    // Finding no link is an ordinary outcome for CREATE, and Node_DropLink raises its own error
    // for it, so warnings are off during the lookup.
    const WarningsOff quiet;
    return BaseDatabase(environment)->get_Link(name);
}

} // namespace

Node_CreateBinaryLink::Node_CreateBinaryLink(const String& name, bool orReplace, bool ifNotExists,
                                             const String& firstTable, const String& secondTable, uint16_t firstKind,
                                             uint16_t secondKind, EOnDeletion onDelete, const String& owner)
    : mName(name), mFirstTable(firstTable), mSecondTable(secondTable), mFirstKind(firstKind), mSecondKind(secondKind),
      mOnDelete(onDelete), mOwner(owner), mOrReplace(orReplace), mIfNotExists(ifNotExists)
{
}

Node_CreateBinaryLink::~Node_CreateBinaryLink() = default;

void Node_CreateBinaryLink::PreprocessSql(SqlEnvironment& environment)
{
    const smart_ptr<I_TableEx> first = FindTable(environment, mFirstTable);
    const smart_ptr<I_TableEx> second = FindTable(environment, mSecondTable);
    // The names are swapped along with the tables below, so that a not-found error names the table
    // that is really missing.
    const String* leftName = &mFirstTable;
    const String* rightName = &mSecondTable;
    mLeft = first;
    mRight = second;
    if (!mOwner.isEmpty())
    {
        const smart_ptr<I_TableEx> owner = FindTable(environment, mOwner);
        // Tables are matched by object, and a missing one is null. If the owner and the first
        // table are both missing, they match here and the check below reports the first table as
        // not found.
        if (owner.get() == first.get())
        {
            mLeft = owner;
        }
        else if (owner.get() == second.get())
        {
            // With tables A and B and OWNER B, B becomes the left table and A the right one.
            mLeft = owner;
            mRight = first;
            std::swap(leftName, rightName);
        }
        else
        {
            // Also reached when the owner does not exist but both tables do, so that case is
            // reported as a bad name, not as a missing table.
            throw xTableError(kErrTableBadName, mOwner.c_str());
        }
    }
    if (!mLeft)
        throw xTableError(kErrTableNotFound, leftName->c_str());
    if (!mRight)
        throw xTableError(kErrTableNotFound, rightName->c_str());

    // Without either option no lookup is made, so an existing link of that name is left for the
    // uniqueness check to refuse.
    mExisting = (mOrReplace || mIfNotExists) ? FindLink(environment, mName) : nullptr;
    if (!mExisting)
        CheckLinkNameIsUnique(BaseDatabase(environment), mName);
}

void Node_CreateBinaryLink::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    const smart_ptr<I_Database> database = BaseDatabase(environment);
    if (mExisting)
    {
        // Tested before the drop, so IF NOT EXISTS wins if both options are set.
        if (mIfNotExists)
            return;
        // The old link has to go before CreateLink below, which uses the same name.
        database->DropLink(mExisting);
        mExisting = nullptr;
    }
    // The kinds are not swapped when OWNER turns the tables round: mFirstKind goes with the left
    // table, even if that is the second one named.
    const smart_ptr<I_PropertyContainer> properties =
        Create_Binary_Link_Properties(smart_ptr<I_Table>(mLeft.get()), smart_ptr<I_Table>(mRight.get()), mFirstKind,
                                      mSecondKind, mOnDelete, kStorage_Default);
    database->CreateLink(mName, kLinkKind_Binary, smart_ptr<const I_PropertyContainer>(properties.get()), false, true);
    environment.mQueryFlags |= kSchemaChanged;
}

void Node_CreateBinaryLink::Dump(I_OStream& stream)
{
    print(stream, "Create_Link");
    stream.IndentRight();
    print(stream, mName);
    print(stream, "on tables");
    stream.IndentRight();
    print(stream, mOrReplace ? 1 : 0);
    print(stream, mIfNotExists ? 1 : 0);
    print(stream, mFirstTable);
    print(stream, mSecondTable);
    print(stream, mFirstKind, "LinkType for 1 link");
    print(stream, mSecondKind, "LinkType for 2 link");
    print(stream, mOnDelete, "Ref action");
    print(stream, mOwner);
    stream.IndentLeft();
    stream.IndentLeft();
}

Node_DropLink::Node_DropLink(const String& name) : mName(name) {}

Node_DropLink::~Node_DropLink() = default;

void Node_DropLink::PreprocessSql(SqlEnvironment& environment)
{
    mLink = FindLink(environment, mName);
    if (!mLink)
        throw xLinkError(kErrLinkNotFound, mName.c_str());
}

void Node_DropLink::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    // A statement run again from the plan pool finds its link anew.
    if (!mLink)
        PreprocessSql(environment);
    BaseDatabase(environment)->DropLink(mLink);
    // Clearing the link makes the next run look the name up again; if no such link exists by then,
    // that run throws the not-found error.
    mLink = nullptr;
    environment.mQueryFlags |= kSchemaChanged;
}

void Node_DropLink::Dump(I_OStream& stream)
{
    print(stream, "Drop_Link");
    stream.IndentRight();
    print(stream, mName);
    stream.IndentLeft();
}

} // namespace zsql
} // namespace qmx
