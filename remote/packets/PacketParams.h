// The composite parameters of a packet: values, arrays of values, ranges, record-id
// sets, keys, sort orders, properties and date formats. Each writer counts as
// exactly one parameter, also when it fails halfway (qmx::FixParamCount).
//
//   writer / reader              form
//   PutValueParam                bool present; present: u32 type, u32 length,
//                                bool nullable, bool null; not null: the value's form
//   PutValueParam_Simple         bool present; present: bool null; not null: the form
//   PutArrayOfValues             u32 count (0 for none), count values (full form)
//   PutArrayOfValueArrays        u32 count, count arrays of values
//   PutRange                     bool left inclusive, left value, right value (absent:
//                                unbounded), bool right inclusive
//   PutArrayOfRanges             u32 count (0 for none), count ranges
//   PutSet, PutBitSet,           bool present; present: the set's form, which starts
//   PutArraySet                  with its kind byte (1 ArraySet, 2 BitSet;
//                                base/sets/SetForms.h)
//   PutEncryptionKey             u32 length (0: no key), the key bytes
//   PutSortOrder                 u32 items; per item u32 remote id of the field, u32
//                                direction
//   PutProperty                  name as an 8-bit string, u32 type, the value's form
//   PutProperties                u32 count (0 for none), count properties
//   PutDTFormat                  u16 date separator, u16 time separator, i16 date
//                                order, u16 reserved, u16 century bound, i32 blank,
//                                u32 century 1, u32 century 2
//
// Readers fail with xConnectionError 0x82515 on what they cannot read further: a
// type code without a value class, a set kind or property type without a class, a
// set of the other kind. Errors of the objects' own readers pass through.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class ArraySet;
class BitSet;
class EncryptionKey;
class I_Localizable;
class I_PacketRcv;
class I_PacketSnd;
class I_Property;
class I_PropertyContainer;
class I_Serializable;
class I_Value;
class Range;
class Set;
class SortOrder;
struct DTFormat;

using ArrayOfValues = ArrayOfSmartPtrs<smart_ptr<I_Value>>;
using ArrayOfValueArrays = ArrayOfSmartPtrs<smart_ptr<ArrayOfValues>>;
using ArrayOfRanges = ArrayOfSmartPtrs<smart_ptr<Range>>;

void PutValueParam(I_PacketSnd& packet, const I_Value* value);
// Absent: `value` stays as it was. Present: a null `value` gets a new value of the
// type (internal::CreateReceivedValue, remote: a BLOB or Picture value arrives as
// its bytes); a value already there keeps its type and reads its content.
// In both forms a value flagged not null is not null after the read, whatever its
// own form says: a text's form tells the empty text by "no text".
void GetValueParam(I_PacketRcv& packet, smart_ptr<I_Value>& value, I_Localizable* localizable = nullptr);
void GetValueParam(I_PacketRcv& packet, smart_ptr<const I_Value>& value, I_Localizable* localizable = nullptr);

// Writes through `serializable` when given, else through the value's own.
void PutValueParam_Simple(I_PacketSnd& packet, const I_Value* value, I_Serializable* serializable = nullptr);
// The form carries no type, so a present value needs the caller's value.
void GetValueParam_Simple(I_PacketRcv& packet, smart_ptr<I_Value>& value, I_Localizable* localizable = nullptr);
void GetValueParam_Simple(I_PacketRcv& packet, smart_ptr<const I_Value>& value,
                          I_Localizable* localizable = nullptr);

void PutArrayOfValues(I_PacketSnd& packet, const ArrayOfValues* values);
// Count 0 leaves `values` as it was; otherwise a new array replaces it (an absent
// value is appended as null).
void GetArrayOfValues(I_PacketRcv& packet, smart_ptr<ArrayOfValues>& values, I_Localizable* localizable = nullptr);
void PutArrayOfValueArrays(I_PacketSnd& packet, const ArrayOfValueArrays* arrays);
void GetArrayOfValueArrays(I_PacketRcv& packet, smart_ptr<ArrayOfValueArrays>& arrays,
                           I_Localizable* localizable = nullptr);

// A null range goes as both ends unbounded and both flags clear.
void PutRange(I_PacketSnd& packet, const Range* range);
void GetRange(I_PacketRcv& packet, smart_ptr<Range>& range, I_Localizable* localizable = nullptr);
void PutArrayOfRanges(I_PacketSnd& packet, const ArrayOfRanges* ranges);
void GetArrayOfRanges(I_PacketRcv& packet, smart_ptr<ArrayOfRanges>& ranges, I_Localizable* localizable = nullptr);

void PutSet(I_PacketSnd& packet, const smart_ptr<Set>& set);
// Absent: `set` stays as it was.
void GetSet(I_PacketRcv& packet, smart_ptr<Set>& set);
void PutBitSet(I_PacketSnd& packet, const smart_ptr<BitSet>& set);
// Absent: `set` becomes null.
void GetBitSet(I_PacketRcv& packet, smart_ptr<BitSet>& set);
void PutArraySet(I_PacketSnd& packet, const smart_ptr<ArraySet>& set);
void GetArraySet(I_PacketRcv& packet, smart_ptr<ArraySet>& set);

void PutEncryptionKey(I_PacketSnd& packet, const EncryptionKey* key);
// Length 0 gives no key.
void GetEncryptionKey(I_PacketRcv& packet, smart_ptr<EncryptionKey>& key);

// Items whose field is not a client proxy go with remote id 0.
void PutSortOrder(I_PacketSnd& packet, const SortOrder* order);

// A property without a packet form of its own (a collection) sends no value.
void PutProperty(I_PacketSnd& packet, const I_Property* property);
void GetProperty(I_PacketRcv& packet, smart_ptr<I_Property>& property);
void PutProperties(I_PacketSnd& packet, const I_PropertyContainer* properties);
// A new container replaces `properties`, also for count 0.
void GetProperties(I_PacketRcv& packet, smart_ptr<I_PropertyContainer>& properties);

void PutDTFormat(I_PacketSnd& packet, const DTFormat& format);
void GetDTFormat(I_PacketRcv& packet, DTFormat& format);

} // namespace qmx
