/*
 * Exercises PluginHost in two ways: by handing it in-process doubles, and by letting it walk a
 * scratch folder that holds copies of real test libraries. Accepting a plug-in puts its factory
 * into the global gValueFactory under its type code, and that entry outlives both the registration
 * and the host. The fixture therefore frees the two test codes around each test. Results are read
 * from the host's 1-based list, the values that can be made, the load state of each library path
 * and the warnings log.
 */
#include "engine/startup/PluginHost.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "base/io/I_Location.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/WarningLog.h"
#include "tests/engine/startup/plugins/PluginFixture.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

// An in-process plug-in double: any kind, a value plug-in or not.
class FakePlugin : public I_Plugin
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit FakePlugin(uint32_t kind) : mKind(kind) {}
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // FakeValuePlugin lists just I_Unknown too and is still accepted, so this table is not
        // what sets the two doubles apart; the C++ base class is.
        static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
        return table;
    }
    uint32_t get_Kind() const override { return mKind; }
    const char* get_Name() const override { return "fake"; }
    const char* get_Vendor() const override { return "tests"; }
    uint32_t get_Version() const override { return 1; }
    const char* get_Description() const override { return ""; }

private:
    const uint32_t mKind;
};

class FakeValuePlugin : public I_Plugin_Value
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Both arguments are kept as given, a null factory included, so that refused registrations can
    // be built.
    FakeValuePlugin(uint32_t typeCode, ValueFactory factory) : mTypeCode(typeCode), mFactory(factory) {}
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
        return table;
    }
    uint32_t get_Kind() const override { return kPluginKind_Value; }
    const char* get_Name() const override { return "fake value"; }
    const char* get_Vendor() const override { return "tests"; }
    uint32_t get_Version() const override { return 1; }
    const char* get_Description() const override { return ""; }
    uint32_t get_TypeCode() const override { return mTypeCode; }
    ValueFactory get_Factory() const override { return mFactory; }

private:
    const uint32_t mTypeCode;
    const ValueFactory mFactory;
};

// A code that no test library uses.
constexpr uint32_t kFakeTypeCode = 201;

class PluginHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        internal::RegisterStandardValues();
        ASSERT_TRUE(mFolder.ok());
        CloseEngineLogs();
        // The mode is a process-wide global, so its old value is kept for TearDown to put back.
        mSavedWarningsMode = gWarningsMode;
        gWarningsMode = 1;
        // The value factory outlives every host: each test starts with the codes free.
        gValueFactory.erase(kFakeTypeCode);
        gValueFactory.erase(test::kPluginTypeCode);
    }
    void TearDown() override
    {
        // Taking a plug-in off the host leaves its factory registered, so the codes must be freed
        // here by hand.
        gValueFactory.erase(kFakeTypeCode);
        gValueFactory.erase(test::kPluginTypeCode);
        gWarningsMode = mSavedWarningsMode;
        CloseEngineLogs();
    }

    // `path` below the scratch folder.
    std::string At(const std::string& path) const { return mFolder.get_Path() + "/" + path; }
    void MakeFolder(const std::string& path, mode_t mode = 0755) const
    {
        std::filesystem::create_directories(At(path));
        // Folder creation is subject to the process umask, chmod is not: with a umask of 022, a
        // requested 0777 would otherwise end up as 0755.
        ASSERT_EQ(0, chmod(At(path).c_str(), mode)) << path;
    }
    // Copies test library `fixture` ("value" or "noentry") to `path`.
    void Place(const char* fixture, const std::string& path, mode_t mode = 0755) const
    {
        // Throws if the target exists or its folder is missing, so MakeFolder has to come first.
        std::filesystem::copy_file(std::string(ZK_PLUGIN_FIXTURE_DIR) + "/" + fixture + "/plugin", At(path));
        ASSERT_EQ(0, chmod(At(path).c_str(), mode)) << path;
    }
    void Link(const std::string& target, const std::string& path) const
    {
        // The target is stored as written, and a relative one is resolved from the link's own
        // folder: ".." in root/sub/loop means root.
        ASSERT_EQ(0, symlink(target.c_str(), At(path).c_str())) << path;
    }
    static bool IsLoaded(const std::string& path)
    {
        // RTLD_NOLOAD yields a handle only if the library is already in the process, so the
        // question itself loads nothing. A handle that is found adds a reference, which dlclose
        // gives back.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            dlclose(handle);
        return handle != nullptr;
    }
    static smart_ptr<I_Location> Folder(const UChar* path)
    {
        return smart_ptr<I_Location>(CreateDiskLocation(path));
    }
    static smart_ptr<I_Location> Folder(const std::string& path)
    {
        return smart_ptr<I_Location>(CreateDiskLocation(path.c_str()));
    }
    std::string Log()
    {
        CloseEngineLogs();
        // Without a log file the result is empty text, so a caller's search for a line fails and
        // prints nothing found.
        const std::string name = mFolder.FindFile("Warnings_");
        return name.empty() ? std::string() : test::ReadUtf16TextFile(At(name));
    }

    // Declared before the host, so it is made first and destroyed last.
    test::ScratchFolder mFolder{"zk_plugins_"};
    const smart_ptr<PluginHost> mHost{new PluginHost()};
    int32_t mSavedWarningsMode = 0;
};

TEST_F(PluginHostTest, RegisterTakesOnlyValuePluginsForAFreeTypeCode)
{
    EXPECT_EQ(0u, mHost->get_Count());
    // Places start at 1, so 0 is out of range even when the list has entries.
    EXPECT_FALSE(mHost->get_Plugin(0));
    EXPECT_FALSE(mHost->get_Plugin(1));

    const struct
    {
        const char* what;
        smart_ptr<I_Plugin> plugin;
    } refused[] = {
        {"no plug-in", nullptr},
        {"kind 1", smart_ptr<I_Plugin>(new FakePlugin(1))},
        {"kind 2 without the value interface", smart_ptr<I_Plugin>(new FakePlugin(kPluginKind_Value))},
        {"a code that has a factory", smart_ptr<I_Plugin>(new FakeValuePlugin(kTypeLong, &CreateValueShort))},
        {"no factory", smart_ptr<I_Plugin>(new FakeValuePlugin(kFakeTypeCode, nullptr))},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(mHost->Register(r.plugin)) << r.what;
    EXPECT_EQ(0u, mHost->get_Count());
    // The refused plug-in offered CreateValueShort for this code; had it replaced the factory, the
    // type reported here would no longer be kTypeLong.
    EXPECT_EQ(kTypeLong, smart_ptr<I_Value>(internal::CreateValue(kTypeLong, 0))->get_Type())
        << "a refused plug-in leaves the code's factory alone";
    // The plug-in without a factory must not leave even a null entry under its code.
    EXPECT_EQ(0u, gValueFactory.count(kFakeTypeCode));

    const smart_ptr<I_Plugin> accepted(new FakeValuePlugin(kFakeTypeCode, &CreateValueShort));
    EXPECT_TRUE(mHost->Register(accepted));
    ASSERT_EQ(1u, mHost->get_Count());
    EXPECT_EQ(accepted.get(), mHost->get_Plugin(1).get());
    EXPECT_FALSE(mHost->get_Plugin(2));

    // Same type code and same factory but another object, so matching by content would wrongly
    // take the accepted one off.
    mHost->Unregister(smart_ptr<I_Plugin>(new FakeValuePlugin(kFakeTypeCode, &CreateValueShort)));
    mHost->Unregister(nullptr);
    EXPECT_EQ(1u, mHost->get_Count()) << "only the registered object itself is taken off";
    mHost->Unregister(accepted);
    EXPECT_EQ(0u, mHost->get_Count());
    EXPECT_TRUE(smart_ptr<I_Value>(internal::CreateValue(kFakeTypeCode, 0))) << "the factory stays";
}

TEST_F(PluginHostTest, RegisterPluginsLoadsTrustedPluginsBelowTheFolderAndKeepsThemWhileTheirValuesCanBeMade)
{
    MakeFolder("root/sub");
    Place("value", "root/sub/plugin");
    Link("..", "root/sub/loop"); // a loop back to root
    Link("sub", "root/plugin");  // a link to a folder under a plug-in's name
    MakeFolder("root/noentry");
    Place("noentry", "root/noentry/PLUGIN");
    Place("value", "root/sub/plugin.so"); // not the plug-in name
    MakeFolder("root/open");
    Place("value", "root/open/plugin", 0775); // writable by the group
    MakeFolder("root/shared", 0777);
    // The library itself has mode 0755, so only the mode of its folder can keep it out.
    Place("value", "root/shared/plugin"); // in a folder that others may write
    MakeFolder("elsewhere");
    Place("value", "elsewhere/plugin");
    Link(At("elsewhere"), "root/linked"); // a link to a folder is not walked

    mHost->RegisterPlugins(Folder(At("root")));

    // An assertion rather than an expectation, because the lines below dereference the plug-in at
    // place 1.
    ASSERT_EQ(1u, mHost->get_Count()) << "_Initialize of the one trusted plug-in registered with this host";
    const smart_ptr<I_Plugin> plugin = mHost->get_Plugin(1);
    EXPECT_EQ(kPluginKind_Value, plugin->get_Kind());
    // The cast to a reference throws if the object from the library is no I_Plugin_Value.
    EXPECT_EQ(test::kPluginTypeCode, dynamic_cast<I_Plugin_Value&>(*plugin).get_TypeCode());
    EXPECT_TRUE(IsLoaded(At("root/sub/plugin")));
    // A type code is taken only once, so a second copy of the value library could be loaded, be
    // refused and still leave the count at 1. The load state is therefore checked path by path.
    for (const char* passedOver : {"root/noentry/PLUGIN", "root/sub/plugin.so", "root/open/plugin",
                                   "root/shared/plugin", "elsewhere/plugin"})
        EXPECT_FALSE(IsLoaded(At(passedOver))) << passedOver;
    const std::string log = Log();
    // The closing line break pins the whole path: the text for root/sub/plugin cannot match a line
    // about root/sub/plugin.so.
    EXPECT_NE(std::string::npos, log.find("Plugin loaded : " + At("root/sub/plugin") + "\n")) << log;
    EXPECT_NE(std::string::npos, log.find("Plugin not trusted : " + At("root/open/plugin") + "\n")) << log;
    EXPECT_NE(std::string::npos, log.find("Plugin folder not trusted : " + At("root/shared") + "\n")) << log;

    // Made before UnregisterAll and used after it, to show that existing values keep working; the
    // one made afterwards shows the same for the factory.
    smart_ptr<I_Value> before(internal::CreateValue(test::kPluginTypeCode, 0));
    ASSERT_TRUE(before);
    mHost->UnregisterAll();
    EXPECT_EQ(0u, mHost->get_Count());
    EXPECT_FALSE(mHost->get_Plugin(1));
    EXPECT_TRUE(IsLoaded(At("root/sub/plugin"))) << "its values still run its code";
    const smart_ptr<I_Value> after(internal::CreateValue(test::kPluginTypeCode, 0));
    ASSERT_TRUE(after);
    EXPECT_EQ(test::kPluginTypeCode, after->get_Type());
    before->put_Long(7);
    EXPECT_EQ(7, before->get_Long());
}

TEST_F(PluginHostTest, FolderPathsReachTheSystemAsUtf8)
{
    // C3 BC is the UTF-8 form of U+00FC. The hex escape ends at "g" because that is no hex digit.
    MakeFolder("pl\xC3\xBCg");
    Place("value", "pl\xC3\xBCg/plugin");
    // Widens the scratch path byte by byte, which is right only while that path is plain ASCII;
    // the one character beyond it is added as a UTF-16 literal.
    const std::u16string path = std::u16string(mFolder.get_Path().begin(), mFolder.get_Path().end()) + u"/pl\u00FCg";
    mHost->RegisterPlugins(Folder(path.c_str()));
    EXPECT_EQ(1u, mHost->get_Count());
    EXPECT_TRUE(IsLoaded(At("pl\xC3\xBCg/plugin")));
}

TEST_F(PluginHostTest, AFolderThatIsNoDiskFolderLoadsNothing)
{
    mHost->RegisterPlugins(nullptr);
    mHost->RegisterPlugins(Folder(At("missing")));
    // The cast picks the char overload; a bare nullptr would fit the UTF-16 one equally well and
    // not compile.
    mHost->RegisterPlugins(smart_ptr<I_Location>(CreateDiskLocation(static_cast<const char*>(nullptr))));
    EXPECT_EQ(0u, mHost->get_Count());
}

TEST_F(PluginHostTest, TheProcessHasOneHost)
{
    // This is the shared host, not the fixture's mHost, which is new for each test.
    I_PluginHost* host = GetPluginHost();
    ASSERT_TRUE(host);
    EXPECT_EQ(host, GetPluginHost());
    EXPECT_EQ(host, host->QueryInterface(IID_I_PluginHost));
}

} // namespace
} // namespace qmx
