/*
 * Gives bounded binary fields their value, length limits, catalogue item and casts. MakeValue
 * settles the maximum length from the creation properties, and the other methods then measure
 * against it. CheckIndexable is the common gate before indexing, file creation and lengthening,
 * and each caller runs it ahead of the base class's work, so a refusal leaves the field as it was.
 * The length is written to the catalogue by WriteProperties, and CollectProperties and the schema
 * check read it back from there.
 */
#include "engine/schema/fields/ZBinary.h"

#include "base/errors/xException.h"
#include "base/io/I_Property.h"
#include "base/io/NamedProperties.h"
#include "base/sets/Range.h"
#include "base/values/I_ValueBinary.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_Schema.h"
#include "engine/schema/fields/FieldFlags.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFieldWrongAttribute = 0x8050F; // ERR_FIELD_WRONG_ATTRIBUTE
constexpr uint32_t kErrMaxLengthTooBig = 0x80511;     // ERR_FIELD_MAX_LENGTH_TOO_BIG

// The data length in front of an index form.
constexpr uint32_t kIndexLengthBytes = 2;

} // namespace

// The length given here holds only until MakeValue or ChangeMaxLength replaces it.
ZBinary::ZBinary(const String& name, uint32_t maxLength) : Field_Imp(name), mMaxLength(maxLength) {}

ZBinary::~ZBinary() = default;

const INTERFACE_ITEM* ZBinary::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Field, OffsetOf<I_Field>(this)},
                                           {IID_I_FieldEx, OffsetOf<I_FieldEx>(this)},
                                           {IID_I_Encryptable, OffsetOf<I_Encryptable>(this)},
                                           {IID_I_EncryptableEx, OffsetOf<I_EncryptableEx>(this)},
                                           {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                           {IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)},
                                           {0, 0}};
    return table;
}

void ZBinary::MakeValue(uint32_t, uint16_t flags, const smart_ptr<const I_PropertyContainer>& properties)
{
    uint32_t length = kDefaultMaxLength;
    if (const smart_ptr<I_Property> maxLen =
            properties ? properties->get_Property(String("maxLen")) : smart_ptr<I_Property>())
    {
        const int32_t given = maxLen->get_Long();
        // The sign is tested before the cast: -1 would become 4294967295, and the cut below would
        // quietly turn it into the longest length instead of refusing it.
        if (given < 0)
            throw xFieldError(kErrMaxLengthTooBig, get_Name().c_str());
        length = static_cast<uint32_t>(given);
    }
    // The default of 40 passes through this bound as well as a given length.
    if (length > get_LongestMaxLength())
        length = get_LongestMaxLength();
    const smart_ptr<I_Value> value(internal::CreateValue(get_ValueType(), flags, &length));
    put_OwnValue(value);
    mMaxLength = length;
}

// The limit itself is allowed: 2046 passes and 2047 throws, while a field that is not indexed
// passes with any length.
void ZBinary::CheckIndexable(bool indexed, uint32_t maxLength) const
{
    if (indexed && maxLength > kLongestIndexed)
        throw xFieldError(kErrMaxLengthTooBig, get_Name().c_str());
}

void ZBinary::put_Indexed(bool indexed)
{
    CheckIndexable(indexed, get_MaxLength());
    Field_Imp::put_Indexed(indexed);
}

void ZBinary::put_Unique(bool unique)
{
    CheckIndexable(unique, get_MaxLength());
    Field_Imp::put_Unique(unique);
}

void ZBinary::MakeNewFiles(bool creating)
{
    // Tested before the base makes any file, so a refused field leaves none behind.
    CheckIndexable(get_Indexed(), get_MaxLength());
    Field_Imp::MakeNewFiles(creating);
}

bool ZBinary::ChangeMaxLength(uint32_t length)
{
    if (length > get_LongestMaxLength())
        throw xFieldError(kErrMaxLengthTooBig, get_Name().c_str());
    // The new length is tested, not the current one; both tests come before the base changes
    // anything.
    CheckIndexable(get_Indexed(), length);
    const bool result = Field_Imp::put_MaxLength(length);
    mMaxLength = length;
    return result;
}

smart_ptr<I_PropertyContainer> ZBinary::get_Properties() const
{
    const smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
    properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(get_MaxLength())));
    return properties;
}

void ZBinary::CollectProperties(uint16_t& flags, smart_ptr<I_PropertyContainer>& properties)
{
    Field_Imp::CollectProperties(flags, properties);
    const int32_t maxLength = get_Schema()->GetPropertyAsLong(AsStorable(), kSysItem_MaxLength, nullptr);
    AddCollected(properties, smart_ptr<I_Property>(new Prop_MaxLen(static_cast<uint32_t>(maxLength))));
}

void ZBinary::Check_AllFlags_Presented_In_Schema()
{
    Field_Imp::Check_AllFlags_Presented_In_Schema();
    const int32_t stored = get_Schema()->GetPropertyAsLong(AsStorable(), kSysItem_MaxLength, nullptr);
    if (static_cast<uint32_t>(stored) != get_MaxLength())
        throw xFieldError(kErrFieldWrongAttribute, get_Name().c_str(), u"MaxLength");
}

void ZBinary::WriteProperties()
{
    // When items cannot be written, the base's items are left out too, not just the length.
    if (!CanWriteItems())
        return;
    Field_Imp::WriteProperties();
    WriteItem(kSysItem_MaxLength, static_cast<int32_t>(mMaxLength));
}

smart_ptr<I_Value> ZBinary::CastValueType(const smart_ptr<const I_Value>& value) const
{
    if (value->get_Type() == get_ValueType() || value->get_Category() != kCategoryBinary)
        return Field_Imp::CastValueType(value);
    // The cast value is sized by the source and not by the field: 60 bytes cast for a field of 40
    // stay 60 bytes, so they cannot match a stored value by being cut.
    uint32_t length = value->get_Length();
    const bool isNull = value->get_IsNull();
    const smart_ptr<I_Value> cast(internal::CreateValue(get_ValueType(), isNull ? kFldNullable : 0, &length));
    I_ValueBinary* bytes = static_cast<I_ValueBinary*>(cast->QueryInterface(IID_I_ValueBinary));
    // A null or empty source has no bytes to copy, so begin() is not asked for.
    if (!isNull && length != 0)
        bytes->put_Data(value->begin(), length);
    return cast;
}

smart_ptr<Range> ZBinary::CastRangeType(const smart_ptr<Range>& range) const
{
    return CastRangeEnds(range);
}

smart_ptr<I_Value> ZBinary::get_IndexValue() const
{
    // For a maximum length of 40 the room is 42 bytes.
    uint32_t room = get_MaxLength() + kIndexLengthBytes;
    return smart_ptr<I_Value>(internal::CreateValue(get_ValueType(), 0, &room));
}

} // namespace qmx
