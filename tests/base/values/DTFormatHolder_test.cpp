/*
 * Checks who owns the format behind a DTFormatHolder in three cases: one the holder made itself
 * from the locale, a caller's plain DTFormat, and a SharedDTFormat whose life is counted. Holders
 * are built, copied, reset and destroyed in a fixed order, and the static sAlive counters of the
 * two derived formats show after each step whether a format was deleted. The fixture pins the
 * process locale to "C", because a holder given null takes its format from there.
 */
#include "base/values/DTFormatHolder.h"

#include <clocale>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/object/smart_ptr.h"

namespace qmx
{
namespace
{

// Counts the formats of this kind alive, so a deletion that should not happen (or
// one that is missing) shows.
struct CountedFormat : DTFormat
{
    CountedFormat() { ++sAlive; }
    ~CountedFormat() override { --sAlive; }
    static int sAlive;
};
int CountedFormat::sAlive = 0;

struct CountedSharedFormat : SharedDTFormat
{
    CountedSharedFormat() { ++sAlive; }
    ~CountedSharedFormat() override { --sAlive; }
    static int sAlive;
};
int CountedSharedFormat::sAlive = 0;

class DTFormatHolder_Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With a null name setlocale only reports the current locale. The string is copied because
        // the next call may overwrite the storage the returned pointer refers to.
        mSavedLocale = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    }
    void TearDown() override { std::setlocale(LC_ALL, mSavedLocale.c_str()); }

private:
    std::string mSavedLocale;
};

TEST_F(DTFormatHolder_Test, NullMakesAnOwnFormatFromTheLocale)
{
    const DTFormatHolder holder(nullptr);
    ASSERT_NE(holder.get(), nullptr);
    EXPECT_TRUE(holder.get_OwnsFormat());
    // The "C" locale writes dates as month/day/year with slashes and times with colons, so these
    // values hold only under the locale set in SetUp.
    EXPECT_EQ(holder->DateFormat, kMDY);
    EXPECT_EQ(holder->DateSep, u'/');
    EXPECT_EQ(holder->TimeSep, u':');
    EXPECT_EQ(holder->CenturyBound, 20);
}

TEST_F(DTFormatHolder_Test, ACallersFormatIsSharedAndNeverDeleted)
{
    {
        CountedFormat mine;
        {
            DTFormatHolder holder(&mine);
            EXPECT_FALSE(holder.get_OwnsFormat());
            const DTFormatHolder copy(holder);
            EXPECT_EQ(copy.get(), &mine);
            EXPECT_FALSE(copy.get_OwnsFormat());
            // Resetting to the format already held must leave it alone, while a reset to null must
            // make the holder switch to a format of its own.
            holder.Reset(&mine);
            holder.Reset(nullptr);
            EXPECT_NE(holder.get(), &mine);
        }
        EXPECT_EQ(CountedFormat::sAlive, 1);
    }
    EXPECT_EQ(CountedFormat::sAlive, 0);
}

TEST_F(DTFormatHolder_Test, AnOwnFormatIsCopiedForACloneAndKeptWhenHandedBack)
{
    DTFormatHolder holder(nullptr);
    const DTFormat* own = holder.get();
    const DTFormatHolder copy(holder);
    // The copy needs its own object: two holders that both own one format would each delete it.
    EXPECT_NE(copy.get(), own);
    EXPECT_TRUE(copy.get_OwnsFormat());
    EXPECT_EQ(copy->DateFormat, own->DateFormat);
    EXPECT_EQ(copy->DateSep, own->DateSep);

    // Handing the own format back must neither delete it nor disown it.
    holder.Reset(holder.get());
    EXPECT_EQ(holder.get(), own);
    EXPECT_TRUE(holder.get_OwnsFormat());
    EXPECT_EQ(holder->CenturyBound, 20);
}

TEST_F(DTFormatHolder_Test, ASharedFormatLivesUntilItsOwnerAndEveryHolderHaveLetGo)
{
    smart_ptr<CountedSharedFormat> owner(new CountedSharedFormat);
    // The holder is handed a plain const DTFormat pointer, so the type at the call does not tell
    // it that the format is shared.
    const DTFormat* shared = owner.get();
    auto holder = std::make_unique<DTFormatHolder>(shared);
    auto copy = std::make_unique<DTFormatHolder>(*holder);
    EXPECT_FALSE(copy->get_OwnsFormat());
    holder->Reset(shared);
    // From here only the two holders keep the format alive, and the repeated Reset above must not
    // have upset the count.
    owner = nullptr;
    ASSERT_EQ(CountedSharedFormat::sAlive, 1);
    EXPECT_EQ(copy->get(), shared);
    EXPECT_EQ(copy->get()->DateSep, u'/');

    holder->Reset(nullptr);
    EXPECT_EQ(CountedSharedFormat::sAlive, 1);
    copy.reset();
    EXPECT_EQ(CountedSharedFormat::sAlive, 0);

    // Moving from one shared format to another lets the first go.
    smart_ptr<CountedSharedFormat> first(new CountedSharedFormat);
    smart_ptr<CountedSharedFormat> second(new CountedSharedFormat);
    holder->Reset(first.get());
    first = nullptr;
    // The holder is the last user of the first format, so this call must destroy it; the one left
    // alive is the second.
    holder->Reset(second.get());
    EXPECT_EQ(CountedSharedFormat::sAlive, 1);
    holder.reset();
    second = nullptr;
    EXPECT_EQ(CountedSharedFormat::sAlive, 0);
}

} // namespace
} // namespace qmx
