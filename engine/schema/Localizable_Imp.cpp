#include "engine/schema/Localizable_Imp.h"

#include <memory>

#include <strings.h>

#include "base/errors/xException.h"
#include "base/io/I_Property.h"
#include "base/text/I_Converter.h"
#include "base/text/TextRoutines.h"
#include "engine/interfaces/I_SchemaStorable.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternal = 0x99000;
constexpr uint32_t kErrInternalInvalidParameter = 0x99513;
constexpr int32_t kChildrenCapacity = 10;

// ICU statuses: above 0 is an error, 0 and below success or a warning.
bool IsFailure(int32_t status)
{
    return status > 0;
}

// Gives the collator every collation attribute that `from` has (ICU's default
// aside, which a new collator has already).
void CopyCollationAttributes(const I_Localizable& from, I_Collator& to)
{
    for (int32_t attribute = 0; attribute < kColAttr_Count; ++attribute)
    {
        const UColAttributeValue value = from.get_CollationAttribute(UColAttribute(attribute));
        int32_t status = 0;
        if (value != kColVal_Default)
            to.setAttribute(UColAttribute(attribute), value, status);
    }
}

bool IsUtf16Name(const char* name)
{
    return strcasecmp(name, "UTF-16") == 0 || strcasecmp(name, "UTF16") == 0;
}

String EncodingOf(const I_Converter* converter)
{
    // A copy: the converter's text is shared and overwritten by the next call.
    return converter ? String(converter->get_Encoding()) : String(u"UTF-16");
}

// Whether replacing `current` by `made` changes the storage setting. Converters of
// one type (one algorithm family, say table-driven single-byte) may still be
// different encodings, so the encoding names are compared as well.
bool ChangesConverter(const I_Converter* made, const I_Converter* current)
{
    if (!made || !current)
        return made != current;
    if (made->getType() != current->getType())
        return true;
    const String name = EncodingOf(made);
    return name != current->get_Encoding();
}

smart_ptr<I_Schema> SchemaOf(I_SchemaStorable* self)
{
    return self ? self->get_Schema() : nullptr;
}

template <class Value> void StoreInSchema(I_SchemaStorable* self, SysItemKind kind, const Value& value)
{
    if (smart_ptr<I_Schema> schema = SchemaOf(self))
        schema->SetProperty(smart_ptr<I_SchemaStorable>(self), kind, value);
}

} // namespace

SysItemKind get_SysItemKind(UColAttribute attribute)
{
    if (attribute < 0 || attribute >= kColAttr_Count)
        return kSysItem_None;
    return SysItemKind(kSysItem_FrenchCollation + attribute);
}

UColAttribute get_ColAttribute(SysItemKind kind)
{
    if (kind < kSysItem_FrenchCollation || kind > kSysItem_NumericCollation)
        return UColAttribute(-1);
    return UColAttribute(kind - kSysItem_FrenchCollation);
}

bool IsDumpedCollationAttribute(const I_Localizable& object, UColAttribute attribute)
{
    if (object.get_HasOwnCollationAttribute(attribute))
        return true;
    I_Locale* const locale = object.get_HasOwnLocale() ? object.get_Locale() : nullptr;
    if (!locale)
        return false;
    const std::unique_ptr<I_Collator> fresh(locale->CreateCollator());
    int32_t status = 0;
    const UColAttributeValue value = fresh ? fresh->getAttribute(attribute, status) : kColVal_Default;
    return !IsFailure(status) && value != object.get_CollationAttribute(attribute);
}

bool HasDumpedCollationAttributes(const I_Localizable& object)
{
    for (int32_t attribute = 0; attribute < kColAttr_Count; ++attribute)
        if (IsDumpedCollationAttribute(object, UColAttribute(attribute)))
            return true;
    return false;
}

Localizable_Imp::Localizable_Imp(bool root, bool leaf)
{
    if (!leaf)
        mChildren = new ArrayOfPtrs<I_Localizable*>(kChildrenCapacity, false);
    if (root)
        InitRoot();
    else
        InitAllToZero();
}

Localizable_Imp::~Localizable_Imp()
{
    if (mParent)
        mParent->RemoveLocalizable(this);
    DetachChildren();
    DestroyObjects(true);
}

void Localizable_Imp::DetachChildren()
{
    if (!mChildren)
        return;
    // Each child leaves the list as it becomes a root; the count bounds the loop
    // should a child of another class stay listed.
    const uint32_t count = mChildren->get_Count();
    for (uint32_t i = 0; i < count && mChildren->get_Count() > 0; ++i)
        mChildren->get_ItemAt(1)->put_Parent(nullptr, true);
}

smart_ptr<I_Localizable> Localizable_Imp::get_Parent() const
{
    return smart_ptr<I_Localizable>(mParent);
}

void Localizable_Imp::put_Parent(smart_ptr<I_Localizable> parent, bool reset)
{
    // Attaching and detaching run from constructors and destructors of the owners,
    // where nothing may escape; a failure (an allocation, a child's hook) leaves the
    // object with the settings it had reached, and no child on a deleted instance.
    try
    {
        if (mParent)
        {
            mParent->RemoveLocalizable(this);
            mParent = nullptr;
        }
        if (parent)
        {
            mParent = parent.get();
            mParent->AddLocalizable(this);
            CopyParentSettings(reset);
        }
        else
        {
            InitRoot();
        }
    }
    catch (...)
    {
    }
}

void Localizable_Imp::InitRoot()
{
    std::unique_ptr<I_Locale> locale(MakeDefaultLocale());
    std::unique_ptr<I_Collator> collator(MakeCollator(locale.get()));
    const Released released = ReleaseOwnObjects();
    mLocale = locale.release();
    mCollator = collator.release();
    mOwnLocale = true;
    mOwnCollator = true;
    mStorageConverter = nullptr;
    mIOConverter = nullptr;
    HandDownAll();
    DeleteReleased(released);
}

void Localizable_Imp::InitAllToZero()
{
    const Released released = ReleaseOwnObjects();
    mLocale = nullptr;
    mCollator = nullptr;
    mStorageConverter = nullptr;
    mIOConverter = nullptr;
    DeleteReleased(released);
}

void Localizable_Imp::CopyParentSettings(bool all)
{
    if (!mParent)
        return;
    const Released released = all ? ReleaseOwnObjects() : Released();
    if (!mOwnLocale)
        mLocale = mParent->get_Locale();
    if (!mOwnCollator)
        mCollator = mParent->get_Collator();
    const bool storageTaken = !mOwnStorageConverter;
    if (storageTaken)
        mStorageConverter = mParent->get_StorageConverter();
    if (!mOwnIOConverter)
        mIOConverter = mParent->get_IOConverter();
    HandDownAll();
    DeleteReleased(released);
    if (!all && storageTaken)
        OnSetStorageEncoding();
}

void Localizable_Imp::DestroyObjects(bool destroy)
{
    if (destroy)
        DeleteReleased(ReleaseOwnObjects());
}

void Localizable_Imp::InitCloned(const Localizable_Imp& source)
{
    // Made first, so that a failure leaves the clone as it was.
    std::unique_ptr<I_Locale> locale(source.mOwnLocale ? MakeLocale(source.get_LocaleName()) : nullptr);
    std::unique_ptr<I_Collator> collator;
    if (source.mOwnLocale || source.mOwnCollator)
    {
        collator.reset(MakeCollator(locale ? locale.get() : source.mLocale));
        CopyCollationAttributes(source, *collator);
    }
    std::unique_ptr<I_Converter> storage(source.mOwnStorageConverter && source.mStorageConverter
                                             ? MakeConverter(EncodingOf(source.mStorageConverter).getBufferA(nullptr))
                                             : nullptr);
    std::unique_ptr<I_Converter> io(source.mOwnIOConverter && source.mIOConverter
                                        ? MakeConverter(EncodingOf(source.mIOConverter).getBufferA(nullptr))
                                        : nullptr);

    DestroyObjects(true);
    if (mParent)
        mParent->RemoveLocalizable(this);
    // The settings the source borrows are its parent's: the clone borrows them from
    // that parent as a registered child, so it is re-pointed and detached like any
    // other. What the source owns may go with the source: the clone has copies.
    mParent = source.mParent;
    if (mParent)
        mParent->AddLocalizable(this);
    mOwnLocale = source.mOwnLocale;
    mOwnCollator = collator != nullptr;
    mOwnStorageConverter = source.mOwnStorageConverter;
    mOwnIOConverter = source.mOwnIOConverter;
    mLocale = locale ? locale.release() : source.mLocale;
    mCollator = collator ? collator.release() : source.mCollator;
    mStorageConverter = mOwnStorageConverter ? storage.release() : source.mStorageConverter;
    mIOConverter = mOwnIOConverter ? io.release() : source.mIOConverter;
}

Localizable_Imp::Released Localizable_Imp::ReleaseOwnObjects()
{
    Released released;
    if (mOwnLocale)
    {
        released.locale = mLocale;
        mLocale = nullptr;
    }
    if (mOwnLocale || mOwnCollator)
    {
        released.collator = mCollator;
        mCollator = nullptr;
    }
    if (mOwnStorageConverter)
    {
        released.storage = mStorageConverter;
        mStorageConverter = nullptr;
    }
    if (mOwnIOConverter)
    {
        released.io = mIOConverter;
        mIOConverter = nullptr;
    }
    mOwnLocale = false;
    mOwnCollator = false;
    mOwnStorageConverter = false;
    mOwnIOConverter = false;
    return released;
}

void Localizable_Imp::DeleteReleased(const Released& released)
{
    if (released.locale || released.collator)
        Propagate_LocaleCollator_ToChilds(mLocale, mCollator, released.locale, released.collator, false);
    if (released.storage)
        Propagate_Converter_ToChilds(kSlot_Storage, mStorageConverter, released.storage, false);
    if (released.io)
        Propagate_Converter_ToChilds(kSlot_IO, mIOConverter, released.io, false);
    delete released.collator;
    delete released.locale;
    delete released.storage;
    delete released.io;
}

void Localizable_Imp::HandDownAll()
{
    Propagate_LocaleCollator_ToChilds(mLocale, mCollator, nullptr, nullptr, true);
    Propagate_Converter_ToChilds(kSlot_Storage, mStorageConverter, nullptr, true);
    Propagate_Converter_ToChilds(kSlot_IO, mIOConverter, nullptr, true);
}

void Localizable_Imp::Propagate_LocaleCollator_ToChilds(I_Locale* locale, I_Collator* collator,
                                                        const I_Locale* goneLocale, const I_Collator* goneCollator,
                                                        bool all)
{
    for (uint32_t i = 1; mChildren && i <= mChildren->get_Count(); ++i)
    {
        if (Localizable_Imp* child = dynamic_cast<Localizable_Imp*>(mChildren->get_ItemAt(i)))
            child->Propagate_LocaleCollator(locale, collator, goneLocale, goneCollator, all);
    }
}

void Localizable_Imp::Propagate_LocaleCollator(I_Locale* locale, I_Collator* collator, const I_Locale* goneLocale,
                                               const I_Collator* goneCollator, bool all)
{
    if (mOwnLocale)
        return;
    bool changed = false;
    if (locale != mLocale && (all || (goneLocale && mLocale == goneLocale)))
    {
        mLocale = locale;
        changed = true;
    }
    // A borrowed collator follows the parent's even when the locale stays: the
    // parent may have made a collator of its own for new attributes.
    if (!mOwnCollator && collator != mCollator && (all || (goneCollator && mCollator == goneCollator)))
    {
        mCollator = collator;
        changed = true;
    }
    if (changed && mLocale)
    {
        // The child already holds the new pair; its failing rebuild must not keep its
        // siblings on an instance that is about to be deleted.
        try
        {
            OnSetLocaleName();
        }
        catch (...)
        {
        }
    }
    // This object's own collator, if any, is what its children borrow.
    Propagate_LocaleCollator_ToChilds(mLocale, mCollator, goneLocale, goneCollator, all);
}

void Localizable_Imp::Propagate_Converter_ToChilds(EConverterSlot slot, I_Converter* converter, const I_Converter* gone,
                                                   bool all)
{
    for (uint32_t i = 1; mChildren && i <= mChildren->get_Count(); ++i)
    {
        if (Localizable_Imp* child = dynamic_cast<Localizable_Imp*>(mChildren->get_ItemAt(i)))
            child->Propagate_Converter(slot, converter, gone, all);
    }
}

void Localizable_Imp::Propagate_Converter(EConverterSlot slot, I_Converter* converter, const I_Converter* gone,
                                          bool all)
{
    if (OwnFlagOf(slot))
        return;
    I_Converter*& mine = ConverterIn(slot);
    if (mine != converter && (all || (gone && mine == gone)))
    {
        mine = converter;
        if (slot == kSlot_Storage)
        {
            // As for the locale: the pointer is already replaced, siblings must follow.
            try
            {
                OnSetStorageEncoding();
            }
            catch (...)
            {
            }
        }
    }
    Propagate_Converter_ToChilds(slot, converter, gone, all);
}

const char* Localizable_Imp::get_LocaleName() const
{
    return mLocale ? mLocale->getName() : "";
}

void Localizable_Imp::put_LocaleName(const char* name)
{
    if (mOwnLocale && name && name == get_LocaleName())
        return;

    std::unique_ptr<I_Locale> ownLocale;
    std::unique_ptr<I_Collator> ownCollator;
    if (name && *name)
        ownLocale.reset(MakeLocale(name));
    else if (!mParent)
        ownLocale.reset(MakeDefaultLocale());
    const bool own = ownLocale != nullptr;
    if (own)
        ownCollator.reset(MakeCollator(ownLocale.get()));

    Released released;
    if (mOwnLocale)
        released.locale = mLocale;
    if (mOwnLocale || mOwnCollator)
        released.collator = mCollator;
    mLocale = own ? ownLocale.release() : mParent->get_Locale();
    mCollator = own ? ownCollator.release() : mParent->get_Collator();
    mOwnLocale = own;
    mOwnCollator = own;

    if (!IsDbOpening())
    {
        // The object keeps its new locale whatever its hook, a child or the schema does.
        try
        {
            OnSetLocaleName();
            Propagate_LocaleCollator_ToChilds(mLocale, mCollator, nullptr, nullptr, true);
            StoreInSchema(AsSchemaStorable(), kSysItem_LocaleName, name ? String(name) : String());
        }
        catch (...)
        {
        }
    }
    DeleteReleased(released);
}

void Localizable_Imp::put_LocaleName(const String& name)
{
    put_LocaleName(name.getBufferA(nullptr));
}

UColAttributeValue Localizable_Imp::get_CollationAttribute(UColAttribute attribute) const
{
    if (!mCollator)
        return kColVal_Default;
    // A collator that fails reads as "no value".
    try
    {
        int32_t status = 0;
        const UColAttributeValue value = mCollator->getAttribute(attribute, status);
        return IsFailure(status) ? kColVal_Default : value;
    }
    catch (...)
    {
        return kColVal_Default;
    }
}

void Localizable_Imp::put_CollationAttribute(UColAttribute attribute, UColAttributeValue value)
{
    if (get_SysItemKind(attribute) == kSysItem_None)
        throw xInternalError(kErrInternalInvalidParameter, "Localizable_Imp");

    const bool inherit = value == kColVal_Default && mOwnLocale;
    if (inherit && mParent)
        value = mParent->get_CollationAttribute(attribute);

    std::unique_ptr<I_Collator> made;
    I_Collator* target = mCollator;
    if (!mOwnLocale && !mOwnCollator)
    {
        if (!mLocale)
            throw xInternalError(kErrInternal, "Localizable_Imp");
        // The new collator starts with the attributes borrowed so far: one attribute
        // of its own leaves the others as the parent has them, which is what "own"
        // means (an attribute is own when it differs from the parent's), and what
        // a dump, which writes the own attributes only, loads back.
        made.reset(MakeCollator(mLocale));
        if (mCollator)
            CopyCollationAttributes(*this, *made);
        target = made.get();
    }
    int32_t status = 0;
    target->setAttribute(attribute, value, status);
    if (IsFailure(status))
        throw xInternalError(kErrInternalInvalidParameter, "Localizable_Imp");
    if (made)
    {
        mCollator = made.release();
        mOwnCollator = true;
    }
    if (inherit || IsDbOpening())
        return;

    // The collator keeps its new attribute whatever the hook, a child or the schema does.
    try
    {
        OnSetStrength();
        Propagate_LocaleCollator_ToChilds(mLocale, mCollator, nullptr, nullptr, true);
        StoreInSchema(AsSchemaStorable(), get_SysItemKind(attribute), int32_t(value));
    }
    catch (...)
    {
    }
}

String Localizable_Imp::get_IOEncoding() const
{
    return EncodingOf(mIOConverter);
}

void Localizable_Imp::put_IOEncoding(const char* encoding)
{
    const bool named = encoding && *encoding;
    // A borrowed converter is an ancestor's setting: without a name there is nothing
    // of this object's own to drop.
    if (!named && !mOwnIOConverter)
        return;
    AdoptIOConverter(named && !IsUtf16Name(encoding) ? MakeConverter(encoding) : nullptr, named);
}

void Localizable_Imp::AdoptIOConverter(I_Converter* converter, bool own)
{
    Released released;
    if (mOwnIOConverter)
        released.io = mIOConverter;
    mIOConverter = converter;
    mOwnIOConverter = own || converter;
    if (!IsDbOpening())
        Propagate_Converter_ToChilds(kSlot_IO, mIOConverter, nullptr, true);
    DeleteReleased(released);
}

void Localizable_Imp::put_IOEncoding(const String& encoding)
{
    put_IOEncoding(encoding.getBufferA(nullptr));
}

String Localizable_Imp::get_StorageEncoding() const
{
    return EncodingOf(mStorageConverter);
}

void Localizable_Imp::put_StorageEncoding(const char* encoding)
{
    std::unique_ptr<I_Converter> made;
    if (encoding && *encoding)
    {
        if (!IsUtf16Name(encoding))
            made.reset(MakeConverter(encoding));
        else if (get_NeedSwap())
            made.reset(MakeConverter("UTF-16BE"));
    }

    if (!ChangesConverter(made.get(), mStorageConverter))
    {
        // An equal converter is dropped and the current setting stays as it is; with
        // neither, the object now stands for UTF-16 itself.
        if (!made)
            mOwnStorageConverter = true;
        return;
    }

    Released released;
    if (mOwnStorageConverter)
        released.storage = mStorageConverter;
    mStorageConverter = made.release();
    // Also without a converter: an explicit UTF-16 must be written and survive a
    // change of the parent's encoding.
    mOwnStorageConverter = true;

    const I_SchemaStorable* self = AsSchemaStorable();
    const bool handDown = !self || self->get_IsStatic() || !self->get_DbOpening();
    // The object keeps its new converter whatever its hook, a child or the schema does.
    try
    {
        OnSetStorageEncoding();
        if (handDown)
            Propagate_Converter_ToChilds(kSlot_Storage, mStorageConverter, nullptr, true);
        // The bytes written from now on are in the new encoding: a reopened database
        // must read them so.
        if (!IsDbOpening())
            StoreInSchema(AsSchemaStorable(), kSysItem_StorageEncoding, get_StorageEncoding());
    }
    catch (...)
    {
    }
    DeleteReleased(released);
}

void Localizable_Imp::put_StorageEncoding(const String& encoding)
{
    put_StorageEncoding(encoding.getBufferA(nullptr));
}

bool Localizable_Imp::get_HasOwnSettings() const
{
    return mOwnLocale || mOwnCollator || mOwnStorageConverter || mOwnIOConverter;
}

bool Localizable_Imp::get_HasOwnCollationAttributes() const
{
    for (int32_t attribute = 0; attribute < kColAttr_Count; ++attribute)
    {
        if (get_HasOwnCollationAttribute(UColAttribute(attribute)))
            return true;
    }
    return false;
}

bool Localizable_Imp::get_HasOwnCollationAttribute(UColAttribute attribute) const
{
    return !mParent || mParent->get_CollationAttribute(attribute) != get_CollationAttribute(attribute);
}

I_Converter* Localizable_Imp::ChooseIOConverter(I_Converter* given) const
{
    if (given)
        return given;
    if (mIOConverter)
        return mIOConverter;
    // The system localizable lives to the end of the process, so its converter
    // outlasts the reference taken here.
    smart_ptr<I_Localizable> system = GetLocalizableSys();
    I_Converter* converter = system ? system->get_IOConverter() : nullptr;
    if (!converter)
        throw xInternalError(kErrInternal, "Localizable_Imp");
    return converter;
}

UChar* Localizable_Imp::ConvertToUnicode(const char* text, int32_t length, UChar* destination, int32_t capacity,
                                         I_Converter* converter)
{
    int32_t status = 0;
    const int32_t count = ChooseIOConverter(converter)->toUChars(destination, capacity, text, length, &status);
    if (IsFailure(status))
        return destination + (capacity > 0 ? capacity : 0);
    if (count < capacity)
        destination[count] = 0;
    return destination + count;
}

char* Localizable_Imp::ConvertFromUnicode(const UChar* text, int32_t length, char* destination, int32_t capacity,
                                          I_Converter* converter)
{
    int32_t status = 0;
    const int32_t count = ChooseIOConverter(converter)->fromUChars(destination, capacity, text, length, &status);
    if (IsFailure(status))
        return destination + (capacity > 0 ? capacity : 0);
    if (count < capacity)
        destination[count] = 0;
    return destination + count;
}

void Localizable_Imp::AddLocalizable(I_Localizable* child)
{
    if (mChildren && child)
        mChildren->AddItem(child);
}

void Localizable_Imp::RemoveLocalizable(I_Localizable* child)
{
    if (mChildren)
        mChildren->RemoveItemAt(mChildren->FindIndex(child));
}

I_SchemaStorable* Localizable_Imp::AsSchemaStorable() const
{
    return static_cast<I_SchemaStorable*>(QueryInterface(IID_I_SchemaStorable));
}

bool Localizable_Imp::IsDbOpening() const
{
    const I_SchemaStorable* self = AsSchemaStorable();
    return self && self->get_DbOpening();
}

bool Localizable_Imp::ReadProperties()
{
    I_SchemaStorable* self = AsSchemaStorable();
    smart_ptr<I_Schema> schema = SchemaOf(self);
    if (!schema)
        return false;
    const smart_ptr<I_SchemaStorable> me(self);

    // A new own locale or collator is made before the one it replaces goes: a
    // change shows in the pointers.
    const I_Locale* const locale = mLocale;
    const I_Collator* const collator = mCollator;
    // Most objects keep none of these settings: one look at the item tells so, and
    // each of them then reads as not stored.
    if (!schema->HasAnyProperty(me, kSysItem_LocaleName, kSysItem_NumericCollation))
    {
        put_LocaleName("");
        if (!mParent)
            put_StorageEncoding("UTF-16");
        return !mParent || mLocale != locale || mCollator != collator;
    }
    const String name = schema->GetProperty(me, kSysItem_LocaleName, nullptr);
    put_LocaleName(name);
    bool changed = !name.isEmpty() || mLocale != locale || mCollator != collator;

    bool found = false;
    const String encoding = schema->GetProperty(me, kSysItem_StorageEncoding, &found);
    if (found || !mParent)
    {
        changed = true;
        if (encoding.isEmpty())
            put_StorageEncoding("UTF-16");
        else
            put_StorageEncoding(encoding);
    }

    for (int32_t kind = kSysItem_FrenchCollation; kind <= kSysItem_NumericCollation; ++kind)
    {
        found = false;
        const int32_t value = schema->GetPropertyAsLong(me, SysItemKind(kind), &found);
        if (found)
        {
            changed = true;
            put_CollationAttribute(get_ColAttribute(SysItemKind(kind)), UColAttributeValue(value));
        }
    }
    return changed;
}

void Localizable_Imp::WriteProperties()
{
    I_SchemaStorable* self = AsSchemaStorable();
    smart_ptr<I_Schema> schema = SchemaOf(self);
    if (!schema)
        return;
    const smart_ptr<I_SchemaStorable> me(self);

    if (mOwnLocale)
        schema->SetProperty(me, kSysItem_LocaleName, String(get_LocaleName()));
    if (mOwnStorageConverter)
        schema->SetProperty(me, kSysItem_StorageEncoding, get_StorageEncoding());
    if (mOwnCollator)
    {
        for (int32_t attribute = 0; attribute < kColAttr_Count; ++attribute)
            schema->SetProperty(me, get_SysItemKind(UColAttribute(attribute)),
                                int32_t(get_CollationAttribute(UColAttribute(attribute))));
    }
}

void Localizable_Imp::ProcessProperties(const smart_ptr<const I_PropertyContainer>& properties)
{
    if (!properties)
        return;
    if (smart_ptr<I_Property> locale = properties->get_Property(u"LocaleName"))
        put_LocaleName(locale->get_String());
}

I_Locale* Localizable_Imp::MakeLocale(const char* name)
{
    return CreateLocale(name);
}

I_Locale* Localizable_Imp::MakeDefaultLocale()
{
    return MakeLocale(nullptr);
}

I_Collator* Localizable_Imp::MakeCollator(const I_Locale* locale)
{
    return locale->CreateCollator();
}

I_Converter* Localizable_Imp::MakeConverter(const char* name)
{
    std::unique_ptr<I_Converter> converter(CreateConverter(name));
    if (converter && converter->getType() < 0)
        return nullptr;
    return converter.release();
}

} // namespace qmx
