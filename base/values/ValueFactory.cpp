/*
 * Makes values from a numeric type code. A registry maps codes to factory functions, small codes
 * in a directly indexed table and the rest in a map, and RegisterStandardValues has to fill it
 * before CreateValue can return anything for the standard codes. CreateValue finds the factory and
 * passes on the nullable bit and two untyped pointers; the factory reads them as its type expects,
 * through shared templates that choose between a plain and a nullable class. CreateReceivedValue
 * and the text shorthands only prepare these arguments and then take the same path. The result is
 * a raw pointer that the caller takes over.
 */
#include "base/values/ValueFactory.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "base/values/DTFormat.h"
#include "base/values/Value_Nullable.h"
#include "base/values/Value_Numeric.h"
#include "base/values/Value_Raw.h"
#include "base/values/Value_approximate.h"
#include "base/values/Value_date.h"
#include "base/values/Value_datetime.h"
#include "base/values/Value_string.h"
#include "base/values/Value_time.h"

namespace qmx
{

ValueFactoryRegistry gValueFactory;

ValueFactoryRegistry& ValueFactoryRegistry::operator=(const Map& entries)
{
    // Clearing comes first because emplace refuses a code that is already present; without it old
    // factories would win over the new entries.
    clear();
    for (const auto& entry : entries)
        emplace(entry.first, entry.second);
    return *this;
}

ValueFactoryRegistry::operator Map() const
{
    // The map holds only codes from kDirectCodes up, so the table entries added below can't
    // collide with the ones copied here.
    Map entries(mOthers);
    for (uint32_t type = 0; type < kDirectCodes; ++type)
        if (mDirect[type])
            entries.emplace(type, mDirect[type]);
    return entries;
}

bool ValueFactoryRegistry::emplace(uint32_t type, ValueFactory factory)
{
    // The range check guards the array index: code 63 goes to the table, code 64 to the map.
    if (type >= kDirectCodes)
        return mOthers.emplace(type, factory).second;
    if (mDirect[type])
        return false;
    mDirect[type] = factory;
    // size() adds this counter to the map's size instead of scanning the table, so every change of
    // a slot between empty and filled must adjust it.
    ++mDirectCount;
    return true;
}

ValueFactory ValueFactoryRegistry::at(uint32_t type) const
{
    // Built on find, so table and map codes fail alike; an empty slot and an absent map entry both
    // end in the throw.
    if (const ValueFactory factory = find(type))
        return factory;
    throw std::out_of_range("no value factory for the type code");
}

size_t ValueFactoryRegistry::erase(uint32_t type)
{
    if (type >= kDirectCodes)
        return mOthers.erase(type);
    // An empty slot returns before the counter is touched; otherwise erasing an absent code would
    // make the unsigned count too small or wrap it below 0.
    if (!mDirect[type])
        return 0;
    mDirect[type] = nullptr;
    --mDirectCount;
    return 1;
}

void ValueFactoryRegistry::clear()
{
    std::fill(std::begin(mDirect), std::end(mDirect), nullptr);
    // The counter is reset together with the table, as size() and empty() rely on it.
    mDirectCount = 0;
    mOthers.clear();
}

bool RegisterValue(uint32_t type, ValueFactory factory)
{
    return gValueFactory.emplace(type, factory);
}

namespace
{

// The number behind an untyped argument, read at once; `absent` for a null one.
// The bytes are copied, so the caller's object need be neither of type T nor aligned.
template <class T> T ArgumentOr(const void* argument, T absent)
{
    // A non-null argument must point to at least sizeof(T) readable bytes: 2 for a precision, 4
    // for a character count. Nothing here can check that.
    if (!argument)
        return absent;
    T value;
    std::memcpy(&value, argument, sizeof value);
    return value;
}

// Lends the localizable argument to a value's constructor without touching its
// count: the value keeps no reference, and a holder that took one and dropped it
// again would delete a localizable whose count was 0.
class LocalizableArgument
{
public:
    // The cast from void applies no pointer adjustment, so the argument must have been an
    // I_Localizable pointer when it was turned into void, not a pointer to a derived class. A null
    // argument gives an empty holder.
    explicit LocalizableArgument(const void* argument)
        : mHolder(static_cast<I_Localizable*>(const_cast<void*>(argument)), false)
    {
    }
    // Detaching empties the holder before its own destructor runs, which would otherwise release a
    // reference that was never taken.
    ~LocalizableArgument() { mHolder.detach(); }
    LocalizableArgument(const LocalizableArgument&) = delete;
    LocalizableArgument& operator=(const LocalizableArgument&) = delete;

    // The reference is to the member, so it is valid only while this object lives; the factories
    // keep the object in a local variable across the constructor call.
    const smart_ptr<I_Localizable>& get() const { return mHolder; }

private:
    smart_ptr<I_Localizable> mHolder;
};

// T alone fixes the storage, while the code and category are template arguments of the class. This
// lets Medium and Long share int32_t and still be distinct types.
template <uint32_t kCode, VALUE_CATEGORY kCategory, class T> I_Value* MakeNumeric(bool nullable)
{
    using Policy = policyInPlace<type_traits<T>>;
    if (nullable)
        return new Value_Numeric_Nullable<kCode, kCategory, Policy>();
    return new Value_Numeric<kCode, kCategory, Policy>();
}

template <class Plain, class Nullable>
I_Value* MakeApproximate(bool nullable, const void* first, const void* second, uint16_t precision, uint16_t scale)
{
    // The parameters arrive holding the type's defaults and are replaced one by one, so a caller
    // may give a precision and leave the scale null, or the reverse.
    precision = ArgumentOr(first, precision);
    scale = ArgumentOr(second, scale);
    if (nullable)
        return new Nullable(precision, scale);
    return new Plain(precision, scale);
}

// A given format is kept by the value, an absent one replaced by the value's own.
template <class Plain, class Nullable> I_Value* MakeDateTime(bool nullable, const void* first)
{
    // Unlike the numeric arguments, the format is not copied here: the pointer itself goes to the
    // constructor, null included.
    const auto* format = static_cast<const DTFormat*>(first);
    if (nullable)
        return new Nullable(format);
    return new Plain(format);
}

I_Value* MakeString(bool nullable, const void* first, const void* second, int32_t defaultChars)
{
    // The type code is not passed in, so String and VarChar produce the same classes and differ
    // only in the default room, 20 against 2044 characters.
    const int32_t maxChars = ArgumentOr(first, defaultChars);
    const LocalizableArgument localizable(second);
    if (nullable)
        return new Value_string_null(maxChars, localizable.get());
    return new Value_string(maxChars, localizable.get());
}

// An absent size makes a value without a buffer, as a size of 0 does.
template <uint32_t kCode> I_Value* MakeBinary(bool nullable, const void* first, uint32_t overhead)
{
    using Traits = type_traits<uint8_t>;
    // The type is spelled out because the literal 0 would otherwise make T deduce to int.
    const uint32_t size = ArgumentOr<uint32_t>(first, 0);
    if (nullable)
        return new Value_Raw_Null_T<Traits, kCode>(size, overhead);
    return new Value_Raw_T<Traits, kCode>(size, overhead);
}

// Storage overhead of a stored binary value: Fixed Binary keeps a 2-byte length.
constexpr uint32_t kFixedBinaryOverhead = 2;
constexpr uint32_t kVarBinaryOverhead = 0;

} // namespace

// The unnamed arguments are ignored but must stay in the signature, since the function has to
// match ValueFactory to be entered in the registry.
I_Value* CreateValueBoolean(bool nullable, const void*, const void*)
{
    return MakeNumeric<kTypeBoolean, kCategoryUnsigned, bool>(nullable);
}

I_Value* CreateValueByte(bool nullable, const void*, const void*)
{
    return MakeNumeric<kTypeByte, kCategoryUnsigned, uint8_t>(nullable);
}

I_Value* CreateValueShort(bool nullable, const void*, const void*)
{
    return MakeNumeric<kTypeShort, kCategorySigned, int16_t>(nullable);
}

I_Value* CreateValueUShort(bool nullable, const void*, const void*)
{
    return MakeNumeric<kTypeUShort, kCategoryUnsigned, uint16_t>(nullable);
}

I_Value* CreateValueMedium(bool nullable, const void*, const void*)
{
    return MakeNumeric<kTypeMedium, kCategorySigned, int32_t>(nullable);
}

I_Value* CreateValueUMedium(bool nullable, const void*, const void*)
{
    return MakeNumeric<kTypeUMedium, kCategoryUnsigned, uint32_t>(nullable);
}

I_Value* CreateValueLong(bool nullable, const void*, const void*)
{
    return MakeNumeric<kTypeLong, kCategorySigned, int32_t>(nullable);
}

I_Value* CreateValueULong(bool nullable, const void*, const void*)
{
    return MakeNumeric<kTypeULong, kCategoryUnsigned, uint32_t>(nullable);
}

I_Value* CreateValueLLong(bool nullable, const void*, const void*)
{
    return MakeNumeric<kTypeLLong, kCategorySigned, int64_t>(nullable);
}

I_Value* CreateValueULLong(bool nullable, const void*, const void*)
{
    return MakeNumeric<kTypeULLong, kCategoryUnsigned, uint64_t>(nullable);
}

// Has its own code in the class although the storage is that of Unsigned Long; RecID, by contrast,
// is registered with the Unsigned Long factory itself.
I_Value* CreateValueObjectPtr(bool nullable, const void*, const void*)
{
    return MakeNumeric<kTypeObjectPtr, kCategoryUnsigned, uint32_t>(nullable);
}

I_Value* CreateValueFloat(bool nullable, const void* first, const void* second)
{
    return MakeApproximate<Value_float, Value_float_null>(nullable, first, second, gFloatDefaultPrecision,
                                                          gFloatDefaultScale);
}

I_Value* CreateValueDouble(bool nullable, const void* first, const void* second)
{
    return MakeApproximate<Value_double, Value_double_null>(nullable, first, second, gDoubleDefaultPrecision,
                                                            gDoubleDefaultScale);
}

I_Value* CreateValueDate(bool nullable, const void* first, const void*)
{
    return MakeDateTime<Value_date, Value_date_null>(nullable, first);
}

I_Value* CreateValueTime(bool nullable, const void* first, const void*)
{
    return MakeDateTime<Value_time, Value_time_null>(nullable, first);
}

I_Value* CreateValueDateTime(bool nullable, const void* first, const void*)
{
    return MakeDateTime<Value_datetime, Value_datetime_null>(nullable, first);
}

I_Value* CreateValueString(bool nullable, const void* first, const void* second)
{
    return MakeString(nullable, first, second, 20);
}

I_Value* CreateValueVarChar(bool nullable, const void* first, const void* second)
{
    return MakeString(nullable, first, second, 2044);
}

// Always nullable: a Text value stands for a column that may hold no text.
I_Value* CreateValueText(bool, const void* first, const void* second)
{
    const LocalizableArgument localizable(second);
    // Owned here until returned: ResizeChars throws for a room beyond 32 bits.
    std::unique_ptr<Value_text_null> text(new Value_text_null(localizable.get()));
    // Without a first argument the room set by the constructor stays. The fallback passed to
    // ArgumentOr is not reached here, because the pointer has just been tested.
    if (first)
        text->ResizeChars(ArgumentOr<int32_t>(first, Value_text_null::kDefaultChars));
    // Gives up ownership, so the caller receives the bare pointer as from the other factories.
    return text.release();
}

I_Value* CreateValueFixedBinary(bool nullable, const void* first, const void*)
{
    return MakeBinary<kTypeFixedBinary>(nullable, first, kFixedBinaryOverhead);
}

I_Value* CreateValueVarBinary(bool nullable, const void* first, const void*)
{
    return MakeBinary<kTypeVarBinary>(nullable, first, kVarBinaryOverhead);
}

// BLOB and Picture values stand for the reference of the stored data: a null
// Unsigned Long whatever the arguments.
I_Value* CreateValueBLOB(bool, const void*, const void*)
{
    return MakeNumeric<kTypeULong, kCategoryUnsigned, uint32_t>(true);
}

I_Value* CreateValuePicture(bool, const void*, const void*)
{
    return MakeNumeric<kTypeULong, kCategoryUnsigned, uint32_t>(true);
}

namespace internal
{

void RegisterStandardValues()
{
    // RecID and OID reuse the factories of Unsigned Long and Unsigned LLong, so their values carry
    // those codes and not the one asked for.
    static const std::pair<uint32_t, ValueFactory> kStandard[] = {
        {kTypeBoolean, CreateValueBoolean},     {kTypeByte, CreateValueByte},
        {kTypeShort, CreateValueShort},         {kTypeUShort, CreateValueUShort},
        {kTypeMedium, CreateValueMedium},       {kTypeUMedium, CreateValueUMedium},
        {kTypeLong, CreateValueLong},           {kTypeULong, CreateValueULong},
        {kTypeLLong, CreateValueLLong},         {kTypeULLong, CreateValueULLong},
        {kTypeFloat, CreateValueFloat},         {kTypeDouble, CreateValueDouble},
        {kTypeDate, CreateValueDate},           {kTypeTime, CreateValueTime},
        {kTypeDateTime, CreateValueDateTime},   {kTypeString, CreateValueString},
        {kTypeVarChar, CreateValueVarChar},     {kTypeFixedBinary, CreateValueFixedBinary},
        {kTypeVarBinary, CreateValueVarBinary}, {kTypeBLOB, CreateValueBLOB},
        {kTypePicture, CreateValuePicture},     {kTypeText, CreateValueText},
        {kTypeObjectPtr, CreateValueObjectPtr}, {kTypeRecID, CreateValueULong},
        {kTypeOID, CreateValueULLong},
    };
    // The answer is ignored on purpose of the first-wins rule: a code registered before this call
    // keeps its factory.
    for (const auto& entry : kStandard)
        RegisterValue(entry.first, entry.second);
}

I_Value* CreateValue(uint32_t type, uint16_t flags, const void* first, const void* second, bool remote)
{
    const ValueFactory factory = gValueFactory.find(type);
    if (!factory)
        return nullptr;
    // Only bit 0 counts: flags 3 gives a nullable value, flags 2 a plain one. Text, BLOB and
    // Picture factories ignore it.
    I_Value* value = factory((flags & 1) != 0, first, second);
    if (remote)
        value->put_IsRemote(true);
    return value;
}

I_Value* CreateReceivedValue(uint32_t type, uint16_t flags, uint32_t length, I_Localizable* localizable, bool remote)
{
    switch (type)
    {
    case kTypeString:
    case kTypeVarChar:
    case kTypeText:
    case kTypeFixedBinary:
    case kTypeVarBinary:
        // The address of the parameter is enough, because the factories copy the number before
        // they return. Text types read the four bytes as int32_t, binary ones as uint32_t, so a
        // length of 12 gives room for 12 characters or 12 bytes.
        return CreateValue(type, flags, &length, localizable, remote);
    case kTypeBLOB:
    case kTypePicture:
        // The type is replaced because the BLOB and Picture factories ignore their arguments and
        // would give a 32-bit number with no room for the bytes.
        return CreateValue(kTypeVarBinary, flags, &length, nullptr, remote);
    default:
        // The length must not be passed on here: a Float would read part of it as its precision,
        // and a date would take its address for a DTFormat.
        return CreateValue(type, flags, nullptr, localizable, remote);
    }
}

I_Value* CreateValue_String(uint16_t flags, int32_t maxChars, smart_ptr<I_Localizable> localizable, bool remote)
{
    return CreateValue(kTypeString, flags, &maxChars, localizable.get(), remote);
}

I_Value* CreateValue_VarChar(uint16_t flags, int32_t maxChars, smart_ptr<I_Localizable> localizable, bool remote)
{
    return CreateValue(kTypeVarChar, flags, &maxChars, localizable.get(), remote);
}

I_Value* CreateValue_Text(uint16_t flags, smart_ptr<I_Localizable> localizable, bool remote)
{
    // With no size given, the Text value keeps its default room.
    return CreateValue(kTypeText, flags, nullptr, localizable.get(), remote);
}

} // namespace internal

} // namespace qmx
