/*
 * Finds a link by name in the statement's database and serves SET, GET and SHOW from it.
 * Preparation stores the link, and for GET and SHOW also its two-sided aspect, then passes its
 * schema part on as the target of the shared property code. GET and SHOW share one name table and
 * one value function; which properties apply depends on the interfaces the link offers. Two
 * helpers that turn fields and tables into text are visible outside this unit.
 */
#include "engine/sql/properties/Node_Property_Link.h"

#include "base/io/I_Stream.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "base/object/I_Table.h"
#include "base/text/EnumNames.h"
#include "engine/database/Database_imp.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/NodePrint.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/properties/Node_PropertyNames.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrLinkNotFound = 0x81502;          // ERR_LINK_NOT_FOUND
constexpr uint32_t kErrLinkRestrictViolation = 0x81521; // ERR_LINK_RESTRICT_VIOLATION

// Values must stay distinct from each other and from kPropID and kPropSize, which share the switch
// of LinkValue.
enum : int
{
    kKind = 42,
    kKeys = 44,
    kPtrs = 45,
    kLeftType = 46,
    kRightType = 47,
    kBranchCount = 48,
    kOnDelete = 49,
    kOnUpdate = 50,
    kOwner = 51,
    kLinkedTables = 52,
};

// SHOW prints its rows in this order, GET looks names up here, and SET refuses whatever it finds
// here.
constexpr PropertyName kLinkNames[] = {
    {"ID", kPropID},
    {"Kind", kKind},
    {"Keys", kKeys},
    {"Ptrs", kPtrs},
    {"LeftType", kLeftType},
    {"RightType", kRightType},
    {"BranchCount", kBranchCount},
    {"OnDelete", kOnDelete},
    {"OnUpdate", kOnUpdate},
    {"Owner", kOwner},
    {"LinkedTables", kLinkedTables},
    {"Size", kPropSize},
    {"PropertyCount", kPropPropertyCount},
};

smart_ptr<I_Link> FindLink(SqlEnvironment& environment, const String& name)
{
    // A null database and one that is no I_Database both give a null pointer here, so either is
    // reported as a link that was not found.
    const I_Database* database = dynamic_cast<const I_Database*>(environment.mDatabase);
    smart_ptr<I_Link> link = database ? database->get_Link(name) : nullptr;
    if (!link)
        throw xLinkError(kErrLinkNotFound, name.c_str());
    return link;
}

// The names of fields 1 to count, each followed by one blank.
template <class FieldAt> String FieldNames(uint16_t count, FieldAt fieldAt)
{
    String text;
    // Positions start at 1. A missing field is skipped without a placeholder, so the n-th word of
    // the text need not be the n-th field.
    for (uint16_t i = 1; i <= count; ++i)
        if (const smart_ptr<I_Field> field = fieldAt(i))
        {
            text += field->get_Name();
            text += " ";
        }
    return text;
}

} // namespace

// Describes how the link connects its tables, and returns false with both texts empty when it is
// neither of the two kinds tested. A link on values with key fields ID and Year and foreign fields
// OrderID and OrderYear gives "ID Year " and "OrderID OrderYear ". The value test comes first, so
// it decides for a link offering both interfaces.
bool LinkKeysPtrs2String(I_Link& link, String& keys, String& pointers)
{
    // Cleared first so that a false result never leaves the caller's old text in place.
    keys = String();
    pointers = String();
    if (const I_LinkOnValues* values = static_cast<const I_LinkOnValues*>(link.QueryInterface(IID_I_LinkOnValues)))
    {
        keys = FieldNames(values->get_FieldCount(), [values](uint16_t i) { return values->get_PrimaryKeyField(i); });
        pointers =
            FieldNames(values->get_FieldCount(), [values](uint16_t i) { return values->get_ForeignKeyField(i); });
        return true;
    }
    if (const I_Field* field = static_cast<const I_Field*>(link.QueryInterface(IID_I_Field)))
    {
        // A link that is itself a field has no key fields to list: the key is the fixed word
        // "RecID" and the pointer is the field's own name, here without a trailing blank.
        keys = String("RecID");
        pointers = field->get_Name();
        return true;
    }
    return false;
}

String LinkTables2String(I_Link& link)
{
    String text;
    // Goes by branch, not by distinct table, so a table that serves two branches is listed twice.
    // A branch without a table is left out.
    for (uint32_t i = 1; i <= link.get_BranchCount(); ++i)
        if (const smart_ptr<I_Table> table = link.get_Table(i))
        {
            text += table->get_Name();
            text += " ";
        }
    return text;
}

namespace
{

// The value of the link's own property `id`, as GET PROPERTY reads it; `sides` is the
// link's two-sided aspect, which the ids that need it have been checked for.
smart_ptr<ENode> LinkValue(I_Link& link, I_Link2* sides, int id, int64_t customCount)
{
    switch (id)
    {
    case kPropID:
        return PropertyInt(link.get_ID());
    case kKind:
        return PropertyText(LinkKind2String(link.get_Kind()));
    case kKeys:
    case kPtrs:
    {
        String keys;
        String pointers;
        // The result can be ignored: GET has refused both ids for a link of neither kind, and SHOW
        // does not ask for them. Both texts are built although one is used.
        LinkKeysPtrs2String(link, keys, pointers);
        return PropertyText(id == kKeys ? keys : pointers);
    }
    case kLeftType:
        return PropertyText(LinkType2String(sides->get_LeftType()));
    case kRightType:
        return PropertyText(LinkType2String(sides->get_RightType()));
    case kBranchCount:
        return PropertyInt(link.get_BranchCount());
    case kOnDelete:
        return PropertyText(OnDelete2String(link.get_OnDelete()));
    case kOnUpdate:
        return PropertyText(OnUpdate2String(link.get_OnUpdate()));
    case kOwner:
    {
        // A link without an owner yields an empty text rather than an error.
        const smart_ptr<I_Table> owner = link.get_Owner();
        return PropertyText(owner ? owner->get_Name() : String());
    }
    case kLinkedTables:
        return PropertyText(LinkTables2String(link));
    case kPropSize:
        return PropertyInt(static_cast<int64_t>(link.get_Size()));
    // Serves PropertyCount; an id added to the table without its own case would return this count
    // too.
    default:
        return PropertyInt(customCount);
    }
}

} // namespace

Node_SetProperty_Link::Node_SetProperty_Link(const String& name) : mName(name) {}

Node_SetProperty_Link::~Node_SetProperty_Link() = default;

void Node_SetProperty_Link::PreprocessSql(SqlEnvironment& environment)
{
    // The lookup comes before the base preparation, so an unknown link is reported before anything
    // about the names and values.
    mLink = FindLink(environment, mName);
    SetTargets(nullptr, nullptr, LinkSchemaPart(mLink.get()));
    Node_SetProperty::PreprocessSql(environment);
    for (uint32_t i = 1; i <= mNameCount; ++i)
    {
        // Names fall into two groups here: "OnDelete" is in the table with id 49 and is refused,
        // while a name outside the table is stored as custom.
        if (FindPropertyId(NameAt(i), kLinkNames) >= 0)
            RefuseAssignment();
        Append(kPropCustom, 0);
    }
}

void Node_SetProperty_Link::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    ExecuteShared(environment);
}

void Node_SetProperty_Link::DumpOn(I_OStream& stream)
{
    print(stream, "Link");
    print(stream, mName);
}

Node_GetProperty_Link::Node_GetProperty_Link(const String& name) : mName(name) {}

Node_GetProperty_Link::~Node_GetProperty_Link() = default;

// Has to accept the same two interfaces as LinkKeysPtrs2String. If one of them learns a new kind
// of link and the other does not, GET and SHOW will disagree about Keys and Ptrs. Before
// preparation mLink is null and the answer is false.
bool Node_GetProperty_Link::IsLink_ObjectPtr_Or_RDB() const
{
    return mLink && (mLink->QueryInterface(IID_I_LinkOnValues) || mLink->QueryInterface(IID_I_Field));
}

void Node_GetProperty_Link::PreprocessSql(SqlEnvironment& environment)
{
    mLink = FindLink(environment, mName);
    // Null for a link that has no two sides; the loop below and MakeRow use that as their test.
    mLink2 = dynamic_cast<I_Link2*>(mLink.get());
    SetTargets(nullptr, nullptr, LinkSchemaPart(mLink.get()));
    Node_GetProperty::PreprocessSql(environment);
    for (uint32_t i = 1; i <= mNameCount; ++i)
    {
        if (PreprocessEncryptable(i))
            continue;
        const int id = FindPropertyId(NameAt(i), kLinkNames);
        // Refusing LeftType and RightType here is what keeps LinkValue from using a null sides
        // pointer. On a link without that aspect "LeftType" has id 46 and fails with the link's
        // name, not the property's, in the error. An unknown name has a negative id, matches
        // neither part and is appended as custom.
        if (((id == kKeys || id == kPtrs) && !IsLink_ObjectPtr_Or_RDB()) ||
            ((id == kLeftType || id == kRightType) && !mLink2))
            throw xLinkError(kErrLinkRestrictViolation, mName.c_str());
        Append(id < 0 ? kPropCustom : id);
    }
}

void Node_GetProperty_Link::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    ExecuteRow(environment);
}

smart_ptr<ENode> Node_GetProperty_Link::GetOwnProperty(int id)
{
    // mLink2 may be null at this point, which matters only for the two ids already refused at
    // preparation.
    return LinkValue(*mLink, mLink2.get(), id, CustomPropertyCount());
}

void Node_GetProperty_Link::DumpOn(I_OStream& stream)
{
    print(stream, "Link");
    print(stream, mName);
}

Node_ShowProperty_Link::Node_ShowProperty_Link(const String& name) : mName(name) {}

Node_ShowProperty_Link::~Node_ShowProperty_Link() = default;

void Node_ShowProperty_Link::Dump(I_OStream& stream)
{
    print(stream, "Show_Property_Link");
    stream.IndentRight();
    print(stream, mName);
    stream.IndentLeft();
}

void Node_ShowProperty_Link::PreprocessSql(SqlEnvironment& environment)
{
    mLink = FindLink(environment, mName);
    mLink2 = dynamic_cast<I_Link2*>(mLink.get());
    SetTargets(nullptr, nullptr, LinkSchemaPart(mLink.get()));
}

void Node_ShowProperty_Link::MakeRow()
{
    String keys;
    String pointers;
    // Only the returned flag is used; LinkValue builds the texts again for the Keys and Ptrs rows.
    const bool keyed = LinkKeysPtrs2String(*mLink, keys, pointers);
    for (const PropertyName& row : kLinkNames)
    {
        // Of the 13 entries a link with keys and two sides shows 12, and one with neither shows 8.
        // PropertyCount is left out in both cases, so the 0 passed as its count never appears.
        const bool shown = row.id == kKeys || row.id == kPtrs            ? keyed
                           : row.id == kLeftType || row.id == kRightType ? mLink2 != nullptr
                                                                         : row.id != kPropPropertyCount;
        if (shown)
            MakeRow_Value(row.name, LinkValue(*mLink, mLink2.get(), row.id, 0), true);
    }
}

} // namespace zsql
} // namespace qmx
