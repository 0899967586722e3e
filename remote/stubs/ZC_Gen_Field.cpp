/*
 * Turns operations on a field into commands to its server object, apart from a few local ones that
 * return at once. A call takes its row from the command table, writes the parameters in a lambda
 * over the request and hands CallRemote a reader that fits the return type. Searches that share a
 * parameter layout go through ValueSearch or SelectionSearch. This code caches no answer, so two
 * getters called in a row are two requests and may see different states of the field. The order of
 * the put and get calls is the wire format and must stay as the server expects it.
 */
#include "remote/stubs/ZC_Gen_Field.h"

#include "base/io/I_Property.h"
#include "base/object/I_IndexStyle.h"
#include "base/object/I_Table.h"
#include "base/sets/Range.h"
#include "base/values/I_Value.h"
#include "remote/packets/PacketParams.h"
#include "remote/stubs/ObjectResults.h"
#include "remote/stubs/ProxyFactories.h"
#include "remote/stubs/RemoteCall.h"
#include "remote/stubs/StubForms.h"

namespace qmx
{

using M = ZC_Gen_Field::Methods;

// Each row ties a method to its command and its error mode. The command numbers are agreed with
// the server, so a changed number would address another operation or none.
const StubMethod M::kFinishCreate{"FinishCreate", 0x6AC561BA, StubMethod::kThrows};
const StubMethod M::kFinishConvert{"FinishConvert", 0x9BF86044, StubMethod::kThrows};
// The local rows, those with command 0, belong to InitCloned, Assign and the two Diagnose
// overloads, whose bodies make no remote call.
const StubMethod M::kInitCloned{"InitCloned", 0, StubMethod::kLocal};
const StubMethod M::kGetDefaultValue{"get_DefaultValue", 0x7B3AAFA7, StubMethod::kNoThrow};
// The setters do not share one error mode. This one, put_ID, put_IndexStyle, put_Nullable and
// put_IsDirty are kNoThrow, while the setters of length, method text, name, indexed, unique, null
// state and value are kThrows. Check the row before relying on an exception from a setter.
const StubMethod M::kPutDefaultValue{"put_DefaultValue", 0x064A9A20, StubMethod::kNoThrow};
const StubMethod M::kGetID{"get_ID", 0x8051BAA2, StubMethod::kNoThrow};
const StubMethod M::kPutID{"put_ID", 0x7BDF9EA7, StubMethod::kNoThrow};
const StubMethod M::kGetIndexStyle{"get_IndexStyle", 0x4AAE2EBE, StubMethod::kNoThrow};
const StubMethod M::kPutIndexStyle{"put_IndexStyle", 0x3CB06565, StubMethod::kNoThrow};
const StubMethod M::kGetIsMethod{"get_IsMethod", 0xEFDEFC91, StubMethod::kNoThrow};
const StubMethod M::kGetIsTemporary{"get_IsTemporary", 0x81FB8134, StubMethod::kNoThrow};
const StubMethod M::kGetMaxLength{"get_MaxLength", 0xE26C3105, StubMethod::kNoThrow};
const StubMethod M::kPutMaxLength{"put_MaxLength", 0x715777EA, StubMethod::kThrows};
const StubMethod M::kGetMethodText{"get_MethodText", 0x72D04AB1, StubMethod::kNoThrow};
const StubMethod M::kPutMethodText{"put_MethodText", 0x99843CFA, StubMethod::kThrows};
const StubMethod M::kGetName{"get_Name", 0x5430B911, StubMethod::kNoThrow};
const StubMethod M::kPutName{"put_Name", 0xE78FDB79, StubMethod::kThrows};
const StubMethod M::kGetRecID{"get_RecID", 0x7A93B7D4, StubMethod::kNoThrow};
const StubMethod M::kGetSize{"get_Size", 0xAC4C0D46, StubMethod::kNoThrow};
const StubMethod M::kGetTable{"get_Table", 0x4B66D706, StubMethod::kNoThrow};
const StubMethod M::kGetType{"get_Type", 0x6C881E2F, StubMethod::kNoThrow};
const StubMethod M::kGetTypeString{"get_TypeString", 0xBC34BAE7, StubMethod::kNoThrow};
// The one getter in this table that is kThrows; the others are kNoThrow, so a plain-looking result
// from them does not prove that the server succeeded.
const StubMethod M::kGetProperties{"get_Properties", 0x4F5366AA, StubMethod::kThrows};
const StubMethod M::kGetNullable{"get_Nullable", 0xA055C3AE, StubMethod::kNoThrow};
const StubMethod M::kPutNullable{"put_Nullable", 0xD5BB8F78, StubMethod::kNoThrow};
const StubMethod M::kGetIndexed{"get_Indexed", 0x0D6DE928, StubMethod::kNoThrow};
const StubMethod M::kPutIndexed{"put_Indexed", 0x2E133584, StubMethod::kThrows};
const StubMethod M::kGetUnique{"get_Unique", 0xCBA7C3B1, StubMethod::kNoThrow};
const StubMethod M::kPutUnique{"put_Unique", 0x6E4B2102, StubMethod::kThrows};
const StubMethod M::kGetIdentity{"get_Identity", 0xB02B73E5, StubMethod::kNoThrow};
const StubMethod M::kGetFlagsAlwaysON{"get_FlagsAlwaysON", 0x5140A594, StubMethod::kNoThrow};
const StubMethod M::kGetFlagsAlwaysOFF{"get_FlagsAlwaysOFF", 0x90169786, StubMethod::kNoThrow};
const StubMethod M::kGetIsNull{"get_IsNull", 0x027D509D, StubMethod::kNoThrow};
const StubMethod M::kPutIsNull{"put_IsNull", 0xBCF55D45, StubMethod::kThrows};
// The two get_Value overloads have separate commands, because the server selects the operation by
// number and not by C++ signature. The text in brackets keeps their row names distinct.
const StubMethod M::kGetValue{"get_Value()", 0xE1AAE7C3, StubMethod::kNoThrow};
const StubMethod M::kGetValueAccess{"get_Value(access)", 0x8729A65C, StubMethod::kNoThrow};
const StubMethod M::kPutValue{"put_Value", 0xFDD31CE2, StubMethod::kThrows};
const StubMethod M::kGetIsDirty{"get_IsDirty", 0x7A8B7521, StubMethod::kNoThrow};
const StubMethod M::kPutIsDirty{"put_IsDirty", 0x641FB6DD, StubMethod::kNoThrow};
const StubMethod M::kAssign{"Assign", 0, StubMethod::kLocal};
const StubMethod M::kAssignDefault{"AssignDefault", 0x338FFFFE, StubMethod::kNoThrow};
const StubMethod M::kSetBlank{"SetBlank", 0xD44C3EFC, StubMethod::kNoThrow};
// From here to FindDistinct the rows are kThrows, so a failed search is not mistaken for a search
// without hits.
const StubMethod M::kFindLike{"FindLike", 0x981EA582, StubMethod::kThrows};
const StubMethod M::kFindRegEx{"FindRegEx", 0xDFA9FC09, StubMethod::kThrows};
const StubMethod M::kValueExists{"ValueExists", 0x6FA57C5B, StubMethod::kThrows};
const StubMethod M::kFindValue{"FindValue", 0x255CD400, StubMethod::kThrows};
const StubMethod M::kFindNotValue{"FindNotValue", 0xED3696A2, StubMethod::kThrows};
const StubMethod M::kFindValueAsArraySet{"FindValueAsArraySet", 0xF6B4FF7A, StubMethod::kThrows};
const StubMethod M::kFindSingleValue{"FindSingleValue", 0xC8CB04C7, StubMethod::kThrows};
const StubMethod M::kFindRange{"FindRange", 0xE603499C, StubMethod::kThrows};
const StubMethod M::kFindRangeAsArraySet{"FindRangeAsArraySet", 0xA22ACC45, StubMethod::kThrows};
const StubMethod M::kFindValues{"FindValues", 0x0836F167, StubMethod::kThrows};
const StubMethod M::kFindRanges{"FindRanges", 0xAEE6CCA6, StubMethod::kThrows};
const StubMethod M::kFindValuesAndRanges{"FindValuesAndRanges", 0xBD6F9630, StubMethod::kThrows};
const StubMethod M::kFindNulls{"FindNulls", 0xCB6F883D, StubMethod::kThrows};
const StubMethod M::kFindNotNulls{"FindNotNulls", 0x79DC899C, StubMethod::kThrows};
const StubMethod M::kInvertSelection{"InvertSelection", 0x71A1F59A, StubMethod::kThrows};
const StubMethod M::kFindDistinct{"FindDistinct", 0x83AEF530, StubMethod::kThrows};
const StubMethod M::kDefragment{"Defragment", 0x05D5E897, StubMethod::kThrows};
const StubMethod M::kDiagnoseStream{"Diagnose(stream)", 0, StubMethod::kLocal};
const StubMethod M::kDiagnoseLocation{"Diagnose(location)", 0, StubMethod::kLocal};
const StubMethod M::kCompact{"Compact", 0x615234C5, StubMethod::kThrows};
const StubMethod M::kReindex{"Reindex", 0xD75634F9, StubMethod::kNoThrow};
const StubMethod M::kRepair{"Repair", 0x2D0C5B76, StubMethod::kThrows};
const StubMethod M::kOnDatabaseDestroy{"OnDatabaseDestroy", 0xE0F92142, StubMethod::kThrows};

namespace
{

// Each tag gives its getter a CallRemoteSharedString instantiation of its own. With one common
// tag, get_Name and get_MethodText would use the same instantiation.
struct NameTag;
struct MethodTextTag;

// Adapts a smart pointer to PutValueParam, which takes a raw pointer. The pointer is borrowed for
// the write, and the caller's smart_ptr keeps the value alive meanwhile.
void PutValue(I_PacketSnd& request, const smart_ptr<const I_Value>& value)
{
    PutValueParam(request, value.get());
}

// The table, flags and properties of a field's creation or conversion.
void PutFieldDefinition(I_PacketSnd& request, const smart_ptr<I_Table>& table, uint32_t type, uint16_t flags,
                        const smart_ptr<const I_PropertyContainer>& properties)
{
    // The table travels as an object id, not as content. The widths matter as much as the order:
    // type is 32 bits and flags are 16, so swapping the two or widening flags would shift the
    // properties that follow.
    request.put_ULongParam(ObjectArgumentID(table.get()));
    request.put_ULongParam(type);
    request.put_UShortParam(flags);
    PutProperties(request, properties.get());
}

} // namespace

// The inner cast settles which base's QueryInterface is called on an object with several bases.
// The outer cast is valid because the interface asked for is I_Localizable's own; a different IID
// here would need a different target type.
I_Localizable* ZC_Gen_Field::OwnLocalizable() const
{
    return static_cast<I_Localizable*>(static_cast<const I_Field*>(this)->QueryInterface(I_Localizable::kIID));
}

// Common reader of get_DefaultValue and both get_Value overloads. It is a member, not a free
// reader such as ReadBool, because GetValueParam is also given this field's I_Localizable.
smart_ptr<I_Value> ZC_Gen_Field::ReadValue(I_PacketRcv& answer) const
{
    // Starts empty, so an answer for which GetValueParam sets nothing is returned as a null
    // pointer.
    smart_ptr<I_Value> result;
    GetValueParam(answer, result, OwnLocalizable());
    return result;
}

// Carries the searches whose request is exactly value, selection and search mode, and whose answer
// is a bit set: FindRegEx, FindValue and FindNotValue. A search with one more parameter, such as
// the escape of FindLike, needs its own writer. The raw pointers are borrowed from the caller's
// smart pointers, which outlive the call.
smart_ptr<BitSet> ZC_Gen_Field::ValueSearch(const StubMethod& method, const I_Value* value, const BitSet* selection,
                                            ESearch search) const
{
    return CallRemote<smart_ptr<BitSet>>(
        *this, method,
        [&](I_PacketSnd& request)
        {
            PutValueParam(request, value);
            PutSelection(request, selection);
            PutEnum(request, search);
        },
        ReadBitSet);
}

// The counterpart of ValueSearch for searches that have no value to compare with: FindNulls,
// FindNotNulls and FindDistinct. The request therefore starts with the selection.
smart_ptr<BitSet> ZC_Gen_Field::SelectionSearch(const StubMethod& method, const BitSet* selection, ESearch search) const
{
    return CallRemote<smart_ptr<BitSet>>(
        *this, method,
        [&](I_PacketSnd& request)
        {
            PutSelection(request, selection);
            PutEnum(request, search);
        },
        ReadBitSet);
}

void ZC_Gen_Field::FinishCreate(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                                smart_ptr<const I_PropertyContainer> properties)
{
    // Creation and conversion send the same definition under different commands, so a change in
    // PutFieldDefinition alters both requests. The lambda captures the parameters by reference and
    // must run before this method returns.
    CallRemoteNoResult(*this, M::kFinishCreate,
                      [&](I_PacketSnd& request) { PutFieldDefinition(request, table, type, flags, properties); });
}

void ZC_Gen_Field::FinishConvert(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                                 smart_ptr<const I_PropertyContainer> properties)
{
    CallRemoteNoResult(*this, M::kFinishConvert,
                      [&](I_PacketSnd& request) { PutFieldDefinition(request, table, type, flags, properties); });
}

// Ignores both arguments and sends nothing, in line with its kLocal row.
void ZC_Gen_Field::InitCloned(smart_ptr<const I_Field>, smart_ptr<I_Table>) {}

smart_ptr<I_Value> ZC_Gen_Field::get_DefaultValue() const
{
    // The reader captures this because ReadValue needs the field's I_Localizable. The same holds
    // for the get_Value overloads.
    return CallRemote<smart_ptr<I_Value>>(*this, M::kGetDefaultValue, NoParameters,
                                          [this](I_PacketRcv& answer) { return ReadValue(answer); });
}

void ZC_Gen_Field::put_DefaultValue(smart_ptr<const I_Value> value)
{
    CallRemoteNoResult(*this, M::kPutDefaultValue, [&](I_PacketSnd& request) { PutValue(request, value); });
}

uint16_t ZC_Gen_Field::get_ID() const
{
    return CallRemote<uint16_t>(*this, M::kGetID, NoParameters, ReadU16);
}

void ZC_Gen_Field::put_ID(uint16_t id)
{
    CallRemoteNoResult(*this, M::kPutID, [&](I_PacketSnd& request) { request.put_UShortParam(id); });
}

smart_ptr<I_IndexStyle> ZC_Gen_Field::get_IndexStyle()
{
    // The answer describes an object and not plain data. ReadObjectResult gets this field along
    // with IndexStyleResult(), which selects the kind of object to produce; get_Table differs just
    // in passing TableResult().
    return CallRemote<smart_ptr<I_IndexStyle>>(*this, M::kGetIndexStyle, NoParameters,
                                               [this](I_PacketRcv& answer)
                                               { return ReadObjectResult(answer, *this, IndexStyleResult()); });
}

void ZC_Gen_Field::put_IndexStyle(smart_ptr<I_IndexStyle> style)
{
    // Sends the id that ObjectArgumentID gives for the style and none of its settings, so the
    // server works with the object it knows under that id.
    CallRemoteNoResult(*this, M::kPutIndexStyle,
                      [&](I_PacketSnd& request) { request.put_ULongParam(ObjectArgumentID(style.get())); });
}

bool ZC_Gen_Field::get_IsMethod() const
{
    return CallRemote<bool>(*this, M::kGetIsMethod, NoParameters, ReadBool);
}

bool ZC_Gen_Field::get_IsTemporary() const
{
    return CallRemote<bool>(*this, M::kGetIsTemporary, NoParameters, ReadBool);
}

uint32_t ZC_Gen_Field::get_MaxLength() const
{
    return CallRemote<uint32_t>(*this, M::kGetMaxLength, NoParameters, ReadU32);
}

// Unlike the other setters this one has an answer: the bool is the server's, so a call can return
// normally and still report false.
bool ZC_Gen_Field::put_MaxLength(uint32_t length)
{
    return CallRemote<bool>(
        *this, M::kPutMaxLength, [&](I_PacketSnd& request) { request.put_ULongParam(length); }, ReadBool);
}

const String& ZC_Gen_Field::get_MethodText() const
{
    // The method returns a reference, so the text must live outside this call; the tag picks that
    // storage by getter and not by field. Copy the text if it has to survive another
    // get_MethodText, even one on a different field.
    return CallRemoteSharedString<MethodTextTag>(*this, M::kGetMethodText);
}

void ZC_Gen_Field::put_MethodText(const String& text)
{
    CallRemoteNoResult(*this, M::kPutMethodText, [&](I_PacketSnd& request) { request.put_StringParam(text); });
}

const String& ZC_Gen_Field::get_Name() const
{
    // The same lifetime rule as for get_MethodText applies: comparing the names of two fields
    // needs a copy of the first before the second is fetched.
    return CallRemoteSharedString<NameTag>(*this, M::kGetName);
}

void ZC_Gen_Field::put_Name(const String& name)
{
    CallRemoteNoResult(*this, M::kPutName, [&](I_PacketSnd& request) { request.put_StringParam(name); });
}

uint32_t ZC_Gen_Field::get_RecID() const
{
    return CallRemote<uint32_t>(*this, M::kGetRecID, NoParameters, ReadU32);
}

uint64_t ZC_Gen_Field::get_Size() const
{
    return CallRemote<uint64_t>(*this, M::kGetSize, NoParameters, ReadU64);
}

smart_ptr<I_Table> ZC_Gen_Field::get_Table() const
{
    return CallRemote<smart_ptr<I_Table>>(*this, M::kGetTable, NoParameters,
                                          [this](I_PacketRcv& answer)
                                          { return ReadObjectResult(answer, *this, TableResult()); });
}

uint32_t ZC_Gen_Field::get_Type() const
{
    return CallRemote<uint32_t>(*this, M::kGetType, NoParameters, ReadU32);
}

String ZC_Gen_Field::get_TypeString(const char* locale) const
{
    // The locale is written from the char pointer with -1 in place of a length, so no String is
    // built for it.
    return CallRemote<String>(
        *this, M::kGetTypeString, [&](I_PacketSnd& request) { request.put_StringParam(locale, -1); },
        [](I_PacketRcv& answer)
        {
            // The text is preset to "0", which is what the caller gets if get_StringParam leaves
            // it untouched. It is returned by value, so it has none of the lifetime limits of
            // get_Name.
            String text("0");
            answer.get_StringParam(text);
            return text;
        });
}

smart_ptr<I_PropertyContainer> ZC_Gen_Field::get_Properties() const
{
    return CallRemote<smart_ptr<I_PropertyContainer>>(*this, M::kGetProperties, NoParameters,
                                                      [](I_PacketRcv& answer)
                                                      {
                                                          // GetProperties fills an out parameter, so the
                                                          // pointer starts empty and stays null if nothing is
                                                          // set. The reader needs no field context and
                                                          // captures nothing.
                                                          smart_ptr<I_PropertyContainer> properties;
                                                          GetProperties(answer, properties);
                                                          return properties;
                                                      });
}

bool ZC_Gen_Field::get_Nullable() const
{
    return CallRemote<bool>(*this, M::kGetNullable, NoParameters, ReadBool);
}

void ZC_Gen_Field::put_Nullable(bool nullable)
{
    CallRemoteNoResult(*this, M::kPutNullable, [&](I_PacketSnd& request) { request.put_BoolParam(nullable); });
}

bool ZC_Gen_Field::get_Indexed() const
{
    return CallRemote<bool>(*this, M::kGetIndexed, NoParameters, ReadBool);
}

void ZC_Gen_Field::put_Indexed(bool indexed)
{
    CallRemoteNoResult(*this, M::kPutIndexed, [&](I_PacketSnd& request) { request.put_BoolParam(indexed); });
}

bool ZC_Gen_Field::get_Unique() const
{
    return CallRemote<bool>(*this, M::kGetUnique, NoParameters, ReadBool);
}

void ZC_Gen_Field::put_Unique(bool unique)
{
    CallRemoteNoResult(*this, M::kPutUnique, [&](I_PacketSnd& request) { request.put_BoolParam(unique); });
}

bool ZC_Gen_Field::get_Identity() const
{
    return CallRemote<bool>(*this, M::kGetIdentity, NoParameters, ReadBool);
}

uint16_t ZC_Gen_Field::get_FlagsAlwaysON() const
{
    return CallRemote<uint16_t>(*this, M::kGetFlagsAlwaysON, NoParameters, ReadU16);
}

uint16_t ZC_Gen_Field::get_FlagsAlwaysOFF() const
{
    return CallRemote<uint16_t>(*this, M::kGetFlagsAlwaysOFF, NoParameters, ReadU16);
}

bool ZC_Gen_Field::get_IsNull() const
{
    return CallRemote<bool>(*this, M::kGetIsNull, NoParameters, ReadBool);
}

void ZC_Gen_Field::put_IsNull(bool isNull, EValueAccess access)
{
    CallRemoteNoResult(*this, M::kPutIsNull,
                      [&](I_PacketSnd& request)
                      {
                          // The null flag precedes the access mode. This setter sends a mode,
                          // whereas put_Value below has none to send.
                          request.put_BoolParam(isNull);
                          PutEnum(request, access);
                      });
}

smart_ptr<I_Value> ZC_Gen_Field::get_Value() const
{
    return CallRemote<smart_ptr<I_Value>>(*this, M::kGetValue, NoParameters,
                                          [this](I_PacketRcv& answer) { return ReadValue(answer); });
}

// Differs from the const overload in sending the access mode and in its command. On a non-const
// field, get_Value() without an argument still picks the other overload, unless a declaration
// gives access a default.
smart_ptr<I_Value> ZC_Gen_Field::get_Value(EValueAccess access)
{
    return CallRemote<smart_ptr<I_Value>>(
        *this, M::kGetValueAccess, [&](I_PacketSnd& request) { PutEnum(request, access); },
        [this](I_PacketRcv& answer) { return ReadValue(answer); });
}

void ZC_Gen_Field::put_Value(smart_ptr<const I_Value> value)
{
    CallRemoteNoResult(*this, M::kPutValue, [&](I_PacketSnd& request) { PutValue(request, value); });
}

bool ZC_Gen_Field::get_IsDirty() const
{
    return CallRemote<bool>(*this, M::kGetIsDirty, NoParameters, ReadBool);
}

void ZC_Gen_Field::put_IsDirty(bool dirty)
{
    CallRemoteNoResult(*this, M::kPutIsDirty, [&](I_PacketSnd& request) { request.put_BoolParam(dirty); });
}

// Neither field is read or changed, and nothing is sent. To copy a value to the server, put_Value
// is the call that does so.
void ZC_Gen_Field::Assign(const I_Field&) {}

void ZC_Gen_Field::AssignDefault()
{
    CallRemoteNoResult(*this, M::kAssignDefault, NoParameters);
}

void ZC_Gen_Field::SetBlank(EValueAccess access)
{
    CallRemoteNoResult(*this, M::kSetBlank, [&](I_PacketSnd& request) { PutEnum(request, access); });
}

// Does not use ValueSearch because the 16-bit escape sits between the pattern and the selection.
// Written anywhere else, it would be read as part of a neighbouring parameter.
smart_ptr<BitSet> ZC_Gen_Field::FindLike(smart_ptr<const I_Value> pattern, uint16_t escape,
                                         smart_ptr<const BitSet> selection, ESearch search) const
{
    return CallRemote<smart_ptr<BitSet>>(
        *this, M::kFindLike,
        [&](I_PacketSnd& request)
        {
            PutValue(request, pattern);
            request.put_UShortParam(escape);
            PutSelection(request, selection.get());
            PutEnum(request, search);
        },
        ReadBitSet);
}

smart_ptr<BitSet> ZC_Gen_Field::FindRegEx(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                          ESearch search) const
{
    // The pattern takes the value's place in the common layout; the command alone makes the server
    // treat it as a regular expression.
    return ValueSearch(M::kFindRegEx, pattern.get(), selection.get(), search);
}

bool ZC_Gen_Field::ValueExists(smart_ptr<const I_Value> value, smart_ptr<BitSet> selection, uint32_t* count,
                               ESearch search) const
{
    return CallRemote<bool>(
        *this, M::kValueExists,
        [&](I_PacketSnd& request)
        {
            PutValue(request, value);
            // The selection is a non-const smart pointer here and is passed whole to PutBitSet, as
            // in InvertSelection. The other searches hand a raw const pointer to PutSelection.
            PutBitSet(request, selection);
            PutEnum(request, search);
        },
        [count](I_PacketRcv& answer)
        {
            // The count comes before the flag in the answer, the reverse of what the return value
            // suggests. It is read even if the caller passed no count, since skipping it would
            // make get_BoolParam read the wrong bytes. With an answer of 3 and true, *count
            // becomes 3 and the method returns true.
            const uint32_t found = answer.get_ULongParam();
            const bool exists = answer.get_BoolParam();
            // A null count means that the caller wants just the flag. The target is written
            // nowhere else, so if this reader does not run, the caller's variable keeps its old
            // content and should be initialised first.
            if (count)
                *count = found;
            return exists;
        });
}

smart_ptr<BitSet> ZC_Gen_Field::FindValue(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                          ESearch search) const
{
    return ValueSearch(M::kFindValue, value.get(), selection.get(), search);
}

// Has its own command and is not computed here by inverting the result of FindValue.
smart_ptr<BitSet> ZC_Gen_Field::FindNotValue(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                             ESearch search) const
{
    return ValueSearch(M::kFindNotValue, value.get(), selection.get(), search);
}

smart_ptr<ArraySet> ZC_Gen_Field::FindValueAsArraySet(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                                      uint32_t limit, ESearch search) const
{
    return CallRemote<smart_ptr<ArraySet>>(
        *this, M::kFindValueAsArraySet,
        [&](I_PacketSnd& request)
        {
            PutValue(request, value);
            PutSelection(request, selection.get());
            // The limit goes between the selection and the search mode, as in FindRangeAsArraySet.
            // It is applied by the server: the client passes it on unchanged and does not cut the
            // returned set.
            request.put_ULongParam(limit);
            PutEnum(request, search);
        },
        ReadArraySet);
}

// The request has the layout of ValueSearch, but the answer is a single 32-bit number, so the
// helper with its ReadBitSet cannot be used. The number is returned as received, with no check for
// a missing hit.
uint32_t ZC_Gen_Field::FindSingleValue(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                       ESearch search) const
{
    return CallRemote<uint32_t>(
        *this, M::kFindSingleValue,
        [&](I_PacketSnd& request)
        {
            PutValue(request, value);
            PutSelection(request, selection.get());
            PutEnum(request, search);
        },
        ReadU32);
}

// Follows the layout of ValueSearch with a range in the value's place. The bounds are not examined
// here, so an empty or reversed range is for the server to judge.
smart_ptr<BitSet> ZC_Gen_Field::FindRange(smart_ptr<const Range> range, smart_ptr<const BitSet> selection,
                                          ESearch search) const
{
    return CallRemote<smart_ptr<BitSet>>(
        *this, M::kFindRange,
        [&](I_PacketSnd& request)
        {
            PutRange(request, range.get());
            PutSelection(request, selection.get());
            PutEnum(request, search);
        },
        ReadBitSet);
}

smart_ptr<ArraySet> ZC_Gen_Field::FindRangeAsArraySet(smart_ptr<const Range> range, smart_ptr<const BitSet> selection,
                                                      uint32_t limit, ESearch search) const
{
    return CallRemote<smart_ptr<ArraySet>>(
        *this, M::kFindRangeAsArraySet,
        [&](I_PacketSnd& request)
        {
            PutRange(request, range.get());
            PutSelection(request, selection.get());
            request.put_ULongParam(limit);
            PutEnum(request, search);
        },
        ReadArraySet);
}

smart_ptr<BitSet> ZC_Gen_Field::FindValues(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> values,
                                           smart_ptr<const BitSet> selection, ESearch search) const
{
    return CallRemote<smart_ptr<BitSet>>(
        *this, M::kFindValues,
        [&](I_PacketSnd& request)
        {
            // The whole list travels in one request and one bit set comes back, which saves a
            // round trip per value compared with repeated FindValue calls.
            PutArrayOfValues(request, values.get());
            PutSelection(request, selection.get());
            PutEnum(request, search);
        },
        ReadBitSet);
}

smart_ptr<BitSet> ZC_Gen_Field::FindRanges(smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>> ranges,
                                           smart_ptr<const BitSet> selection, ESearch search) const
{
    return CallRemote<smart_ptr<BitSet>>(
        *this, M::kFindRanges,
        [&](I_PacketSnd& request)
        {
            PutArrayOfRanges(request, ranges.get());
            PutSelection(request, selection.get());
            PutEnum(request, search);
        },
        ReadBitSet);
}

smart_ptr<BitSet> ZC_Gen_Field::FindValuesAndRanges(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> values,
                                                    smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>> ranges,
                                                    smart_ptr<const BitSet> selection, ESearch search) const
{
    return CallRemote<smart_ptr<BitSet>>(
        *this, M::kFindValuesAndRanges,
        [&](I_PacketSnd& request)
        {
            // Values first, then ranges. Both lists are written whatever they hold, so that the
            // selection stays at the place where the server looks for it.
            PutArrayOfValues(request, values.get());
            PutArrayOfRanges(request, ranges.get());
            PutSelection(request, selection.get());
            PutEnum(request, search);
        },
        ReadBitSet);
}

smart_ptr<BitSet> ZC_Gen_Field::FindNulls(smart_ptr<const BitSet> selection, ESearch search) const
{
    return SelectionSearch(M::kFindNulls, selection.get(), search);
}

smart_ptr<BitSet> ZC_Gen_Field::FindNotNulls(smart_ptr<const BitSet> selection, ESearch search) const
{
    return SelectionSearch(M::kFindNotNulls, selection.get(), search);
}

// Takes no search mode, so SelectionSearch does not fit. The result is taken from the answer, and
// this code does not modify the set passed in.
smart_ptr<BitSet> ZC_Gen_Field::InvertSelection(smart_ptr<BitSet> selection) const
{
    return CallRemote<smart_ptr<BitSet>>(
        *this, M::kInvertSelection, [&](I_PacketSnd& request) { PutBitSet(request, selection); }, ReadBitSet);
}

smart_ptr<BitSet> ZC_Gen_Field::FindDistinct(smart_ptr<const BitSet> selection, ESearch search) const
{
    return SelectionSearch(M::kFindDistinct, selection.get(), search);
}

void ZC_Gen_Field::Defragment()
{
    CallRemoteNoResult(*this, M::kDefragment, NoParameters);
}

// Returns false without touching the stream, and the overload for a location does the same. The
// false is fixed and says nothing about the state of the field.
bool ZC_Gen_Field::Diagnose(smart_ptr<I_OStream>, EVerboseLevel)
{
    return false;
}

bool ZC_Gen_Field::Diagnose(smart_ptr<I_Location>, EVerboseLevel)
{
    return false;
}

void ZC_Gen_Field::Compact()
{
    CallRemoteNoResult(*this, M::kCompact, NoParameters);
}

// The one maintenance command here that is kNoThrow; Defragment, Compact and Repair are kThrows. A
// normal return is therefore weaker evidence of success than it is for those three.
void ZC_Gen_Field::Reindex()
{
    CallRemoteNoResult(*this, M::kReindex, NoParameters);
}

void ZC_Gen_Field::Repair()
{
    CallRemoteNoResult(*this, M::kRepair, NoParameters);
}

// Passes the notification to the server object. Nothing is released on this side, and the row is
// kThrows, so callers in a teardown path must expect an exception.
void ZC_Gen_Field::OnDatabaseDestroy()
{
    CallRemoteNoResult(*this, M::kOnDatabaseDestroy, NoParameters);
}

} // namespace qmx
