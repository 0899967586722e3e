// Built-in functions called by name from SQL text, end to end: the parser reaches
// them through the registry, the query prepares them with the database's date
// format and the cursor reads their values.
#include <cstdint>
#include <string>
#include <vector>

#include "base/io/I_Property.h"
#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "engine/expr/FuncFactory.h"
#include "engine/expr/Log10.h"
#include "engine/diagnostics/EngineErrors.h"
#include "tests/engine/sql/frontend/SqlRunTestKit.h"
#include "tests/support/MemorySchema.h"
#include "tests/support/ScratchFolder.h"
#include "base/io/I_Location.h"

namespace qmx
{
namespace
{

// A table t with one LONG column a, holding 1, 2 and 3, is built through the table interface, and
// queries over it are then run as SQL text. Texts() reduces a query to a list of strings, one per
// record, so a test is a comparison of two lists. Select() is the bare call underneath, used
// directly where the exception itself is examined. The functions have to be registered before a
// query names them, which SetUp does first.
constexpr auto kLocation = zsql::kCursorLocation_Server;
constexpr auto kLock = zsql::kLockType_None;
constexpr auto kDirection = zsql::kCursorDirection_Forward;
constexpr uint32_t kTypeLong = 8;

class BuiltinFunctionsSqlTest : public test::SqlRunTest
{
protected:
    void SetUp() override
    {
        SqlRunTest::SetUp();
        register_standart_funcs();
        init_log10();
        mSchema = new test::MemorySchema(mDatabase.get());
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation("builtins.db")));
        mDatabase->Create();
        // Year first with a dash is what lets literals such as '2005-07-14' be read as dates in
        // the tests below.
        mDatabase->put_DateFormat(kYMD);
        mDatabase->put_DateSep(u'-');
        const smart_ptr<I_TableEx> table = mDatabase->CreateTableEx(String("t"), kTblPermanent, kStorage_Default, 1);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no query runs without
        // its table.
        ASSERT_TRUE(table);
        const smart_ptr<I_Field> a = table->CreateField(String("a"), kTypeLong, 0, nullptr);
        for (int32_t value : {1, 2, 3})
        {
            // The order matters: blank the record being completed, set its value, then add it. The
            // tests expect the records back in this order, as their queries have no ORDER BY.
            table->SetBlank(kValueAccess_Completion);
            a->get_Value(kValueAccess_Completion)->put_Long(value);
            table->AddRecord();
        }
    }

    smart_ptr<zsql::I_Cursor> Select(const char* text)
    {
        return mDatabase->SqlSelect(String(text), kLocation, kLock, kDirection, nullptr);
    }

    // The first column's texts in the cursor's order; an error as its code and
    // first parameter.
    std::vector<std::string> Texts(const char* text)
    {
        // An error becomes a one-element list, so it shows in the comparison instead of ending the
        // test. The code is printed in decimal: 0x9050B for YEAR reads "error 591115 year". Errors
        // raised while the cursor moves are outside the try and still propagate.
        smart_ptr<zsql::I_Cursor> cursor;
        try
        {
            cursor = Select(text);
        }
        catch (const xException& error)
        {
            return {"error " + std::to_string(error.get_ErrorCode()) + " " + test::Narrow(error.get_Param(1))};
        }
        std::vector<std::string> texts;
        // No cursor gives an empty list, the same as a query without records.
        if (!cursor)
            return texts;
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
        {
            const smart_ptr<I_Value> value = cursor->get_Field(1)->get_Value();
            texts.push_back(value->get_IsNull() ? "NULL" : test::Narrow(value->get_String(-1)));
        }
        return texts;
    }

    test::ScratchFolder mFolder{"builtins"};
    smart_ptr<test::MemorySchema> mSchema;
};

TEST_F(BuiltinFunctionsSqlTest, CallsByNameGiveTheirValuesPerRecord)
{
    using Texts = std::vector<std::string>;
    // For a = 1, 2, 3 the argument is -9, -8, -7.
    EXPECT_EQ((Texts{"9", "8", "7"}), this->Texts("SELECT ABS(a - 10) FROM t"));
    EXPECT_EQ((Texts{"2", "2", "2"}), this->Texts("SELECT abs(-2) FROM t"));
    // The texts carry six significant digits, so the root of 2 is 1.41421.
    EXPECT_EQ((Texts{"1", "1.41421", "1.73205"}), this->Texts("SELECT SQRT(a) FROM t"));
    // The root of a negative number is expected to be NULL, not an error.
    EXPECT_EQ((Texts{"NULL", "NULL", "NULL"}), this->Texts("SELECT Sqrt(-a) FROM t"));
    // In binary the values are 1, 10 and 11, hence 1, 1 and 2 set bits.
    EXPECT_EQ((Texts{"1", "1", "2"}), this->Texts("SELECT BIT_COUNT(a) FROM t"));
    EXPECT_EQ((Texts{"2005", "2005", "2005"}), this->Texts("SELECT YEAR('2005-07-14') FROM t"));
    EXPECT_EQ((Texts{"2005-02-01 00:00:00:000", "2005-03-01 00:00:00:000", "2005-04-01 00:00:00:000"}),
              this->Texts("SELECT DATEADD('2005-01-01', 'month', a) FROM t"));
    EXPECT_EQ((Texts{"Friday", "Friday", "Friday"}), this->Texts("SELECT DAYNAME('2005-07-15') FROM t"));
    // The character codes of A and B are 0x41 and 0x42.
    EXPECT_EQ((Texts{"4142", "4142", "4142"}), this->Texts("SELECT RAWTOHEX('AB') FROM t"));
    EXPECT_EQ((Texts{"1", "2", "3"}), this->Texts("SELECT a FROM t WHERE HEX(a) < '0x4'"));
    // ROUND(0.5) and ROUND(1.0) are 1, ROUND(1.5) is 2.
    EXPECT_EQ((Texts{"1", "2"}), this->Texts("SELECT a FROM t WHERE ROUND(a * 0.5) = 1"));
}

TEST_F(BuiltinFunctionsSqlTest, ArgumentErrorsReachTheCaller)
{
    // The name is the one the error reports, not the spelling in the query: ABS comes back as
    // "abs" and COALESCE as "Coalesce". In the YEAR and DATEADD cases the parameter is the
    // argument's position counted from 1. 'Month' is refused where the test above has 'month'
    // accepted.
    struct Case
    {
        const char* text;
        uint32_t code;
        const char* name;
        const char* parameter;
    } cases[] = {
        {"SELECT ABS(1, 2) FROM t", 0x9050D, "abs", "1"},
        {"SELECT YEAR(a) FROM t", 0x9050B, "year", "1"},
        {"SELECT DATEADD('2005-01-01', 'Month', 1) FROM t", 0x9050B, "dateadd", "2"},
        // A NULL argument takes the type of the others; those must still agree.
        {"SELECT COALESCE(NULL, 1, 'x') FROM t", 0x9050B, "Coalesce", "2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        try
        {
            // No record is read here, so the error has to come from SqlSelect itself and not from
            // the first FirstRecord.
            Select(c.text);
            ADD_FAILURE() << "accepted";
        }
        catch (const xException& error)
        {
            EXPECT_EQ(c.code, error.get_ErrorCode());
            EXPECT_EQ(c.name, test::Narrow(error.get_Param(1)));
            EXPECT_EQ(c.parameter, test::Narrow(error.get_Param(2)));
        }
    }
}

// The NULL literal has no type of its own: as an argument of COALESCE or NULLIF it
// takes the type of the other arguments, wherever it stands.
TEST_F(BuiltinFunctionsSqlTest, NullArgumentsOfCoalesceAndNullIfTakeTheOthersType)
{
    using Texts = std::vector<std::string>;
    // In the third case NULLIF(a, 2) gives 1, NULL, 3, so COALESCE falls through to 10 * a for the
    // second record alone and the answer is 1, 20, 3.
    const struct
    {
        const char* text;
        Texts values;
    } cases[] = {
        {"SELECT COALESCE(NULL, NULL, 3, 4) FROM t", {"3", "3", "3"}},
        {"SELECT COALESCE(NULL, a) FROM t", {"1", "2", "3"}},
        {"SELECT COALESCE(NULL, NULLIF(a, 2), 10 * a) FROM t", {"1", "20", "3"}},
        {"SELECT COALESCE(NULL, 'x') FROM t", {"x", "x", "x"}},
        {"SELECT COALESCE(NULL, 2.5) FROM t", {"2.5", "2.5", "2.5"}},
        {"SELECT a FROM t WHERE COALESCE(NULL, a) > 1", {"2", "3"}},
        {"SELECT NULLIF(NULL, 1) FROM t", {"NULL", "NULL", "NULL"}},
        {"SELECT NULLIF(NULL, a) FROM t", {"NULL", "NULL", "NULL"}},
        // Either argument NULL makes the answer NULL.
        {"SELECT NULLIF(1, NULL) FROM t", {"NULL", "NULL", "NULL"}},
        {"SELECT NULLIF(a, NULL) FROM t", {"NULL", "NULL", "NULL"}},
        {"SELECT NULLIF('x', NULL) FROM t", {"NULL", "NULL", "NULL"}},
    };
    // Texts() turns a refused query into a list, so one failing case does not keep the later ones
    // from running.
    for (const auto& c : cases)
        EXPECT_EQ(c.values, this->Texts(c.text)) << c.text;
}

} // namespace
} // namespace qmx
