/*
 * Checks how one database path is turned into five file names, for the description, data, blobs,
 * index and temporary files. The extensions are set through free functions and stay in force for
 * later calls, so the fixture puts the defaults back before and after each test. The tests either
 * name a path under the default extensions or change an extension first and then look at the
 * resulting names. Small helpers copy the results into standard strings, which the checks compare
 * with literals.
 */
#include "base/text/DbFileNames.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "base/text/String.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

struct Names
{
    std::u16string description, data, blobs, index, temporary;
};

// Copies by the stored length instead of up to a terminator, so a zero unit or a surplus tail
// inside a name would make the comparison fail.
std::u16string Text(const String& s)
{
    return std::u16string(s.getBuffer(), static_cast<size_t>(s.length()));
}

Names MakeNames(const char16_t* path)
{
    String d, v, b, i, t;
    MakeDbFileNames(String(path), &d, &v, &b, &i, &t);
    return {Text(d), Text(v), Text(b), Text(i), Text(t)};
}

// Asks for the data name alone and passes null for the other four outputs, so it depends on the
// skipping that NullOutputsAreSkipped checks.
std::u16string DataName(const char16_t* path = u"/data/shop")
{
    String data;
    MakeDbFileNames(String(path), nullptr, &data, nullptr, nullptr, nullptr);
    return Text(data);
}

class DbFileNamesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        SetDefaultExtentions();
    }
    // Runs after a failed check too, so an extension set by one test does not reach the tests that
    // follow, including those of other suites in the same process.
    void TearDown() override { SetDefaultExtentions(); }
};

TEST_F(DbFileNamesTest, EveryNameComesFromTheBaseAndTheStoredExtension)
{
    struct Case
    {
        const char16_t* path;
        Names expected;
    };
    const Case cases[] = {
        {u"/data/shop.zdb",
         {u"/data/shop.zdb", u"/data/shop.dat", u"/data/shop.blb", u"/data/shop.ind", u"/data/shop.tmp"}},
        {u"/data/shop",
         {u"/data/shop.zdb", u"/data/shop.dat", u"/data/shop.blb", u"/data/shop.ind", u"/data/shop.tmp"}},
        // Another tail is part of the base.
        {u"/data/shop.db2",
         {u"/data/shop.db2.zdb", u"/data/shop.db2.dat", u"/data/shop.db2.blb", u"/data/shop.db2.ind",
          u"/data/shop.db2.tmp"}},
        // The only '.' is in a folder name.
        {u"/data.old/shop",
         {u"/data.old/shop.zdb", u"/data.old/shop.dat", u"/data.old/shop.blb", u"/data.old/shop.ind",
          u"/data.old/shop.tmp"}},
        // The description extension in other letter case is recognised and respelled.
        {u"/data/shop.ZDB",
         {u"/data/shop.zdb", u"/data/shop.dat", u"/data/shop.blb", u"/data/shop.ind", u"/data/shop.tmp"}},
        // A tail that only starts as the extension is part of the base; a bare
        // extension or no path at all leaves an empty base.
        {u"/data/shop.zdbx",
         {u"/data/shop.zdbx.zdb", u"/data/shop.zdbx.dat", u"/data/shop.zdbx.blb", u"/data/shop.zdbx.ind",
          u"/data/shop.zdbx.tmp"}},
        {u".zdb", {u".zdb", u".dat", u".blb", u".ind", u".tmp"}},
        {u"", {u".zdb", u".dat", u".blb", u".ind", u".tmp"}},
    };
    for (const Case& c : cases)
    {
        // The range constructor narrows each unit to a char, which loses nothing because the paths
        // in the table are plain ASCII.
        SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)).c_str());
        const Names names = MakeNames(c.path);
        EXPECT_EQ(names.description, c.expected.description);
        EXPECT_EQ(names.data, c.expected.data);
        EXPECT_EQ(names.blobs, c.expected.blobs);
        EXPECT_EQ(names.index, c.expected.index);
        EXPECT_EQ(names.temporary, c.expected.temporary);
    }
}

TEST_F(DbFileNamesTest, NullOutputsAreSkipped)
{
    // The old text makes a difference visible: appending instead of replacing would give
    // "old/data/shop.blb".
    String blobs(u"old");
    MakeDbFileNames(String(u"/data/shop"), nullptr, nullptr, &blobs, nullptr, nullptr);
    EXPECT_EQ(Text(blobs), u"/data/shop.blb");
    // An output that held a text holds only the extension of an empty path.
    MakeDbFileNames(String(), nullptr, nullptr, &blobs, nullptr, nullptr);
    EXPECT_EQ(Text(blobs), u".blb");
}

TEST_F(DbFileNamesTest, SettingAnExtensionStoresItWithOneLeadingPoint)
{
    // The limit of 31 units counts the point. Forty units without a point become a point and 30 x;
    // forty after a point are cut to the same text.
    const std::u16string forty(40, u'x');
    const std::u16string pointForty = u"." + forty;
    const std::u16string thirtyOne = u"." + std::u16string(30, u'x');
    struct Case
    {
        const char* name;
        // The setter is stored and called later, in the loop, after another extension is in place.
        // The last two rows capture the local strings by reference, so the table must not outlive
        // them.
        std::function<void()> set;
        std::u16string expected;
    };
    const Case cases[] = {
        {"without point", [] { SetVolumeDataExt(u"dat2"); }, u"/data/shop.dat2"},
        {"with point", [] { SetVolumeDataExt(u".dat2"); }, u"/data/shop.dat2"},
        {"8-bit", [] { SetVolumeDataExt("dat2"); }, u"/data/shop.dat2"},
        {"empty restores", [] { SetVolumeDataExt(u""); }, u"/data/shop.dat"},
        {"null restores", [] { SetVolumeDataExt(static_cast<const UChar*>(nullptr)); }, u"/data/shop.dat"},
        {"8-bit null restores", [] { SetVolumeDataExt(static_cast<const char*>(nullptr)); }, u"/data/shop.dat"},
        {"40 units cut to 31", [&] { SetVolumeDataExt(forty.c_str()); }, u"/data/shop" + thirtyOne},
        {"40 units after a point cut to 31", [&] { SetVolumeDataExt(pointForty.c_str()); }, u"/data/shop" + thirtyOne},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this step the rows that restore the default would pass even if the setter did
        // nothing, because SetUp has already put ".dat" in place.
        SetVolumeDataExt(u".other");
        c.set();
        EXPECT_EQ(DataName(), c.expected);
    }
}

TEST_F(DbFileNamesTest, SetExtensionsSetsTheFourVolumesAndDefaultsComeBack)
{
    SetExtensions("db2", "d2", "b2", "i2");
    // The new description extension decides what counts as the base.
    EXPECT_EQ(MakeNames(u"/data/shop.DB2").description, u"/data/shop.db2");
    const Names names = MakeNames(u"/data/shop.db2");
    EXPECT_EQ(names.data, u"/data/shop.d2");
    EXPECT_EQ(names.blobs, u"/data/shop.b2");
    EXPECT_EQ(names.index, u"/data/shop.i2");
    // SetExtensions takes no temporary extension, so this name keeps the default.
    EXPECT_EQ(names.temporary, u"/data/shop.tmp");

    // The u"" arguments select the 16-bit overload, and both ways to restore are covered: the
    // description gets its default from an empty text, the index from a null.
    SetExtensions(u"", nullptr, u"", nullptr);
    EXPECT_EQ(MakeNames(u"/data/shop").description, u"/data/shop.zdb");
    EXPECT_EQ(MakeNames(u"/data/shop").index, u"/data/shop.ind");
    EXPECT_TRUE(ExtRequired());
}

} // namespace
} // namespace qmx
