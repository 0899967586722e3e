/*
 * Checks the text a DiagnoseReporter leaves in an in-memory stream, and what IsWriteAllowed
 * answers, for combinations of verbosity, object level, title and verdict. The fixture's Report
 * helper builds a reporter, optionally gives it a verdict, lets it go out of scope and returns the
 * narrowed text. The tests compare that text character by character, so frames, arrows and blank
 * lines are all part of the expectation. The last test bypasses the helper to pass a null stream.
 */
#include "engine/diagnostics/DiagnoseReporter.h"

#include "base/io/String_Stream.h"
#include "tests/support/TestServices.h"
#include "tests/support/TestString.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

const std::string kFrame(75, '*');

class DiagnoseReporterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        mText = std::make_unique<String>();
        mStream = smart_ptr<I_OStream>(new String_Stream(mText.get()));
    }

    // Runs one reporter to its end with the given verdict (-1: none stored).
    std::string Report(EVerboseLevel level, EObjectLevel objectLevel, const char* title, int verdict,
                       bool* writeAllowed = nullptr)
    {
        {
            // The inner block destroys the reporter before the text is read, so output from its
            // destructor is included.
            DiagnoseReporter reporter(mStream, level, objectLevel, String(title));
            if (writeAllowed)
                *writeAllowed = reporter.IsWriteAllowed();
            if (verdict >= 0)
                reporter.put_Result(verdict != 0);
        }
        // Clearing assigns into the same String, so the raw pointer held by the stream stays valid
        // for the next call.
        const std::string out = test::TestString::Narrow(std::u16string(mText->begin(), mText->begin() + mText->length()));
        *mText = String();
        return out;
    }

    // Declared before mStream, so it is destroyed after the stream that points into it.
    std::unique_ptr<String> mText;
    smart_ptr<I_OStream> mStream;
};

TEST_F(DiagnoseReporterTest, FramesEachObjectLevelByItsVerbosity)
{
    struct Case
    {
        EVerboseLevel level;
        EObjectLevel objectLevel;
        int verdict;
        bool allowed;
        std::string expected;
    };
    const std::string tableFrame = kFrame + "\nT\n" + kFrame + "\n\n";
    // Each deeper object level needs one more verbosity step to be allowed: database at None,
    // table at Low, field at Normal, storage at High.
    const Case cases[] = {
        {kVerbose_None, kObjectLevel_Database, 1, true, tableFrame + "\nAll right!  ( T )\n\n"},
        {kVerbose_Low, kObjectLevel_Table, 0, true, tableFrame + "\nProblems found!  ( T )\n\n"},
        // A quiet table without problems stays silent; with problems it shows one level deeper.
        {kVerbose_None, kObjectLevel_Table, 1, false, ""},
        {kVerbose_None, kObjectLevel_Table, 0, false, tableFrame + "\nProblems found!  ( T )\n\n"},
        {kVerbose_Normal, kObjectLevel_Field, 1, true, "==========> T\n\nAll right!  ( T )\n\n"},
        {kVerbose_Low, kObjectLevel_Field, 1, false, ""},
        {kVerbose_High, kObjectLevel_Storage, 1, true, ".....> T\n\nAll right!  ( T )\n\n"},
        {kVerbose_Normal, kObjectLevel_Storage, 0, false, ".....> T\n\nProblems found!  ( T )\n\n"},
        {kVerbose_Low, kObjectLevel_Storage, 0, false, ""},
        // No verdict stored: the Diagnose failed midway and no result line is written.
        {kVerbose_Low, kObjectLevel_Table, -1, true, tableFrame},
    };
    for (const Case& c : cases)
    {
        bool allowed = false;
        EXPECT_EQ(c.expected, Report(c.level, c.objectLevel, "T", c.verdict, &allowed))
            << "level " << c.level << " object level " << c.objectLevel;
        EXPECT_EQ(c.allowed, allowed);
    }
}

TEST_F(DiagnoseReporterTest, AnEmptyTitleWritesOnlyTheVerdict)
{
    EXPECT_EQ("\nAll right! ", Report(kVerbose_None, kObjectLevel_Database, "", 1));
}

TEST_F(DiagnoseReporterTest, WithoutAStreamNothingIsWrittenAndNothingFails)
{
    // A database is allowed even at kVerbose_None, so the refusal here can only come from the null
    // stream.
    DiagnoseReporter reporter(nullptr, kVerbose_VeryHigh, kObjectLevel_Database, String("T"));
    EXPECT_FALSE(reporter.IsWriteAllowed());
    reporter.put_Result(false);
}

} // namespace
} // namespace qmx
