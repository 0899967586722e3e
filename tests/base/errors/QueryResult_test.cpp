/*
 * Checks the object that carries the answer of a query: flags, a boolean, a number, a text, a
 * cursor and an explanation, kept side by side, with a type that tells which answer was set last.
 * Much of the testing is about ownership. Texts given by pointer are taken over, texts given by
 * reference are copied, and cursors are shared by reference counting. Deletions and reference
 * counts are therefore measured before, during and after the life of a result.
 */
#include "base/errors/QueryResult.h"

#include <string>

#include <gtest/gtest.h>

#include "base/errors/ZsqlInterfaces.h"
#include "base/text/String.h"
#include "tests/support/FakeCursor.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using zsql::EQueryFlags;
using zsql::QueryResult;

// A null String and one without characters both come out as empty text. Where the difference
// matters, the tests compare the pointer itself with null.
std::u16string Text(const String* s)
{
    return s && s->c_str() ? std::u16string(s->c_str()) : std::u16string();
}

// Takes a reference and gives it back, relying on AddRef to return the new count; one less is the
// count before the call. Somebody must already hold a reference, or the Release would be the last
// one.
int32_t RefCount(const I_Unknown& object)
{
    const int32_t count = object.AddRef();
    object.Release();
    return count - 1;
}

// A text that counts its deletions, to see what the result owns.
class CountedString : public String
{
public:
    // The counter is only pointed at, so it must outlive the string. The destructor overrides a
    // virtual one, so a delete through a String pointer is counted too.
    CountedString(const char16_t* text, int* deletions) : String(text), mDeletions(deletions) {}
    ~CountedString() override { ++*mDeletions; }

private:
    int* mDeletions;
};

class QueryResultTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::InstallTestServices(); }

    // Held here so that the count is readable after the results are gone.
    smart_ptr<test::FakeCursor> mCursor{new test::FakeCursor(u"c")};
};

TEST_F(QueryResultTest, StartsEmpty)
{
    const QueryResult result;
    EXPECT_EQ(QueryResult::kNothing, result.get_Type());
    EXPECT_EQ(0u, uint32_t(result.get_Flags()));
    EXPECT_FALSE(result.get_AsBoolean());
    EXPECT_EQ(0u, result.get_AsULong());
    EXPECT_EQ(nullptr, result.get_AsString());
    EXPECT_EQ(nullptr, result.get_AsCursor());
    EXPECT_EQ(nullptr, result.get_Explanation());
}

TEST_F(QueryResultTest, SetFlagsAddsBitsAndZeroClearsThem)
{
    // In the first row 4 and 1 make 5, and the second 1 changes nothing. In the second row the
    // final 0 wipes both bits instead of adding none.
    const struct
    {
        uint32_t calls[3];
        uint32_t expected;
    } cases[] = {
        {{4, 1, 1}, 5}, {{4, 1, 0}, 0}, {{2, 2, 2}, 2}, {{0, 0, 8}, 8}, {{0x80000000u, 1, 1}, 0x80000001u},
    };
    for (const auto& c : cases)
    {
        // A new result for each row, because flags pile up from call to call.
        QueryResult result;
        for (uint32_t flags : c.calls)
            result.SetFlags(EQueryFlags(flags));
        EXPECT_EQ(c.expected, uint32_t(result.get_Flags())) << c.calls[0] << ", " << c.calls[1] << ", " << c.calls[2];
    }
}

TEST_F(QueryResultTest, SettingOneAnswerKeepsTheOthersAndChangesOnlyTheType)
{
    QueryResult result;
    result.put_AsULong(42);
    EXPECT_EQ(QueryResult::kULong, result.get_Type());
    result.put_AsBoolean(true);
    EXPECT_EQ(QueryResult::kBoolean, result.get_Type());
    // The number is still there after the boolean was set, so the answers do not share storage;
    // only the type has moved on.
    EXPECT_EQ(42u, result.get_AsULong());
    EXPECT_TRUE(result.get_AsBoolean());

    result.put_AsCursor(mCursor);
    result.put_AsString(String("done"));
    EXPECT_EQ(QueryResult::kString, result.get_Type());
    EXPECT_EQ(mCursor.get(), result.get_AsCursor().get());
    EXPECT_TRUE(result.get_AsBoolean());
    EXPECT_EQ(42u, result.get_AsULong());
    EXPECT_EQ(u"done", Text(result.get_AsString()));
}

TEST_F(QueryResultTest, TextsPassedByPointerAreOwnedAndTheirPredecessorsDeleted)
{
    // Stands outside the inner block, so that it outlives the result and can be read after the
    // result's destructor has run.
    int deletions = 0;
    {
        QueryResult result;
        CountedString* first = new CountedString(u"first", &deletions);
        result.put_AsString(first);
        EXPECT_EQ(first, result.get_AsString());
        EXPECT_EQ(QueryResult::kString, result.get_Type());

        result.put_AsString(new CountedString(u"second", &deletions));
        EXPECT_EQ(1, deletions);
        EXPECT_EQ(u"second", Text(result.get_AsString()));

        const String copied("third");
        // Given by reference, the text is copied: the local string stays with the test, and the
        // result holds another object. The copy is a plain String and never adds to the count; the
        // 2 comes from "second" being replaced.
        result.put_AsString(copied);
        EXPECT_EQ(2, deletions);
        EXPECT_NE(&copied, result.get_AsString());
        EXPECT_EQ(u"third", Text(result.get_AsString()));

        result.put_Explanation(new CountedString(u"plan 1", &deletions));
        result.put_Explanation(new CountedString(u"plan 2", &deletions));
        EXPECT_EQ(3, deletions);
        EXPECT_EQ(u"plan 2", Text(result.get_Explanation()));

        // Handing back the text the result already holds must not delete it.
        result.put_Explanation(const_cast<String*>(result.get_Explanation()));
        EXPECT_EQ(3, deletions);
        EXPECT_EQ(u"plan 2", Text(result.get_Explanation()));
    }
    EXPECT_EQ(4, deletions); // the explanation, with the result
}

TEST_F(QueryResultTest, ACopyHoldsTheSameCursorAndItsOwnTextButNoExplanation)
{
    smart_ptr<QueryResult> source(new QueryResult);
    source->put_AsString(String("rows"));
    source->put_AsCursor(mCursor);
    source->SetFlags(EQueryFlags(3));
    source->put_AsULong(7);
    // Sets the same cursor again, so that it is the last answer and the type goes back from number
    // to cursor. The count of 1 at the end of the test shows that the repeat left no extra
    // reference behind.
    source->put_AsCursor(mCursor);
    source->put_Explanation(new String("plan"));
    // Serves as the baseline: the copy must add exactly one reference while it lives and give it
    // back when it goes.
    const int32_t before = RefCount(*mCursor);

    {
        const QueryResult copy(*source);
        // The explanation was the last thing set on the source, yet the type is still the
        // cursor's: an explanation is not an answer.
        EXPECT_EQ(QueryResult::kCursor, copy.get_Type());
        EXPECT_EQ(mCursor.get(), copy.get_AsCursor().get());
        EXPECT_EQ(before + 1, RefCount(*mCursor));
        EXPECT_EQ(3u, uint32_t(copy.get_Flags()));
        EXPECT_EQ(7u, copy.get_AsULong());
        ASSERT_NE(nullptr, copy.get_AsString());
        EXPECT_NE(source->get_AsString(), copy.get_AsString());
        EXPECT_EQ(u"rows", Text(copy.get_AsString()));
        EXPECT_EQ(nullptr, copy.get_Explanation());
    }
    EXPECT_EQ(before, RefCount(*mCursor));

    source = nullptr;
    EXPECT_EQ(1, RefCount(*mCursor)); // only the fixture's reference is left
}

TEST_F(QueryResultTest, ACopyOfAResultWithoutTextHasNone)
{
    QueryResult source;
    source.put_AsBoolean(true);
    const QueryResult copy(source);
    EXPECT_EQ(QueryResult::kBoolean, copy.get_Type());
    EXPECT_TRUE(copy.get_AsBoolean());
    // A missing text must be copied as null and not turned into an empty String.
    EXPECT_EQ(nullptr, copy.get_AsString());
    EXPECT_EQ(nullptr, copy.get_AsCursor());
}

TEST_F(QueryResultTest, AnswersOnlyTheUnknownInterface)
{
    smart_ptr<QueryResult> result(new QueryResult);
    // The cast gives the address of the I_Unknown base, which is what the call must return and
    // which need not equal the address of the whole object.
    EXPECT_EQ(static_cast<I_Unknown*>(result.get()), result->QueryInterface(IID_I_Unknown));
    EXPECT_EQ(nullptr, result->QueryInterface(IID_I_Cursor));
}

} // namespace
} // namespace qmx
