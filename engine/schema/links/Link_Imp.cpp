/*
 * Holds what links of different kinds have in common: name, ID, deletion and update rules, and
 * their exchange with the schema. The setters validate first, then change the member, then write
 * the property through get_WritableSchema, which is null for a temporary link. WriteLinkProperties
 * stores the common properties together, ReadLinkProperties takes back the ID and verifies the
 * kind, and CheckLink_StaticWay compares a link built in code with its stored description.
 * FindLink searches a link array by name with the same comparison that put_LinkName uses.
 */
#include "engine/schema/links/Link_Imp.h"

#include "base/io/I_Location.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Database.h"
#include "base/object/I_Table.h"
#include "base/text/NumberText.h"
#include "engine/diagnostics/DiagnoseReporter.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/SchemaNames.h"
#include "engine/interfaces/I_DatabaseEx.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrLinkWrongTable = 0x81505;           // ERR_LINK_WRONG_TABLE
constexpr uint32_t kErrLinkWrongOwner = 0x81506;           // ERR_LINK_WRONG_OWNER
constexpr uint32_t kErrLinkBadName = 0x81507;              // ERR_LINK_BAD_NAME
constexpr uint32_t kErrLinkWrongType = 0x81516;            // ERR_LINK_WRONG_TYPE
constexpr uint32_t kErrLinkWrongOnDeleteFlag = 0x81522;    // ERR_LINK_WRONG_ON_DELETE_FLAG
constexpr uint32_t kErrLinkWrongOnUpdateFlag = 0x81523;    // ERR_LINK_WRONG_ON_UPDATE_FLAG
constexpr uint32_t kErrInternalInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER

// The four rules share the values 1 SetNull to 4 Default.
bool IsKnownRule(int32_t rule)
{
    // Serves both rule enumerations with the deletion bounds, so it holds only while their values
    // agree: 0 and 5 are refused for either.
    return rule >= kOnDelete_SetNull && rule <= kOnDelete_Default;
}

// The table ID of a stored item: a 16-bit value kept in a long.
smart_ptr<I_Table> StoredTable(const smart_ptr<I_Database>& database, int32_t storedID)
{
    // The cast undoes a sign picked up in the long: a stored -28672 becomes table ID 36864.
    return database ? database->GetTableByID(static_cast<uint16_t>(storedID)) : nullptr;
}

const UChar* NameOrEmpty(const smart_ptr<I_Table>& table)
{
    return table ? table->get_Name().c_str() : u"";
}

} // namespace

// The name and the rules are taken as given; only later changes through the setters are validated.
Link_Imp::Link_Imp(const smart_ptr<I_DatabaseEx>& database, int32_t id, const String& name, EOnDeletion onDelete,
                   EOnUpdate onUpdate, bool temporary)
    : I_SchemaStorable_Impl(nullptr, kSysItem_Link), mOnDelete(onDelete), mOnUpdate(onUpdate),
      mDatabase(database.get()), mIsTemporary(temporary), mName(name), mID(id)
{
    // A schema object without a parent is static until told otherwise.
    put_IsStatic(true);
}

Link_Imp::~Link_Imp() = default;

smart_ptr<I_Database> Link_Imp::get_Database() const
{
    if (!mDatabase)
        return nullptr;
    return smart_ptr<I_Database>(static_cast<I_Database*>(mDatabase->QueryInterface(IID_I_Database)));
}

smart_ptr<I_SchemaStorable> Link_Imp::Self() const
{
    // The schema's calls take a pointer to a non-const object, so const methods such as
    // CheckLink_StaticWay need the cast.
    return smart_ptr<I_SchemaStorable>(const_cast<I_SchemaStorable*>(static_cast<const I_SchemaStorable*>(this)));
}

// Every write to the schema in this class goes through here, and its callers treat null as nothing
// to store. Reading uses get_Schema directly.
smart_ptr<I_Schema> Link_Imp::get_WritableSchema() const
{
    return get_IsTemporary() ? nullptr : get_Schema();
}

void Link_Imp::put_LinkName(const String& name)
{
    if (!isWellFormedName(name.c_str()))
        throw xLinkError(kErrLinkBadName, name.c_str());
    // A name that caseCompare finds equal changes nothing, so the present spelling stays.
    // Returning here also keeps the uniqueness check from meeting this link's own name.
    if (mName.caseCompare(name, 0) == 0)
        return;
    // Uniqueness is a matter of the database, so a link without one takes any well-formed name.
    if (mDatabase)
        CheckLinkNameIsUnique(get_Database(), name);
    mName = name;
    if (const smart_ptr<I_Schema> schema = get_WritableSchema())
        schema->SetProperty(Self(), kSysItem_LinkName, mName);
}

template <class Rule> void Link_Imp::StoreRule(Rule& field, Rule rule, SysItemKind kind, const char* operation)
{
    // Tested before the assignment, so a refused rule leaves both the member and the schema as
    // they were.
    if (!IsKnownRule(rule))
        throw xInternalError(kErrInternalInvalidParameter, operation);
    field = rule;
    if (const smart_ptr<I_Schema> schema = get_WritableSchema())
        schema->SetProperty(Self(), kind, static_cast<int32_t>(rule));
}

void Link_Imp::put_OnDelete(EOnDeletion rule)
{
    StoreRule(mOnDelete, rule, kSysItem_DeletionControl, "Link_Imp::put_OnDelete");
}

void Link_Imp::put_OnUpdate(EOnUpdate rule)
{
    StoreRule(mOnUpdate, rule, kSysItem_UpdateControl, "Link_Imp::put_OnUpdate");
}

bool Link_Imp::Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level)
{
    String title(u"Link: ");
    title += mName;
    DiagnoseReporter reporter(report, level, kObjectLevel_Table, title);
    reporter.put_Result(true);
    return true;
}

bool Link_Imp::Diagnose(smart_ptr<I_Location> report, EVerboseLevel level)
{
    return DiagnoseIntoTextFile(report, [&](const smart_ptr<I_OStream>& stream) { return Diagnose(stream, level); });
}

// Answers null for every kind: a link creates no nested schema elements here.
smart_ptr<I_SchemaStorable> Link_Imp::CreateElementInstance(SysItemKind, uint32_t)
{
    return nullptr;
}

// The owner and the two table IDs that CheckLink_StaticWay reads are not among the properties
// written here.
void Link_Imp::WriteLinkProperties()
{
    const smart_ptr<I_Schema> schema = get_WritableSchema();
    if (!schema)
        return;
    const smart_ptr<I_SchemaStorable> self = Self();
    schema->SetProperty(self, kSysItem_LinkID, get_ID());
    schema->SetProperty(self, kSysItem_LinkName, mName);
    schema->SetProperty(self, kSysItem_LinkType, static_cast<int32_t>(get_Kind()));
    schema->SetProperty(self, kSysItem_DeletionControl, static_cast<int32_t>(mOnDelete));
    schema->SetProperty(self, kSysItem_UpdateControl, static_cast<int32_t>(mOnUpdate));
}

void Link_Imp::ReadLinkProperties()
{
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema)
        return;
    const smart_ptr<I_SchemaStorable> self = Self();
    // The stored ID replaces the one given to the constructor, for static and other links alike.
    mID = schema->GetPropertyAsLong(self, kSysItem_LinkID, nullptr);
    if (!get_IsStatic())
        return;
    // A static link's class is fixed by the code, so a stored type of another kind means that the
    // two descriptions disagree.
    if (schema->GetPropertyAsLong(self, kSysItem_LinkType, nullptr) != static_cast<int32_t>(get_Kind()))
        throw xLinkError(kErrLinkWrongType, mName.c_str(), ToUCharPtr(static_cast<int32_t>(get_Kind())).c_str());
}

// Compares owner, left table, right table, deletion rule and update rule in this order and throws
// at the first difference. Nothing is corrected on either side, and without a schema there is
// nothing to compare.
void Link_Imp::CheckLink_StaticWay() const
{
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema)
        return;
    const smart_ptr<I_SchemaStorable> self = Self();
    const int32_t ownerID = schema->GetPropertyAsLong(self, kSysItem_LinkOwner, nullptr);
    const int32_t rightID = schema->GetPropertyAsLong(self, kSysItem_RightTable, nullptr);
    const int32_t leftID = schema->GetPropertyAsLong(self, kSysItem_LeftTable, nullptr);
    const int32_t onDelete = schema->GetPropertyAsLong(self, kSysItem_DeletionControl, nullptr);
    const int32_t onUpdate = schema->GetPropertyAsLong(self, kSysItem_UpdateControl, nullptr);

    const smart_ptr<I_Database> database = get_Database();
    const smart_ptr<I_Table> right = StoredTable(database, rightID);
    const smart_ptr<I_Table> left = StoredTable(database, leftID);
    // A stored owner of 0 skips the owner comparison. Only the low 16 bits count, as in
    // StoredTable, so 65536 is also taken as 0.
    if (static_cast<uint16_t>(ownerID) != 0)
    {
        const smart_ptr<I_Table> owner = get_Owner();
        if (StoredTable(database, ownerID).get() != owner.get())
            throw xLinkError(kErrLinkWrongOwner, NameOrEmpty(owner), mName.c_str());
    }
    const smart_ptr<I_Table> ownLeft = get_Table(1);
    // Tables are compared as objects, and two nulls count as equal. The error names the link's own
    // table, not the stored one.
    if (ownLeft.get() != left.get())
        throw xLinkError(kErrLinkWrongTable, NameOrEmpty(ownLeft), mName.c_str());
    const smart_ptr<I_Table> ownRight = get_Table(2);
    if (ownRight.get() != right.get())
        throw xLinkError(kErrLinkWrongTable, NameOrEmpty(ownRight), mName.c_str());
    if (onDelete != static_cast<int32_t>(mOnDelete))
        throw xLinkError(kErrLinkWrongOnDeleteFlag, mName.c_str());
    if (onUpdate != static_cast<int32_t>(mOnUpdate))
        throw xLinkError(kErrLinkWrongOnUpdateFlag, mName.c_str());
}

// Answers the first match in array order. A null array counts as empty and null entries are
// skipped.
smart_ptr<I_Link> FindLink(const smart_ptr<LinkArray>& links, const String& name)
{
    const uint32_t count = links ? links->get_Count() : 0;
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_Link>& link = links->get_ItemAt(i);
        if (link && link->get_LinkName().caseCompare(name, 0) == 0)
            return link;
    }
    // A miss is no error: the caller gets null, and a warning is logged only in mode 1.
    if (gWarningsMode == 1)
    {
        String text(u"No link with name ");
        text += name;
        LogWarning("Get Link", text.c_str(), true);
    }
    return nullptr;
}

} // namespace qmx
