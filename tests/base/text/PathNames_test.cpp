/*
 * Checks the splitting of paths at their last slash and of file names at their first point. Two
 * result styles are covered: name and extension come back as pointers into the argument, while
 * directory and base are copied into a buffer of the caller. The copying functions have a sized
 * form too, which throws instead of writing when the text and its terminator do not fit.
 */
#include "base/text/PathNames.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

TEST(PathNames, NameIsTheTextAfterTheLastSlash)
{
    const char* bare = "name";
    EXPECT_STREQ(ExtractNameFromFullPath("/a/b/c.txt"), "c.txt");
    EXPECT_STREQ(ExtractNameFromFullPath("/a/b/"), "");
    // Without a slash the argument itself comes back, so this compares addresses, not text.
    EXPECT_EQ(ExtractNameFromFullPath(bare), bare);
    EXPECT_EQ(ExtractNameFromFullPath(static_cast<const char*>(nullptr)), nullptr);
}

TEST(PathNames, Utf16NameUsesTheGivenSeparatorAndSlashForZero)
{
    test::InstallTestServices();
    const char16_t* path = u"/a\\b/c\\d";
    EXPECT_EQ(ExtractNameFromFullPath(path, 0), path + 5);
    EXPECT_EQ(ExtractNameFromFullPath(path, u'/'), path + 5);
    EXPECT_EQ(ExtractNameFromFullPath(path, u'\\'), path + 7);
    EXPECT_EQ(ExtractNameFromFullPath(u"plain", 0), std::u16string(u"plain"));
    EXPECT_EQ(ExtractNameFromFullPath(static_cast<const UChar*>(nullptr), 0), nullptr);
}

TEST(PathNames, DirectoryKeepsTheLastSlash)
{
    struct Case
    {
        const char* path;
        const char* expected;
    };
    // A path without a slash and a null path still write an empty text, so the caller's buffer is
    // terminated in those cases too.
    const Case cases[] = {{"/x/y/z", "/x/y/"}, {"/x/y/", "/x/y/"}, {"bare", ""}, {"/", "/"}, {nullptr, ""}};
    for (const Case& c : cases)
    {
        char unsized[16];
        std::memset(unsized, '#', sizeof unsized);
        ExtractDirectoryFromPath(c.path, unsized);
        EXPECT_STREQ(unsized, c.expected);

        char sized[16];
        ExtractDirectoryFromPath(c.path, sized, sizeof sized);
        EXPECT_STREQ(sized, c.expected);
    }
}

TEST(PathNames, ExtensionStartsAfterTheFirstPoint)
{
    const char* bare = "abc";
    EXPECT_STREQ(ExtractExtFromFileName("a.b.c"), "b.c");
    EXPECT_STREQ(ExtractExtFromFileName("a."), "");
    EXPECT_EQ(ExtractExtFromFileName(bare), bare);
    EXPECT_EQ(ExtractExtFromFileName(nullptr), nullptr);
}

TEST(PathNames, BaseIsThePartBeforeTheFirstPoint)
{
    char base[8] = "keep";
    EXPECT_EQ(ExtractBaseFromFileName("a.b.c", base), base);
    EXPECT_STREQ(base, "a");

    std::strcpy(base, "keep");
    // Without a point the answer is null and the buffer keeps its old text, so the caller has to
    // test the result before using it.
    EXPECT_EQ(ExtractBaseFromFileName("abc", base), nullptr);
    EXPECT_EQ(ExtractBaseFromFileName(nullptr, base), nullptr);
    EXPECT_STREQ(base, "keep");

    EXPECT_EQ(ExtractBaseFromFileName("shop.zdb", base, sizeof base), base);
    EXPECT_STREQ(base, "shop");
    EXPECT_EQ(ExtractBaseFromFileName("abc", base, sizeof base), nullptr);
}

// The sized forms refuse a buffer that cannot take the result and its terminator,
// and write nothing into it.
TEST(PathNames, SizedFormsRefuseShortBuffersWithoutWriting)
{
    char buffer[6] = "#####";
    try
    {
        // "/abcd/" has six characters and needs seven bytes, one more than the buffer.
        ExtractDirectoryFromPath("/abcd/e", buffer, sizeof buffer);
        FAIL() << "no exception";
    }
    catch (const xInternalError& e)
    {
        EXPECT_EQ(e.get_ErrorCode(), 0x99513u);
    }
    EXPECT_STREQ(buffer, "#####");
    EXPECT_THROW(ExtractBaseFromFileName("abcdef.txt", buffer, sizeof buffer), xInternalError);
    EXPECT_STREQ(buffer, "#####");

    // Exactly enough room for the text and its terminator.
    ExtractDirectoryFromPath("/abc/e", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "/abc/");
    EXPECT_EQ(ExtractBaseFromFileName("abcde.txt", buffer, sizeof buffer), buffer);
    EXPECT_STREQ(buffer, "abcde");
}

} // namespace
} // namespace qmx
