/*
 * Implements the text field, which holds its text in one value and, where the storage encoding
 * differs, keeps a second value for the converted bytes. Reads fill that second value from storage
 * and translate it into the target; writes translate the other way, and both directions skip the
 * step for method fields. MakeValue and InitCloned set up the two values together with the raw
 * view of the first. Locale settings come from Localizable_Imp, whose hooks remake the converted
 * value or the index when a setting changes. Changes of length and index style are also written to
 * the catalogue.
 */
#include "engine/schema/fields/ZString.h"

#include "base/errors/xException.h"
#include "base/io/I_Property.h"
#include "base/io/NamedProperties.h"
#include "base/object/I_Database.h"
#include "base/object/I_IndexStyle.h"
#include "base/object/I_Table.h"
#include "base/text/I_Localizable.h"
#include "base/values/ValueFactory.h"
#include "base/values/Value_string.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_DatabaseStorage.h"
#include "engine/interfaces/I_Schema.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/I_Method.h"
#include "engine/storage/volumes/I_Volume.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFieldWrongAttribute = 0x8050F; // ERR_FIELD_WRONG_ATTRIBUTE
constexpr uint32_t kErrMaxLengthTooBig = 0x80511;     // ERR_FIELD_MAX_LENGTH_TOO_BIG

constexpr uint32_t kTypeString = 19;
constexpr uint32_t kTypeVarChar = 20;
constexpr uint32_t kVarCharLongest = 2044;
// The longest maximum whose UTF-16 buffer, 2n + 2 bytes, fits in 32 bits.
constexpr uint64_t kLongestMaxLength = 0x7FFFFFFE;

void CheckMaxLength(uint64_t length, const String& name)
{
    if (length > kLongestMaxLength)
        throw xFieldError(kErrMaxLengthTooBig, name.c_str());
}

// The allocation for n characters: n + 1 bytes of 8-bit text, else 2n + 2.
uint32_t AllocationFor(uint32_t n, bool singleByte)
{
    // Worked out in 64 bits and then narrowed, so n must have passed CheckMaxLength. Ten
    // characters need 11 or 22 bytes. The longest maximum, 0x7FFFFFFE, gives 0xFFFFFFFE in UTF-16;
    // one character more would wrap to 0.
    return static_cast<uint32_t>(singleByte ? uint64_t(n) + 1 : 2 * uint64_t(n) + 2);
}

I_Localizable* AsLocalizable(const I_Unknown* object)
{
    // A null object gives null, which FinishConvert passes on as an empty parent when it has no
    // table.
    return object ? static_cast<I_Localizable*>(object->QueryInterface(IID_I_Localizable)) : nullptr;
}

} // namespace

ZString::ZString(const String& name, uint32_t maxLength)
    : Field_Imp(name), Localizable_Imp(false, true), mMaxLength(maxLength)
{
}

ZString::~ZString() = default;

const INTERFACE_ITEM* ZString::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Field, OffsetOf<I_Field>(this)},
                                           {IID_I_FieldEx, OffsetOf<I_FieldEx>(this)},
                                           {IID_I_Encryptable, OffsetOf<I_Encryptable>(this)},
                                           {IID_I_EncryptableEx, OffsetOf<I_EncryptableEx>(this)},
                                           {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                           {IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)},
                                           {IID_I_FldString, OffsetOf<I_FldString>(this)},
                                           {IID_I_Localizable, OffsetOf<I_Localizable>(this)},
                                           {0, 0}};
    return table;
}

// ---- Creation ----

void ZString::InitValueProperties(const smart_ptr<const I_PropertyContainer>& properties)
{
    if (!properties)
        return;
    // Properties that are present replace the field's settings; without "maxlen" the length stays
    // the one from the constructor or from CollectProperties. This runs before the value is
    // created, so the value is built with the final length and encoding.
    if (const smart_ptr<I_Property> maxLen = properties->get_Property(String("maxlen")))
        TakeMaxLength(maxLen->get_Long());
    if (const smart_ptr<I_Property> encoding = properties->get_Property(String("Encoding")))
        put_IOEncoding(encoding->get_String());
}

void ZString::TakeMaxLength(int32_t length)
{
    // Refused here because the cast below would turn -1 into 4294967295. The upper limit is left
    // to CheckMaxLength in MakeValue, which still has to catch 2147483647.
    if (length < 0)
        throw xFieldError(kErrMaxLengthTooBig, get_Name().c_str());
    mMaxLength = static_cast<uint32_t>(length);
}

void ZString::MakeValue(uint32_t type, uint16_t flags, const smart_ptr<const I_PropertyContainer>& properties)
{
    InitValueProperties(properties);
    // A VarChar that is too long is shortened without an error, so 5000 becomes 2044, whereas a
    // plain string keeps 5000. The general limit is checked afterwards and throws.
    if (type == kTypeVarChar && mMaxLength > kVarCharLongest)
        mMaxLength = kVarCharLongest;
    CheckMaxLength(mMaxLength, get_Name());
    // Cannot turn negative: the limit just checked lies below the largest int32_t.
    const int32_t maxChars = static_cast<int32_t>(mMaxLength);
    const smart_ptr<I_Value> value(
        internal::CreateValue(kTypeString, flags, &maxChars, static_cast<const I_Localizable*>(this)));
    put_OwnValue(value);
    // A raw pointer to the value just handed over, good only while the field holds that value.
    // Code that replaces the value must take the view again and then remake the converted value,
    // which is built from it.
    mStringView = dynamic_cast<Value_string*>(value.get());
    RemakeConvertValue();
}

void ZString::RemakeConvertValue()
{
    // Without a text view this clears the converted value, and reads and writes then use the
    // stored form directly.
    put_ConvertValue(mStringView ? MakeConvertValue(*mStringView, get_StorageConverter()) : nullptr);
}

void ZString::FinishCreate(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                           smart_ptr<const I_PropertyContainer> properties)
{
    Field_Imp::FinishCreate(table, type, flags, properties);
    if (properties)
        Localizable_Imp::ProcessProperties(properties);
}

void ZString::FinishConvert(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                            smart_ptr<const I_PropertyContainer> properties)
{
    // A field without a locale gets the table as its parent before the base conversion runs, so
    // that step already works with inherited settings. Properties given explicitly are applied
    // last and so override them.
    if (!get_Locale())
        put_Parent(smart_ptr<I_Localizable>(AsLocalizable(table.get())), true);
    Field_Imp::FinishConvert(table, type, flags, properties);
    if (properties)
        Localizable_Imp::ProcessProperties(properties);
}

void ZString::ConnectToTable(const smart_ptr<I_Table>& table)
{
    // The settings the field owns stay its own: a result column cloned from a field
    // with its own storage encoding or collation reads and compares as that field.
    if (table && !get_HasOwnLocale())
        put_Parent(smart_ptr<I_Localizable>(AsLocalizable(table.get())), false);
    Field_Imp::ConnectToTable(table);
}

void ZString::InitCloned(smart_ptr<const I_Field> source, smart_ptr<I_Table> table)
{
    const ZString& original = dynamic_cast<const ZString&>(*source);
    // The locale settings are copied first and the base then clones the value; the view and the
    // converted value come last because they depend on both. The view cannot be copied from the
    // original, since it would point at the original's value.
    Localizable_Imp::InitCloned(original);
    Field_Imp::InitCloned(source, table);
    mMaxLength = original.mMaxLength;
    mStringView = dynamic_cast<Value_string*>(get_Value().get());
    RemakeConvertValue();
}

void ZString::InitConvertTwin(Field_Imp& twin)
{
    // A twin of another class has no text settings to receive and is left alone.
    if (ZString* text = dynamic_cast<ZString*>(&twin))
        text->Localizable_Imp::InitCloned(*this);
}

// ---- Length, properties, index style ----

uint32_t ZString::get_MaxLength() const
{
    // Answers from the value and not from mMaxLength, so put_MaxLength writes to the catalogue the
    // length that the value reports after resizing.
    return get_Value()->get_MaxChars();
}

// The length is checked before anything changes, so one that is too large leaves the field as it
// was. The storage is converted first, then the buffers are resized, and the index is rebuilt when
// both already have the new length. The result tells only how resizing the field's own value went.
bool ZString::put_MaxLength(uint32_t length)
{
    CheckMaxLength(length, get_Name());
    ConvertStorage(length);
    const smart_ptr<I_Value> value = get_Value();
    const bool result = value->put_Allocated(AllocationFor(length, mStringView && mStringView->get_IsSingleByte()));
    // The two values can differ in character width, so each allocation is computed on its own: for
    // length 100, 101 bytes of 8-bit text or 202 bytes of UTF-16.
    if (const smart_ptr<Value_string>& converted = get_ConvertValue())
        converted->put_Allocated(AllocationFor(length, converted->get_IsSingleByte()));
    ResetPrevValue();
    mMaxLength = length;
    Reindex();
    WriteItem(kSysItem_MaxLength, static_cast<int32_t>(get_MaxLength()));
    return result;
}

smart_ptr<I_PropertyContainer> ZString::get_Properties() const
{
    const smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
    properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(get_MaxLength())));
    return properties;
}

smart_ptr<I_IndexStyle> ZString::get_IndexStyle()
{
    // Preparation comes first and is told whether the index goes by words, so the style returned
    // is the one it leaves in place.
    PrepareIndexStyle(CheckFlags(kFldIndexByWords));
    return get_StringIndexStyle();
}

void ZString::put_IndexStyle(smart_ptr<I_IndexStyle> style)
{
    put_StringIndexStyle(style);
    ReindexWhenAllowed();
    // A missing or temporary style is written as 0, which ReadProperties takes to mean that there
    // is no style to restore.
    WriteItem(kSysItem_FieldIndexStyleID,
              style && !style->get_IsTemporary() ? static_cast<int32_t>(style->get_ID()) : 0);
}

// ---- Values ----

bool ZString::get_ReadsThroughConverter() const
{
    // The converted value's buffer first: a field whose text is stored as it is held
    // has none, and the method flag is asked of the field's storage.
    return get_ConvertValue() && get_StorageConverter() && !get_IsMethod();
}

smart_ptr<I_Value> ZString::get_SlotValue() const
{
    // Callers get the value whose buffer has the encoding of the stored bytes: the converted one
    // when reads go through the converter, otherwise the field's own.
    if (!get_ReadsThroughConverter())
        return get_Value();
    return smart_ptr<I_Value>(get_ConvertValue().get());
}

uint32_t ZString::ReadInto(uint32_t recId, const smart_ptr<I_Value>& target, Value_string* text) const
{
    if (!get_ReadsThroughConverter())
        return get_StorageMaster()->ReadValue(recId, target);
    // The stored bytes need converting but the target is not text: nothing is read, the target
    // stays as it was and the result is 0.
    if (!text)
        return 0;
    // The field has one converted value, used as a scratch buffer, so each converting read
    // overwrites it, even a read into a caller's value through the const overload.
    const smart_ptr<Value_string>& converted = get_ConvertValue();
    const uint32_t result = get_StorageMaster()->ReadValue(recId, smart_ptr<I_Value>(converted.get()));
    // Null is carried over separately because a range of characters can only express an empty
    // text.
    if (converted->get_IsNull())
        text->put_IsNull(true);
    else
        text->put_String(reinterpret_cast<const char*>(converted->begin()),
                         reinterpret_cast<const char*>(converted->end()), get_StorageConverter());
    return result;
}

void ZString::ReadValue(uint32_t recId)
{
    ReadInto(recId, get_OwnValue(), mStringView);
    get_Statistics()->Increment(Field_Statistics::kReadValue);
    // Resets the mode because the field's own value now holds the record. The const overload
    // leaves it alone, as it fills a value supplied by the caller.
    put_ValueMode(0);
}

void ZString::ReadValue(uint32_t recId, const smart_ptr<I_Value>& value) const
{
    // The value's text class is looked up only where the stored bytes are converted.
    ReadInto(recId, value, get_ReadsThroughConverter() ? dynamic_cast<Value_string*>(value.get()) : nullptr);
    // The cast lets a const read be counted; the text held by the field is not changed by it.
    const_cast<ZString*>(this)->get_Statistics()->Increment(Field_Statistics::kReadValue);
}

void ZString::WriteFrom(uint32_t recId, const smart_ptr<I_Value>& value, const Value_string* text)
{
    // Comes before the conversion and the write, so a failed key check leaves the record as it
    // was.
    CheckEncryptionKey_();
    // All four conditions must hold for a conversion. A value that is not text is stored as given,
    // while ReadInto leaves such a target unread when the stored bytes need converting.
    if (!get_IsMethod() && text && get_StorageConverter() && get_ConvertValue())
        get_StorageMaster()->WriteValue(recId, smart_ptr<const I_Value>(ConvertToStorageEncoding(text)));
    else
        get_StorageMaster()->WriteValue(recId, value);
    get_Statistics()->Increment(Field_Statistics::kWriteValue);
}

void ZString::WriteValue(uint32_t recId)
{
    WriteFrom(recId, get_Value(), mStringView);
    put_ValueMode(0);
}

void ZString::WriteValue(uint32_t recId, const smart_ptr<I_Value>& value)
{
    // The cast gives null for a value that is not text, which sends it down the unconverted path
    // in WriteFrom.
    WriteFrom(recId, value, dynamic_cast<const Value_string*>(value.get()));
}

// ---- Locale hooks ----

bool ZString::get_NeedSwap() const
{
    return FirstVolumeNeedsSwap(*this);
}

bool ZString::CanReindexNow() const
{
    // Each link may be absent, so table and database are tested before use. A setting changed
    // while the database is closed or still opening takes effect without a rebuild of the index.
    const smart_ptr<I_Table> table = get_Table();
    const smart_ptr<I_Database> database = table ? table->get_Database() : smart_ptr<I_Database>();
    return get_Storage() && database && database->get_IsOpen() && !get_DbOpening();
}

void ZString::ReindexWhenAllowed()
{
    if (CanReindexNow())
        Reindex();
}

void ZString::OnSetLocaleName()
{
    // The method is compiled again before the index is rebuilt, so that the rebuild works with
    // values computed under the new locale.
    if (const smart_ptr<I_Method> method = get_Method())
        method->Compile();
    ReindexWhenAllowed();
}

void ZString::OnSetStrength()
{
    ReindexWhenAllowed();
}

void ZString::OnSetStorageEncoding()
{
    // The converted value must be remade before the reindex; reads made during the rebuild would
    // otherwise use a buffer in the previous encoding.
    RemakeConvertValue();
    ReindexWhenAllowed();
}

// ---- Catalogue ----

void ZString::WriteProperties()
{
    // Tested once here, so that the locale settings, the base items and the two text items are
    // written together or not at all.
    if (!CanWriteItems())
        return;
    Localizable_Imp::WriteProperties();
    Field_Imp::WriteProperties();
    WriteItem(kSysItem_MaxLength, static_cast<int32_t>(mMaxLength));
    const smart_ptr<I_IndexStyle>& style = get_StringIndexStyle();
    WriteItem(kSysItem_FieldIndexStyleID,
              style && !style->get_IsTemporary() ? static_cast<int32_t>(style->get_ID()) : 0);
}

void ZString::WriteProperties_Flags()
{
    if (!CanWriteItems())
        return;
    Field_Imp::WriteProperties_Flags();
    WriteFlagItem(kSysItem_ByWords, get_IndexByWords());
}

void ZString::ReadProperties()
{
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema)
        return;
    Field_Imp::ReadProperties();
    // The index made with the field is made again when the settings just read differ.
    const bool settingsChanged = Localizable_Imp::ReadProperties();
    const smart_ptr<FldStorage>& storage = get_FldStorage();
    // Without an existing index file there is nothing to make again, and unchanged settings leave
    // the present index in place.
    if (settingsChanged && storage && storage->get_IndexFile(false))
        storage->RemakeIndexInstance();
    const int32_t styleId = schema->GetPropertyAsLong(AsStorable(), kSysItem_FieldIndexStyleID, nullptr);
    // A style is restored only for an indexed field with an ID other than 0. put_IndexStyle then
    // writes the item again, and rebuilds the index only where CanReindexNow allows it.
    if (get_Indexed() && styleId != 0)
    {
        const smart_ptr<I_Table> table = get_Table();
        const smart_ptr<I_Database> database = table ? table->get_Database() : smart_ptr<I_Database>();
        if (database)
            put_IndexStyle(database->get_IndexStyle(static_cast<uint32_t>(styleId)));
    }
}

// Gathers from the catalogue what is needed to make the field again. It requires a schema, whereas
// ReadProperties simply returns without one. The by-words flag is only ever added here, never
// cleared from what the base collected.
void ZString::CollectProperties(uint16_t& flags, smart_ptr<I_PropertyContainer>& properties)
{
    Field_Imp::CollectProperties(flags, properties);
    const smart_ptr<I_Schema> schema = get_Schema();
    const smart_ptr<I_SchemaStorable> self = AsStorable();
    if (schema->GetPropertyAsLong(self, kSysItem_ByWords, nullptr) != 0)
        flags |= kFldIndexByWords;
    // The length goes into the member and not into `properties`; a later MakeValue uses it unless
    // a "maxlen" property overrides it. A negative stored length throws.
    TakeMaxLength(schema->GetPropertyAsLong(self, kSysItem_MaxLength, nullptr));
}

void ZString::Check_AllFlags_Presented_In_Schema()
{
    Field_Imp::Check_AllFlags_Presented_In_Schema();
    const smart_ptr<I_Schema> schema = get_Schema();
    const smart_ptr<I_SchemaStorable> self = AsStorable();
    // The stored number is reduced to true or false before comparing, so any value other than 0
    // matches a set flag.
    if ((schema->GetPropertyAsLong(self, kSysItem_ByWords, nullptr) != 0) != get_IndexByWords())
        throw xFieldError(kErrFieldWrongAttribute, get_Name().c_str(), u"IndexByWords");
    // Compares with the length the value reports. A stored -1 becomes 4294967295 in the cast,
    // beyond the longest maximum, and so is reported as a mismatch.
    if (static_cast<uint32_t>(schema->GetPropertyAsLong(self, kSysItem_MaxLength, nullptr)) != get_MaxLength())
        throw xFieldError(kErrFieldWrongAttribute, get_Name().c_str(), u"MaxLength");
}

} // namespace qmx
