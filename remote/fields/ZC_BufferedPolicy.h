// qmx::ZC_BufferedPolicy<T>: one page of a remote column on the client, over the
// element type T of the column, and the field operations that do not depend on T.
//
//   the page      mCount elements of T, zero-filled when allocated, element i for
//                 record i + 1 of the page; mCurrent is the current element
//   null bits     mNulls, present exactly when the field is nullable: bit i + 1
//                 set when element i is NULL
//   the value     mValue, the one value through which the current record is read
//                 and edited; LoadValue and StoreValue (of the typed policy) move
//                 the datum between it and element mCurrent
//
// Per record a column travels in the simple value form: bool present; when
// present, bool null; when not null, the value's own packet form. An absent value
// stores the current value into the element again.
//
// A field of a client-side cursor (`local` given to Init) has no object on the
// server: it sends nothing, and its searches and maintenance calls answer an
// empty result at once (a null set, false, 0 or nothing). Any other field passes
// them to the field stub unchanged.
//
// The description of the field that every structure answer carries is cached
// (the Put* setters, no request): name, nullability, maximum length, method flag,
// index flags, identifier, size and default value; type, type name and maximum
// length are those of the current value. A change of a server-side field goes to
// the server and the cache then follows what the server reports (nullability,
// index flags and default value are asked again; the name is kept once the server
// took it; put_ID leaves the cached identifier until the next structure). Method
// text, temporary and identity flags, the flag masks, the index style and the
// property container are asked every time; a client-side field answers them with
// fixed local values and ignores every change.
//
// Encryption happens on the server: a server-side field passes each of the sixteen
// I_Encryptable operations to its encryptable stub, a client-side field answers
// false, 0 or nothing. A client-side field therefore "verifies" every key: no access
// decision may rest on verifying a key through a client-side field. Keys cross the
// network in the clear unless the connection uses SSL.
//
// Element access is checked: with no page or mCurrent outside the page, GetData
// fails with xConnectionError 0x82515 (a server that sends more rows than the page
// holds), the other element operations with xInternalError 0x99513, get_IsNull
// answers false. The moves themselves are not checked (MoveLast on an empty page
// gives 4294967295).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#include "base/errors/xException.h"
#include "base/io/I_Property.h"
#include "base/object/Array.h"
#include "base/object/EncryptionKey.h"
#include "base/object/I_IndexStyle.h"
#include "base/object/I_Table.h"
#include "base/object/InterfaceTypes.h"
#include "base/object/smart_ptr.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/Range.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "remote/core/ClientErrors.h"
#include "remote/fields/PageElements.h"
#include "remote/packets/PacketParams.h"
#include "remote/stubs/RemoteCall.h"
#include "remote/stubs/ZC_Gen_Encryptable.h"
#include "remote/stubs/ZC_Gen_Field.h"

namespace qmx
{

template <class T> class ZC_BufferedPolicy : public ZC_Gen_Field, public ZC_Gen_Encryptable
{
public:
    // Whether Init sends requests: the field factory then keeps every Init of a
    // field's set-up, as their requests are part of the wire.
    static constexpr bool kInitAsksServer = false;

    ~ZC_BufferedPolicy() override { ZC_BufferedPolicy::Deallocate(); }

    // ---- the page ----

    // Before the first Init only: takes the nullability and maximum length of the
    // field's description as PutIsNullable and PutMaxLength would (with the null
    // bits), without running Init, so that the one Init after it makes the value
    // that the description asks for and those setters then find nothing to change.
    void PresetShape(bool nullable, uint32_t maxLength)
    {
        mNullable = nullable;
        mNulls = nullable ? smart_ptr<BitSet>(new BitSet(mCount)) : nullptr;
        mMaxLength = maxLength;
    }

    // Stores the owner and the local flag and drops the saved value; the typed
    // policy also makes mValue.
    void Init(I_Table* table, bool local) override
    {
        mpTable = table;
        mIsLocal = local;
        mOldValue = nullptr;
    }
    // A new flag rebuilds the null bits (empty, or none) and runs Init again, so that
    // mValue gets the new nullability.
    void PutIsNullable(bool nullable) override
    {
        if (nullable == mNullable)
            return;
        mNullable = nullable;
        mNulls = nullable ? smart_ptr<BitSet>(new BitSet(mCount)) : nullptr;
        Init(mpTable, mIsLocal);
    }
    // Nothing while a page is held (not even the count). Otherwise the count and, for
    // a nullable field, empty null bits first, then the zeroed page; a page that
    // cannot be had throws xInsufficientError 0x53502 and leaves no page.
    void Allocate(uint32_t count) override
    {
        if (mPage)
            return;
        mCount = count;
        if (mNullable)
            mNulls = new BitSet(count);
        if (count == 0)
            return;
        if (count > std::numeric_limits<size_t>::max() / sizeof(T))
            throw xInsufficientError(kErrInsufficientMemory);
        try
        {
            mPage = NewPage(count);
        }
        catch (const std::bad_alloc&)
        {
            throw xInsufficientError(kErrInsufficientMemory);
        }
    }
    // Frees the page; the count, the null bits, the index and the values stay.
    void Deallocate() override { mPage.reset(); }
    bool get_IsAllocated() const override { return mPage != nullptr; }
    void MoveFirst() override { mCurrent = 0; }
    void MoveLast() override { mCurrent = mCount - 1; }
    void MoveNext() override { ++mCurrent; }
    void MovePrev() override { --mCurrent; }
    void MoveTo(uint32_t element) override { mCurrent = element; }
    // The index of the current element in the page, not a record id of the server.
    uint32_t get_RecID() const override { return mCurrent; }
    void DeallocateDynamicData(uint32_t) override {}

    // One value in the simple value form into the current element; `advance` moves
    // on to the next element. The value, dirty flag and saved value change only
    // through StoreValue.
    void GetData(I_PacketRcv& packet, bool advance) override
    {
        if (!HasCurrentElement())
            throw xConnectionError(kErrBrokenPacket, "a column value beyond the page");
        GetValueParam_Simple(packet, mValue);
        StoreValue();
        if (advance)
            ++mCurrent;
    }
    // The current value (not the element) in the simple value form.
    void PutData(I_PacketSnd& packet) override { PutValueParam_Simple(packet, mValue.get()); }

    // ---- the cached description ----

    void PutName(const String& name) override { mName = name; }
    // A new length runs Init again, so that the typed policy makes a value for it.
    void PutMaxLength(uint32_t length) override
    {
        if (length == mMaxLength)
            return;
        mMaxLength = length;
        Init(mpTable, mIsLocal);
    }
    void PutIsMethod(bool method) override { mIsMethod = method; }
    void PutIsIndexed(bool indexed) override { mIndexed = indexed; }
    void PutIsUnique(bool unique) override { mUnique = unique; }
    void PutID(uint16_t id) override { mID = id; }
    void PutSize(uint64_t size) override { mSize = size; }
    // Kept by the string columns only.
    void PutIsIndexByWords(bool) override {}
    void PutDefaultValue(smart_ptr<I_Value> value) override { mDefaultValue = value; }

    // ---- the field's properties ----

    const String& get_Name() const override { return mName; }
    // Cached only once the server took it.
    void put_Name(const String& name) override
    {
        if (mIsLocal)
            return;
        ZC_Gen_Field::put_Name(name);
        mName = name;
    }
    uint16_t get_ID() const override { return mID; }
    void put_ID(uint16_t id) override
    {
        if (!mIsLocal)
            ZC_Gen_Field::put_ID(id);
    }
    // The size the current value allocates (the string columns answer characters).
    uint32_t get_MaxLength() const override { return mValue ? mValue->get_Allocated() : 0; }
    bool put_MaxLength(uint32_t length) override
    {
        if (mIsLocal || !ZC_Gen_Field::put_MaxLength(length))
            return false;
        PutMaxLength(length);
        return true;
    }
    bool get_Nullable() const override { return mNullable; }
    // The cache takes the flag only when the server reports it afterwards.
    void put_Nullable(bool nullable) override
    {
        if (mIsLocal)
            return;
        ZC_Gen_Field::put_Nullable(nullable);
        if (ZC_Gen_Field::get_Nullable() == nullable)
            PutIsNullable(nullable);
    }
    bool get_Indexed() const override { return mIndexed; }
    void put_Indexed(bool indexed) override
    {
        if (mIsLocal)
            return;
        ZC_Gen_Field::put_Indexed(indexed);
        mIndexed = ZC_Gen_Field::get_Indexed();
    }
    bool get_Unique() const override { return mUnique; }
    void put_Unique(bool unique) override
    {
        if (mIsLocal)
            return;
        ZC_Gen_Field::put_Unique(unique);
        mUnique = ZC_Gen_Field::get_Unique();
    }
    bool get_IsMethod() const override { return mIsMethod; }
    const String& get_MethodText() const override
    {
        return mIsLocal ? String::sEmpty() : ZC_Gen_Field::get_MethodText();
    }
    void put_MethodText(const String& text) override
    {
        if (!mIsLocal)
            ZC_Gen_Field::put_MethodText(text);
    }
    uint64_t get_Size() const override { return mSize; }
    bool get_IsTemporary() const override { return mIsLocal || ZC_Gen_Field::get_IsTemporary(); }
    bool get_Identity() const override { return !mIsLocal && ZC_Gen_Field::get_Identity(); }
    uint16_t get_FlagsAlwaysON() const override { return mIsLocal ? 0 : ZC_Gen_Field::get_FlagsAlwaysON(); }
    uint16_t get_FlagsAlwaysOFF() const override { return mIsLocal ? 0 : ZC_Gen_Field::get_FlagsAlwaysOFF(); }
    smart_ptr<I_IndexStyle> get_IndexStyle() override
    {
        return mIsLocal ? nullptr : ZC_Gen_Field::get_IndexStyle();
    }
    // A null style goes out as remote ID 0 (no style); a style that is not a proxy
    // of this field's connection throws xInternalError 0x99513 before anything is
    // sent (the server would take its id for another object).
    void put_IndexStyle(smart_ptr<I_IndexStyle> style) override
    {
        if (mIsLocal)
            return;
        if (style)
        {
            const auto* proxy = static_cast<const I_Connectable*>(style->QueryInterface(IID_I_Connectable));
            if (!proxy || proxy->get_Connection().get() != ZC_Gen_Field::get_Connection().get())
                throw xInternalError(kErrInvalidParameter,
                                     "an index style that is no proxy of the field's connection");
        }
        ZC_Gen_Field::put_IndexStyle(style);
    }
    smart_ptr<I_PropertyContainer> get_Properties() const override
    {
        return mIsLocal ? nullptr : ZC_Gen_Field::get_Properties();
    }
    smart_ptr<I_Table> get_Table() const override { return smart_ptr<I_Table>(mpTable); }
    smart_ptr<I_Value> get_DefaultValue() const override { return mDefaultValue; }
    // The cache takes the default the server reports afterwards (none: null).
    void put_DefaultValue(smart_ptr<const I_Value> value) override
    {
        if (mIsLocal)
            return;
        ZC_Gen_Field::put_DefaultValue(value);
        mDefaultValue = ZC_Gen_Field::get_DefaultValue();
    }

    // ---- null bits ----

    bool get_IsNull() const override
    {
        return mNullable && mNulls && HasCurrentElement() && mNulls->Include(mCurrent + 1);
    }
    // Sets or clears the current element's null bit of a nullable field.
    void put_IsNull_internal(bool isNull)
    {
        if (!mNullable)
            return;
        CheckCurrentElement();
        if (isNull)
            mNulls->Append(mCurrent + 1);
        else
            mNulls->Remove(mCurrent + 1);
    }

    // ---- the value and the dirty flag ----

    // The type of the current value (0 before Init), not asked of the server.
    uint32_t get_Type() const override { return mValue ? mValue->get_Type() : 0; }
    String get_TypeString(const char* locale) const override
    {
        return mValue ? mValue->get_TypeString(locale) : String();
    }

    smart_ptr<I_Value> get_Value() const override { return mValue; }
    // The value handed out for change: under kValueAccess_ForChange a clean field
    // first keeps a copy in mOldValue. Every access makes the field dirty.
    smart_ptr<I_Value> get_Value(EValueAccess access) override
    {
        if (!mIsDirty && access == kValueAccess_ForChange)
            KeepOldValue();
        put_IsDirty(true);
        return mValue;
    }
    // Refreshes mOldValue from the value before it takes `value`; the page is not
    // written. A null value, or a field without a value yet, throws xInternalError
    // 0x99513.
    void put_Value(smart_ptr<const I_Value> value) override
    {
        if (!value || !mValue)
            throw xInternalError(kErrInvalidParameter, "put_Value without a value");
        KeepOldValue();
        mValue->Assign(*value);
        put_IsDirty(true);
    }
    bool get_IsDirty() const override { return mIsDirty; }
    // The only way the flag is cleared.
    void put_IsDirty(bool dirty) override { mIsDirty = dirty; }
    // A client-side field changes only the null bit of the current element.
    void put_IsNull(bool isNull, EValueAccess access) override
    {
        if (!mIsLocal)
        {
            const smart_ptr<I_Value> value = get_Value(access);
            if (value)
                value->put_IsNull(isNull);
        }
        put_IsNull_internal(isNull);
    }
    // The default value into the current element, or NULL when there is none;
    // nothing on a client-side field.
    void SetBlank(EValueAccess access) override
    {
        if (mIsLocal)
            return;
        if (!mDefaultValue)
        {
            put_IsNull(true, access);
            return;
        }
        const smart_ptr<I_Value> value = get_Value(access);
        if (!value)
            throw xInternalError(kErrInvalidParameter, "SetBlank without a value");
        value->Assign(*mDefaultValue);
        StoreValue();
    }
    // The server assigns the default; the client's value and page stay.
    void AssignDefault() override
    {
        if (!mIsLocal)
            ZC_Gen_Field::AssignDefault();
    }
    void Assign(const I_Field&) override {}

    // ---- whole-column operations: forwarded unless the field is client-side ----

    void FinishCreate(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                      smart_ptr<const I_PropertyContainer> properties) override
    {
        if (mIsLocal)
            return;
        RequireArgument(table.get());
        ZC_Gen_Field::FinishCreate(table, type, flags, properties);
    }
    void FinishConvert(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                       smart_ptr<const I_PropertyContainer> properties) override
    {
        if (mIsLocal)
            return;
        RequireArgument(table.get());
        ZC_Gen_Field::FinishConvert(table, type, flags, properties);
    }
    void InitCloned(smart_ptr<const I_Field>, smart_ptr<I_Table>) override {}

    smart_ptr<BitSet> FindLike(smart_ptr<const I_Value> pattern, uint16_t escape, smart_ptr<const BitSet> selection,
                               ESearch search) const override
    {
        return mIsLocal ? nullptr : ZC_Gen_Field::FindLike(pattern, escape, selection, search);
    }
    smart_ptr<BitSet> FindRegEx(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                ESearch search) const override
    {
        return mIsLocal ? nullptr : ZC_Gen_Field::FindRegEx(pattern, selection, search);
    }
    // A client-side field leaves the count as it was.
    bool ValueExists(smart_ptr<const I_Value> value, smart_ptr<BitSet> selection, uint32_t* count,
                     ESearch search) const override
    {
        return mIsLocal ? false : ZC_Gen_Field::ValueExists(value, selection, count, search);
    }
    smart_ptr<BitSet> FindValue(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                ESearch search) const override
    {
        return mIsLocal ? nullptr : ZC_Gen_Field::FindValue(value, selection, search);
    }
    smart_ptr<BitSet> FindNotValue(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                   ESearch search) const override
    {
        return mIsLocal ? nullptr : ZC_Gen_Field::FindNotValue(value, selection, search);
    }
    smart_ptr<ArraySet> FindValueAsArraySet(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                            uint32_t limit, ESearch search) const override
    {
        return mIsLocal ? nullptr : ZC_Gen_Field::FindValueAsArraySet(value, selection, limit, search);
    }
    uint32_t FindSingleValue(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                             ESearch search) const override
    {
        return mIsLocal ? 0 : ZC_Gen_Field::FindSingleValue(value, selection, search);
    }
    // A range has no absent form: a null one throws xInternalError 0x99513 before
    // anything is sent.
    smart_ptr<BitSet> FindRange(smart_ptr<const Range> range, smart_ptr<const BitSet> selection,
                                ESearch search) const override
    {
        if (mIsLocal)
            return nullptr;
        RequireArgument(range.get());
        return ZC_Gen_Field::FindRange(range, selection, search);
    }
    smart_ptr<ArraySet> FindRangeAsArraySet(smart_ptr<const Range> range, smart_ptr<const BitSet> selection,
                                            uint32_t limit, ESearch search) const override
    {
        if (mIsLocal)
            return nullptr;
        RequireArgument(range.get());
        return ZC_Gen_Field::FindRangeAsArraySet(range, selection, limit, search);
    }
    smart_ptr<BitSet> FindValues(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> values,
                                 smart_ptr<const BitSet> selection, ESearch search) const override
    {
        return mIsLocal ? nullptr : ZC_Gen_Field::FindValues(values, selection, search);
    }
    // A null range array throws xInternalError 0x99513 before anything is sent.
    smart_ptr<BitSet> FindRanges(smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>> ranges,
                                 smart_ptr<const BitSet> selection, ESearch search) const override
    {
        if (mIsLocal)
            return nullptr;
        RequireArgument(ranges.get());
        return ZC_Gen_Field::FindRanges(ranges, selection, search);
    }
    smart_ptr<BitSet> FindValuesAndRanges(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> values,
                                          smart_ptr<ArrayOfSmartPtrs<smart_ptr<Range>>> ranges,
                                          smart_ptr<const BitSet> selection, ESearch search) const override
    {
        if (mIsLocal)
            return nullptr;
        RequireArgument(ranges.get());
        return ZC_Gen_Field::FindValuesAndRanges(values, ranges, selection, search);
    }
    smart_ptr<BitSet> FindNulls(smart_ptr<const BitSet> selection, ESearch search) const override
    {
        return mIsLocal ? nullptr : ZC_Gen_Field::FindNulls(selection, search);
    }
    smart_ptr<BitSet> FindNotNulls(smart_ptr<const BitSet> selection, ESearch search) const override
    {
        return mIsLocal ? nullptr : ZC_Gen_Field::FindNotNulls(selection, search);
    }
    smart_ptr<BitSet> InvertSelection(smart_ptr<BitSet> selection) const override
    {
        return mIsLocal ? nullptr : ZC_Gen_Field::InvertSelection(selection);
    }
    smart_ptr<BitSet> FindDistinct(smart_ptr<const BitSet> selection, ESearch search) const override
    {
        return mIsLocal ? nullptr : ZC_Gen_Field::FindDistinct(selection, search);
    }

    void Defragment() override
    {
        if (!mIsLocal)
            ZC_Gen_Field::Defragment();
    }
    void Compact() override
    {
        if (!mIsLocal)
            ZC_Gen_Field::Compact();
    }
    // Records an error answer and swallows every failure (the stub's convention).
    void Reindex() override
    {
        if (!mIsLocal)
            ZC_Gen_Field::Reindex();
    }
    void Repair() override
    {
        if (!mIsLocal)
            ZC_Gen_Field::Repair();
    }
    void OnDatabaseDestroy() override
    {
        if (!mIsLocal)
            ZC_Gen_Field::OnDatabaseDestroy();
    }

    // ---- encryption: forwarded unless the field is client-side ----
    //
    // The server encrypts; the proxy keeps no key and caches no state, so every
    // query of a server-side field is a request to the encryptable part's remote
    // id. Keys travel in the clear inside the packet (only an SSL connection
    // protects them); the stub wipes every copy of a key request it lets go of and
    // the traffic log holds sizes only.
    //
    // A client-side field answers at once: false, 0 or nothing, whatever the key.
    // Its VerifyEncryptionKey and VerifyStructureEncryptionKey accept every key, so
    // no access decision may rest on verifying a key through a client-side field.

    bool get_IsEncrypted() const override { return !mIsLocal && ZC_Gen_Encryptable::get_IsEncrypted(); }
    bool get_IsStructureEncrypted() const override
    {
        return !mIsLocal && ZC_Gen_Encryptable::get_IsStructureEncrypted();
    }
    void UseEncryptionKey(smart_ptr<EncryptionKey> key) override
    {
        if (!mIsLocal)
            ZC_Gen_Encryptable::UseEncryptionKey(key);
    }
    bool RequiresEncryptionKey() const override { return !mIsLocal && ZC_Gen_Encryptable::RequiresEncryptionKey(); }
    bool CanBeEncrypted() const override { return !mIsLocal && ZC_Gen_Encryptable::CanBeEncrypted(); }
    void Encrypt(smart_ptr<EncryptionKey> key) override
    {
        if (!mIsLocal)
            ZC_Gen_Encryptable::Encrypt(key);
    }
    void Decrypt(smart_ptr<EncryptionKey> key) override
    {
        if (!mIsLocal)
            ZC_Gen_Encryptable::Decrypt(key);
    }
    void ChangeEncryptionKey(smart_ptr<EncryptionKey> oldKey, smart_ptr<EncryptionKey> newKey) override
    {
        if (!mIsLocal)
            ZC_Gen_Encryptable::ChangeEncryptionKey(oldKey, newKey);
    }
    void VerifyEncryptionKey(smart_ptr<EncryptionKey> key) const override
    {
        if (!mIsLocal)
            ZC_Gen_Encryptable::VerifyEncryptionKey(key);
    }
    void UseStructureEncryptionKey(smart_ptr<EncryptionKey> key) override
    {
        if (!mIsLocal)
            ZC_Gen_Encryptable::UseStructureEncryptionKey(key);
    }
    void EncryptStructure(smart_ptr<EncryptionKey> key) override
    {
        if (!mIsLocal)
            ZC_Gen_Encryptable::EncryptStructure(key);
    }
    void DecryptStructure(smart_ptr<EncryptionKey> key) override
    {
        if (!mIsLocal)
            ZC_Gen_Encryptable::DecryptStructure(key);
    }
    void ChangeStructureEncryptionKey(smart_ptr<EncryptionKey> oldKey, smart_ptr<EncryptionKey> newKey) override
    {
        if (!mIsLocal)
            ZC_Gen_Encryptable::ChangeStructureEncryptionKey(oldKey, newKey);
    }
    void VerifyStructureEncryptionKey(smart_ptr<EncryptionKey> key) const override
    {
        if (!mIsLocal)
            ZC_Gen_Encryptable::VerifyStructureEncryptionKey(key);
    }
    // The child travels as the remote id of its own encryptable part: a null child,
    // one that is not a client proxy with that part, or one without a server object
    // (remote id 0) throws xInternalError 0x99513 before a request is started.
    uint32_t RegisterChildObject(I_Encryptable* child) override
    {
        if (mIsLocal)
            return 0;
        RequireEncryptableProxy(child);
        return ZC_Gen_Encryptable::RegisterChildObject(child);
    }
    uint32_t UnRegisterChildObject(I_Encryptable* child) override
    {
        if (mIsLocal)
            return 0;
        RequireEncryptableProxy(child);
        return ZC_Gen_Encryptable::UnRegisterChildObject(child);
    }

    // ---- the identity of both stub parts ----

    void put_RemoteID(uint32_t id) override
    {
        ZC_Gen_Field::put_RemoteID(id);
        ZC_Gen_Encryptable::put_RemoteID(id);
    }
    void put_Connection(smart_ptr<I_Connection> connection) override
    {
        ZC_Gen_Field::put_Connection(connection);
        ZC_Gen_Encryptable::put_Connection(connection);
    }

protected:
    ZC_BufferedPolicy() = default;

    // The zeroed page of `count` elements; std::bad_alloc when there is no room.
    virtual std::unique_ptr<T[]> NewPage(uint32_t count) { return std::unique_ptr<T[]>(new T[count]()); }

    // A zero-filled buffer of `size` bytes for an element of the page (strings and
    // bytes); xInsufficientError 0x53502 when there is no room.
    virtual uint8_t* NewElementBytes(uint32_t size)
    {
        try
        {
            return new uint8_t[size]();
        }
        catch (const std::bad_alloc&)
        {
            throw xInsufficientError(kErrInsufficientMemory);
        }
    }

    bool HasCurrentElement() const { return mPage && mCurrent < mCount; }
    // For the typed policies' LoadValue and StoreValue: xInternalError 0x99513 unless
    // element mCurrent exists.
    void CheckCurrentElement() const
    {
        if (!HasCurrentElement())
            throw xInternalError(kErrInvalidParameter, "no current element of the page");
    }
    T& CurrentElement() { return mPage[mCurrent]; }
    // The start of a typed policy's StoreValue: checks the current element and sets
    // or clears its null bit from the value; true when the value is NULL (the
    // element's datum is then left as it is).
    bool StoreNullState()
    {
        CheckCurrentElement();
        const bool isNull = mValue->get_IsNull();
        put_IsNull_internal(isNull);
        return isNull;
    }
    // The start of a typed policy's LoadValue: checks the current element and gives
    // the value the element's null state; true when the element is NULL (nothing of
    // it is to be loaded).
    bool LoadNullState()
    {
        CheckCurrentElement();
        const bool isNull = mNulls && mNulls->Include(mCurrent + 1);
        mValue->put_IsNull(isNull);
        return isNull;
    }

    static void RequireArgument(const void* argument)
    {
        if (!argument)
            throw xInternalError(kErrInvalidParameter, "a required argument is null");
    }
    static void RequireEncryptableProxy(const I_Encryptable* child)
    {
        const auto* part = dynamic_cast<const ZC_Gen_Encryptable*>(child);
        if (!part || part->get_RemoteID() == 0)
            throw xInternalError(kErrInvalidParameter, "a child without a remote encryptable part");
    }

private:
    // mOldValue takes the current value: assigned when it exists, else a clone.
    void KeepOldValue()
    {
        if (!mValue)
            return;
        if (mOldValue)
            mOldValue->Assign(*mValue);
        else
            mOldValue = mValue->Clone(true);
    }

protected:
    bool mIsLocal = false;
    // The owning table or cursor, which owns the field: not counted.
    I_Table* mpTable = nullptr;
    smart_ptr<I_Value> mValue;
    smart_ptr<I_Value> mOldValue;
    smart_ptr<I_Value> mDefaultValue;
    std::unique_ptr<T[]> mPage;
    uint32_t mCurrent = 0;
    uint32_t mCount = 0;
    smart_ptr<BitSet> mNulls;
    String mName;
    bool mNullable = false;
    uint32_t mMaxLength = 0;
    bool mIsMethod = false;
    bool mIndexed = false;
    bool mUnique = false;
    uint16_t mID = 0;
    uint64_t mSize = 0;
    bool mIsDirty = false;
};

extern template class ZC_BufferedPolicy<bool>;
extern template class ZC_BufferedPolicy<uint8_t>;
extern template class ZC_BufferedPolicy<int16_t>;
extern template class ZC_BufferedPolicy<uint16_t>;
extern template class ZC_BufferedPolicy<int32_t>;
extern template class ZC_BufferedPolicy<uint32_t>;
extern template class ZC_BufferedPolicy<int64_t>;
extern template class ZC_BufferedPolicy<uint64_t>;
extern template class ZC_BufferedPolicy<float>;
extern template class ZC_BufferedPolicy<double>;
extern template class ZC_BufferedPolicy<StringValue>;
extern template class ZC_BufferedPolicy<BinaryRecord>;

} // namespace qmx
