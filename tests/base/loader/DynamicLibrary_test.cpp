/*
 * Exercises DynamicLibrary_T in two ways: against a recording policy that shows which opens and
 * closes a library asks for, and against UnixPolicy with a real shared library from the fixture
 * folder. The policy is passed as a type, so its records are static, and the fixture clears them
 * before each of its tests. Such a test loads by name, looks up symbols and compares the recorded
 * closes with the handles given out.
 */
#include "base/loader/DynamicLibrary.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/object/smart_ptr.h"

namespace qmx
{
namespace
{

// A policy that opens nothing: it answers a handle of its own for every name except
// "absent", finds only the symbol "present", and records what it was asked.
struct RecordingPolicy
{
    static std::vector<std::string> opened;
    static std::vector<void*> closed;
    static char handles[8];

    static void Reset()
    {
        opened.clear();
        closed.clear();
    }
    static void* Open(const char* name)
    {
        opened.push_back(name);
        // The name is recorded first, so the first open answers &handles[1] and the second
        // &handles[2]. Eight opens in a row get different handles; the ninth would get &handles[1]
        // again. A failed open uses up an index too.
        return std::string(name) == "absent" ? nullptr : &handles[opened.size() % sizeof handles];
    }
    // The answer for "present" is the handle itself, so a test can tell from a symbol which
    // library it came from.
    static void* Symbol(void* handle, const char* name) { return std::string(name) == "present" ? handle : nullptr; }
    static void Close(void* handle) { closed.push_back(handle); }
};

std::vector<std::string> RecordingPolicy::opened;
std::vector<void*> RecordingPolicy::closed;
char RecordingPolicy::handles[8];

using Library = DynamicLibrary_T<RecordingPolicy>;

class DynamicLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override { RecordingPolicy::Reset(); }
};

TEST_F(DynamicLibraryTest, ClosesItsOwnHandleOnceWhenReleased)
{
    {
        smart_ptr<Library> library(new Library());
        ASSERT_TRUE(library->Load("one"));
        EXPECT_TRUE(library->get_IsLoaded());
        EXPECT_NE(library->GetSymbol("present"), nullptr);
        EXPECT_EQ(library->GetSymbol("other"), nullptr);
        EXPECT_TRUE(RecordingPolicy::closed.empty());
    }
    // The end of the block dropped the only reference, and that is what closes the handle.
    EXPECT_EQ(RecordingPolicy::closed.size(), 1u);
}

TEST_F(DynamicLibraryTest, AKeptLibraryIsNeverClosed)
{
    {
        smart_ptr<Library> library(new Library());
        ASSERT_TRUE(library->Load("one"));
        library->KeepLoaded();
        EXPECT_NE(library->GetSymbol("present"), nullptr);
    }
    EXPECT_TRUE(RecordingPolicy::closed.empty());
}

TEST_F(DynamicLibraryTest, LoadingAgainClosesThePreviousLibrary)
{
    Library library;
    ASSERT_TRUE(library.Load("one"));
    // This is the handle of "one", kept to compare with the recorded close below.
    void* first = library.GetSymbol("present");
    ASSERT_TRUE(library.Load("two"));
    ASSERT_EQ(RecordingPolicy::closed.size(), 1u);
    EXPECT_EQ(RecordingPolicy::closed[0], first);
    EXPECT_NE(library.GetSymbol("present"), first);
}

TEST_F(DynamicLibraryTest, FailedOrRefusedLoadsHoldNothing)
{
    Library library;
    ASSERT_TRUE(library.Load("one"));
    // The failed load still gives up "one": afterwards nothing is loaded and lookups answer null.
    EXPECT_FALSE(library.Load("absent"));
    EXPECT_FALSE(library.get_IsLoaded());
    EXPECT_EQ(library.GetSymbol("present"), nullptr);

    // dlopen(nullptr) would answer the program itself, so a null name never reaches it.
    EXPECT_FALSE(library.Load(nullptr));
    EXPECT_EQ(RecordingPolicy::opened, (std::vector<std::string>{"one", "absent"}));
    // The single close belongs to "one"; neither the failed nor the refused load had a handle to
    // close.
    EXPECT_EQ(RecordingPolicy::closed.size(), 1u);
}

TEST_F(DynamicLibraryTest, AnswersOnlyInterfaceOne)
{
    Library library;
    EXPECT_EQ(library.QueryInterface(IID_I_Unknown), static_cast<I_Unknown*>(&library));
    EXPECT_EQ(library.QueryInterface(IID_I_Serializable), nullptr);
    EXPECT_EQ(library.QueryInterface(0), nullptr);
}

TEST(UnixPolicy, OpensALibraryAndFindsItsSymbols)
{
    const std::string path = std::string(ZK_LOADER_FIXTURE_DIR) + "/noentry/libzcore.so";
    DynamicLibrary_T<UnixPolicy> library;
    ASSERT_TRUE(library.Load(path.c_str()));
    EXPECT_NE(library.GetSymbol("LoaderFixtureWithoutEntry"), nullptr);
    // A symbol that the loaded library lacks gives null, not an error.
    EXPECT_EQ(library.GetSymbol("InitBackpointers"), nullptr);

    EXPECT_FALSE(library.Load((std::string(ZK_LOADER_FIXTURE_DIR) + "/missing/libzcore.so").c_str()));
}

TEST(FolderOfLoadedFile, AnswersTheFolderOfTheLibraryHoldingTheAddress)
{
    const std::string folder = std::string(ZK_LOADER_FIXTURE_DIR) + "/noentry/";
    DynamicLibrary_T<UnixPolicy> library;
    ASSERT_TRUE(library.Load((folder + "libzcore.so").c_str()));
    // The expected folder keeps its trailing slash, so a file name can be appended directly.
    EXPECT_EQ(FolderOfLoadedFile(library.GetSymbol("LoaderFixtureWithoutEntry")), folder);

    EXPECT_EQ(FolderOfLoadedFile(nullptr), "") << "no loaded file holds address 0";
}

} // namespace
} // namespace qmx
