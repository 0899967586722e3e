/*
 * Gives text fields their by-words index setting, the conversion of values to the storage
 * encoding, and the starts-with, ends-with and contains searches. The methods reach the field
 * through its interface and go on from there to its storage, index and table. The three searches
 * share one template, which either asks the index or scans records with a predicate. A change of
 * the by-words setting updates the index style, the storage flag and the schema before the index
 * is rebuilt.
 */
#include "engine/schema/fields/FldString_Imp.h"

#include <algorithm>
#include <string>

#include "base/errors/xException.h"
#include "base/io/I_Property.h"
#include "base/object/I_IndexStyle.h"
#include "base/text/I_Converter.h"
#include "base/text/I_Localizable.h"
#include "base/values/Value_string.h"
#include "base/object/I_Database.h"
#include "base/sets/BitSet.h"
#include "engine/index/I_Index.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/interfaces/I_Schema.h"
#include "engine/interfaces/I_SchemaStorable.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/schema/fields/DecimalDigits.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/Field_Imp.h"
#include "engine/index/predicates/Predicate_Field_Text.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_DatabaseStorage.h"
#include "engine/storage/volumes/I_Volume.h"

namespace qmx
{

namespace
{

// The one search mode that FindText answers from the index; with another value it scans, even if
// an index exists.
constexpr ESearch kSearchIndexed = static_cast<ESearch>(0);
constexpr uint32_t kTypeText = 24;

// "_tmp_<table ID>_<field ID>", the name of a field's own temporary index style, made
// in one piece: every indexed text field of every table opened makes one.
String TemporaryStyleName(int32_t tableId, uint32_t fieldId)
{
    static constexpr UChar kPrefix[] = u"_tmp_";
    // The longest name takes 27 units: 5 for the prefix, 1 for a minus sign, 10 digits, 1
    // underscore and 10 digits. Table -7 and field 3 give "_tmp_-7_3". No terminating zero is
    // written, as the String gets the length.
    UChar name[32];
    UChar* end = std::copy(kPrefix, kPrefix + 5, name);
    if (tableId < 0)
        *end++ = u'-';
    // Subtracting in unsigned arithmetic gives the magnitude of every negative ID. Negating the
    // lowest int32_t as a signed number would overflow; here it gives 2147483648.
    end = WriteDecimal(end, tableId < 0 ? 0u - static_cast<uint32_t>(tableId) : static_cast<uint32_t>(tableId));
    *end++ = u'_';
    end = WriteDecimal(end, fieldId);
    return String(name, static_cast<int32_t>(end - name));
}

// The bytes the first `units` units of the text take in the converter's encoding.
int32_t ConvertedSize(I_Converter& converter, const UChar* text, int32_t units)
{
    int32_t status = 0;
    // With no target and capacity 0 the call only measures. The status is dropped, since only the
    // size matters here.
    return converter.fromUChars(nullptr, 0, text, units, &status);
}

} // namespace

Prop_ByWords::Prop_ByWords() : PropertyBoolean(u"bywords")
{
    put_Boolean(true);
}

// Follows field, table, database and storage to volume 0; a missing link anywhere on the way gives
// false.
bool FirstVolumeNeedsSwap(const I_FieldEx& field)
{
    const smart_ptr<I_TableEx> table = field.get_TableEx();
    const smart_ptr<I_DatabaseEx> database = table ? table->get_DatabaseEx() : smart_ptr<I_DatabaseEx>();
    const smart_ptr<I_DatabaseStorage> storage = database ? database->get_Storage() : smart_ptr<I_DatabaseStorage>();
    const smart_ptr<I_Volume> volume = storage ? storage->get_Volume(0, false) : smart_ptr<I_Volume>();
    return volume && volume->get_NeedSwap();
}

FldString_Imp::~FldString_Imp()
{
    mIndexStyle = nullptr;
    mConvertValue = nullptr;
}

// A style set here is used instead of a temporary one, and PrepareIndexStyle changes its options
// in place. After a null, the next PrepareIndexStyle makes a temporary style.
void FldString_Imp::put_StringIndexStyle(const smart_ptr<I_IndexStyle>& style)
{
    mIndexStyle = style;
}

// The value is the reusable target of ConvertToStorageEncoding, and its storage size sets the
// limit in bytes. With null, values pass through unconverted.
void FldString_Imp::put_ConvertValue(const smart_ptr<Value_string>& value)
{
    mConvertValue = value;
}

// Callers use the result without a null test, so the object must answer IID_I_FieldEx.
I_FieldEx* FldString_Imp::Field() const
{
    return static_cast<I_FieldEx*>(QueryInterface(IID_I_FieldEx));
}

bool FldString_Imp::get_IndexByWords() const
{
    const smart_ptr<I_FldStorage> storage = Field()->get_Storage();
    return storage && (storage->get_Flags() & kFldIndexByWords) != 0;
}

// Decided by the field's own value object; a value that is not text gives false.
bool FldString_Imp::get_IsSingleByte() const
{
    const smart_ptr<I_Value> value = Field()->get_Value();
    const Value_string* text = dynamic_cast<const Value_string*>(value.get());
    return text && text->get_IsSingleByte();
}

void FldString_Imp::PrepareIndexStyle(bool byWords)
{
    if (!mIndexStyle)
    {
        I_FieldEx* field = Field();
        const smart_ptr<I_TableEx> table = field->get_TableEx();
        const smart_ptr<I_Database> database = table ? table->get_Database() : smart_ptr<I_Database>();
        // Without a table or database no style can be made, and the field stays without one.
        if (!database)
            return;
        mIndexStyle = database->CreateIndexStyle(TemporaryStyleName(table->get_ID(), field->get_ID()), true);
        if (!mIndexStyle)
            return;
    }
    I_PropertyContainer* options =
        static_cast<I_PropertyContainer*>(mIndexStyle->QueryInterface(IID_I_PropertyContainer));
    if (!options)
        return;
    const bool present = options->get_Property(u"byWords") != nullptr;
    if (!byWords && present)
        options->Remove(u"byWords");
    else if (byWords && !present)
        options->Add(smart_ptr<I_Property>(new Prop_ByWords()));
}

void FldString_Imp::put_IndexByWords(bool byWords)
{
    if (byWords == get_IndexByWords())
        return;
    PrepareIndexStyle(byWords);
    I_FieldEx* field = Field();
    const smart_ptr<I_FldStorage> storage = field->get_Storage();
    if (byWords)
        storage->put_Flags(kFldIndexByWords);
    else
        storage->ClearFlags(kFldIndexByWords);
    const I_SchemaStorable* self = static_cast<const I_SchemaStorable*>(QueryInterface(IID_I_SchemaStorable));
    const smart_ptr<I_TableEx> table = field->get_TableEx();
    // The setting of a temporary table is not recorded in the schema.
    if (self && self->get_Schema() && table && !table->get_IsTemporary())
        self->get_Schema()->SetProperty(smart_ptr<I_SchemaStorable>(const_cast<I_SchemaStorable*>(self)),
                                        kSysItem_ByWords, byWords ? 1 : 0);
    // Reindexing comes last, when the style and the storage flag already hold the new setting.
    storage->Reindex();
}

String FldString_Imp::SplitToWords(const String& text)
{
    const smart_ptr<I_FldStorage> storage = Field()->get_Storage();
    const smart_ptr<I_Index> index = storage ? storage->get_IndexFile(true) : smart_ptr<I_Index>();
    return index ? index->SplitToWords(String(text)) : String();
}

// Returns either the argument itself or the shared mConvertValue, which the next call overwrites,
// so a caller must finish with the result before converting another value.
const Value_string* FldString_Imp::ConvertToStorageEncoding(const Value_string* value)
{
    const I_Localizable* localizable = static_cast<const I_Localizable*>(QueryInterface(IID_I_Localizable));
    I_Converter* converter = localizable ? localizable->get_StorageConverter() : nullptr;
    if (!converter || !mConvertValue)
        return value;
    Value_string& converted = *mConvertValue;
    if (value->get_IsNull())
    {
        converted.put_IsNull(true);
        return mConvertValue.get();
    }
    const UChar* units = reinterpret_cast<const UChar*>(value->begin());
    const int32_t length = static_cast<int32_t>(value->get_Length());
    // Two limits apply: the conversion may write up to the allocated bytes, but the result must
    // fit the storage size.
    const int32_t room = static_cast<int32_t>(converted.get_StorageSize());
    char* const bytes = reinterpret_cast<char*>(converted.begin());
    const int32_t capacity = static_cast<int32_t>(converted.get_Allocated());
    converted.put_IsNull(false);
    int32_t status = 0;
    int32_t produced = converter->fromUChars(bytes, capacity, units, length, &status);
    if (produced > room)
    {
        // The longest prefix of whole characters whose bytes fit the slot: the size
        // of a prefix never shrinks as it grows, so a binary search over the unit
        // count finds it; a prefix never ends between the two units of a surrogate
        // pair.
        int32_t low = 0;
        int32_t high = length;
        while (low < high)
        {
            // Rounds up so that the range always shrinks: with low 3 and high 4, rounding down
            // would try 3 again without end. For four characters of 2 bytes and a room of 5, it
            // tries 2 (4 bytes, fits), then 3 (6 bytes, too long), and ends with 2.
            const int32_t middle = low + (high - low + 1) / 2;
            if (ConvertedSize(*converter, units, middle) <= room)
                low = middle;
            else
                high = middle - 1;
        }
        // A prefix ending in a high surrogate has lost its second half, so that unit is dropped
        // too.
        if (low > 0 && (units[low - 1] & 0xFC00) == 0xD800)
            --low;
        // Cleared so that a status left by the first conversion cannot affect this one.
        status = 0;
        produced = converter->fromUChars(bytes, capacity, units, low, &status);
    }
    // A negative result is stored as length 0.
    converted.put_ByteLength(static_cast<uint32_t>(produced > 0 ? produced : 0));
    return mConvertValue.get();
}

// Predicate and `find` must express the same match, because the search mode and the presence of an
// index decide which one runs. Null means no match on the indexed path, and is also returned for a
// pattern that cannot be compared.
template <class Predicate>
smart_ptr<BitSet> FldString_Imp::FindText(const smart_ptr<const I_Value>& pattern,
                                          const smart_ptr<const BitSet>& selection, ESearch search,
                                          IndexTextSearch find) const
{
    I_FieldEx* field = Field();
    const smart_ptr<I_Value> value = field->get_Value();
    // A pattern longer than the field's values matches none of them; a Text field's
    // values have no such bound.
    if (field->get_Type() != kTypeText && ExceedsFieldValues(*pattern, *value))
        return nullptr;
    const smart_ptr<I_FldStorage> storage = field->get_Storage();
    const smart_ptr<I_Index> index = storage ? storage->get_IndexFile(true) : smart_ptr<I_Index>();
    const smart_ptr<I_TableEx> table = field->get_TableEx();
    if (index && search == kSearchIndexed)
    {
        // The index searches the whole table; the caller's selection narrows the result
        // afterwards.
        smart_ptr<BitSet> found = ((*index).*find)(pattern, table->get_PhysicalRecordCount());
        if (found && selection)
            found->Intersection(*selection);
        field->get_Statistics()->Increment(Field_Statistics::kFindIndexed);
        // An empty set becomes null, so callers have one form of "nothing found" to test.
        return found && !found->get_IsEmpty() ? found : smart_ptr<BitSet>();
    }
    const Value_string* text = dynamic_cast<const Value_string*>(pattern.get());
    if (!text)
        return nullptr;
    // The pattern compares under the field's locale and collation; the caller's
    // pattern is left as it was.
    const smart_ptr<I_Value> copy = text->Clone(true);
    const Value_string* fieldText = dynamic_cast<const Value_string*>(value.get());
    if (fieldText)
        static_cast<Value_string&>(*copy).put_Localizable(fieldText->get_Localizable());
    // The predicate is built from the local copy, which lives until the scan has returned.
    const smart_ptr<Predicate_Field> predicate(new Predicate(*copy));
    return dynamic_cast<const Field_Imp&>(*field).Find_NotIndexed(selection, predicate, true, nullptr);
}

smart_ptr<BitSet> FldString_Imp::FindStartsWith(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                                ESearch search) const
{
    return FindText<Predicate_Field_StartsWith_Value>(pattern, selection, search, &I_Index::FindStartsWith);
}

smart_ptr<BitSet> FldString_Imp::FindEndsWith(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                              ESearch search) const
{
    return FindText<Predicate_Field_EndsWith_Value>(pattern, selection, search, &I_Index::FindEndsWith);
}

smart_ptr<BitSet> FldString_Imp::FindContains(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                              ESearch search) const
{
    return FindText<Predicate_Field_Contains_Value>(pattern, selection, search, &I_Index::FindContains);
}

} // namespace qmx
