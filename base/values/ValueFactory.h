// The value registry and the value factories.
//
// Every value of the system is made by type code through gValueFactory, which maps
// a code to a factory. A factory takes the nullable flag and two untyped arguments
// whose meaning depends on the type (each may be null, which selects the default):
//   code            first argument                        second argument
//   2-11, 28-30     not read                              not read
//   12 Float        uint16_t precision (6)                uint16_t scale (5)
//   13 Double       uint16_t precision (15)               uint16_t scale (6)
//   16, 17, 18      const DTFormat, kept by the value     not read
//                   (a SharedDTFormat by a counted
//                   reference; absent: the value owns
//                   its own)
//   19 String       int32_t maximum characters (20)       I_Localizable (absent:
//   20 VarChar      int32_t maximum characters (2044)     the system localizable)
//   24 Text         int32_t room in characters (128)      I_Localizable
//   21, 22 binary   uint32_t size in bytes (absent: 0,    not read
//                   no buffer)
//   23, 25          not read                              not read
// A new value has reference count 0 and remote flag false; a nullable one starts
// null. Values made for 20 and 24 report 19, for 23, 25 and 28 report 9, for 29
// report 11. Text (24) values, BLOB (23) and Picture (25) values are always
// nullable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "base/object/smart_ptr.h"
#include "base/text/I_Localizable.h"
#include "base/values/I_Value.h"

namespace qmx
{

using ValueFactory = I_Value* (*)(bool nullable, const void* first, const void* second);

// The factories by type code. A value is made for every field, expression result
// and host argument, so a code below kDirectCodes (every standard one) is found by
// index in a table; other codes (a plug-in's) are kept in a map. It answers as a
// map of code to factory would.
class ValueFactoryRegistry
{
public:
    using Map = std::map<uint32_t, ValueFactory>;

    ValueFactoryRegistry() = default;
    // Every entry of `entries` and no other.
    ValueFactoryRegistry& operator=(const Map& entries);
    operator Map() const;

    // Enters the factory for a code that has none yet; false when it has one.
    bool emplace(uint32_t type, ValueFactory factory);
    // The code's factory; null for a code without one.
    ValueFactory find(uint32_t type) const
    {
        if (type < kDirectCodes)
            return mDirect[type];
        const auto found = mOthers.find(type);
        return found == mOthers.end() ? nullptr : found->second;
    }
    // The code's factory; std::out_of_range for a code without one.
    ValueFactory at(uint32_t type) const;
    size_t count(uint32_t type) const { return find(type) ? 1 : 0; }
    size_t erase(uint32_t type);
    size_t size() const { return mDirectCount + mOthers.size(); }
    bool empty() const { return size() == 0; }
    void clear();

private:
    static constexpr uint32_t kDirectCodes = 64;
    ValueFactory mDirect[kDirectCodes] = {};
    size_t mDirectCount = 0;
    Map mOthers;
};

// Empty until internal::RegisterStandardValues runs; filled once at start-up, with
// no lock.
extern ValueFactoryRegistry gValueFactory;

// Enters the factory for a code that has none yet; a code already present keeps
// its first factory and the answer is false.
bool RegisterValue(uint32_t type, ValueFactory factory);

namespace internal
{

// Enters the standard factories (codes 2-13, 16-25, 28, 29, 30); a second call
// changes nothing.
void RegisterStandardValues();

// The registered factory's value for `type` with nullable := bit 0 of flags (the
// other bits are not looked at) and the remote flag set when remote is true; null
// for a code without a factory.
I_Value* CreateValue(uint32_t type, uint16_t flags, const void* first = nullptr, const void* second = nullptr,
                     bool remote = false);

// The value that reads the typed value form of a packet announcing `type` and
// `length` (what the sender's value answered to get_Length), remote flag as given:
// string and binary values get the length as their room (Text: its characters);
// a BLOB or Picture value, whose own class only stands for stored data, travels as
// its bytes in the binary form and arrives as a VarBinary value of that length. The
// caller bounds the length first: the room is allocated at once. Null for a code
// without a factory.
I_Value* CreateReceivedValue(uint32_t type, uint16_t flags, uint32_t length, I_Localizable* localizable,
                             bool remote);

// Shorthands passing the address of maxChars and the localizable (null: the system
// one).
I_Value* CreateValue_String(uint16_t flags, int32_t maxChars, smart_ptr<I_Localizable> localizable,
                            bool remote = false);
I_Value* CreateValue_VarChar(uint16_t flags, int32_t maxChars, smart_ptr<I_Localizable> localizable,
                             bool remote = false);
I_Value* CreateValue_Text(uint16_t flags, smart_ptr<I_Localizable> localizable, bool remote = false);

} // namespace internal

I_Value* CreateValueBoolean(bool nullable = false, const void* first = nullptr, const void* second = nullptr);
I_Value* CreateValueByte(bool nullable = false, const void* first = nullptr, const void* second = nullptr);
I_Value* CreateValueShort(bool nullable = false, const void* first = nullptr, const void* second = nullptr);
I_Value* CreateValueUShort(bool nullable = false, const void* first = nullptr, const void* second = nullptr);
I_Value* CreateValueMedium(bool nullable = false, const void* first = nullptr, const void* second = nullptr);
I_Value* CreateValueUMedium(bool nullable = false, const void* first = nullptr, const void* second = nullptr);
I_Value* CreateValueLong(bool nullable = false, const void* first = nullptr, const void* second = nullptr);
I_Value* CreateValueULong(bool nullable = false, const void* first = nullptr, const void* second = nullptr);
I_Value* CreateValueLLong(bool nullable = false, const void* first = nullptr, const void* second = nullptr);
I_Value* CreateValueULLong(bool nullable = false, const void* first = nullptr, const void* second = nullptr);
I_Value* CreateValueFloat(bool nullable = false, const void* first = nullptr, const void* second = nullptr);
I_Value* CreateValueDouble(bool nullable = false, const void* first = nullptr, const void* second = nullptr);
I_Value* CreateValueDate(bool nullable = false, const void* first = nullptr, const void* second = nullptr);
I_Value* CreateValueTime(bool nullable = false, const void* first = nullptr, const void* second = nullptr);
I_Value* CreateValueDateTime(bool nullable = false, const void* first = nullptr, const void* second = nullptr);
I_Value* CreateValueString(bool nullable = false, const void* first = nullptr, const void* second = nullptr);
I_Value* CreateValueVarChar(bool nullable = false, const void* first = nullptr, const void* second = nullptr);
I_Value* CreateValueFixedBinary(bool nullable = false, const void* first = nullptr, const void* second = nullptr);
I_Value* CreateValueVarBinary(bool nullable = false, const void* first = nullptr, const void* second = nullptr);
I_Value* CreateValueBLOB(bool nullable = false, const void* first = nullptr, const void* second = nullptr);
I_Value* CreateValueText(bool nullable = false, const void* first = nullptr, const void* second = nullptr);
I_Value* CreateValuePicture(bool nullable = false, const void* first = nullptr, const void* second = nullptr);
I_Value* CreateValueObjectPtr(bool nullable = false, const void* first = nullptr, const void* second = nullptr);

} // namespace qmx
