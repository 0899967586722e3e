/*
 * Exercises a buffered column field through a small concrete subclass, checking how the page of
 * elements, the null bits, the current value, the saved old value and the dirty flag change
 * together. A column is initialised first, then made nullable or not, and where needed given a
 * remote id, a connection and a page before its cursor moves. Client-side columns have to answer
 * on their own, while server-side ones talk to a stub session. For the latter, replies are queued
 * in call order before the calls, and the recorded requests are compared afterwards by command,
 * remote id and parameter bytes.
 */
#include "remote/fields/ZC_BufferedPolicy.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <new>
#include <string>

#include "base/errors/EngineErrors.h"
#include "base/object/EncryptionKey.h"
#include "base/sets/ArraySet.h"
#include "base/values/ValueFactory.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/fields/I_Buffered_Field.h"
#include "tests/remote/support/FieldStubProxies.h"
#include "tests/remote/support/PacketLoop.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/FakeIndexStyle.h"
#include "tests/support/TestServices.h"
#include "tests/support/VirtualSlots.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::Hex;
using test::ReplyWriter;
using test::StubSession;

// A typed policy and final class for the tests: a column of T whose value is made
// with the type code `kType`, moved through the value's 64-bit accessors.
template <class T, uint32_t kType> class TestColumn : public ZC_BufferedPolicy<T>
{
    QMX_IMPLEMENT_UNKNOWN
    using Base = ZC_BufferedPolicy<T>;

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // I_Connectable is reachable through both the field part and the encryptable part, so a
        // direct conversion from this would be ambiguous. Going through the field part picks one
        // of them, and its offset is the sum of the two steps. The zero entry ends the table.
        const auto* field = static_cast<const ZC_Gen_Field*>(this);
        static const INTERFACE_ITEM table[] = {
            {IID_I_Field, OffsetOf<I_Field>(this)},
            {IID_I_Connectable, OffsetOf<ZC_Gen_Field>(this) + OffsetOf<I_Connectable>(field)},
            {0, 0}};
        return table;
    }

    void Init(I_Table* table, bool local) override
    {
        // The base must run first because the next line reads mNullable. A later PutIsNullable
        // that changes the flag replaces the value made here.
        Base::Init(table, local);
        this->mValue = internal::CreateValue(kType, this->mNullable ? 1 : 0);
    }
    void LoadValue() override
    {
        // Has to precede every access to the element: with the cursor past the page it throws
        // xInternalError, so neither the value nor the page is touched.
        this->CheckCurrentElement();
        // Null bits are numbered from 1 and elements from 0, so element 2 is looked up as bit 3. A
        // column that is not nullable has no bit set at all, and then no element counts as null.
        const bool isNull = this->mNulls && this->mNulls->Include(this->mCurrent + 1);
        this->mValue->put_IsNull(isNull);
        if (!isNull)
            this->mValue->put_LLong(static_cast<int64_t>(this->CurrentElement()));
    }
    void StoreValue() override
    {
        this->CheckCurrentElement();
        // Written for both outcomes, so storing a number also clears a null bit left by an earlier
        // store. For a null the element keeps its old number, which LoadValue ignores while the
        // bit is set.
        this->put_IsNull_internal(this->mValue->get_IsNull());
        if (!this->mValue->get_IsNull())
            this->CurrentElement() = static_cast<T>(this->mValue->get_LLong());
    }

    // Views for the tests.
    uint32_t get_Count() const { return this->mCount; }
    // Holds a null pointer while the column is not nullable.
    const smart_ptr<BitSet>& get_Nulls() const { return this->mNulls; }
    const smart_ptr<I_Value>& get_CurrentValue() const { return this->mValue; }
    const smart_ptr<I_Value>& get_OldValue() const { return this->mOldValue; }
    // Reads the page directly, past the cursor, the null bits and the current value, so a test can
    // tell whether something was really stored. The index is not checked and a page must exist.
    T get_Element(uint32_t i) const { return this->mPage[i]; }
    // Makes just the next page request fail; NewPage resets it.
    bool mFailNextPage = false;

protected:
    std::unique_ptr<T[]> NewPage(uint32_t count) override
    {
        if (mFailNextPage)
        {
            // Cleared before the throw, so that a second Allocate on the same column reaches the
            // base and can succeed.
            mFailNextPage = false;
            throw std::bad_alloc();
        }
        return Base::NewPage(count);
    }
};

using ULongColumn = TestColumn<uint32_t, 9>;
using LongColumn = TestColumn<int32_t, 8>;

// Returns a column without page, remote id or connection; the caller adds what the test needs.
// Passing true for local makes a client-side field, which sends nothing even when it is connected.
template <class Column> smart_ptr<Column> MakeColumn(bool nullable, bool local = false)
{
    smart_ptr<Column> column(new Column);
    column->Init(nullptr, local);
    column->PutIsNullable(nullable);
    return column;
}

// What one element loads as: its number, or "NULL".
template <class Column> std::string Loaded(Column& column, uint32_t element)
{
    // Moves the cursor and overwrites the current value, so a test must check get_RecID or the
    // current value before it calls this.
    column.MoveTo(element);
    column.LoadValue();
    const smart_ptr<I_Value>& value = column.get_CurrentValue();
    return value->get_IsNull() ? "NULL" : std::to_string(value->get_LLong());
}

// Sets up the services and the standard value types before each test body, ahead of the first
// MakeColumn, whose Init creates a value from a type code. The slot test creates no column and
// therefore does without this fixture.
class BufferedPolicyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        internal::RegisterStandardValues();
    }
};

TEST(BufferedFieldSlots, TheColumnBufferOperationsFollowTheFieldOperations)
{
    using F = I_Buffered_Field;
    // 5 slots of I_Unknown and 2 destructors, then the 65 of I_Field.
    EXPECT_EQ(5, test::SlotOf(&F::FinishCreate));
    // Slots count from 0, so 5 through 69 are the 65 field operations and the buffer operations
    // have to start at 70.
    EXPECT_EQ(69, test::SlotOf(&F::OnDatabaseDestroy));
    const ptrdiff_t slots[] = {
        test::SlotOf(&F::Init),
        test::SlotOf(&F::PutName),
        test::SlotOf(&F::PutIsNullable),
        test::SlotOf(&F::PutMaxLength),
        test::SlotOf(&F::PutIsMethod),
        test::SlotOf(&F::PutIsIndexed),
        test::SlotOf(&F::PutIsUnique),
        test::SlotOf(&F::PutID),
        test::SlotOf(&F::PutSize),
        test::SlotOf(&F::PutIsIndexByWords),
        test::SlotOf(&F::PutDefaultValue),
        test::SlotOf(&F::Allocate),
        test::SlotOf(&F::Deallocate),
        test::SlotOf(&F::get_IsAllocated),
        test::SlotOf(&F::GetData),
        test::SlotOf(&F::PutData),
        test::SlotOf(&F::MoveFirst),
        test::SlotOf(&F::MoveLast),
        test::SlotOf(&F::MoveNext),
        test::SlotOf(&F::MovePrev),
        test::SlotOf(&F::MoveTo),
        test::SlotOf(&F::LoadValue),
        test::SlotOf(&F::StoreValue),
        test::SlotOf(&F::DeallocateDynamicData),
    };
    // The array lists the operations in the order their slots must have: Init is 70 and
    // DeallocateDynamicData, at index 23, is 93. A virtual function inserted or moved in between
    // shifts the later slots and breaks callers built against the old layout.
    for (size_t i = 0; i < std::size(slots); ++i)
        EXPECT_EQ(static_cast<ptrdiff_t>(70 + i), slots[i]) << "operation " << i;
}

TEST_F(BufferedPolicyTest, PagesAreMadeOnceZeroedAndCountedInU32)
{
    auto column = MakeColumn<ULongColumn>(true);
    // A count of 0 makes no page, yet the null bits exist, because they come with the nullable
    // flag and not with the page.
    column->Allocate(0);
    EXPECT_FALSE(column->get_IsAllocated());
    EXPECT_EQ(0u, column->get_Count());
    ASSERT_TRUE(column->get_Nulls());
    EXPECT_EQ(0u, column->get_Nulls()->get_Count());

    column->Allocate(3);
    // Ignored because a page already exists. MoveLast therefore lands on 2, the last of 3
    // elements, and not on 8.
    column->Allocate(9);
    EXPECT_TRUE(column->get_IsAllocated());
    column->MoveLast();
    EXPECT_EQ(2u, column->get_RecID());

    column->Deallocate();
    EXPECT_FALSE(column->get_IsAllocated());
    // After Deallocate a new count is accepted. Each element loads as "0" and not "NULL", which
    // shows that the new page is zeroed and that no null bit is set.
    column->Allocate(4);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ("0", Loaded(*column, i));

    auto empty = MakeColumn<ULongColumn>(false);
    empty->Allocate(0);
    // The last index is the count minus one in unsigned 32-bit arithmetic, so an empty column
    // wraps from 0 to 4294967295.
    empty->MoveLast();
    EXPECT_EQ(4294967295u, empty->get_RecID());
}

TEST_F(BufferedPolicyTest, APageThatCannotBeHadThrowsInsufficientMemoryAndALaterAllocateTriesAgain)
{
    auto column = MakeColumn<ULongColumn>(true);
    column->mFailNextPage = true;
    try
    {
        column->Allocate(5);
        // Reached only if Allocate returns, so that a missing exception is reported and does not
        // pass unnoticed.
        ADD_FAILURE() << "no exception";
    }
    catch (const xInsufficientError& error)
    {
        // The std::bad_alloc thrown by NewPage must not escape as it is; Allocate turns it into
        // the engine's own error type.
        EXPECT_EQ(0x53502u, error.get_ErrorCode());
        EXPECT_TRUE(error.get_Param(1).isEmpty());
    }
    EXPECT_FALSE(column->get_IsAllocated());
    // The count is already the requested 5 although no page was made, so get_IsAllocated and not
    // the count tells whether elements may be used. The missing page is also why Allocate(6) is
    // not ignored.
    EXPECT_EQ(5u, column->get_Count());
    column->Allocate(6);
    EXPECT_TRUE(column->get_IsAllocated());
    EXPECT_EQ(6u, column->get_Count());
}

TEST_F(BufferedPolicyTest, GetDataFillsConsecutiveElementsAndAnAbsentValueStoresTheCurrentOneAgain)
{
    auto column = MakeColumn<LongColumn>(true);
    column->Allocate(3);
    // Each parameter starts with a presence byte, followed by a null byte and, for a number, four
    // bytes with the highest first. The three here are the number 7 (01 00 00000007), a null (01
    // 01) and an absent value (00).
    test::ReceivedPacket answer(test::MakePacket(79, Hex("01 00 00000007  01 01  00"), 3));
    column->MoveTo(0);
    for (int i = 0; i < 3; ++i)
        column->GetData(answer.get(), true);
    // Passing true steps the cursor on after each element, so after three it stands one past the
    // last. That is allowed as long as nothing is read or written there.
    EXPECT_EQ(3u, column->get_RecID());
    EXPECT_EQ("7", Loaded(*column, 0));
    EXPECT_EQ("NULL", Loaded(*column, 1));
    // The third parameter was absent, so the current value, still null from the second one, was
    // stored again.
    EXPECT_EQ("NULL", Loaded(*column, 2));
    // Data that arrives from a packet is not an edit and leaves the field clean.
    EXPECT_FALSE(column->get_IsDirty());

    test::ReceivedPacket one(test::MakePacket(79, Hex("01 00 00000005"), 1));
    column->MoveTo(1);
    // With false the cursor stays on element 1. The number 5 also has to clear the null bit which
    // the first packet set there.
    column->GetData(one.get(), false);
    EXPECT_EQ(1u, column->get_RecID());
    EXPECT_EQ("5", Loaded(*column, 1));
    EXPECT_FALSE(column->get_IsDirty());
}

TEST_F(BufferedPolicyTest, GetDataBeyondThePageFailsAndWritesNothing)
{
    auto column = MakeColumn<LongColumn>(true);
    column->Allocate(2);
    test::ReceivedPacket answer(test::MakePacket(79, Hex("01 00 00000007  01 00 00000008  01 00 00000009"), 3));
    column->MoveTo(0);
    column->GetData(answer.get(), true);
    column->GetData(answer.get(), true);
    try
    {
        // The cursor is now 2 on a page of 2 elements, so this call has no element to fill.
        column->GetData(answer.get(), true);
        ADD_FAILURE() << "no exception";
    }
    catch (const xConnectionError& error)
    {
        EXPECT_EQ(0x82515u, error.get_ErrorCode());
    }
    EXPECT_EQ(2u, column->get_RecID());
    // The value still holds 8 and not 9: the failed call left the current value as the second call
    // had set it.
    EXPECT_EQ(8, column->get_CurrentValue()->get_Long());
    // Beyond the page this query answers false, while loading an element or setting its null bit
    // throws.
    EXPECT_FALSE(column->get_IsNull());
    EXPECT_THROW(column->LoadValue(), xInternalError);
    EXPECT_THROW(column->put_IsNull_internal(true), xInternalError);
    EXPECT_EQ("7", Loaded(*column, 0));
    EXPECT_EQ("8", Loaded(*column, 1));
}

TEST_F(BufferedPolicyTest, PutDataWritesTheCurrentValueNotTheElement)
{
    auto column = MakeColumn<LongColumn>(true);
    column->Allocate(1);
    smart_ptr<I_Value> nine(CreateValueLong());
    nine->put_Long(9);
    // Changes the current value without a StoreValue, so the page keeps its 0 and the two differ.
    // The 9 in the sent bytes shows which of them PutData reads.
    column->put_Value(nine);
    uint16_t count = 0;
    const Bytes sent = test::SentParameters(
        [&](PacketSnd& packet)
        {
            column->PutData(packet);
            packet.put_BoolParam(true);
        },
        &count);
    EXPECT_EQ(Hex("01 00 00000009 01"), sent);
    // PutData adds one parameter and the boolean after it the second. That boolean is the final 01
    // in the bytes and shows that the packet can still be extended.
    EXPECT_EQ(2, count);
    EXPECT_EQ(0, column->get_Element(0));

    column->put_IsNull(true, kValueAccess_ForChange);
    // A null goes out as the presence byte and the null byte alone, with no number behind them.
    EXPECT_EQ(Hex("01 01"), test::SentParameters([&](PacketSnd& packet) { column->PutData(packet); }));
}

smart_ptr<I_Value> Long(int32_t number)
{
    smart_ptr<I_Value> value(CreateValueLong(true));
    value->put_Long(number);
    return value;
}

// One row of the access table: the flag to start from, the call to make, and the saved value and
// flag expected afterwards. The current value is 1 before each call, so a saved "1" means the copy
// was taken before the first change.
struct DirtyCase
{
    const char* name;
    bool startDirty;
    std::function<void(LongColumn&)> call;
    // The saved value afterwards: "none", or what it holds.
    std::string saved;
    bool dirty;
};

TEST_F(BufferedPolicyTest, DirtyFlagAndSavedValueFollowTheAccessRules)
{
    const auto access = [](int mode) { return static_cast<EValueAccess>(mode); };
    // Mode 2 saves a copy only when it takes the field from clean to dirty, mode 1 marks the field
    // without a copy, and the call without a mode does neither. put_Value saves the previous value
    // on every call.
    const DirtyCase cases[] = {
        {"get_Value(2) on a clean field copies", false, [&](LongColumn& c) { c.get_Value(access(2)); }, "1", true},
        {"get_Value(2) on a dirty field does not", true, [&](LongColumn& c) { c.get_Value(access(2)); }, "none", true},
        {"a second get_Value(2) keeps the first copy", false,
         [&](LongColumn& c)
         {
             // The first call saves 1 and marks the field dirty, then the value becomes 2. The
             // second call finds the field dirty, so the saved value stays 1 and is not replaced
             // by 2.
             c.get_Value(access(2))->put_Long(2);
             c.get_Value(access(2));
         },
         "1", true},
        {"get_Value(1) copies nothing", false, [&](LongColumn& c) { c.get_Value(access(1)); }, "none", true},
        {"put_Value refreshes the copy each time", false,
         [](LongColumn& c)
         {
             c.put_Value(Long(2));
             // The previous put_Value saved 1; this one saves the 2 it replaces, although the
             // field is dirty by now.
             c.put_Value(Long(3));
         },
         "2", true},
        {"put_IsDirty(false) alone cleans", true, [](LongColumn& c) { c.put_IsDirty(false); }, "none", false},
        {"get_Value() hands out without marking", false, [](LongColumn& c) { c.get_Value(); }, "none", false},
    };
    for (const DirtyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto column = MakeColumn<LongColumn>(true);
        column->Allocate(1);
        column->get_CurrentValue()->put_Long(1);
        // Set after the value is prepared, so that the case starts from exactly this flag.
        column->put_IsDirty(c.startDirty);
        c.call(*column);
        const smart_ptr<I_Value>& saved = column->get_OldValue();
        EXPECT_EQ(c.saved, saved ? std::to_string(saved->get_Long()) : "none");
        EXPECT_EQ(c.dirty, column->get_IsDirty());
        // All of these calls work on the current value only; the page stays as allocated until
        // something stores into it.
        EXPECT_EQ(0, column->get_Element(0));
    }
}

TEST_F(BufferedPolicyTest, BlanksAndNullsDependOnTheDefaultAndOnWhereTheFieldLives)
{
    StubSession session;
    const auto completion = kValueAccess_Completion;

    auto withDefault = MakeColumn<LongColumn>(true);
    withDefault->Allocate(1);
    withDefault->PutDefaultValue(Long(5));
    // With a default, a blank writes it through to the page and marks the field dirty, here
    // without any connection.
    withDefault->SetBlank(completion);
    EXPECT_EQ(5, withDefault->get_Element(0));
    EXPECT_TRUE(withDefault->get_IsDirty());

    auto noDefault = MakeColumn<LongColumn>(true);
    noDefault->Allocate(1);
    // Without a default, a nullable column gets a null, both in the current value and in the null
    // bit of the element.
    noDefault->SetBlank(completion);
    EXPECT_TRUE(noDefault->get_CurrentValue()->get_IsNull());
    EXPECT_TRUE(noDefault->get_IsNull());

    auto local = MakeColumn<LongColumn>(true, true);
    local->put_Connection(session.connection.get());
    local->Allocate(1);
    local->PutDefaultValue(Long(5));
    local->get_CurrentValue()->put_Long(1);
    // A client-side field ignores the blank despite its default of 5: the element stays 0 and the
    // field stays clean.
    local->SetBlank(completion);
    EXPECT_EQ(0, local->get_Element(0));
    EXPECT_FALSE(local->get_IsDirty());
    // Here only the null bit of the element is set. The current value stays not null, nothing is
    // saved and the flag stays clean, so the two null queries below disagree.
    local->put_IsNull(true, kValueAccess_ForChange);
    EXPECT_TRUE(local->get_IsNull());
    EXPECT_FALSE(local->get_CurrentValue()->get_IsNull());
    EXPECT_FALSE(local->get_IsDirty());
    EXPECT_EQ(nullptr, local->get_OldValue());
    local->AssignDefault();

    auto remote = MakeColumn<LongColumn>(true);
    remote->put_RemoteID(7);
    remote->put_Connection(session.connection.get());
    remote->Allocate(1);
    remote->get_CurrentValue()->put_Long(4);
    session.server->QueueReply(ReplyWriter().Packet());
    // For a server-side field this is a single request. The current value 4 and the element 0 stay
    // as they are, so the caller does not see the default in the column after this call.
    remote->AssignDefault();
    EXPECT_EQ(4, remote->get_CurrentValue()->get_Long());
    EXPECT_EQ(0, remote->get_Element(0));
    const auto requests = session.CallRequests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(0x338FFFFEu, requests[0].command);
}

TEST_F(BufferedPolicyTest, ANewNullableFlagRebuildsTheNullBitsAndTheValue)
{
    auto column = MakeColumn<LongColumn>(false);
    column->Allocate(4);
    EXPECT_EQ(nullptr, column->get_Nulls());
    const I_Value* before = column->get_CurrentValue().get();
    column->PutIsNullable(true);
    ASSERT_TRUE(column->get_Nulls());
    // The new null bits start with a count of 0 although a page of 4 elements already exists, so
    // no existing element turns null.
    EXPECT_EQ(0u, column->get_Nulls()->get_Count());
    EXPECT_NE(before, column->get_CurrentValue().get());
    EXPECT_TRUE(column->get_CurrentValue()->get_IsNullable());
    const I_Value* nullable = column->get_CurrentValue().get();
    // The flag does not change, so the value object is kept and pointers to it stay valid. A real
    // change replaces the object, so a pointer held across it must not be used.
    column->PutIsNullable(true);
    EXPECT_EQ(nullable, column->get_CurrentValue().get());
    column->PutIsNullable(false);
    EXPECT_EQ(nullptr, column->get_Nulls());
    EXPECT_FALSE(column->get_CurrentValue()->get_IsNullable());
}

TEST_F(BufferedPolicyTest, ClientSideFieldsAnswerSearchesAndMaintenanceWithoutTheServer)
{
    StubSession session;
    auto column = MakeColumn<LongColumn>(true, true);
    column->put_Connection(session.connection.get());
    const auto mode = kSearch_Scan;
    // An arbitrary start value that shows whether ValueExists writes to the count; the client-side
    // answer leaves it at 77.
    uint32_t count = 77;
    EXPECT_EQ(nullptr, column->FindValue(Long(1), nullptr, mode));
    EXPECT_EQ(nullptr, column->FindLike(Long(1), 0x5C, nullptr, mode));
    // Null arguments are accepted here, whereas a server-side field throws xInternalError for the
    // same call. The client-side answer comes before the argument check, as it does for
    // FinishCreate below.
    EXPECT_EQ(nullptr, column->FindRange(nullptr, nullptr, mode));
    EXPECT_EQ(nullptr, column->FindValueAsArraySet(Long(1), nullptr, 5, mode));
    EXPECT_EQ(nullptr, column->FindDistinct(nullptr, mode));
    EXPECT_EQ(nullptr, column->InvertSelection(nullptr));
    EXPECT_EQ(0u, column->FindSingleValue(Long(1), nullptr, mode));
    EXPECT_FALSE(column->ValueExists(Long(1), nullptr, &count, mode));
    EXPECT_EQ(77u, count);
    column->Defragment();
    column->Compact();
    column->Reindex();
    column->Repair();
    column->OnDatabaseDestroy();
    column->FinishCreate(nullptr, 8, 0, nullptr);
    EXPECT_TRUE(session.CallRequests().empty());
}

TEST_F(BufferedPolicyTest, RemoteSearchesAndMaintenanceGoToTheFieldStub)
{
    StubSession session;
    auto column = MakeColumn<LongColumn>(true);
    column->put_Connection(session.connection.get());
    // Through the encryptable part's I_Connectable: both parts take the id.
    static_cast<I_Connectable&>(static_cast<ZC_Gen_Encryptable&>(*column)).put_RemoteID(7);
    session.server->QueueReply(ReplyWriter().Raw(test::AbsentForm()).Packet());
    session.server->QueueReply(ReplyWriter().Raw(test::AbsentForm()).Packet());
    // The count comes first and the answer second. The call below passes no count pointer, so the
    // 4 is read from the packet and dropped.
    session.server->QueueReply(ReplyWriter().U32(4).Bool(true).Packet());
    session.server->QueueReply(test::ErrorReply(0x51000, "busy"));
    session.server->QueueReply(test::ErrorReply(0x51000, "busy"));

    EXPECT_EQ(nullptr, column->FindValue(nullptr, nullptr, static_cast<ESearch>(0x7FFF)));
    EXPECT_EQ(nullptr, column->FindValues(nullptr, nullptr, kSearch_Scan));
    EXPECT_TRUE(column->ValueExists(Long(1), nullptr, nullptr, kSearch_Scan));
    try
    {
        // Compact passes the server's error on as an exception with its code and text, whereas
        // Reindex below meets the same reply without throwing.
        column->Compact();
        ADD_FAILURE() << "no exception";
    }
    catch (const xDBError& error)
    {
        EXPECT_EQ(0x51000u, error.get_ErrorCode());
        EXPECT_EQ(String("busy"), error.get_ErrorString());
    }
    // The last error is shared state, so it is cleared first; otherwise a code left by an earlier
    // call could satisfy the check after Reindex.
    gLastClientError = 0;
    // The failure is only recorded, as a code in the last client error and as text on the
    // connection. A caller has to look there to notice it.
    column->Reindex();
    EXPECT_EQ(0x51000u, GetLastClientError());
    EXPECT_EQ(String("busy"), session.connection->get_ErrorDescription());

    const auto requests = session.CallRequests();
    ASSERT_EQ(5u, requests.size());
    // The id was set through the encryptable part but the search goes out through the field part,
    // so both must hold 7.
    EXPECT_EQ(7u, requests[0].remoteID);
    EXPECT_EQ(0x255CD400u, requests[0].command);
    // Two absent arguments of one byte each, then the search mode in 16 bits. The mode 7FFF is
    // passed on unchanged, without a check that it is a known one.
    EXPECT_EQ(Hex("00 00 7FFF"), requests[0].parameters);
    EXPECT_EQ(Hex("00000000 00 0001"), requests[1].parameters);
    EXPECT_EQ(0xD75634F9u, requests[4].command);
}

TEST_F(BufferedPolicyTest, ADroppedConnectionFailsSearchesButNotReindex)
{
    for (const bool search : {false, true})
    {
        SCOPED_TRACE(search ? "FindValue" : "Reindex");
        StubSession session;
        auto column = MakeColumn<LongColumn>(true);
        column->put_RemoteID(7);
        column->put_Connection(session.connection.get());
        // An empty answer stands for the lost connection. Each pass has its own session, because a
        // dropped one cannot serve the next call.
        session.server->QueueReply(test::ServerAnswer{Bytes{}, 0});
        if (search)
            EXPECT_THROW(column->FindValue(Long(1), nullptr, kSearch_Scan), xException);
        else
            EXPECT_NO_THROW(column->Reindex());
    }
}

TEST_F(BufferedPolicyTest, RequiredArgumentsAreCheckedBeforeAnythingIsSent)
{
    StubSession session;
    auto column = MakeColumn<LongColumn>(true);
    column->put_RemoteID(7);
    column->put_Connection(session.connection.get());
    smart_ptr<test::FakeTable> engineTable(new test::FakeTable(u"t"));
    const auto mode = kSearch_Scan;
    // The server-side checks run before a request is built, so a refused call leaves no trace on
    // the server. No reply is queued in this test.
    EXPECT_THROW(column->FindRange(nullptr, nullptr, mode), xInternalError);
    EXPECT_THROW(column->FindRangeAsArraySet(nullptr, nullptr, 3, mode), xInternalError);
    EXPECT_THROW(column->FindRanges(nullptr, nullptr, mode), xInternalError);
    EXPECT_THROW(column->FindValuesAndRanges(nullptr, nullptr, nullptr, mode), xInternalError);
    EXPECT_THROW(column->FinishCreate(nullptr, 8, 0, nullptr), xInternalError);
    // Throws even with a non-null table as its first argument.
    EXPECT_THROW(column->FinishConvert(engineTable.get(), 8, 0, nullptr), xInternalError);
    EXPECT_TRUE(session.CallRequests().empty());

    // Both parts keep a connection of their own, and this one call has to clear both. The casts
    // are needed to ask each part separately.
    column->put_Connection(nullptr);
    EXPECT_EQ(nullptr, static_cast<ZC_Gen_Field&>(*column).get_Connection());
    EXPECT_EQ(nullptr, static_cast<ZC_Gen_Encryptable&>(*column).get_Connection());
}

TEST_F(BufferedPolicyTest, AClientSideFieldAnswersItsPropertiesLocallyAndSendsNothing)
{
    StubSession session;
    auto column = MakeColumn<LongColumn>(false, true);
    column->put_Connection(session.connection.get());
    column->PutName(String(u"price"));
    // PutName sets the name the client holds, while put_Name asks for a change on the server. A
    // client-side field has no server to ask, so the name stays "price".
    column->put_Name(String(u"cost"));
    EXPECT_EQ(String(u"price"), column->get_Name());
    EXPECT_FALSE(column->put_MaxLength(9));
    EXPECT_TRUE(column->get_IsTemporary());
    EXPECT_FALSE(column->get_Identity());
    EXPECT_EQ(0, column->get_FlagsAlwaysON());
    EXPECT_EQ(0, column->get_FlagsAlwaysOFF());
    // Compares addresses: the getter returns a reference to the shared empty string, so it must
    // not refer to a temporary.
    EXPECT_EQ(&String::sEmpty(), &column->get_MethodText());
    EXPECT_EQ(nullptr, column->get_IndexStyle());
    EXPECT_EQ(nullptr, column->get_Properties());
    // These setters do nothing on a client-side field, not even locally, as the getters below
    // show.
    column->put_Nullable(true);
    column->put_Indexed(true);
    column->put_ID(3);
    column->put_DefaultValue(Long(1));
    column->put_IndexStyle(nullptr);
    EXPECT_FALSE(column->get_Nullable());
    EXPECT_FALSE(column->get_Indexed());
    EXPECT_EQ(nullptr, column->get_DefaultValue());
    EXPECT_TRUE(session.CallRequests().empty());
}

TEST_F(BufferedPolicyTest, ServerSideChangesCacheWhatTheServerReportsAfterwards)
{
    StubSession session;
    auto column = MakeColumn<LongColumn>(false);
    column->put_RemoteID(7);
    column->put_Connection(session.connection.get());
    column->PutName(String(u"price"));
    column->PutID(2);
    const I_Value* before = column->get_CurrentValue().get();

    session.server->QueueReply(ReplyWriter().Packet());
    // put_Nullable makes two calls, the change and then a query for the flag, and keeps what the
    // query returns. The server still reports false, so the null bits and the value are not
    // rebuilt although true was asked for.
    session.server->QueueReply(ReplyWriter().Bool(false).Packet());
    column->put_Nullable(true);
    EXPECT_FALSE(column->get_Nullable());
    EXPECT_EQ(nullptr, column->get_Nulls());
    EXPECT_EQ(before, column->get_CurrentValue().get());

    session.server->QueueReply(ReplyWriter().Packet());
    // Now the server reports true, and the null bits and the value are rebuilt just as
    // PutIsNullable would do it.
    session.server->QueueReply(ReplyWriter().Bool(true).Packet());
    column->put_Nullable(true);
    EXPECT_TRUE(column->get_Nullable());
    ASSERT_TRUE(column->get_Nulls());
    EXPECT_EQ(0u, column->get_Nulls()->get_Count());
    EXPECT_NE(before, column->get_CurrentValue().get());
    EXPECT_TRUE(column->get_CurrentValue()->get_IsNullable());

    session.server->QueueReply(ReplyWriter().Packet());
    session.server->QueueReply(ReplyWriter().Bool(false).Packet());
    column->put_Indexed(true);
    EXPECT_FALSE(column->get_Indexed());

    session.server->QueueReply(ReplyWriter().Packet());
    // Sends the new id but does not query it afterwards, so the client keeps 2 until PutID is
    // called. That is why a single reply is queued.
    column->put_ID(4);
    EXPECT_EQ(2, column->get_ID());

    session.server->QueueReply(test::ErrorReply(0x51000, "refused"));
    // The name held by the client changes only after the server has accepted it, so a refusal
    // leaves "price" in place.
    EXPECT_THROW(column->put_Name(String(u"cost")), xDBError);
    EXPECT_EQ(String(u"price"), column->get_Name());
    session.server->QueueReply(ReplyWriter().Packet());
    column->put_Name(String(u"cost"));
    EXPECT_EQ(String(u"cost"), column->get_Name());

    // No style goes out as remote id 0.
    session.server->QueueReply(ReplyWriter().Packet());
    column->put_IndexStyle(nullptr);

    const auto requests = session.CallRequests();
    // In call order: two pairs of change and query for put_Nullable, one pair for put_Indexed,
    // then one request each for put_ID, both put_Name calls and put_IndexStyle. The refused rename
    // counts too, because it was sent.
    const uint32_t expected[] = {0xD5BB8F78, 0xA055C3AE, 0xD5BB8F78, 0xA055C3AE, 0x2E133584,
                                 0x0D6DE928, 0x7BDF9EA7, 0xE78FDB79, 0xE78FDB79, 0x3CB06565};
    ASSERT_EQ(std::size(expected), requests.size());
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(expected[i], requests[i].command) << "request " << i;
    // Request 6 is put_ID, which sends the 4 as two bytes.
    EXPECT_EQ(Hex("00 04"), requests[6].parameters);
    EXPECT_EQ(Hex("00 00 00 00"), requests[9].parameters);
}

TEST_F(BufferedPolicyTest, TheDefaultTheServerReportsIsWhatABlankWrites)
{
    StubSession session;
    auto column = MakeColumn<LongColumn>(true);
    column->put_RemoteID(7);
    column->put_Connection(session.connection.get());
    column->Allocate(1);
    session.server->QueueReply(ReplyWriter().Packet());
    // The answer to the query after the change: a value of type code 8 holding 4. The client keeps
    // this 4 and not the 3 it sent, and a later blank writes it.
    session.server->QueueReply(ReplyWriter().Raw(test::ValueForm(8, 4, false, Hex("00 00 00 04"))).Packet());
    column->put_DefaultValue(Long(3));
    ASSERT_TRUE(column->get_DefaultValue());
    EXPECT_EQ(4, column->get_DefaultValue()->get_Long());
    column->SetBlank(kValueAccess_Completion);
    EXPECT_EQ(4, column->get_Element(0));
    EXPECT_FALSE(column->get_IsNull());

    // Drops the default on the client only, with no request, so the next blank turns into a null.
    column->PutDefaultValue(nullptr);
    column->SetBlank(kValueAccess_Completion);
    EXPECT_TRUE(column->get_IsNull());

    const I_Value* before = column->get_CurrentValue().get();
    column->PutMaxLength(100);
    EXPECT_NE(before, column->get_CurrentValue().get());
    const I_Value* renewed = column->get_CurrentValue().get();
    // The same length again keeps the value object; only a new length replaces it.
    column->PutMaxLength(100);
    EXPECT_EQ(renewed, column->get_CurrentValue().get());
    // The length put above does not show here: the answer is 4, the size in bytes of one element
    // of this column.
    EXPECT_EQ(4u, column->get_MaxLength());
}

TEST_F(BufferedPolicyTest, AnIndexStyleMustBeAProxyOfTheFieldsOwnConnection)
{
    StubSession session;
    StubSession elsewhere;
    auto column = MakeColumn<LongColumn>(false);
    column->put_RemoteID(7);
    column->put_Connection(session.connection.get());
    smart_ptr<test::FakeIndexStyle> engineStyle(new test::FakeIndexStyle(u"s", 1));
    // A proxy, but attached to the other session. Its remote id 0x33 would mean nothing to this
    // field's server, or would name some other object there.
    auto foreign = test::Attach<test::IndexStyleProxy>(elsewhere, 0x33);
    // Both entries are converted to the same smart_ptr type, because a braced list in a range loop
    // needs a single element type.
    for (const smart_ptr<I_IndexStyle>& refused :
         {smart_ptr<I_IndexStyle>(engineStyle.get()), smart_ptr<I_IndexStyle>(foreign.get())})
    {
        try
        {
            column->put_IndexStyle(refused);
            ADD_FAILURE() << "no exception";
        }
        catch (const xInternalError& error)
        {
            EXPECT_EQ(0x99513u, error.get_ErrorCode());
        }
    }
    EXPECT_TRUE(session.CallRequests().empty());
    // The foreign connection is checked as well, since a refused style must not cause a request on
    // either side.
    EXPECT_TRUE(elsewhere.CallRequests().empty());

    auto own = test::Attach<test::IndexStyleProxy>(session, 0x34);
    session.server->QueueReply(ReplyWriter().Packet());
    column->put_IndexStyle(own);
    const auto requests = session.CallRequests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(0x3CB06565u, requests[0].command);
    // The style travels as its remote id in four bytes, not as its contents.
    EXPECT_EQ(Hex("00000034"), requests[0].parameters);
}

// ---- encryption ----

smart_ptr<EncryptionKey> Key(const Bytes& bytes)
{
    return smart_ptr<EncryptionKey>(new EncryptionKey(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

// An encryptable object that is no client proxy.
class PlainEncryptable : public I_Encryptable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // I_Encryptable is the only base, so its offset is 0.
        static const INTERFACE_ITEM table[] = {{IID_I_Encryptable, 0}, {0, 0}};
        return table;
    }
    // The answers below carry no meaning: the object is only passed as a child that has to be
    // refused.
    bool get_IsEncrypted() const override { return false; }
    bool get_IsStructureEncrypted() const override { return false; }
    void UseEncryptionKey(smart_ptr<EncryptionKey>) override {}
    bool RequiresEncryptionKey() const override { return false; }
    bool CanBeEncrypted() const override { return false; }
    void Encrypt(smart_ptr<EncryptionKey>) override {}
    void Decrypt(smart_ptr<EncryptionKey>) override {}
    void ChangeEncryptionKey(smart_ptr<EncryptionKey>, smart_ptr<EncryptionKey>) override {}
    void VerifyEncryptionKey(smart_ptr<EncryptionKey>) const override {}
    void UseStructureEncryptionKey(smart_ptr<EncryptionKey>) override {}
    void EncryptStructure(smart_ptr<EncryptionKey>) override {}
    void DecryptStructure(smart_ptr<EncryptionKey>) override {}
    void ChangeStructureEncryptionKey(smart_ptr<EncryptionKey>, smart_ptr<EncryptionKey>) override {}
    void VerifyStructureEncryptionKey(smart_ptr<EncryptionKey>) const override {}
    uint32_t RegisterChildObject(I_Encryptable*) override { return 0; }
    uint32_t UnRegisterChildObject(I_Encryptable*) override { return 0; }
};

TEST_F(BufferedPolicyTest, AClientSideFieldAnswersEveryEncryptionCallAtOnceWhateverTheKey)
{
    StubSession session;
    auto column = MakeColumn<LongColumn>(false, true);
    column->put_RemoteID(7);
    // Remote id and connection are both set, so being client-side is the one thing that keeps the
    // calls below from being sent.
    column->put_Connection(session.connection.get());
    auto other = MakeColumn<LongColumn>(false);
    other->put_RemoteID(0x41);
    // Through the I_Encryptable view, where the stub's operations would send.
    I_Encryptable& field = *column;
    const auto key = Key(Hex("0102"));
    EXPECT_FALSE(field.get_IsEncrypted());
    EXPECT_FALSE(field.get_IsStructureEncrypted());
    EXPECT_FALSE(field.RequiresEncryptionKey());
    EXPECT_FALSE(field.CanBeEncrypted());
    EXPECT_EQ(0u, field.RegisterChildObject(other.get()));
    // A null child is accepted here, while a server-side field throws for it. Null keys are
    // treated likewise, and the key checks pass whatever they are given.
    EXPECT_EQ(0u, field.UnRegisterChildObject(nullptr));
    field.UseEncryptionKey(key);
    field.Encrypt(key);
    field.Decrypt(nullptr);
    field.ChangeEncryptionKey(key, nullptr);
    EXPECT_NO_THROW(field.VerifyEncryptionKey(key));
    field.UseStructureEncryptionKey(key);
    field.EncryptStructure(key);
    field.DecryptStructure(key);
    field.ChangeStructureEncryptionKey(nullptr, key);
    EXPECT_NO_THROW(field.VerifyStructureEncryptionKey(nullptr));
    EXPECT_TRUE(session.CallRequests().empty());
}

TEST_F(BufferedPolicyTest, AServerSideFieldForwardsEachEncryptionCallToItsEncryptablePart)
{
    struct
    {
        const char* name;
        std::function<void(I_Encryptable&)> call;
        uint32_t command;
        // Each key is sent as a 32-bit length followed by its bytes, in argument order, so AA
        // becomes 00000001 AA. A null key is a length of 0 with nothing behind it.
        Bytes parameters;
    } cases[] = {
        {"old key before new", [](I_Encryptable& f) { f.ChangeEncryptionKey(Key(Hex("AA")), Key(Hex("BBCC"))); },
         0x6BBD54CC, Hex("00000001 AA 00000002 BBCC")},
        {"null key", [](I_Encryptable& f) { f.UseEncryptionKey(nullptr); }, 0xA50E56AA, Hex("00000000")},
        {"structure change", [](I_Encryptable& f) { f.ChangeStructureEncryptionKey(nullptr, Key(Hex("01"))); },
         0x2F863894, Hex("00000000 00000001 01")},
        {"decrypt structure", [](I_Encryptable& f) { f.DecryptStructure(Key(Hex("05"))); }, 0xB24E4C88,
         Hex("00000001 05")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StubSession session;
        auto column = MakeColumn<LongColumn>(false);
        column->put_RemoteID(9);
        column->put_Connection(session.connection.get());
        session.server->QueueReply(ReplyWriter().Packet());
        // The column is passed as I_Encryptable, so the request must carry the id 9 that was set
        // on the column as a whole.
        c.call(*column);
        const auto requests = session.CallRequests();
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ(c.command, requests[0].command);
        EXPECT_EQ(9u, requests[0].remoteID);
        EXPECT_EQ(c.parameters, requests[0].parameters);
    }
}

TEST_F(BufferedPolicyTest, EncryptedStateQueriesAnswerFalseOnEveryFailureWhileKeyChecksThrow)
{
    {
        StubSession session;
        auto column = MakeColumn<LongColumn>(false);
        column->put_RemoteID(9);
        column->put_Connection(session.connection.get());
        session.server->QueueReply(test::ErrorReply(0x5A501, "no"));
        session.server->QueueReply(ReplyWriter().Bool(true).Packet());
        session.server->QueueReply(test::ErrorReply(0x5A501, "wrong key"));
        // The error reply is turned into false, so false may mean either "not encrypted" or "could
        // not be asked". The second query shows that a true answer still gets through.
        EXPECT_FALSE(column->get_IsEncrypted());
        EXPECT_TRUE(column->get_IsStructureEncrypted());
        try
        {
            // A key check has no result to return, so the exception is the only way to report a
            // wrong key and must not be swallowed.
            column->VerifyEncryptionKey(Key(Hex("0102")));
            ADD_FAILURE() << "no exception";
        }
        catch (const xConnectionError& error)
        {
            EXPECT_EQ(0x5A501u, error.get_ErrorCode());
        }
        const auto requests = session.CallRequests();
        ASSERT_EQ(3u, requests.size());
        EXPECT_EQ(0xE5A2117Du, requests[0].command);
        EXPECT_EQ(0x2D3B5103u, requests[1].command);
        EXPECT_EQ(0xFA6B2990u, requests[2].command);
    }
    StubSession dropped;
    auto column = MakeColumn<LongColumn>(false);
    column->put_RemoteID(9);
    column->put_Connection(dropped.connection.get());
    dropped.server->QueueReply(test::ServerAnswer{Bytes{}, 0});
    // Starts as true so that the false below can only come from the call.
    bool encrypted = true;
    EXPECT_NO_THROW(encrypted = column->get_IsEncrypted());
    EXPECT_FALSE(encrypted);
}

TEST_F(BufferedPolicyTest, ChildrenGoAsTheirEncryptablePartsRemoteIdAndOthersAreRefusedBeforeSending)
{
    StubSession session;
    auto column = MakeColumn<LongColumn>(false);
    column->put_RemoteID(9);
    column->put_Connection(session.connection.get());
    auto child = MakeColumn<LongColumn>(false);
    child->put_RemoteID(0x41);
    // Client-side and never given a remote id, so there is nothing the server could identify it
    // by.
    auto unsent = MakeColumn<LongColumn>(false, true);
    smart_ptr<PlainEncryptable> plain(new PlainEncryptable);
    // The casts give the three pointers one type, which the braced list needs.
    for (I_Encryptable* refused : {static_cast<I_Encryptable*>(nullptr), static_cast<I_Encryptable*>(plain.get()),
                                   static_cast<I_Encryptable*>(unsent.get())})
    {
        EXPECT_THROW(column->RegisterChildObject(refused), xInternalError);
        EXPECT_THROW(column->UnRegisterChildObject(refused), xInternalError);
    }
    EXPECT_TRUE(session.CallRequests().empty());

    session.server->QueueReply(ReplyWriter().U32(3).Packet());
    session.server->QueueReply(ReplyWriter().U32(2).Packet());
    // The child goes out as its remote id 0x41 and needs no connection of its own. The result is
    // the number the server replies with, not one counted on the client.
    EXPECT_EQ(3u, column->RegisterChildObject(child.get()));
    EXPECT_EQ(2u, column->UnRegisterChildObject(child.get()));
    const auto requests = session.CallRequests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(0x9A52EFC1u, requests[0].command);
    EXPECT_EQ(Hex("00000041"), requests[0].parameters);
    EXPECT_EQ(0xE9B146E6u, requests[1].command);
    EXPECT_EQ(Hex("00000041"), requests[1].parameters);
}

} // namespace
} // namespace qmx
