/*
 * Tests StaticBuffer, which holds a whole result in its columns, without a server: rows come from
 * a packet built in the test, and the buffer gets a null connection. Receive makes the columns and
 * the buffer and feeds it one row per ReceiveOne call; the tests then move over the records and
 * read the value through mColumns. The receive limit is shared beyond a single buffer, so a test
 * that lowers it relies on TearDown to raise it again.
 */
#include "remote/buffers/StaticBuffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/object/I_Packet.h"
#include "remote/core/ClientErrors.h"
#include "remote/packets/Packet.h"
#include "tests/remote/support/ColumnField.h"
#include "tests/remote/support/LoopbackPeer.h"
#include "tests/remote/support/PacketLoop.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::ColumnField;

class StaticBufferTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }
    // Sets the limit back to 1 GiB after every test, as a limit of 100 left behind would make
    // later buffers fail in their constructor.
    void TearDown() override { put_ReceiveLimit(1u << 30); }

    // A result of `values` in one column, received row by row from one packet.
    smart_ptr<StaticBuffer> Receive(const std::vector<uint32_t>& values)
    {
        mFields = test::MakeColumnList(1, mColumns);
        // The record count is fixed here, before any row arrives, because the constructor
        // allocates the columns for it.
        smart_ptr<StaticBuffer> buffer(
            new StaticBuffer(static_cast<uint32_t>(values.size()), mFields.get(), nullptr, 0));
        Bytes body;
        for (uint32_t value : values)
        {
            const Bytes row = test::Row({value});
            body.insert(body.end(), row.begin(), row.end());
        }
        // The packet's count field has 16 bits, so `values` may hold at most 65535 entries.
        test::ReceivedPacket packet(test::MakePacket(79, body, static_cast<uint16_t>(values.size())));
        for (size_t i = 0; i < values.size(); ++i)
            buffer->ReceiveOne(packet.get());
        return buffer;
    }

    std::vector<smart_ptr<ColumnField>> mColumns;
    smart_ptr<BufferedFieldList> mFields;
};

// Without records the position stays 0, which stands for no record, and the beginning mark is set.
TEST_F(StaticBufferTest, AnEmptyResultHasNoRecordToMoveTo)
{
    const smart_ptr<StaticBuffer> buffer = Receive({});
    EXPECT_FALSE(buffer->First());
    EXPECT_FALSE(buffer->Last());
    EXPECT_TRUE(buffer->get_IsEmpty());
    EXPECT_TRUE(buffer->get_BOF());
    EXPECT_EQ(buffer->get_Position(), 0u);
}

// One buffer goes through all the steps, so each row of the table starts from the state that the
// row before it left.
TEST_F(StaticBufferTest, MovesOverThreeRecords)
{
    const smart_ptr<StaticBuffer> buffer = Receive({11, 22, 33});
    struct Step
    {
        const char* move;
        std::function<bool(I_RecordBuffer&)> apply;
        bool result;
        uint32_t position;
        uint32_t value;
        bool eof;
        bool bof;
    };
    // A failed move keeps the position and the value. Next at the last record sets the end mark,
    // yet Prev then goes to 2, not back to 3. A position out of range sets the beginning mark on
    // either side, for 4 as for 0.
    const Step steps[] = {
        {"First", [](I_RecordBuffer& b) { return b.First(); }, true, 1, 11, false, false},
        {"Next", [](I_RecordBuffer& b) { return b.Next(); }, true, 2, 22, false, false},
        {"Next", [](I_RecordBuffer& b) { return b.Next(); }, true, 3, 33, false, false},
        {"Next at the last", [](I_RecordBuffer& b) { return b.Next(); }, false, 3, 33, true, false},
        {"Prev after it", [](I_RecordBuffer& b) { return b.Prev(); }, true, 2, 22, false, false},
        {"put_Position(0)", [](I_RecordBuffer& b) { return b.put_Position(0); }, false, 2, 22, false, true},
        {"put_Position(3)", [](I_RecordBuffer& b) { return b.put_Position(3); }, true, 3, 33, false, false},
        {"put_Position(4)", [](I_RecordBuffer& b) { return b.put_Position(4); }, false, 3, 33, false, true},
        {"Last", [](I_RecordBuffer& b) { return b.Last(); }, true, 3, 33, false, false},
        {"put_Position(1)", [](I_RecordBuffer& b) { return b.put_Position(1); }, true, 1, 11, false, false},
        {"Prev at the first", [](I_RecordBuffer& b) { return b.Prev(); }, false, 1, 11, false, true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.move);
        EXPECT_EQ(step.apply(*buffer), step.result);
        EXPECT_EQ(buffer->get_Position(), step.position);
        EXPECT_EQ(mColumns[0]->get_CurrentValue(), step.value);
        EXPECT_EQ(buffer->get_EOF(), step.eof);
        EXPECT_EQ(buffer->get_BOF(), step.bof);
    }
}

// The casts matter: the two base parts of one object can lie at different addresses, and each
// query has to answer the address of its own part.
TEST_F(StaticBufferTest, AnswersItsInterfaceAndTheConnectablePart)
{
    const smart_ptr<StaticBuffer> buffer = Receive({1});
    EXPECT_EQ(buffer->QueryInterface(IID_I_RecordBuffer), static_cast<I_RecordBuffer*>(buffer.get()));
    EXPECT_EQ(buffer->QueryInterface(IID_I_Connectable), static_cast<I_Connectable*>(buffer.get()));
}

// Changes are ignored without an error: the count stays 2, a new record gets position 0, and a
// column marked dirty is still not counted.
TEST_F(StaticBufferTest, CannotBeChangedAndCountsNoDirtyField)
{
    const smart_ptr<StaticBuffer> buffer = Receive({11, 22});
    ASSERT_TRUE(buffer->First());
    mColumns[0]->put_IsDirty(true);
    EXPECT_EQ(buffer->get_DirtyFieldCount(), 0);
    buffer->AddRecord();
    buffer->DeleteRecord();
    EXPECT_EQ(buffer->get_RecordCount(), 2u);
    EXPECT_EQ(buffer->MoveToNewRecord(), 0u);
}

// Three rows are offered to a buffer of two. The third ReceiveOne must leave the packet untouched,
// which shows in the 3 that can still be read from it.
TEST_F(StaticBufferTest, RowsBeyondTheResultAreNeitherReadNorStored)
{
    mFields = test::MakeColumnList(1, mColumns);
    smart_ptr<StaticBuffer> buffer(new StaticBuffer(2, mFields.get(), nullptr, 0));
    test::ReceivedPacket packet(test::MakePacket(79, test::Row({1, 2, 3}), 3));
    for (int i = 0; i < 3; ++i)
        buffer->ReceiveOne(packet.get());
    EXPECT_EQ(mColumns[0]->get_Received(), 2u);
    EXPECT_EQ(packet->get_ULongParam(), 3u);
    ASSERT_TRUE(buffer->Last());
    EXPECT_EQ(mColumns[0]->get_CurrentValue(), 2u);
}

// The check counts values over all columns: with two columns and a limit of 100, 50 records make
// 100 and pass, while 51 make 102 and fail.
TEST_F(StaticBufferTest, ARecordCountNoAnswerCouldCarryFailsBeforeAllocating)
{
    put_ReceiveLimit(100);
    struct Case
    {
        uint32_t records;
        bool accepted;
    };
    const Case cases[] = {{50, true}, {51, false}, {0xFFFFFFFF, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.records);
        std::vector<smart_ptr<ColumnField>> columns;
        const smart_ptr<BufferedFieldList> fields = test::MakeColumnList(2, columns);
        try
        {
            smart_ptr<StaticBuffer> buffer(new StaticBuffer(c.records, fields.get(), nullptr, 0));
            EXPECT_TRUE(c.accepted);
            EXPECT_EQ(columns[1]->get_Allocated(), c.records);
        }
        catch (const xConnectionError& error)
        {
            EXPECT_FALSE(c.accepted);
            EXPECT_EQ(error.get_ErrorCode(), kErrBrokenPacket);
            // Even the first column has no memory yet, so the count was refused before any
            // allocation and not halfway through the columns.
            EXPECT_FALSE(columns[0]->get_IsAllocated());
        }
    }
}

// The count says 5 but the columns hold two rows. Position 4 and Last, which would be 5, are
// therefore refused, and the position stays 0.
TEST_F(StaticBufferTest, ARaisedRecordCountNeverMovesBeyondTheColumns)
{
    const smart_ptr<StaticBuffer> buffer = Receive({11, 22});
    buffer->put_RecordCount(5);
    EXPECT_FALSE(buffer->put_Position(4));
    EXPECT_FALSE(buffer->Last());
    EXPECT_EQ(buffer->get_Position(), 0u);
}

} // namespace
} // namespace qmx
