/*
 * Checks how error messages get from XML resource files into two tables, one for engine codes and
 * one for SQL codes. Most tests write small documents into a scratch components folder, load them
 * through LoadErrorResourceFile (one file and a lookup function) or LoadErrorResource (engine
 * file, then SQL file), and read the messages back by code. The tables and the components path are
 * shared by the whole process, so the fixture empties the tables before and after each test. The
 * last two tests point the path at prepared folders instead.
 */
#include "engine/startup/ErrorResource.h"

#include <string>

#include <gtest/gtest.h>

#include "base/errors/ErrorMap.h"
#include "base/errors/ZsqlErrorMap.h"
#include "base/errors/xException.h"
#include "base/text/String.h"
#include "engine/startup/ZelkovaInit.h"
#include "tests/engine/startup/ResourceTestKit.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

// The code attribute is read as hexadecimal even without a prefix: "59502" selects the row
// 0x59502.
constexpr uint32_t kFileNotFound = 0x59502;
constexpr uint32_t kFileOpen = 0x59504;
constexpr uint32_t kSqlSyntax = 0x42000;

class ErrorResourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        // Messages left by an earlier user of the tables would otherwise spoil the counts.
        FreeErrorResource();
        Zelkova_SetZComponents(mScratch.Root().c_str());
    }
    void TearDown() override
    {
        FreeErrorResource();
        // Without a path, a later load reads nothing instead of looking into this test's scratch
        // folder.
        gComponentsPath = nullptr;
    }

    // Loads `xml` as the engine file of the scratch folder.
    void LoadKernel(const std::string& xml)
    {
        mScratch.Write("kernel_errors.xml", xml);
        // The cast picks the overload of FindErrorEntry that takes a code. The file name is
        // relative to the components folder.
        LoadErrorResourceFile(String("zresources/english/kernel_errors.xml"),
                              static_cast<ErrorEntry* (*)(uint32_t)>(FindErrorEntry));
    }

    test::ScratchComponents mScratch;
};

std::string Document(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GROUP>" + body + "</GROUP>\n";
}

TEST_F(ErrorResourceTest, ElementsFillTheSelectedRows)
{
    struct Case
    {
        const char* what;
        std::string body;
        uint32_t code;
        std::u16string message;
        uint32_t messages; // rows with a message afterwards
    };
    // A row without a message reads as "(null)". The count shows that a dropped text did not land
    // in some other row: after the orphan case only the row of 59504 is filled. In the second case
    // the SQLSTATE element is already closed when MESSAGE follows, so the selection outlasts the
    // element.
    const Case cases[] = {
        {"decimal-looking code", "<SQLSTATE code=\"59502\"><MESSAGE>Gone: %S</MESSAGE></SQLSTATE>", kFileNotFound,
         u"Gone: %S", 1},
        {"0x prefix, any attribute name", "<SQLSTATE id=\"0x59502\"/><MESSAGE>Gone</MESSAGE>", kFileNotFound, u"Gone", 1},
        {"message before any SQLSTATE is dropped",
         "<MESSAGE>orphan</MESSAGE><SQLSTATE code=\"59504\"><MESSAGE>Open</MESSAGE></SQLSTATE>", kFileOpen, u"Open", 1},
        {"text after a child element is not collected",
         "<SQLSTATE code=\"59502\"><MESSAGE>before<b>bold</b>after</MESSAGE></SQLSTATE>", kFileNotFound, u"before", 1},
        {"the row stays selected; the later message wins",
         "<SQLSTATE code=\"59502\"><MESSAGE>first</MESSAGE><MESSAGE>second</MESSAGE></SQLSTATE>", kFileNotFound,
         u"second", 1},
        {"unknown code drops its message", "<SQLSTATE code=\"12345678\"><MESSAGE>none</MESSAGE></SQLSTATE>",
         kFileNotFound, u"(null)", 0},
        {"grouping elements, multi-byte text and entities",
         "<SQLCLASS><SQLSTATE code=\"59502\"><MESSAGE>Datei f\xc3\xbcr %S &amp; \xe2\x82\xac</MESSAGE></SQLSTATE>"
         "</SQLCLASS>",
         kFileNotFound, u"Datei f\u00fcr %S & \u20ac", 1},
    };
    for (const Case& c : cases)
    {
        // Each document starts from empty tables; otherwise the unknown-code case would still find
        // the text an earlier case stored for 59502.
        FreeErrorResource();
        LoadKernel(Document(c.body));
        EXPECT_EQ(c.message, test::KernelMessage(c.code)) << c.what;
        EXPECT_EQ(c.messages, test::MessageCount()) << c.what;
    }
}

TEST_F(ErrorResourceTest, LoadedTemplatesFormatExceptions)
{
    LoadKernel(Document("<SQLSTATE code=\"59502\"><MESSAGE>No file at %S</MESSAGE></SQLSTATE>"));
    const xOSFileError error(kFileNotFound, "/data/shop.zdb");
    EXPECT_EQ(std::u16string(u"No file at /data/shop.zdb"), std::u16string(error.get_ErrorString().c_str()));
}

// A document of exactly one read buffer: the complete elements count, and a
// document that ends unfinished on that boundary is still refused.
TEST_F(ErrorResourceTest, FileOfExactlyOneChunk)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GROUP><SQLSTATE code=\"59502\"><MESSAGE>Full"
                             "</MESSAGE></SQLSTATE>";
    const std::string tail = "</GROUP>\n";
    // The 7 is the length of the comment marks, four characters to open and three to close, so the
    // whole document comes to 8192 bytes.
    std::string padding(8192 - head.size() - tail.size() - 7, ' ');
    const std::string complete = head + "<!--" + padding + "-->" + tail;
    ASSERT_EQ(8192u, complete.size());
    LoadKernel(complete);
    EXPECT_EQ(u"Full", test::KernelMessage(kFileNotFound));

    // Here plain spaces fill the buffer and the closing GROUP tag is left out, so the error can
    // only be noticed at the end of the input.
    std::string unfinished = head + std::string(8192 - head.size(), ' ');
    ASSERT_EQ(8192u, unfinished.size());
    EXPECT_THROW(LoadKernel(unfinished), xExternalError) << "the root element is never closed";
}

TEST_F(ErrorResourceTest, MalformedFileThrowsWithPositionButLoadSwallowsIt)
{
    const std::string bad = "<?xml version=\"1.0\"?>\n<GROUP>\n  <SQLSTATE code=\"59502\"><MESSAGE>ok</MESSAGE>"
                            "</SQLSTATE>\n  <MESSAGE>x</GROUP>\n";
    try
    {
        LoadKernel(bad);
        ADD_FAILURE() << "no exception";
    }
    catch (const xExternalError& error)
    {
        EXPECT_NE(0u, error.get_ErrorCode());
        const std::u16string text(error.get_Param(1).c_str());
        EXPECT_NE(std::u16string::npos, text.find(u", line: 4, position ")) << std::string(text.begin(), text.end());
    }
    EXPECT_EQ(u"ok", test::KernelMessage(kFileNotFound)) << "messages stored before the error stay";

    // The malformed engine file is still in the scratch folder, so LoadErrorResource meets the
    // same error. The SQL file added next is well formed; its message can be absent only because
    // it was not loaded.
    FreeErrorResource();
    mScratch.Write("sql_errors.xml", Document("<SQLSTATE code=\"42000\"><MESSAGE>sql</MESSAGE></SQLSTATE>"));
    EXPECT_NO_THROW(LoadErrorResource(nullptr));
    EXPECT_EQ(u"ok", test::KernelMessage(kFileNotFound));
    EXPECT_EQ(u"(null)", test::SqlMessage(kSqlSyntax)) << "a failed engine file skips the SQL file";
}

TEST_F(ErrorResourceTest, MissingFilesAndFolders)
{
    // Only the SQL file exists. Loading the engine file directly throws, while LoadErrorResource
    // returns normally and leaves both tables empty.
    mScratch.Write("sql_errors.xml", Document("<SQLSTATE code=\"42000\"><MESSAGE>sql</MESSAGE></SQLSTATE>"));
    EXPECT_THROW(LoadErrorResourceFile(String("zresources/english/kernel_errors.xml"),
                                       static_cast<ErrorEntry* (*)(uint32_t)>(FindErrorEntry)),
                 xOSFileError);
    LoadErrorResource(nullptr);
    EXPECT_EQ(0u, test::MessageCount()) << "without the engine file neither table is loaded";

    // With no folder the loader returns before it opens anything, so the missing file that threw
    // above is no error here.
    gComponentsPath = nullptr;
    EXPECT_NO_THROW(LoadErrorResourceFile(String("zresources/english/kernel_errors.xml"),
                                          static_cast<ErrorEntry* (*)(uint32_t)>(FindErrorEntry)));
    EXPECT_EQ(0u, test::MessageCount()) << "no components folder: nothing is read";
}

TEST_F(ErrorResourceTest, FixtureFolderFillsBothTablesAndFreeEmptiesThem)
{
    // Replaces the scratch folder set in SetUp.
    Zelkova_SetZComponents(test::FixtureComponents().c_str());
    LoadErrorResource(u"");
    EXPECT_EQ(u"Fixture: no file at %S", test::KernelMessage(kFileNotFound));
    EXPECT_EQ(u"Fixture: ouvert d\u00e9j\u00e0 %S", test::KernelMessage(kFileOpen));
    EXPECT_EQ(u"Fixture: SQL syntax", test::SqlMessage(kSqlSyntax));
    // Two engine messages and one SQL message: MessageCount spans both tables.
    EXPECT_EQ(3u, test::MessageCount());

    FreeErrorResource();
    EXPECT_EQ(0u, test::MessageCount());
}

// The shipped resource files hold one message for every code of both tables.
TEST_F(ErrorResourceTest, ShippedFilesCoverEveryCode)
{
    Zelkova_SetZComponents(test::ShippedComponents().c_str());
    LoadErrorResource(nullptr);
    // Walks the rows by index, not by code, so a newly added code without a message in the shipped
    // file fails here under its name.
    for (uint32_t i = 0; i < GetErrorMapSize(); ++i)
        EXPECT_NE(nullptr, GetErrorMapEntry(i)->message) << GetErrorMapEntry(i)->name;
    for (uint32_t i = 0; i < zsql::GetErrorMapSize(); ++i)
        EXPECT_NE(nullptr, zsql::GetErrorMapEntry(i)->message) << zsql::GetErrorMapEntry(i)->name;
}

} // namespace
} // namespace qmx
