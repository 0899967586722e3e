/*
 * Keeps a style's options in its property container and mirrors the two stored ones into the
 * database schema under the style's own item. A change goes to the container first, and
 * WriteContainerProperties then writes both options from what the container holds, so one routine
 * covers adding, replacing and removing. ReadProperties goes the other way and fills the container
 * from the schema. The ID and the name travel apart from the options, through WriteProperties and
 * put_Name.
 */
#include "engine/database/IndexStyle.h"

#include "engine/interfaces/I_DatabaseEx.h"

namespace qmx
{

Prop_IgnoreLength::Prop_IgnoreLength(int32_t length) : PropertyLong(String(u"IgnoreLength"), length) {}

Prop_IgnoreWords::Prop_IgnoreWords(const String& words) : PropertyString(String(u"IgnoreWords"), words) {}

IndexStyle::IndexStyle(I_DatabaseEx* database, const String& name, bool temporary, uint32_t id)
    : I_SchemaStorable_Impl(database ? static_cast<I_SchemaStorable*>(database->QueryInterface(IID_I_SchemaStorable))
                                     : nullptr,
                            kSysItem_IndexStyle),
      mID(id), mName(name), mTemporary(temporary)
{
    put_SkipMe(temporary);
}

const INTERFACE_ITEM* IndexStyle::GetInterfaceTable() const
{
    // Built once, from the first style that asks: the offsets are the same for every IndexStyle.
    // The zero row ends the list.
    static const INTERFACE_ITEM table[] = {{IID_I_IndexStyle, OffsetOf<I_IndexStyle>(this)},
                                           {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                           {IID_I_PropertyContainer, OffsetOf<I_PropertyContainer>(this)},
                                           {IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)},
                                           {0, 0}};
    return table;
}

void IndexStyle::put_Name(const String& name)
{
    mName = name;
    const smart_ptr<I_Schema> schema = get_Schema();
    if (schema && !mTemporary)
        schema->SetProperty(Self(), kSysItem_IndexStyleName, mName);
}

void IndexStyle::Add(smart_ptr<I_Property> property)
{
    // The container comes first, because WriteContainerProperties reads the options back from it.
    // The call is qualified, since a plain Add would enter this override again.
    PropertyContainer::Add(property);
    if (property && !get_DbOpening())
        WriteContainerProperties();
}

void IndexStyle::Remove(smart_ptr<I_Property> property)
{
    PropertyContainer::Remove(property);
    if (property)
        WriteContainerProperties();
}

void IndexStyle::Remove(const UChar* name)
{
    // Nothing checks whether the name was there; after an unknown name the same two values are
    // written again.
    PropertyContainer::Remove(name);
    WriteContainerProperties();
}

void IndexStyle::Remove(const String& name)
{
    PropertyContainer::Remove(name);
    WriteContainerProperties();
}

void IndexStyle::Clear()
{
    PropertyContainer::Clear();
    WriteContainerProperties();
}

smart_ptr<I_SchemaStorable> IndexStyle::CreateElementInstance(SysItemKind, uint32_t)
{
    return nullptr;
}

void IndexStyle::WriteProperties()
{
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema || mTemporary)
        return;
    // The schema takes a signed number: an ID of 0xFFFFFFFF goes out as -1, and the cast in
    // ReadProperties turns it back.
    schema->SetProperty(Self(), kSysItem_IndexStyleID, static_cast<int32_t>(mID));
    schema->SetProperty(Self(), kSysItem_IndexStyleName, mName);
}

void IndexStyle::ReadProperties()
{
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema)
        return;
    mID = static_cast<uint32_t>(schema->GetPropertyAsLong(Self(), kSysItem_IndexStyleID, nullptr));
    const int32_t length = schema->GetPropertyAsLong(Self(), kSysItem_IgnoreLength, nullptr);
    const String words = schema->GetProperty(Self(), kSysItem_IgnoreWords, nullptr);
    // The base class's Add is called on purpose: the style's own could write to the schema in the
    // middle of the load, while the word list is not yet in the container.
    if (length != 0)
        PropertyContainer::Add(smart_ptr<I_Property>(new Prop_IgnoreLength(length)));
    if (!words.isEmpty())
        PropertyContainer::Add(smart_ptr<I_Property>(new Prop_IgnoreWords(words)));
}

void IndexStyle::WriteContainerProperties()
{
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema || mTemporary)
        return;
    // A missing option is written as 0 or empty text instead of being skipped, which is how a
    // removal reaches the schema. With a length of 3 and no words, 3 and the empty text are
    // stored.
    const smart_ptr<I_Property> length = get_Property(u"IgnoreLength");
    schema->SetProperty(Self(), kSysItem_IgnoreLength, length ? length->get_Long() : 0);
    const smart_ptr<I_Property> words = get_Property(u"IgnoreWords");
    schema->SetProperty(Self(), kSysItem_IgnoreWords, words ? words->get_String() : String());
}

} // namespace qmx
