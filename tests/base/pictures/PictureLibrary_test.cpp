/*
 * Checks that a picture library is loaded when first needed, that its functions are looked up
 * once, and that a failure is reported at each call. The lookup tests let libc play the picture
 * library and count the runs of the binding function in gBinds. The mapping test uses one format
 * after another in a process of its own and reads /proc/self/maps after each, so it needs Linux.
 */
#include "base/pictures/PictureLibrary.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/pictures/PLAnyPicDecoder.h"
#include "base/pictures/PLBmp.h"
#include "base/pictures/PictureConversions.h"
#include "base/text/String.h"
#include "tests/base/pictures/PictureTestKit.h"

namespace qmx
{
namespace
{

using test::Bytes;

class PictureLibraryTest : public test::PictureTest
{
};

// Two functions of a library: one that libc has, one that no library has.
struct LibcFunctions
{
    decltype(&::strlen) strlen;
    // The leading :: is needed because the member above has the same name and would hide the
    // function.
    decltype(&::strlen) absent;
};

// Atomic so that the count stays right even if several threads should bind at once.
std::atomic<int> gBinds{0};

void BindLibc(PictureSymbols& symbols, LibcFunctions& functions)
{
    ++gBinds;
    symbols.Bind(functions.strlen, "strlen");
}

// Binds a function that exists first, so the failure comes when the table is already partly
// filled.
void BindLibcAndAbsent(PictureSymbols& symbols, LibcFunctions& functions)
{
    BindLibc(symbols, functions);
    symbols.Bind(functions.absent, "zk_no_such_function");
}

TEST_F(PictureLibraryTest, AnUnusableLibraryFailsEveryCallWithItsName)
{
    struct Case
    {
        const char* name;
        const char* soname;
        const char* reason; // the start of the second parameter
    };
    // Just the start of the reason is compared, as the system's own message after the colon may
    // differ.
    const Case cases[] = {
        {"cannot be opened", "libzk-no-such-library.so.1", "cannot open libzk-no-such-library.so.1: "},
        {"lacks a function", "libc.so.6", "libc.so.6 has no function zk_no_such_function"},
    };
    for (const Case& c : cases)
    {
        PictureLibrary<LibcFunctions> library("JPEG", c.soname, BindLibcAndAbsent);
        // The second call shows that a failed first attempt doesn't leave a half-filled table to
        // be handed out.
        for (int call = 0; call < 2; ++call)
        {
            try
            {
                library.Get();
                ADD_FAILURE() << c.name << ": no exception";
            }
            catch (const xExternalError& e)
            {
                EXPECT_EQ(e.get_ErrorCode(), 0x54000u) << c.name;
                EXPECT_TRUE(e.get_Param(1) == "JPEG") << c.name;
                EXPECT_TRUE(e.get_Param(2).startsWith(String(c.reason))) << c.name;
            }
        }
    }
}

TEST_F(PictureLibraryTest, ThreadsShareOneLookup)
{
    // The counter is shared by the whole process, and the test above raises it too.
    gBinds = 0;
    PictureLibrary<LibcFunctions> library("JPEG", "libc.so.6", BindLibc);
    std::atomic<int> measured{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { measured += static_cast<int>(library.Get().strlen("four")); });
    for (std::thread& t : threads)
        t.join();
    // Read after the joins, so no thread can still be binding. The sum of 32 shows that all eight
    // got a working function.
    EXPECT_EQ(gBinds, 1);
    EXPECT_EQ(measured, 8 * 4);
}

// The picture libraries mapped into this process, in a fixed order, '/' between.
std::string MappedPictureLibraries()
{
    std::ifstream maps("/proc/self/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    std::string found;
    // "/lib" before the name ties the match to the start of a path component, as in /libpng16.so.
    for (const char* name : {"jpeg", "png", "tiff"})
        if (text.find(std::string("/lib") + name) != std::string::npos)
            found += found.empty() ? name : std::string("/") + name;
    return found.empty() ? "none" : found;
}

void Read(const Bytes& file)
{
    PLAnyBmp bitmap;
    PLAnyPicDecoder().MakeBmpFromMemory(file.data(), static_cast<uint32_t>(file.size()), &bitmap);
}

// Writes a file with `convert` (which sets its length) and reads it back.
void WriteAndRead(const std::function<uint8_t*(uint32_t&)>& convert)
{
    uint32_t length = 0;
    uint8_t* out = convert(length);
    // The copy lets the array be released before Read, which may throw.
    const Bytes file(out, out + length);
    delete[] out;
    Read(file);
}

// In a fresh process: which libraries are mapped at the start and after each format
// is used, printed for the caller to match.
void UseOneFormatAfterAnother()
{
    const Bytes bmp = test::MakeBmp24(4, 4, test::Gradient);
    const uint32_t bmpSize = static_cast<uint32_t>(bmp.size());
    // MakePng needs no library to build its file, so libpng can be mapped by the reading alone.
    // JPEG and TIFF are written first and then read.
    const std::pair<const char*, std::function<void()>> uses[] = {
        {"BMP", [&] { Read(bmp); }},
        {"PNG",
         [] {
             Read(test::MakePng(1, 1, 8, 2, {{10, 20, 30}}));
         }},
        {"JPEG", [&] { WriteAndRead([&](uint32_t& n) { return ConvertAny2JPEG(bmp.data(), bmpSize, 75, n); }); }},
        {"TIFF", [&] { WriteAndRead([&](uint32_t& n) { return ConvertAny2TIFF(bmp.data(), bmpSize, n); }); }},
    };
    std::string trace = "start=" + MappedPictureLibraries();
    for (const auto& [format, use] : uses)
    {
        use();
        trace += std::string(", ") + format + "=" + MappedPictureLibraries();
    }
    // EXPECT_EXIT matches what the child writes to stderr, and the exit below ends the child with
    // the code it expects.
    std::fprintf(stderr, "%s\n", trace.c_str());
    std::exit(0);
}

TEST_F(PictureLibraryTest, NoLibraryIsMappedBeforeAPictureNeedsIt)
{
    // This style starts the test program anew. A plain fork would inherit the libraries that
    // earlier tests have mapped.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A library stays mapped after use, so the lists grow: png is still there after JPEG.
    EXPECT_EXIT(UseOneFormatAfterAnother(), ::testing::ExitedWithCode(0),
                "^start=none, BMP=none, PNG=png, JPEG=jpeg/png, TIFF=jpeg/png/tiff\n$");
}

} // namespace
} // namespace qmx
