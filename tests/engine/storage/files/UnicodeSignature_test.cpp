/*
 * Writes a signature for each encoding name to a new file in memory and compares the returned
 * count, the file's length and its bytes. Case and a missing hyphen do not matter, an empty name
 * gives the UTF-16 mark, and an unmatched name such as "UTF-8 " with its trailing space writes
 * nothing.
 */
#include "engine/storage/files/UnicodeSignature.h"

#include <string>

#include <gtest/gtest.h>

#include "base/io/File_RAM.h"
#include "base/text/String.h"
#include "engine/storage/files/FileIterator_NotCached.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

TEST(WriteUnicodeSignature, WritesTheMarkOfTheNamedEncoding)
{
    test::InstallTestServices();
    struct Row
    {
        const char* name;
        // A std::string keeps its own length, which the UTF-32 mark needs: its last two bytes are
        // zero and would end a C string after two.
        std::string bytes;
    };
    const Row rows[] = {
        {"utf8", "\xEF\xBB\xBF"},
        {"UTF-8", "\xEF\xBB\xBF"},
        {"UTF32", std::string("\xFF\xFE\0\0", 4)},
        {"utf-16", "\xFF\xFE"},
        {"", "\xFF\xFE"},
        {"Utf7", "\x2B\x2F\x76\x38"},
        {"scsu", "\x0E\xFE\xFF"},
        {"BOCU-1", "\xFB\xEE\x28"},
        {"utf-ebcdic", "\xDD\x73\x66\x73"},
        {"latin1", ""},
        {"UTF-8 ", ""},
        {"UTF", ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        smart_ptr<File_RAM> file(new File_RAM);
        file->Create();
        const smart_ptr<I_FileIterator> iterator(new FileIterator_NotCached(smart_ptr<I_File>(file.get()), 0));
        EXPECT_EQ(row.bytes.size(), WriteUnicodeSignature(String(row.name), iterator));
        EXPECT_EQ(row.bytes.size(), file->get_Length());
        std::string written(row.bytes.size(), '\0');
        if (!written.empty())
            file->Read(&written[0], 0, static_cast<uint32_t>(written.size()));
        EXPECT_EQ(row.bytes, written);
    }
}

} // namespace
} // namespace qmx
