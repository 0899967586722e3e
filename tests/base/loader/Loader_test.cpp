#include "base/loader/Loader.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "base/text/String.h"
#include "tests/support/TestString.h"

namespace qmx
{
namespace
{

// Stand-ins for the two libraries, built by tests/base/loader/fixtures: "both" holds a
// recording libzcore.so and libzremote.so, "clientonly" a recording libzremote.so,
// "noentry" both names without InitBackpointers, and "missing" does not exist.
std::string FixturePath(const char* folder, const char* name)
{
    return std::string(ZK_LOADER_FIXTURE_DIR) + "/" + folder + "/" + name;
}

// How often the InitBackpointers of the recording library at `path` ran; 0 while it
// was never loaded, and for a library that has no InitBackpointers to run.
int InitCallsOf(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return 0;
    const auto calls = reinterpret_cast<int (*)()>(dlsym(handle, "InitBackpointersCalls"));
    const int answer = calls ? calls() : 0;
    dlclose(handle);
    return answer;
}

// Installs the given string factory for the duration of a test.
class FactoryScope
{
public:
    explicit FactoryScope(I_StringFactory* factory) : mSaved(String::sFactory) { String::sFactory = factory; }
    ~FactoryScope() { String::sFactory = mSaved; }

private:
    I_StringFactory* mSaved;
};

struct BindCase
{
    const char* title;
    bool client;
    bool factoryInstalled;
    const char* folder;
    // The expected changes of the counts of the folder's libzcore.so and libzremote.so.
    int kernelCalls;
    int clientCalls;
    // The library expected to be opened: "libzcore.so", "libzremote.so" or null.
    const char* opened;
};

TEST(Loader, BindsTheLibraryThatTheFlagAndTheFactoryChoose)
{
    const BindCase cases[] = {
        {"engine asked for", false, false, "both", 1, 0, "libzcore.so"},
        {"client asked for", true, false, "both", 0, 1, "libzremote.so"},
        {"client asked for while a factory is installed", true, true, "both", 0, 0, nullptr},
        {"engine asked for while a factory is installed", false, true, "both", 1, 0, "libzcore.so"},
        {"no engine: falls back to the client", false, false, "clientonly", 0, 1, "libzremote.so"},
        {"engine without InitBackpointers", false, false, "noentry", 0, 0, "libzcore.so"},
        {"client without InitBackpointers", true, false, "noentry", 0, 0, "libzremote.so"},
        {"neither library, engine asked for", false, false, "missing", 0, 0, nullptr},
        {"neither library, client asked for", true, false, "missing", 0, 0, nullptr},
    };
    for (const BindCase& c : cases)
    {
        SCOPED_TRACE(c.title);
        const std::string kernel = FixturePath(c.folder, "libzcore.so");
        const std::string client = FixturePath(c.folder, "libzremote.so");
        const int kernelBefore = InitCallsOf(kernel);
        const int clientBefore = InitCallsOf(client);

        const char* opened;
        {
            FactoryScope scope(c.factoryInstalled ? test::TestStringFactory::Instance() : nullptr);
            opened = internal::BindZelkovaDll(c.client, kernel.c_str(), client.c_str());
        }

        EXPECT_EQ(InitCallsOf(kernel) - kernelBefore, c.kernelCalls);
        EXPECT_EQ(InitCallsOf(client) - clientBefore, c.clientCalls);
        if (c.opened == nullptr)
            EXPECT_EQ(opened, nullptr);
        else
            EXPECT_EQ(opened, FixturePath(c.folder, c.opened));
    }
}

TEST(Loader, KeepsTheBoundLibraryLoaded)
{
    const std::string kernel = FixturePath("both", "libzcore.so");
    FactoryScope scope(nullptr);
    internal::BindZelkovaDll(false, kernel.c_str(), FixturePath("both", "libzremote.so").c_str());

    void* handle = dlopen(kernel.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(handle, nullptr);
    if (handle)
        dlclose(handle);
}

// In a child process: binds through Init_ZelkovaDlls and answers 0 when the library
// now loaded under `name` is the one beside libzbase in the build tree, found
// without any environment setting. The real library's InitBackpointers installs its
// services, which must not leak into the other tests.
int BindsFromLibzbaseFolder(bool client, const char* name)
{
    String::sFactory = nullptr;
    Init_ZelkovaDlls(client);

    void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
    {
        std::fprintf(stderr, "%s is not loaded\n", name);
        return 1;
    }
    link_map* map = nullptr;
    Dl_info base = {};
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !dladdr(reinterpret_cast<void*>(&Init_ZelkovaDlls), &base))
        return 2;
    std::string expected(base.dli_fname);
    expected = expected.substr(0, expected.rfind('/') + 1) + name;
    if (expected != map->l_name)
    {
        std::fprintf(stderr, "loaded %s, expected %s\n", map->l_name, expected.c_str());
        return 3;
    }
    return 0;
}

TEST(LoaderDeathTest, BindsTheRealLibrariesOfTheBuildTreeByName)
{
    EXPECT_EXIT(std::exit(BindsFromLibzbaseFolder(false, GetKernelDllName())), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(BindsFromLibzbaseFolder(true, GetClientDllName())), ::testing::ExitedWithCode(0), "");
}

// "libNAME.so." followed by the major version alone: the SONAME, which a run-time
// installation has without the development link "libNAME.so".
bool IsVersionedName(const std::string& name, const std::string& library)
{
    const std::string stem = "lib" + library + ".so.";
    return name.compare(0, stem.size(), stem) == 0 && name.size() > stem.size() &&
           name.find_first_not_of("0123456789", stem.size()) == std::string::npos;
}

TEST(Loader, OpensTheLibrariesByTheirVersionedNames)
{
    EXPECT_TRUE(IsVersionedName(GetKernelDllName(), "zcore")) << GetKernelDllName();
    EXPECT_TRUE(IsVersionedName(GetClientDllName(), "zremote")) << GetClientDllName();
}

TEST(Loader, AvailabilityAnswersTrueOnEveryCall)
{
    for (int call = 1; call <= 3; ++call)
    {
        SCOPED_TRACE(call);
        EXPECT_TRUE(IsKernelDLLAvailable(false));
        EXPECT_TRUE(IsClientDLLAvailable(false));
    }
    EXPECT_TRUE(IsKernelDLLAvailable(true));
    EXPECT_TRUE(IsClientDLLAvailable(true));
}

} // namespace
} // namespace qmx
