/*
 * Moves text between an in-memory UTF-16 value and the chain of segments whose first number the
 * column holds. Reading fetches that number through ZBlob and then decodes the chain in
 * ReadTextRecord; writing encodes the text, has a new chain written and only then stores the
 * record. Edits reach just the text: they save the previous chain number, clear the current one
 * and mark the field dirty, and both index removal and change detection rely on that saved number.
 * Calculated fields skip the storage and take their text from the method or the storage master.
 * Locale and encoding changes end in a reindex when the database allows it.
 */
#include "engine/schema/fields/ZText.h"

#include <algorithm>
#include <cstring>

#include "base/errors/xException.h"
#include "base/io/I_File.h"
#include "base/io/I_Property.h"
#include "base/object/I_Database.h"
#include "base/object/I_IndexStyle.h"
#include "base/object/I_Table.h"
#include "base/text/I_Converter.h"
#include "base/text/I_Localizable.h"
#include "base/values/ValueFactory.h"
#include "base/values/Value_string.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/index/I_Index.h"
#include "engine/interfaces/I_Schema.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/I_Method.h"
#include "engine/storage/files/I_File_Embedded.h"
#include "engine/storage/files/LogicalFile_Imp.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFieldWrongAttribute = 0x8050F; // ERR_FIELD_WRONG_ATTRIBUTE
constexpr uint32_t kTypeBLOB = 23;
constexpr uint32_t kTypeText = 24;
constexpr uint32_t kTypeULong = 9;
// The accesses of get_Value: 0 hands out nothing, 2 saves the previous value before the change,
// and any other access is treated as 1, a change without saving.
constexpr EValueAccess kAccessNone = static_cast<EValueAccess>(0);
constexpr EValueAccess kAccessPlain = static_cast<EValueAccess>(1);
constexpr EValueAccess kAccessKeepPrevious = static_cast<EValueAccess>(2);

I_Localizable* AsLocalizable(const I_Unknown* object)
{
    // The cast is valid because QueryInterface answers with the address of the I_Localizable part,
    // as listed in the interface table; a null object gives null.
    return object ? static_cast<I_Localizable*>(object->QueryInterface(IID_I_Localizable)) : nullptr;
}

// The file under an index, or null.
smart_ptr<I_File> FileUnder(const I_Unknown* object)
{
    const I_LogicalFile* logical =
        object ? static_cast<const I_LogicalFile*>(object->QueryInterface(IID_I_LogicalFile)) : nullptr;
    return logical ? logical->get_FileStorage() : smart_ptr<I_File>();
}

// Room for `bytes` bytes and a terminator in a text value.
void MakeRoom(Value_string& value, uint32_t bytes)
{
    // A Text value is resized on each call, while any other text value grows only when too small
    // and so keeps a larger buffer. For 10 bytes of text both ask for 12, the last two holding the
    // UTF-16 terminator.
    if (Value_text_null* text = dynamic_cast<Value_text_null*>(&value))
        text->Resize(bytes + 2);
    else if (value.get_Allocated() < bytes + 2)
        value.put_Allocated(bytes + 2);
}

} // namespace

ZText::ZText(const String& name, uint32_t segmentSize) : ZBlob(name, segmentSize), Localizable_Imp(false, true) {}

ZText::~ZText()
{
    mPrevText = nullptr;
    mText = nullptr;
}

const INTERFACE_ITEM* ZText::GetInterfaceTable() const
{
    // Built once, on the first call, and shared by later objects: the offsets depend on the class
    // layout and not on the object. The zero row ends the list, so a new interface goes above it.
    static const INTERFACE_ITEM table[] = {{IID_I_Field, OffsetOf<I_Field>(this)},
                                           {IID_I_FieldEx, OffsetOf<I_FieldEx>(this)},
                                           {IID_I_Encryptable, OffsetOf<I_Encryptable>(this)},
                                           {IID_I_EncryptableEx, OffsetOf<I_EncryptableEx>(this)},
                                           {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                           {IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)},
                                           {IID_I_FldBlob, OffsetOf<I_FldBlob>(this)},
                                           {IID_I_FldString, OffsetOf<I_FldString>(this)},
                                           {IID_I_Localizable, OffsetOf<I_Localizable>(this)},
                                           {0, 0}};
    return table;
}

// ---- Creation ----

void ZText::MakeValue(uint32_t, uint16_t flags, const smart_ptr<const I_PropertyContainer>& properties)
{
    // The type passed in is ignored: the base's value is the BLOB reference, and the text is a
    // second value made beside it.
    Field_Imp::MakeValue(kTypeBLOB, flags, properties);
    // The text is given this field as its locale source, so it is tied to this object and can't be
    // shared with another field.
    mText = smart_ptr<Value_text_null>(dynamic_cast<Value_text_null*>(
        internal::CreateValue(kTypeText, kFldNullable, nullptr, static_cast<const I_Localizable*>(this))));
    // PrevText clones the text on demand, so the old clone is dropped here and the next one is
    // made from the new text.
    mPrevText = nullptr;
    MakeConvertValue();
}

void ZText::MakeConvertValue()
{
    // Without a text there is nothing to model the conversion value on, so it is cleared. The
    // result depends on both the text and the storage converter, so this must run again after
    // either one changes.
    put_ConvertValue(mText ? qmx::MakeConvertValue(*mText, get_StorageConverter()) : nullptr);
}

void ZText::ConnectToTable(const smart_ptr<I_Table>& table)
{
    // The settings the field owns stay its own: a result column cloned from a field
    // with its own storage encoding or collation reads and compares as that field.
    if (table && !get_HasOwnLocale())
        put_Parent(smart_ptr<I_Localizable>(AsLocalizable(table.get())), false);
    ZBlob::ConnectToTable(table);
}

void ZText::FinishCreate(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                         smart_ptr<const I_PropertyContainer> properties)
{
    ZBlob::FinishCreate(table, type, flags, properties);
    if (properties)
        Localizable_Imp::ProcessProperties(properties);
}

void ZText::FinishConvert(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                          smart_ptr<const I_PropertyContainer> properties)
{
    // Only a field with no locale yet is given the table's, and that happens before the base's
    // conversion steps run.
    if (!get_Locale())
        put_Parent(smart_ptr<I_Localizable>(AsLocalizable(table.get())), true);
    Field_Imp::FinishConvert(table, type, flags, properties);
    if (!properties)
        return;
    Localizable_Imp::ProcessProperties(properties);
    // A conversion passes the segment size under the name "maxlen"; without that property the size
    // stays as it is.
    if (const smart_ptr<I_Property> maxLen = properties->get_Property(String("maxlen")))
        put_SegmentSize(static_cast<uint32_t>(maxLen->get_Long()));
}

void ZText::ProcessProperties(const smart_ptr<const I_PropertyContainer>& properties)
{
    Field_Imp::ProcessProperties(properties);
    ZBlob::ProcessProperties(properties);
}

void ZText::InitCloned(smart_ptr<const I_Field> source, smart_ptr<I_Table> table)
{
    // The reference cast throws std::bad_cast when the source is not a ZText, before anything in
    // this field has changed.
    const ZText& original = dynamic_cast<const ZText&>(*source);
    Localizable_Imp::InitCloned(original);
    ZBlob::InitCloned(source, table);
    // The clone gets a new text tied to its own locale instead of sharing the source's, whose text
    // follows the source's settings. The locale settings have been copied by this point.
    mText = smart_ptr<Value_text_null>(dynamic_cast<Value_text_null*>(
        internal::CreateValue(kTypeText, kFldNullable, nullptr, static_cast<const I_Localizable*>(this))));
    mPrevText = nullptr;
    MakeConvertValue();
}

// ---- Values in memory ----

smart_ptr<I_Value> ZText::get_Value() const
{
    return smart_ptr<I_Value>(mText.get());
}

void ZText::DropBlobValue()
{
    if (get_BlobNumber() == 0)
        return;
    // FreeUnsaved runs while the number is still in place; clearing the number first would lose
    // track of the chain.
    FreeUnsaved();
    put_BlobNumber(0);
}

smart_ptr<I_Value> ZText::get_Value(EValueAccess access)
{
    if (access == kAccessNone)
        return smart_ptr<I_Value>();
    if (access == kAccessKeepPrevious)
    {
        // The previous value must be saved before DropBlobValue clears the number. If the column
        // names chain 57, 57 is kept as the previous value and the current number becomes 0, so
        // DeleteFromIndex can still read the old text from chain 57.
        CopyValueIntoPrev();
        put_ValueMode(kAccessKeepPrevious);
    }
    else
    {
        put_ValueMode(kAccessPlain);
    }
    DropBlobValue();
    put_IsDirty(true);
    return smart_ptr<I_Value>(mText.get());
}

void ZText::put_Value(smart_ptr<const I_Value> value)
{
    if (IsCalculated())
        return;
    const smart_ptr<I_Value> text = get_Value(kAccessKeepPrevious);
    if (value)
        text->Assign(*value);
    else
        text->put_IsNull(true);
}

void ZText::Assign(const I_Field& source)
{
    if (!IsCalculated())
        put_Value(source.get_Value());
}

bool ZText::get_IsNull() const
{
    return mText->get_IsNull();
}

void ZText::put_IsNull(bool isNull, EValueAccess access)
{
    ZBlob::put_IsNull(isNull, access);
    if (isNull)
        mText->put_IsNull(true);
}

uint32_t ZText::get_MaxLength() const
{
    return mText->get_MaxChars();
}

smart_ptr<I_Value> ZText::CastValueType(const smart_ptr<const I_Value>& value) const
{
    // A value already of the text's type comes back as the same object, not a copy, so changing
    // the result changes the argument. Other types are converted into a clone, which leaves the
    // field's own text alone.
    if (value->get_Type() == mText->get_Type())
        return smart_ptr<I_Value>(const_cast<I_Value*>(value.get()));
    const smart_ptr<I_Value> text = mText->Clone(false);
    text->Assign(*value);
    return text;
}

smart_ptr<Range> ZText::CastRangeType(const smart_ptr<Range>& range) const
{
    return CastRangeEnds(range);
}

bool ZText::CheckIfNewValueDiffer() const
{
    // Chain numbers are compared, not texts. After an edit the current number is 0, so a record
    // that had chain 57 counts as changed even if the same text was put back.
    if (get_BlobValue()->Compare(*get_PrevValue(), kCompareBinary) != 0)
        return true;
    if (get_BlobNumber() != 0)
        return false;
    // Both numbers are 0 here, so the record was NULL before: it differs only if the text now
    // holds something. NULL to "abc" gives true, NULL to NULL gives false.
    return !mText->get_IsNull();
}

// ---- Data on the text ----

void ZText::WriteData(const char* data, uint32_t size)
{
    CheckEncryptionKey_();
    if (IsCalculated())
        return;
    // The size is in bytes; the two extra ones leave room for a terminator, which put_ByteLength
    // does not count. "abc" is 6 bytes in a buffer of 8.
    mText->Resize(size + 2);
    if (size != 0)
        std::memcpy(mText->begin(), data, size);
    mText->put_ByteLength(size);
    mText->put_IsNull(false);
    // Same order as in get_Value: the old chain number is saved before it is cleared.
    CopyValueIntoPrev();
    DropBlobValue();
    put_IsDirty(true);
}

uint32_t ZText::ReadData(char* buffer, uint32_t size) const
{
    if (!buffer || size == 0 || mText->get_IsNull())
        return 0;
    const uint32_t units = mText->get_Length();
    const uint32_t n = 2 * units + 2;
    // The caller passed the text's own buffer, so there is nothing to copy and the full length
    // with terminator is returned.
    if (buffer == reinterpret_cast<const char*>(mText->begin()))
        return n;
    const uint32_t copied = std::min(n, size);
    // The text is copied first and zeros fill what is left for the terminator. "abc" makes n = 8:
    // a size of 8 copies 6 bytes and 2 zeros, while a size of 5 copies 5 bytes, cutting the third
    // unit in half with no terminator.
    const uint32_t text = std::min(copied, 2 * units);
    std::memcpy(buffer, mText->begin(), text);
    if (copied > text)
        std::memset(buffer + text, 0, copied - text);
    return copied;
}

void ZText::DeleteData()
{
    if (IsCalculated())
        return;
    ZBlob::DeleteData();
    mText->put_IsNull(true);
}

// ---- Records ----

uint32_t ZText::ReadTextRecord(uint32_t first, I_Value& value) const
{
    // Number 0 means NULL. An empty text has a chain of size 0 and goes on below, where it ends as
    // a non-NULL value of length 0.
    if (first == 0)
    {
        value.put_IsNull(true);
        return 0;
    }
    const uint32_t size = get_BLOBSize(first);
    Value_string* text = dynamic_cast<Value_string*>(&value);
    if (!text)
    {
        value.put_Allocated(size);
        // A value that isn't text may refuse to grow to the asked size, so the read is cut to the
        // room it really has.
        const uint32_t n = std::min(size, value.get_Allocated());
        if (n != 0)
            readData(first, reinterpret_cast<char*>(value.begin()), n);
        value.put_ByteLength(n);
        value.put_IsNull(false);
        return n;
    }
    I_Converter* converter = get_StorageConverter();
    const smart_ptr<Value_string>& converted = get_ConvertValue();
    // With a converter the stored bytes land in the field's conversion value first; without one
    // they go straight into the caller's text. WriteValue uses the same conversion value, so its
    // content doesn't outlast a call.
    Value_string& target = converter && converted ? *converted : *text;
    MakeRoom(target, size);
    if (size != 0)
        readData(first, reinterpret_cast<char*>(target.begin()), size);
    target.put_ByteLength(size);
    target.put_IsNull(false);
    if (&target != text)
    {
        const uint32_t chars = converted->get_Length();
        // Two bytes are reserved for each unit of the converted length: a length of 5 asks for 10
        // bytes, and MakeRoom adds the terminator.
        MakeRoom(*text, 2 * chars);
        if (chars == 0)
        {
            text->put_ByteLength(0);
            text->put_IsNull(false);
        }
        else
        {
            text->put_String(reinterpret_cast<const char*>(converted->begin()),
                             reinterpret_cast<const char*>(converted->end()), converter);
        }
    }
    // The count is of stored bytes, which differs from the text's UTF-16 size when a converter is
    // used.
    return size;
}

void ZText::ReadValue(uint32_t recId)
{
    if (IsCalculated())
    {
        get_StorageMaster()->ReadValue(recId, smart_ptr<I_Value>(mText.get()));
        put_ValueMode(0);
        return;
    }
    ZBlob::ReadValue(recId);
    // The base has just loaded the record's chain number, which this step needs to find the text.
    ReadTextRecord(get_BlobNumber(), *mText);
}

void ZText::ReadValue(uint32_t recId, const smart_ptr<I_Value>& value) const
{
    if (IsCalculated())
    {
        get_StorageMaster()->ReadValue(recId, value);
        return;
    }
    // A plain number asks for the column itself and gets the chain number; a text value is never
    // treated that way.
    if (value->get_Type() == kTypeULong && value->get_Category() != kCategoryString)
    {
        ZBlob::ReadValue(recId, value);
        return;
    }
    // The chain number goes into a scratch clone, so reading another record leaves the field's
    // current value untouched.
    const smart_ptr<I_Value> first = get_BlobValue()->Clone(false);
    ZBlob::ReadValue(recId, first);
    ReadTextRecord(first->get_IsNull() ? 0 : first->get_ULong(), *value);
}

void ZText::WriteValue(uint32_t recId)
{
    if (IsCalculated())
        return;
    CheckEncryptionKey_();
    I_Converter* converter = get_StorageConverter();
    const smart_ptr<Value_string>& converted = get_ConvertValue();
    if (mText->get_IsNull())
    {
        ZBlob::put_IsNull(true, kAccessKeepPrevious);
    }
    else if (converter && converted)
    {
        // The whole text in the storage encoding: a Text value has no slot to cut it
        // to.
        converted->DoAssignFromUTF16(*mText, converter);
        WriteNewData(reinterpret_cast<const char*>(converted->begin()), converted->get_ByteLength());
    }
    else
    {
        WriteNewData(reinterpret_cast<const char*>(mText->begin()), mText->get_ByteLength());
    }
    // The chain is written before the record, so the column never names a chain that isn't there
    // yet.
    ZBlob::WriteValue(recId);
}

void ZText::WriteValue(uint32_t recId, const smart_ptr<I_Value>& value)
{
    // The field's own text is overwritten, so the current value changes along with the record.
    mText->Assign(*value);
    WriteValue(recId);
}

void ZText::OnDeleteRecord(uint32_t recId)
{
    if (IsCalculated())
        return;
    ZBlob::OnDeleteRecord(recId);
    // The text in memory is cleared only when it belongs to the deleted record.
    if (recId == get_RecID())
        mText->put_IsNull(true);
}

smart_ptr<I_Value> ZText::PrevText()
{
    // One clone is made on first use and then reused, so a later ReadPrevValue or LoadOldValue
    // overwrites the value an earlier call returned.
    if (!mPrevText)
        mPrevText = mText->Clone(false);
    return mPrevText;
}

void ZText::ReadPrevValue(uint32_t recId)
{
    const smart_ptr<I_Value> previous = PrevText();
    get_Statistics()->Increment(Field_Statistics::kReadValue);
    ReadValue(recId, previous);
}

smart_ptr<I_Value> ZText::LoadOldValue(uint32_t recId)
{
    // A dirty field's text already holds the new value, so the old one is read from the storage.
    // Record 0 has nothing stored, and the previous text is returned as it stands.
    if (get_IsDirty())
    {
        if (recId != 0)
            ReadPrevValue(recId);
        return PrevText();
    }
    const smart_ptr<I_Value> previous = PrevText();
    const smart_ptr<I_Table> table = get_Table();
    if (recId == 0 || !table || !table->get_RecordExists(recId))
        return previous;
    if (const smart_ptr<I_Method> method = IsCalculated() ? get_Method() : smart_ptr<I_Method>())
    {
        // The method must be switched back after evaluating, or later evaluations would keep using
        // previous values. The catch below swallows an exception, so the switch back is reached
        // either way.
        method->UsePrevValues(true);
        try
        {
            method->Evaluate(recId, previous);
        }
        catch (...)
        {
            // The previous text keeps what it had.
        }
        method->UsePrevValues(false);
    }
    else
    {
        ReadValue(recId, previous);
    }
    return previous;
}

// ---- Index ----

void ZText::AddToIndex(uint32_t recId)
{
    const smart_ptr<I_Index> index = get_FldStorage()->get_IndexFile(true);
    if (!index)
        return;
    const smart_ptr<I_Value> text(mText.get());
    // A calculated field has no stored text, so its key is computed into the field's text,
    // replacing what was there.
    if (const smart_ptr<I_Method> method = IsCalculated() ? get_Method() : smart_ptr<I_Method>())
        method->Evaluate(recId, text);
    index->AddPair(text, recId);
}

void ZText::DeleteFromIndex(uint32_t recId, bool usePrevious)
{
    const smart_ptr<I_Index> index = get_FldStorage()->get_IndexFile(true);
    if (!index)
        return;
    const smart_ptr<I_Value> text(mText.get());
    if (const smart_ptr<I_Method> method = IsCalculated() ? get_Method() : smart_ptr<I_Method>())
    {
        if (usePrevious)
        {
            method->UsePrevValues(true);
            try
            {
                method->Evaluate(recId, text);
            }
            catch (...)
            {
                // The switch is undone before the exception goes on; unlike in LoadOldValue, a
                // failure here reaches the caller and no pair is deleted.
                method->UsePrevValues(false);
                throw;
            }
            method->UsePrevValues(false);
        }
        else
        {
            method->Evaluate(recId, text);
        }
        index->DeletePair(text, recId);
        return;
    }
    if (!usePrevious)
    {
        index->DeletePair(text, recId);
        return;
    }
    // The index still holds the old text as its key, so that text is read back from the previous
    // chain, which must not have been freed yet. The separate clone keeps the new text in the
    // field intact.
    const smart_ptr<I_Value> old = mText->Clone(false);
    const smart_ptr<I_Value>& previous = get_PrevValue();
    ReadTextRecord(previous->get_IsNull() ? 0 : previous->get_ULong(), *old);
    index->DeletePair(old, recId);
}

smart_ptr<I_IndexStyle> ZText::get_IndexStyle()
{
    // Preparing on each call keeps the style in step with the field's current by-words flag.
    PrepareIndexStyle(CheckFlags(kFldIndexByWords));
    return get_StringIndexStyle();
}

void ZText::put_IndexStyle(smart_ptr<I_IndexStyle> style)
{
    put_StringIndexStyle(style);
    // The style is kept in memory even when the method stops here. ReadProperties relies on this:
    // it sets the style while the schema is being read, with no reindex and no write to the
    // catalogue.
    if (!IsLiveDatabase())
        return;
    Reindex();
    WriteItem(kSysItem_FieldIndexStyleID,
              style && !style->get_IsTemporary() ? static_cast<int32_t>(style->get_ID()) : 0);
}

// ---- Locale ----

bool ZText::get_NeedSwap() const
{
    return FirstVolumeNeedsSwap(*this);
}

void ZText::ReindexWhenAllowed()
{
    // Settings can change before the field has a storage, and then there is no index to rebuild.
    if (get_FldStorage() && IsLiveDatabase())
        Reindex();
}

void ZText::OnSetLocaleName()
{
    // The method is compiled before the reindex, because the new keys are computed by it.
    if (const smart_ptr<I_Method> method = IsCalculated() ? get_Method() : smart_ptr<I_Method>())
        method->Compile();
    ReindexWhenAllowed();
}

void ZText::OnSetStrength()
{
    ReindexWhenAllowed();
}

void ZText::OnSetStorageEncoding()
{
    // The reindex reads the records through the conversion value, so that value must fit the new
    // encoding first.
    MakeConvertValue();
    ReindexWhenAllowed();
}

// ---- Ciphers ----

void ZText::PropagateEncryptionAttributes()
{
    ZBlob::PropagateEncryptionAttributes();
    if (const smart_ptr<FldStorage>& storage = get_FldStorage())
        AssignEncryptionAttributes(FileUnder(storage->get_IndexFile(false).get()), true);
}

void ZText::ApplyEncryptionAttributes()
{
    ZBlob::ApplyEncryptionAttributes();
    const smart_ptr<FldStorage>& storage = get_FldStorage();
    const smart_ptr<I_Index> index = storage ? storage->get_IndexFile(true) : smart_ptr<I_Index>();
    const smart_ptr<I_File> file = FileUnder(index.get());
    // FileUnder gives null both when there is no index and when the index isn't a logical file;
    // either way only the segment file's attributes apply.
    if (!file)
        return;
    AssignEncryptionAttributes(file, false);
    // Only an embedded file is told to apply its attributes here; another kind just has them
    // assigned.
    if (I_File_Embedded* embedded = static_cast<I_File_Embedded*>(file->QueryInterface(IID_I_File_Embedded)))
        embedded->ApplyEncryptionAttributes();
}

// ---- Catalogue ----

void ZText::WriteProperties()
{
    if (!CanWriteItems())
        return;
    Localizable_Imp::WriteProperties();
    ZBlob::WriteProperties();
    const smart_ptr<I_IndexStyle>& style = get_StringIndexStyle();
    WriteItem(kSysItem_FieldIndexStyleID,
              style && !style->get_IsTemporary() ? static_cast<int32_t>(style->get_ID()) : 0);
}

void ZText::WriteProperties_Flags()
{
    if (!CanWriteItems())
        return;
    Field_Imp::WriteProperties_Flags();
    WriteFlagItem(kSysItem_ByWords, get_IndexByWords());
}

void ZText::ReadProperties()
{
    ZBlob::ReadProperties();
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema)
        return;
    // The index made with the field is made again when the settings just read differ.
    const bool settingsChanged = Localizable_Imp::ReadProperties();
    const smart_ptr<FldStorage>& storage = get_FldStorage();
    if (settingsChanged && storage && storage->get_IndexFile(false))
        storage->RemakeIndexInstance();
    const int32_t styleId = schema->GetPropertyAsLong(AsStorable(), kSysItem_FieldIndexStyleID, nullptr);
    // The style comes after the locale settings and any remaking of the index. ID 0 stands for no
    // style or a temporary one, so nothing is looked up for it.
    if (get_Indexed() && styleId != 0)
    {
        const smart_ptr<I_Table> table = get_Table();
        const smart_ptr<I_Database> database = table ? table->get_Database() : smart_ptr<I_Database>();
        if (database)
            put_IndexStyle(database->get_IndexStyle(static_cast<uint32_t>(styleId)));
    }
}

void ZText::CollectProperties(uint16_t& flags, smart_ptr<I_PropertyContainer>& properties)
{
    Field_Imp::CollectProperties(flags, properties);
    // The bit is added to the flags the base has collected; a missing or zero item leaves them
    // unchanged.
    if (get_Schema()->GetPropertyAsLong(AsStorable(), kSysItem_ByWords, nullptr) != 0)
        flags |= kFldIndexByWords;
}

void ZText::Check_AllFlags_Presented_In_Schema()
{
    Field_Imp::Check_AllFlags_Presented_In_Schema();
    // Both sides are compared as true or false, so any nonzero item matches a field indexed by
    // words. A mismatch in either direction throws.
    if ((get_Schema()->GetPropertyAsLong(AsStorable(), kSysItem_ByWords, nullptr) != 0) != get_IndexByWords())
        throw xFieldError(kErrFieldWrongAttribute, get_Name().c_str(), u"IndexByWords");
}

} // namespace qmx
