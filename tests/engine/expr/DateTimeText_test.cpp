/*
 * Runs the conversions between text and the separate parts of a date or time through tables of
 * inputs. Reading is checked by giving the output parts known starting values, so that a case
 * shows which parts were written as well as the result code, 0 or 1. Writing is checked by the
 * returned length, the text, and a marker placed just past the size limit. The formats come from
 * one helper, so a case varies only the part order and the separator.
 */
#include "engine/expr/DateTimeText.h"

#include <string>

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

DTFormat Format(EDateFormat order, UChar dateSep, UChar timeSep = u':')
{
    DTFormat format;
    format.DateFormat = order;
    format.DateSep = dateSep;
    format.TimeSep = timeSep;
    // Two-digit years up to the bound fall in the second century and later ones in the first: with
    // 20 and the bases below, "05" gives 2005, "20" gives 2020 and "21" gives 1921.
    format.CenturyBound = 20;
    format.Century1 = 1900;
    format.Century2 = 2000;
    return format;
}

// Groups the three output parts so that one comparison covers them and a failure prints them
// together.
struct Date
{
    int32_t year;
    uint16_t month, day;
    bool operator==(const Date& o) const { return year == o.year && month == o.month && day == o.day; }
};

// Found by the test framework when it prints a failed comparison; without it the message would
// show raw bytes.
std::ostream& operator<<(std::ostream& os, const Date& d)
{
    return os << d.year << "-" << d.month << "-" << d.day;
}

TEST(DateTimeTextTest, StringToDateTable)
{
    struct Case
    {
        std::u16string text;
        EDateFormat order;
        UChar separator;
        int32_t result;
        Date date;
    };
    // The cases with 1999, 7 or 7 in the result show parts left alone. "hello" returns 1 and
    // writes nothing, "1/x" returns 0 after writing just the month, a time on its own returns 0
    // with a zero date, and an unknown part order returns 1 but still zeroes the parts. A leading
    // minus belongs to the year even when the month is written first.
    const Case cases[] = {
        {u"12/31/05", kMDY, u'/', 0, {2005, 12, 31}},
        {u"12/31/21", kMDY, u'/', 0, {1921, 12, 31}},
        {u"12/31/20", kMDY, u'/', 0, {2020, 12, 31}},
        {u"-12/31/0005", kMDY, u'/', 0, {-5, 12, 31}},
        {u"12/31/2005 10:20:30", kMDY, u'/', 0, {2005, 12, 31}},
        {u"31.12.2005", kDMY, u'.', 0, {2005, 12, 31}},
        {u"2005-12-31", kYMD, u'-', 0, {2005, 12, 31}},
        {u"12/2005/31", kMYD, u'/', 0, {2005, 12, 31}},
        {u"31/2005/12", kDYM, u'/', 0, {2005, 12, 31}},
        {u"2005/31/12", kYDM, u'/', 0, {2005, 12, 31}},
        {u"10:30:00", kMDY, u'/', 0, {0, 0, 0}},
        {u"hello", kMDY, u'/', 1, {1999, 7, 7}},
        {u"", kMDY, u'/', 1, {1999, 7, 7}},
        {u"1/x", kMDY, u'/', 0, {1999, 1, 7}}, // read as far as it goes
        {u"12/31/2005", EDateFormat(9), u'/', 1, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Date got{1999, 7, 7};
        EXPECT_EQ(c.result, StringToDate(c.text.c_str(), got.year, got.month, got.day, Format(c.order, c.separator)))
            << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(c.date, got) << std::string(c.text.begin(), c.text.end());
    }

    DTFormat noCentury = Format(kMDY, u'/');
    // A bound of 0 switches the century rule off, so the year "5" stays 5 instead of becoming
    // 2005.
    noCentury.CenturyBound = 0;
    Date got{};
    StringToDate(u"1/2/5", got.year, got.month, got.day, noCentury);
    EXPECT_EQ((Date{5, 1, 2}), got);
}

TEST(DateTimeTextTest, StringToTimeTable)
{
    struct Case
    {
        std::u16string text;
        int32_t result;
        uint16_t h, m, s, ms;
    };
    // Milliseconds are zeroed whenever the text gives none, unlike the other parts: "10:20" keeps
    // the seconds at 9 and "noon" fails with hours, minutes and seconds kept, yet both end with 0
    // milliseconds. A date alone counts as midnight.
    const Case cases[] = {
        {u"12/31/2005 10:20:30.250", 0, 10, 20, 30, 250},
        {u"10:20:30", 0, 10, 20, 30, 0},
        {u"10:20", 0, 10, 20, 9, 0}, // missing parts keep their values
        {u"12/31/2005", 0, 0, 0, 0, 0},
        {u"noon", 1, 9, 9, 9, 0},
    };
    for (const Case& c : cases)
    {
        // Nines are the starting values, so a 9 in the table means that the part was not written.
        uint16_t h = 9, m = 9, s = 9, ms = 9;
        EXPECT_EQ(c.result, StringToTime(c.text.c_str(), h, m, s, ms, Format(kMDY, u'/')));
        EXPECT_EQ(c.h, h) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(c.m, m);
        EXPECT_EQ(c.s, s);
        EXPECT_EQ(c.ms, ms);
    }
}

TEST(DateTimeTextTest, LongTextsAreReadFromTheFirst24Characters)
{
    // 40 characters: only the first 24 reach the working buffer.
    const std::u16string date = u"12/31/2005" + std::u16string(30, u' ');
    ASSERT_EQ(40u, date.size());
    Date got{};
    EXPECT_EQ(0, StringToDate(date.c_str(), got.year, got.month, got.day, Format(kMDY, u'/')));
    EXPECT_EQ((Date{2005, 12, 31}), got);

    // The date, the space, the time and the dot take 20 characters, leaving four digits before the
    // cut: "2509". They are read as a plain number, with no limit at 999.
    const std::u16string time = u"12/31/2005 10:20:30.25099999999999999999";
    ASSERT_EQ(40u, time.size());
    uint16_t h = 0, m = 0, s = 0, ms = 0;
    EXPECT_EQ(0, StringToTime(time.c_str(), h, m, s, ms, Format(kMDY, u'/')));
    EXPECT_EQ(10, h);
    EXPECT_EQ(2509, ms) << "cut after the 24th character";
}

TEST(DateTimeTextTest, Formatting)
{
    struct Case
    {
        EDateFormat order;
        UChar separator;
        std::u16string date, dateTime;
    };
    // Milliseconds are written with at least two digits after a colon, so 7 becomes "07". An
    // unknown part order gives an empty text and length 0, for the date-time too.
    const Case cases[] = {
        {kMDY, u'/', u"12/31/2005", u"12/31/2005 09:05:03:07"},
        {kDMY, u'.', u"31.12.2005", u"31.12.2005 09:05:03:07"},
        {kYMD, u'-', u"2005-12-31", u"2005-12-31 09:05:03:07"},
        {kMYD, u'/', u"12/2005/31", u"12/2005/31 09:05:03:07"},
        {kDYM, u'/', u"31/2005/12", u"31/2005/12 09:05:03:07"},
        {kYDM, u'/', u"2005/31/12", u"2005/31/12 09:05:03:07"},
        {EDateFormat(-1), u'/', u"", u""},
    };
    for (const Case& c : cases)
    {
        UChar target[25];
        const DTFormat format = Format(c.order, c.separator);
        // The returned length leaves out the closing zero, which is why it equals the size of the
        // expected text.
        EXPECT_EQ(int32_t(c.date.size()), DateToString(target, 2005, 12, 31, format));
        EXPECT_EQ(c.date, std::u16string(target));
        EXPECT_EQ(int32_t(c.dateTime.size()), DateTimeToString(target, 2005, 12, 31, 9, 5, 3, 7, format));
        EXPECT_EQ(c.dateTime, std::u16string(target));
    }
    UChar time[13];
    EXPECT_EQ(11, TimeToString(time, 9, 5, 3, 7, Format(kMDY, u'/')));
    EXPECT_EQ(u"09:05:03:07", std::u16string(time));

    // Wide numbers are cut at the target sizes (12, 13 and 25 units with the zero).
    UChar date[13];
    // Index 12 is the first unit past the limit for dates, so the marker survives only if the
    // writer stops in time. Eleven characters and the zero fit, which ends the text just before
    // the second separator.
    date[12] = u'#';
    EXPECT_EQ(11, DateToString(date, -4194304, 65535, 65535, Format(kMDY, u'/')));
    EXPECT_EQ(u"65535/65535", std::u16string(date));
    EXPECT_EQ(u'#', date[12]);
    UChar longTime[14];
    longTime[13] = u'#';
    // The full text would start "65535:65535:65535", so twelve characters end right after the
    // second colon.
    EXPECT_EQ(12, TimeToString(longTime, 65535, 65535, 65535, 999, Format(kMDY, u'/')));
    EXPECT_EQ(u'#', longTime[13]);
    UChar both[26];
    both[25] = u'#';
    // Uncut, this text has 25 characters; room for 24 and the zero drops the last digit of 999.
    EXPECT_EQ(24, DateTimeToString(both, 123456, 12, 31, 10, 20, 30, 999, Format(kMDY, u'/')));
    EXPECT_EQ(u"12/31/123456 10:20:30:99", std::u16string(both));
    EXPECT_EQ(u'#', both[25]);
}

} // namespace
} // namespace qmx
