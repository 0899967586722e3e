/*
 * Checks the exception classes: the error code, up to three text parameters, an optional
 * connection, and the message made from them. With a connection, the first parameter is the
 * message, and without that parameter the connection is asked. With no connection, the code's row
 * in the error table gives a template, and a raw system error number gives the system's text.
 * Copies and assignments must own their parameters and keep the connection's reference count
 * balanced. The fixture changes a row of the shared error table and has to put it back.
 */
#include "base/errors/xException.h"

#include <functional>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "base/errors/ErrorMap.h"
#include "base/text/String.h"
#include "tests/support/FakeConnection.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

constexpr uint32_t kFileNotFound = 0x59502; // gets a two-placeholder template below
constexpr uint32_t kInternal = 0x99000;     // a row left without a message

// A String without characters reads as empty text here, so tests that need the shared empty string
// compare addresses instead.
std::u16string Text(const String& s)
{
    return s.c_str() ? std::u16string(s.c_str()) : std::u16string();
}

class xExceptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        // This is the table's own row, not a copy, so the template set here is seen by each
        // message made for this code.
        mRow = FindErrorEntry(kFileNotFound);
        ASSERT_NE(nullptr, mRow);
        mSavedMessage = mRow->message;
        mRow->message = mTemplate.data();
    }
    // Without this the shared row would go on pointing into the fixture's string after it is
    // destroyed. The row can be null, because GoogleTest calls TearDown even when an assertion in
    // SetUp has failed.
    void TearDown() override
    {
        if (mRow)
            mRow->message = mSavedMessage;
    }

    std::u16string mTemplate = u"File %S not found in %S";
    ErrorEntry* mRow = nullptr;
    UChar* mSavedMessage = nullptr;
};

struct MessageCase
{
    const char* what;
    // A function instead of a finished exception, so that each row can use a different
    // constructor.
    std::function<xOSFileError()> make;
    std::u16string expected;
};

TEST_F(xExceptionTest, ErrorStringFillsMissingParametersWithUnknown)
{
    // Null and empty differ: a null first parameter becomes UNKNOWN, while "" counts as present
    // and leaves two blanks in "File  not found". Passing only the second parameter does not move
    // it into the first place.
    const MessageCase cases[] = {
        {"first only", [] { return xOSFileError(kFileNotFound, "a.dat"); }, u"File a.dat not found in UNKNOWN"},
        {"both", [] { return xOSFileError(kFileNotFound, "a.dat", "/tmp"); }, u"File a.dat not found in /tmp"},
        {"none", [] { return xOSFileError(kFileNotFound); }, u"File UNKNOWN not found in UNKNOWN"},
        {"second only", [] { return xOSFileError(kFileNotFound, nullptr, "/tmp"); }, u"File UNKNOWN not found in /tmp"},
        {"empty first", [] { return xOSFileError(kFileNotFound, ""); }, u"File  not found in UNKNOWN"},
        {"UTF-16, third unused", [] { return xOSFileError(kFileNotFound, u"\u00e9t\u00e9", nullptr, u"x"); },
         u"File \u00e9t\u00e9 not found in UNKNOWN"},
        {"String without connection", [] { return xOSFileError(kFileNotFound, String("b.dat"), nullptr); },
         u"File b.dat not found in UNKNOWN"},
    };
    for (const MessageCase& c : cases)
    {
        const xOSFileError e = c.make();
        EXPECT_EQ(kFileNotFound, e.get_ErrorCode()) << c.what;
        EXPECT_EQ(c.expected, Text(e.get_ErrorString())) << c.what;
    }
}

TEST_F(xExceptionTest, ARawErrnoSaysTheSystemsTextAndThePath)
{
    // Confirms that 2, the system's number for a missing file, has no row of its own; only then
    // does the message come from the system. The path follows after a colon and a blank, and
    // without a path the colon goes too.
    EXPECT_EQ(nullptr, FindErrorEntry(2u));
    EXPECT_EQ(u"No such file or directory: /data/shop.db", Text(xOSFileError(2, "/data/shop.db").get_ErrorString()));
    EXPECT_EQ(u"No such file or directory", Text(xOSFileError(2).get_ErrorString()));
    EXPECT_EQ(u"/data/shop.db", Text(xOSFileError(2, "/data/shop.db").get_Param(1)));
}

TEST_F(xExceptionTest, ErrorStringIsEmptyWithoutRowOrMessageButParametersRemain)
{
    const xInternalError noMessage(kInternal, "detail");
    EXPECT_TRUE(noMessage.get_ErrorString().isEmpty());
    EXPECT_EQ(u"detail", Text(noMessage.get_Param(1)));
}

TEST_F(xExceptionTest, ErrorStringIsOneSharedResult)
{
    const xOSFileError first(kFileNotFound, "one");
    const xOSFileError second(kFileNotFound, "two");
    const String& a = first.get_ErrorString();
    const String& b = second.get_ErrorString();
    // Both calls return the same object, so the second overwrites the text of the first. A caller
    // who needs the text for longer must copy it before any exception is asked again.
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(u"File two not found in UNKNOWN", Text(a));
}

TEST_F(xExceptionTest, GetParamAnswersPresentParametersAndOtherwiseTheSharedEmptyString)
{
    // Parameters count from 1. Index 2 is a null parameter, and 0, 4 and UINT32_MAX are out of
    // range; all of them must give the very same shared object, which only an address can show.
    const xValueError e(0x62501, "p1", nullptr, "p3");
    const struct
    {
        uint32_t index;
        const char16_t* expected; // null: the shared empty string
    } cases[] = {{0, nullptr}, {1, u"p1"}, {2, nullptr}, {3, u"p3"}, {4, nullptr}, {UINT32_MAX, nullptr}};
    for (const auto& c : cases)
    {
        const String& param = e.get_Param(c.index);
        if (c.expected)
            EXPECT_EQ(c.expected, Text(param)) << c.index;
        else
            EXPECT_EQ(&String::sEmpty(), &param) << c.index;
    }
}

// Catches by reference to the base class, so the object is not sliced and typeid reports the class
// that was thrown.
template <class T> void ExpectThrownAs(uint32_t code)
{
    try
    {
        throw T(code, "why");
    }
    catch (const xException& e)
    {
        EXPECT_EQ(typeid(T), typeid(e));
        EXPECT_EQ(code, e.get_ErrorCode());
        EXPECT_EQ(u"why", Text(e.get_Param(1)));
        return;
    }
    ADD_FAILURE() << typeid(T).name() << " was not caught as xException";
}

TEST_F(xExceptionTest, SubclassesAreCaughtAsXExceptionWithTheirOwnType)
{
    ExpectThrownAs<xAspectError>(0x98501);
    ExpectThrownAs<xCompressorError>(0x86000);
    ExpectThrownAs<xExternalError>(0x6050A);
    ExpectThrownAs<xInternalError>(0x99514);
    // A negative system code is carried as unsigned: -39 becomes 0xFFFFFFD9 and must come back
    // unchanged.
    ExpectThrownAs<xOSFileError>(static_cast<uint32_t>(-39));
    ExpectThrownAs<xValueError>(0x62506);
}

TEST_F(xExceptionTest, CopiesOwnTheirParameters)
{
    xInternalError original(kInternal, "a", "b", "c");
    const xInternalError copy(original);
    // Starts with another code and no parameters, so the values checked below can only come from
    // the assignment.
    xInternalError assigned(0x99514);
    assigned = original;
    // Clearing the original before the copies are read shows that they do not share its parameter
    // texts.
    original.Clear();

    for (const xException* e : {static_cast<const xException*>(&copy), static_cast<const xException*>(&assigned)})
    {
        EXPECT_EQ(kInternal, e->get_ErrorCode());
        EXPECT_EQ(u"a", Text(e->get_Param(1)));
        EXPECT_EQ(u"b", Text(e->get_Param(2)));
        EXPECT_EQ(u"c", Text(e->get_Param(3)));
    }
    EXPECT_EQ(&String::sEmpty(), &original.get_Param(1));
}

TEST_F(xExceptionTest, AssignmentToItselfKeepsEverything)
{
    // Declared outside the block, so that it outlives the exception and its count can be read
    // afterwards.
    test::FakeConnection connection(u"gone");
    {
        xInternalError e(kInternal, String("kept"), &connection);
        // The reference hides the self-assignment from compiler warnings. Dropping the old
        // parameters and connection before copying would lose the text and release the only
        // reference.
        xInternalError& alias = e;
        e = alias;
        EXPECT_EQ(kInternal, e.get_ErrorCode());
        EXPECT_EQ(u"kept", Text(e.get_Param(1)));
        EXPECT_EQ(1, connection.get_RefCount());
    }
    EXPECT_EQ(0, connection.get_RefCount());
}

class xExceptionConnectionTest : public xExceptionTest
{
protected:
    // Its count starts at 0 and covers only the references taken by exceptions. It is a plain
    // member, so falling back to 0 must not destroy it, and the tests go on reading its counters.
    test::FakeConnection mConnection{u"Server: table T is locked"};
};

TEST_F(xExceptionConnectionTest, EmptyTextLeavesNoParameterAndTheConnectionSpeaks)
{
    {
        // An empty String counts as no parameter at all, unlike the empty "" in the file error
        // cases, and so the connection supplies the message. It is asked for its description
        // exactly once.
        const xInternalError e(0x82000, String(), &mConnection);
        EXPECT_EQ(1, mConnection.get_RefCount());
        EXPECT_EQ(&String::sEmpty(), &e.get_Param(1));
        EXPECT_EQ(u"Server: table T is locked", Text(e.get_ErrorString()));
        EXPECT_EQ(1, mConnection.get_DescriptionCalls());
    }
    EXPECT_EQ(0, mConnection.get_RefCount());
    EXPECT_EQ(1, mConnection.get_AddRefCalls());
    EXPECT_EQ(1, mConnection.get_ReleaseCalls());
}

TEST_F(xExceptionConnectionTest, FirstParameterWinsOverTheConnectionAndTheTable)
{
    // kFileNotFound has a template; a connection error reports its text as it is.
    const xInternalError e(kFileNotFound, String("as the server wrote it"), &mConnection);
    // Neither put into the template, which would give "File as the server wrote it not found in
    // UNKNOWN", nor replaced by the connection's own description.
    EXPECT_EQ(u"as the server wrote it", Text(e.get_ErrorString()));
    EXPECT_EQ(0, mConnection.get_DescriptionCalls());
}

TEST_F(xExceptionConnectionTest, CopyTakesOneReferenceAndDestructionReleasesIt)
{
    {
        const xInternalError original(0x82000, String(), &mConnection);
        {
            const xInternalError copy(original);
            // One reference for the original and one for the copy. The totals at the end, two
            // taken and two released, would also reveal an extra pair that the count alone hides.
            EXPECT_EQ(2, mConnection.get_RefCount());
            EXPECT_EQ(u"Server: table T is locked", Text(copy.get_ErrorString()));
        }
        EXPECT_EQ(1, mConnection.get_RefCount());
    }
    EXPECT_EQ(0, mConnection.get_RefCount());
    EXPECT_EQ(2, mConnection.get_AddRefCalls());
    EXPECT_EQ(2, mConnection.get_ReleaseCalls());
}

TEST_F(xExceptionConnectionTest, AssignmentTakesOneReferenceAndDestructionReleasesEach)
{
    {
        const xInternalError b(0x82000, String("b's text"), &mConnection);
        xInternalError a(kInternal, "a's text");
        // The target has no connection yet, so there is nothing to release and exactly one
        // reference to take. Its own code and first text are replaced.
        a = b;
        EXPECT_EQ(2, mConnection.get_RefCount());
        EXPECT_EQ(0x82000u, a.get_ErrorCode());
        EXPECT_EQ(u"b's text", Text(a.get_ErrorString()));
        EXPECT_EQ(&String::sEmpty(), &a.get_Param(2));
    }
    EXPECT_EQ(0, mConnection.get_RefCount());
    EXPECT_EQ(2, mConnection.get_AddRefCalls());
    EXPECT_EQ(2, mConnection.get_ReleaseCalls());
}

TEST_F(xExceptionConnectionTest, AssignmentReleasesTheConnectionItReplaces)
{
    test::FakeConnection other(u"other");
    {
        xInternalError a(0x82000, String(), &mConnection);
        const xInternalError b(0x82000, String(), &other);
        // The old connection goes from 1 to 0 and the new one from 1 to 2, since b keeps its own
        // reference.
        a = b;
        EXPECT_EQ(0, mConnection.get_RefCount());
        EXPECT_EQ(2, other.get_RefCount());
        EXPECT_EQ(u"other", Text(a.get_ErrorString()));

        // An exception without a connection drops it as well.
        a = xInternalError(kInternal);
        // Only b's reference is left. With neither a connection nor a message in the table row,
        // the text is empty.
        EXPECT_EQ(1, other.get_RefCount());
        EXPECT_TRUE(a.get_ErrorString().isEmpty());
    }
    EXPECT_EQ(0, other.get_RefCount());
    EXPECT_EQ(1, mConnection.get_ReleaseCalls());
}

} // namespace
} // namespace qmx
