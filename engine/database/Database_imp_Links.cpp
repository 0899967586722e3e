// The database's links: creation through the link factory, writing into the
// catalogue, and rebuilding a link from its catalogue item when the database opens.
#include "base/errors/xException.h"
#include "base/io/I_Property.h"
#include "base/io/LinkProperties.h"
#include "base/object/Array.h"
#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "base/text/String.h"
#include "engine/database/Database_imp.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/SchemaNames.h"
#include "engine/interfaces/I_DatabaseStorage.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_Schema.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/catalogue/CatalogueItem.h"
#include "engine/schema/constraints/CreateConstraint.h"
#include "engine/schema/links/CreateLink.h"
#include "engine/schema/links/Link_Imp.h"
#include "engine/schema/links/Link_On_Values_N.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrLinkBadName = 0x81507;              // ERR_LINK_BAD_NAME
constexpr uint32_t kErrInternalInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER
// A binary link's side ("LeftType", "RightType"): many records, or one.
constexpr int32_t kBinaryLinkSideMany = 0;
constexpr int32_t kBinaryLinkSideOne = 1;

} // namespace

// A null link, or one that offers no such part, gives null, so callers must test the result. The
// first cast has to come first: asking the interface straight away would pick the field's part for
// a link that is also a field.
I_SchemaStorable_Impl* LinkSchemaPart(I_Link* link)
{
    // A link that is also a field (an ObjectPtr) answers 1952 with its field's part;
    // its item under the database is its link part's.
    if (Link_Imp* engineLink = dynamic_cast<Link_Imp*>(link))
        return engineLink;
    return dynamic_cast<I_SchemaStorable_Impl*>(
        link ? static_cast<I_SchemaStorable*>(link->QueryInterface(IID_I_SchemaStorable)) : nullptr);
}

// Name, properties and uniqueness are checked before anything is built, so a refused call leaves
// the link list as it was. The result is null when the factory returns no link.
smart_ptr<I_Link> Database_imp::CreateLink(const String& name, ELinkKind kind,
                                           smart_ptr<const I_PropertyContainer> properties, bool temporary,
                                           bool registerLink)
{
    if (!isWellFormedName(name.c_str()))
        throw xLinkError(kErrLinkBadName, name.c_str());
    if (!properties)
        throw xLinkError(kErrInternalInvalidParameter, "Database::CreateLink");
    CheckLinkNameIsUnique(smart_ptr<I_Database>(static_cast<I_Database*>(this)), name);
    const smart_ptr<I_Link> link = CreateLinkInstance(name, kind, properties, registerLink, temporary);
    // Only this path calls Create and writes a catalogue item. Links rebuilt from the schema go
    // through CreateLinkInstance directly, because their item exists already, and they are not
    // counted in the statistics either.
    if (link && get_IsOpen())
    {
        link->Create();
        // The storage test looks at the database, not at the link: a non-temporary link that asks
        // for RAM storage in a database stored otherwise still gets its item.
        if (!link->get_IsTemporary() && mStorage->get_StorageType() != kStorage_RAM)
            WriteElements_Link(link);
        mStatistics.Increment(Db_Statistics::kCreateLink);
    }
    return link;
}

// Shared by CreateLink and the rebuilding from the catalogue: it settles the storage type, takes
// an id, builds the link and adds it to the list, but writes nothing to the catalogue.
smart_ptr<I_Link> Database_imp::CreateLinkInstance(const String& name, ELinkKind kind,
                                                   const smart_ptr<const I_PropertyContainer>& properties,
                                                   bool registerLink, bool temporary)
{
    const smart_ptr<I_Property> storageProperty =
        properties ? properties->get_Property(String("StorageType")) : nullptr;
    const EStorageType requested =
        storageProperty ? static_cast<EStorageType>(storageProperty->get_Long()) : kStorage_Default;
    const EStorageType storage = Alg_CorrectStorageTypeOfSubObject(mStorage->get_StorageType(), requested);
    // The corrected type goes back into the caller's own property, so the factory below reads the
    // same storage type that the id is chosen by. A caller that reuses the container sees the
    // changed value.
    if (storageProperty)
        storageProperty->put_Long(static_cast<int32_t>(storage));
    const int32_t id = GetNextLinkID(temporary || storage == kStorage_RAM);
    // The qmx:: prefix is needed: inside the class, the plain name finds the member CreateLink and
    // hides the factory function.
    const smart_ptr<I_Link> link(qmx::CreateLink(AsDatabaseEx(), id, name, kind, properties, registerLink, temporary));
    if (link)
        AddLink(link);
    return link;
}

void Database_imp::WriteElements_Link(const smart_ptr<I_Link>& link)
{
    if (I_SchemaStorable_Impl* part = LinkSchemaPart(link.get()))
    {
        // The parent is set before writing, since the item belongs under this database. A link
        // without a schema part is passed over silently.
        part->put_ParentObject(this);
        part->WriteToSchema(false);
    }
}

// An ObjectPtr link is taken from its existing field, a binary link or one over several fields is
// built here, and a link over one field pair comes from its foreign key. The code after each
// Refuse relies on that call not returning.
smart_ptr<I_Link> Database_imp::CreateLinkInstance_FromSchema(uint32_t itemId, const String& name)
{
    const smart_ptr<I_Schema> schema = get_Schema();
    const CatalogueItem item(*schema, this, itemId);
    // ObjectsPtr needs its own refusal: it matches neither kind tested below and would otherwise
    // be built as a link on values.
    const int32_t kind = item.Number(kSysItem_LinkType, kLinkKind_ObjectPtr, kLinkKind_OnValues);
    if (kind == kLinkKind_ObjectsPtr)
        item.Refuse(kSysItem_LinkType, kind, String("which is no kind of a stored link"));
    const smart_ptr<I_TableEx> left = item.Table(kSysItem_LeftTable);
    if (kind == kLinkKind_ObjectPtr)
    {
        // The field itself is the link, so nothing is created or added to the list here; it only
        // takes the stored name. RightTable is not read for this kind.
        const smart_ptr<I_FieldEx> pointer = item.Field(kSysItem_LeftField, *left);
        const smart_ptr<I_Link> link(static_cast<I_Link*>(pointer->QueryInterface(IID_I_Link)));
        if (!link)
            item.Refuse(kSysItem_LeftField, pointer->get_ID(),
                        (String("which names the field ") += pointer->get_Name()) += ", not an ObjectPtr");
        link->put_LinkName(name);
        return link;
    }
    const smart_ptr<I_TableEx> right = item.Table(kSysItem_RightTable);
    const EOnDeletion onDelete =
        static_cast<EOnDeletion>(item.Number(kSysItem_DeletionControl, kOnDelete_SetNull, kOnDelete_Default));
    if (kind == kLinkKind_Binary)
    {
        // The link reads its owner from its item and opens its files itself.
        const auto side = [&](SysItemKind property)
        { return static_cast<uint16_t>(item.Number(property, kBinaryLinkSideMany, kBinaryLinkSideOne)); };
        const smart_ptr<I_PropertyContainer> properties = Create_Binary_Link_Properties(
            smart_ptr<I_Table>(left.get()), smart_ptr<I_Table>(right.get()), side(kSysItem_LeftType),
            side(kSysItem_RightType), onDelete,
            static_cast<EStorageType>(item.Number(kSysItem_StorageType, kStorage_Default, kStorage_RAM)));
        return CreateLinkInstance(name, kLinkKind_Binary, properties, true, false);
    }
    const EOnUpdate onUpdate =
        static_cast<EOnUpdate>(item.Number(kSysItem_UpdateControl, kOnUpdate_SetNull, kOnUpdate_Default));
    // An id list that raises xFieldError leaves the result null and meets the same refusal as an
    // empty one, so the callers below always get at least one field. Other exceptions pass
    // through.
    const auto fields = [&](SysItemKind property, const I_TableEx& table)
    {
        const String ids = schema->GetProperty(itemId, property, nullptr);
        smart_ptr<FieldArray> listed;
        try
        {
            listed = Link_On_Values_N::FieldsFromIDs(table, ids);
        }
        catch (const xFieldError&)
        {
            // Refused below with the text the item holds.
        }
        if (!listed || listed->get_Count() == 0)
            item.Refuse(property, ids, String("which lists no fields of ") += table.get_Name());
        return listed;
    };
    const smart_ptr<FieldArray> keys = fields(kSysItem_LeftField, *left);
    const smart_ptr<FieldArray> ptrs = fields(kSysItem_RightField, *right);
    // Keys and pointers must match in number: two fields in LeftField against one in RightField
    // are refused.
    if (keys->get_Count() != ptrs->get_Count())
        item.Refuse(kSysItem_RightField, schema->GetProperty(itemId, kSysItem_RightField, nullptr),
                    String("which does not pair with the fields of LeftField"));
    if (keys->get_Count() > 1)
    {
        // No foreign key is made over several fields: the link stands alone.
        return CreateLinkInstance(name, kLinkKind_OnValues, Create_ForeignKey_Properties(keys, ptrs, onDelete, onUpdate),
                                  true, false);
    }
    // Both lists hold exactly one field by now, being non-empty, equal in count and not above one,
    // so item 1 exists in each; the arrays count from 1.
    const smart_ptr<I_PropertyContainer> properties =
        Create_ForeignKey_Properties(keys->get_ItemAt(1), ptrs->get_ItemAt(1), onDelete, onUpdate);
    // The constraint is made on the right table, whose field points at the key in the left one. No
    // link is built directly here; it is looked up by the name given to the constraint.
    CreateConstraint(smart_ptr<I_Table>(right.get()), name, kConstraint_ForeignKey, kConstraintLevel_Field, false,
                     properties);
    return get_Link(name);
}

} // namespace qmx
