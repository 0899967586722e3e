/*
 * Drives DynamicBuffer, a record buffer that holds one page of a result at a time, against a
 * TestServer reached over a real connection. Open builds the server, the connection, the columns
 * and the buffer in that order, because each needs the one before. A test then makes moves or
 * changes on the buffer and checks the position, the page start, the column's value and the
 * requests that the server logged. NewFetches reads that log from mSeen onwards, so the fetches of
 * one step can be told from those of the steps before it.
 */
#include "remote/buffers/DynamicBuffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/errors/EngineErrors.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "remote/connection/ZC_Connection.h"
#include "remote/core/ClientErrors.h"
#include "tests/remote/support/ColumnField.h"
#include "tests/remote/support/TestServer.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::ColumnField;
using test::ServerRequest;
using test::TestServer;

constexpr uint32_t kOwnerID = 0x55;

// The nine parameter bytes of one fetch request, decoded: a direction letter, then the argument
// and the page size as big-endian 32-bit numbers.
struct Fetch
{
    char direction;
    uint32_t argument;
    uint32_t pageSize;
};

// Needs four readable bytes. The first three are widened before the shift, since a byte of 0x80 or
// more shifted by 24 as an int would run into the sign bit.
uint32_t BigEndian(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// A server whose result is `records` records, record i holding 100 + i in each
// column (after the key 1000 + i when keyed), and a buffer over it with the
// result's record count.
class DynamicBufferTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }

    // A keyed result has two columns, key and value, whatever `columns` says; otherwise the same
    // value is repeated in `columns` columns.
    void Open(uint32_t records, uint32_t pageSize, bool keyed = false,
              TestServer::FetchAnswer answer = TestServer::FetchAnswer::Page, uint32_t columns = 1)
    {
        TestServer::Options options;
        options.keyedFetch = keyed;
        options.fetchAnswer = answer;
        for (uint32_t i = 1; i <= records; ++i)
        {
            // Record 2 becomes 1002, 102 when keyed, and 102, 102, 102 with three unkeyed columns.
            Bytes row = keyed ? test::Row({1000 + i}) : Bytes();
            const Bytes value = test::Row({100 + i});
            for (uint32_t column = keyed ? 1 : 0; column < (keyed ? 2 : columns); ++column)
                row.insert(row.end(), value.begin(), value.end());
            options.records.push_back(row);
        }
        mServer = std::make_unique<TestServer>(options);
        mConnection = smart_ptr<ZC_Connection>(new ZC_Connection(String("127.0.0.1"), String("anna"),
                                                                 String("secret"), nullptr, mServer->get_Port(), 5,
                                                                 nullptr));
        // The test server takes the password over plain TCP.
        mConnection->put_PlainPasswordsAllowed(true);
        mConnection->Open();
        // Open can run several times in one test, and the tests read mColumns[0] and
        // mColumns.back(), which have to be columns of the current buffer.
        mColumns.clear();
        mFields = test::MakeColumnList(keyed ? 2 : columns, mColumns);
        mBuffer = smart_ptr<DynamicBuffer>(
            new DynamicBuffer(records, pageSize, mFields.get(), mConnection.get(), kOwnerID, keyed));
    }

    // Filters the server's whole log, so requests with another command, such as those of the
    // login, don't disturb the counts.
    std::vector<ServerRequest> FetchRequests() const
    {
        std::vector<ServerRequest> fetches;
        for (const ServerRequest& request : mServer->get_Requests())
            if (request.command == DynamicBuffer::kCommandFetch)
                fetches.push_back(request);
        return fetches;
    }

    // The fetches sent since the last call.
    std::vector<Fetch> NewFetches()
    {
        std::vector<Fetch> fetches;
        const std::vector<ServerRequest> all = FetchRequests();
        for (size_t i = mSeen; i < all.size(); ++i)
        {
            const Bytes& p = all[i].parameters;
            // One direction byte and two numbers of four bytes. A fetch of another length is left
            // out here but still counted in mSeen, so it shows as a missing fetch in the test that
            // expects it.
            if (p.size() == 9)
                fetches.push_back({static_cast<char>(p[0]), BigEndian(&p[1]), BigEndian(&p[5])});
        }
        mSeen = all.size();
        return fetches;
    }

    // The value column's current value.
    uint32_t Shown() const { return mColumns.back()->get_CurrentValue(); }

    // Declared first and therefore destroyed last: the buffer, the connection and the server are
    // torn down while the watchdog still exists.
    test::Watchdog mWatchdog{"DynamicBufferTest"};
    std::unique_ptr<TestServer> mServer;
    smart_ptr<ZC_Connection> mConnection;
    std::vector<smart_ptr<ColumnField>> mColumns;
    smart_ptr<BufferedFieldList> mFields;
    smart_ptr<DynamicBuffer> mBuffer;
    // How many fetches of the current server NewFetches has passed. It goes back to 0 with each
    // new server, whose log starts empty.
    size_t mSeen = 0;
};

// With a record count of 0 the buffer answers false by itself; even a move to position 1 doesn't
// ask the server.
TEST_F(DynamicBufferTest, NoRecordsMeansNoRequestWhateverTheMove)
{
    Open(0, 1);
    EXPECT_FALSE(mBuffer->First());
    EXPECT_FALSE(mBuffer->Last());
    EXPECT_FALSE(mBuffer->Next());
    EXPECT_FALSE(mBuffer->Prev());
    EXPECT_FALSE(mBuffer->put_Position(1));
    EXPECT_TRUE(FetchRequests().empty());
}

// First on a page of three sends 'f', argument 0 and page size 3. The count of 3 is the number of
// parameters, not of bytes, which are nine.
TEST_F(DynamicBufferTest, AFetchIsCommand8ToTheOwnersIdWithDirectionArgumentAndPageSize)
{
    Open(7, 3);
    ASSERT_TRUE(mBuffer->First());
    const std::vector<ServerRequest> fetches = FetchRequests();
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_EQ(fetches[0].version, 0x300);
    EXPECT_EQ(fetches[0].remoteID, kOwnerID);
    EXPECT_EQ(fetches[0].count, 3);
    EXPECT_EQ(fetches[0].parameters, (Bytes{'f', 0, 0, 0, 0, 0, 0, 0, 3}));
    EXPECT_EQ(Shown(), 101u);
}

// Positions count from 1 and page starts from 0, so with one slot per page the page start is the
// position less one. 'n' and 'p' carry the position being left, while 'd' carries the number of
// records before the wanted one: position 3 sends 2.
TEST_F(DynamicBufferTest, PageSizeOneWithoutKeyAddressesPagesByPosition)
{
    Open(7, 1);
    struct Move
    {
        const char* name;
        std::function<bool(DynamicBuffer&)> apply;
        char direction;
        uint32_t argument;
        uint32_t position;
        uint32_t pageStart;
    };
    // The rows depend on their order, as each move starts where the one before ended: Prev leaves
    // 7 for 6, and Next then returns from 6 to 7.
    const Move moves[] = {
        {"Last", [](DynamicBuffer& b) { return b.Last(); }, 'l', 1, 7, 6},
        {"Prev from 7", [](DynamicBuffer& b) { return b.Prev(); }, 'p', 7, 6, 5},
        {"Next from 6", [](DynamicBuffer& b) { return b.Next(); }, 'n', 6, 7, 6},
        {"put_Position(3)", [](DynamicBuffer& b) { return b.put_Position(3); }, 'd', 2, 3, 2},
        {"First", [](DynamicBuffer& b) { return b.First(); }, 'f', 0, 1, 0},
    };
    for (const Move& move : moves)
    {
        SCOPED_TRACE(move.name);
        EXPECT_TRUE(move.apply(*mBuffer));
        // Reading the new fetches on every round charges each move with its own request alone.
        const std::vector<Fetch> sent = NewFetches();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].direction, move.direction);
        EXPECT_EQ(sent[0].argument, move.argument);
        EXPECT_EQ(sent[0].pageSize, 1u);
        EXPECT_EQ(mBuffer->get_Position(), move.position);
        EXPECT_EQ(mBuffer->get_PageStart(), move.pageStart);
        EXPECT_EQ(Shown(), 100 + move.position);
    }
}

// The first page holds records 1 to 3. Two steps forward and one back end on record 2, with value
// 102, without leaving it.
TEST_F(DynamicBufferTest, MovesWithinThePageSendNothing)
{
    Open(7, 3);
    ASSERT_TRUE(mBuffer->First());
    // Drops the fetch that First sent, so that the check at the end sees the later moves alone.
    NewFetches();
    EXPECT_TRUE(mBuffer->Next());
    EXPECT_TRUE(mBuffer->Next());
    EXPECT_TRUE(mBuffer->Prev());
    EXPECT_EQ(Shown(), 102u);
    EXPECT_TRUE(NewFetches().empty());
}

// Records 1 and 2 fill the first page under the keys 1001 and 1002. The step to record 3 leaves
// the page and sends 1002, the key of the last row held, where an unkeyed buffer would send a
// position.
TEST_F(DynamicBufferTest, WithAKeyColumnNextCarriesTheKeyOfThePagesLastRow)
{
    Open(7, 2, true);
    ASSERT_TRUE(mBuffer->First());
    ASSERT_TRUE(mBuffer->Next());
    NewFetches();
    ASSERT_TRUE(mBuffer->Next());
    const std::vector<Fetch> sent = NewFetches();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].direction, 'n');
    EXPECT_EQ(sent[0].argument, 1002u);
    EXPECT_EQ(mBuffer->get_Position(), 3u);
    EXPECT_EQ(Shown(), 103u);
}

// Prev clears the end mark before it fetches. When the server refuses, the exception leaves
// position and page start as they were, but get_EOF is already false, so a caller that catches the
// error can't count on the mark.
TEST_F(DynamicBufferTest, AnErrorAnswerThrowsAfterTheMarkHasStepped)
{
    Open(7, 1);
    ASSERT_TRUE(mBuffer->Last());
    EXPECT_FALSE(mBuffer->Next());
    ASSERT_TRUE(mBuffer->get_EOF());
    // Set after Last, which still needs a proper page to reach record 7.
    mServer->put_FetchAnswer(TestServer::FetchAnswer::Refused);
    try
    {
        mBuffer->Prev();
        ADD_FAILURE() << "no exception";
    }
    catch (const xDBError& error)
    {
        EXPECT_EQ(error.get_ErrorCode(), static_cast<uint32_t>(TestServer::kFetchRefused));
    }
    EXPECT_EQ(mBuffer->get_Position(), 7u);
    EXPECT_EQ(mBuffer->get_PageStart(), 6u);
    EXPECT_FALSE(mBuffer->get_EOF());
}

// An answer without rows makes the move return false instead of throwing, and the buffer stays on
// record 1. The jump to 5 leaves the page start at 0 as well, so it is not moved ahead of the
// rows.
TEST_F(DynamicBufferTest, AnAnswerWithoutRowsFailsTheMove)
{
    const TestServer::FetchAnswer answers[] = {TestServer::FetchAnswer::NoRows,
                                               TestServer::FetchAnswer::NoRowsCounted};
    for (TestServer::FetchAnswer answer : answers)
    {
        SCOPED_TRACE(static_cast<int>(answer));
        Open(7, 1);
        ASSERT_TRUE(mBuffer->First());
        mServer->put_FetchAnswer(answer);
        EXPECT_FALSE(mBuffer->Next());
        EXPECT_EQ(mBuffer->get_Position(), 1u);
        EXPECT_EQ(mBuffer->get_PageStart(), 0u);
        EXPECT_FALSE(mBuffer->put_Position(5));
        EXPECT_EQ(mBuffer->get_PageStart(), 0u);
        // Released from the dependent end: Open replaces the server first, which would otherwise
        // destroy it under a connection that is still open.
        mBuffer = nullptr;
        mConnection = nullptr;
        mServer.reset();
        mSeen = 0;
    }
}

// The answer holds more rows than the page of two has slots. Two are stored and the rest dropped;
// get_Received adds up over both pages, hence 4 at the end.
TEST_F(DynamicBufferTest, RowsBeyondThePageAreNotStored)
{
    Open(7, 2, false, TestServer::FetchAnswer::BeyondThePage);
    ASSERT_TRUE(mBuffer->First());
    EXPECT_EQ(mColumns[0]->get_Received(), 2u);
    EXPECT_EQ(mColumns[0]->get_Allocated(), 2u);
    EXPECT_EQ(mColumns[0]->get_ElementValue(1), 102u);
    ASSERT_TRUE(mBuffer->Next());
    EXPECT_EQ(Shown(), 102u);
    // The next answer is read whole and in step, whatever the last one announced.
    ASSERT_TRUE(mBuffer->Next());
    EXPECT_EQ(Shown(), 103u);
    EXPECT_EQ(mColumns[0]->get_ElementValue(1), 104u);
    EXPECT_EQ(mColumns[0]->get_Received(), 4u);
}

// Deleting record 3 of 7 keeps position 3, where the old fourth record, 104, moves up. Deleting
// the last one steps back to 6, and adding after 7 gives position 8.
TEST_F(DynamicBufferTest, LocalAccountOfChangesWithPageSizeOne)
{
    struct Case
    {
        const char* name;
        uint32_t start;
        bool add;
        uint32_t position;
        uint32_t value;
        uint32_t records;
    };
    const Case cases[] = {
        {"delete in the middle", 3, false, 3, 104, 6},
        {"delete the last", 7, false, 6, 106, 6},
        {"add at the end", 7, true, 8, 999, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Open(7, 1);
        ASSERT_TRUE(mBuffer->put_Position(c.start));
        if (c.add)
        {
            mColumns[0]->put_Value([] {
                smart_ptr<I_Value> value(CreateValueULong());
                value->put_ULong(999);
                return smart_ptr<const I_Value>(value);
            }());
            // Takes the value waiting in the field into the page's one slot and clears the field's
            // dirty flag.
            mBuffer->AddRecord();
            EXPECT_EQ(mColumns[0]->get_ElementValue(0), 999u);
            EXPECT_FALSE(mColumns[0]->get_IsDirty());
        }
        else
        {
            // The server has to lose the record first: the row that moves up isn't in a page of
            // one slot and must come from there.
            mServer->EraseRecord(c.start);
            mBuffer->DeleteRecord();
        }
        EXPECT_EQ(mBuffer->get_Position(), c.position);
        EXPECT_EQ(Shown(), c.value);
        EXPECT_EQ(mBuffer->get_RecordCount(), c.records);
        mBuffer = nullptr;
        mConnection = nullptr;
        mServer.reset();
        mSeen = 0;
    }
}

// Deleting record 2 marks its slot and leaves the rows in place, so position 2 now maps to slot 3
// and position 3 to no slot, shown as 0. The flag of MapToClosestBufferPosition decides whether
// the marked slot is skipped: 3 with it, 2 without.
TEST_F(DynamicBufferTest, DeletionMarksSteerTheSlotMappings)
{
    Open(7, 3);
    ASSERT_TRUE(mBuffer->First());
    ASSERT_TRUE(mBuffer->Next());
    mServer->EraseRecord(2);
    mBuffer->DeleteRecord();
    EXPECT_EQ(mBuffer->get_Position(), 2u);
    EXPECT_EQ(Shown(), 103u);
    EXPECT_EQ(mBuffer->get_RecordCount(), 6u);
    EXPECT_EQ(mBuffer->FindFirsDeletedPos(), 2u);
    EXPECT_EQ(mBuffer->MapToCorrespondingBufferPosition(2), 3u);
    EXPECT_EQ(mBuffer->MapToCorrespondingBufferPosition(3), 0u);
    EXPECT_EQ(mBuffer->MapToClosestBufferPosition(2, false), 2u);
    EXPECT_EQ(mBuffer->MapToClosestBufferPosition(2, true), 3u);
    EXPECT_EQ(mBuffer->GetLastValidRecord(), 3u);
    // This is the fetch of First; the deletion was settled within the page.
    EXPECT_TRUE(NewFetches().size() == 1);
    // The start counts from 0 here, while the slots returned above count from 1. With the marks
    // gone, FindFirsDeletedPos answers 0 for none.
    mBuffer->UnDeleteNFrom(0, 3);
    EXPECT_EQ(mBuffer->FindFirsDeletedPos(), 0u);
}

// From position 2 both neighbours lie within the page, yet Next and Prev refuse and send nothing
// once the data is invalid. First fetches a fresh page, after which Next works again.
TEST_F(DynamicBufferTest, InvalidDataStopsNextAndPrevUntilFirstFetches)
{
    Open(7, 3);
    ASSERT_TRUE(mBuffer->put_Position(2));
    NewFetches();
    mBuffer->put_InvalidData();
    EXPECT_FALSE(mBuffer->Next());
    EXPECT_FALSE(mBuffer->Prev());
    EXPECT_TRUE(NewFetches().empty());
    ASSERT_TRUE(mBuffer->First());
    const std::vector<Fetch> sent = NewFetches();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].direction, 'f');
    EXPECT_TRUE(mBuffer->Next());
}

// Covers three cases in one update: a clean column with a default of 77 gets that value, a clean
// one without a default becomes null, and the dirty one stores its 5. Afterwards no field counts
// as dirty.
TEST_F(DynamicBufferTest, FillRecordStoresDirtyFieldsAndBlanksTheOthers)
{
    Open(7, 1, false, TestServer::FetchAnswer::Page, 3);
    std::vector<smart_ptr<ColumnField>> columns{new ColumnField(77), new ColumnField(), new ColumnField()};
    smart_ptr<BufferedFieldList> fields(new BufferedFieldList(3, true));
    for (const smart_ptr<ColumnField>& column : columns)
        fields->AddItem(smart_ptr<I_Buffered_Field>(column.get()));
    // Exchanged before First, so that the fetched page is received into these columns.
    mBuffer->put_Fields(fields);
    ASSERT_TRUE(mBuffer->First());
    smart_ptr<I_Value> five(CreateValueULong());
    five->put_ULong(5);
    columns[2]->put_Value(five);
    EXPECT_EQ(mBuffer->get_DirtyFieldCount(), 1);
    mBuffer->UpdateRecord();
    EXPECT_EQ(columns[2]->get_ElementValue(0), 5u);
    EXPECT_EQ(columns[0]->get_ElementValue(0), 77u);
    EXPECT_FALSE(columns[0]->get_ElementIsNull(0));
    EXPECT_EQ(columns[0]->get_BlankAccess(), 1);
    EXPECT_TRUE(columns[1]->get_ElementIsNull(0));
    EXPECT_EQ(columns[2]->get_BlankAccess(), -1);
    EXPECT_EQ(mBuffer->get_DirtyFieldCount(), 0);
}

// With a page size of 0 there is no slot to map to, so moves answer false, mappings answer 0 and
// DeleteRecord leaves the count at 5, although the server does send rows.
TEST_F(DynamicBufferTest, APageOfNoSlotsNeverDividesByZero)
{
    Open(5, 0, false, TestServer::FetchAnswer::BeyondThePage);
    EXPECT_FALSE(mBuffer->First());
    EXPECT_FALSE(mBuffer->Last());
    EXPECT_FALSE(mBuffer->put_Position(3));
    EXPECT_EQ(mBuffer->MapToClosestBufferPosition(3, true), 0u);
    EXPECT_EQ(mBuffer->MapToCorrespondingBufferPosition(3), 0u);
    EXPECT_EQ(mBuffer->GetLastValidRecord(), 0u);
    EXPECT_FALSE(mBuffer->PageFull());
    EXPECT_EQ(mBuffer->MoveToNewRecord(), 0u);
    mBuffer->DeleteRecord();
    EXPECT_EQ(mBuffer->get_RecordCount(), 5u);
}

} // namespace
} // namespace qmx
