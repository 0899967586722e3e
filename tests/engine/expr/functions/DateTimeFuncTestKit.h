// Set-up of the date and time function tests: a database whose date format the
// test chooses (years first, "-" and ":" by default), date, time and date-time
// operands, and the by-name preparation of a node in that database's environment.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/values/DateTimeEncoding.h"
#include "engine/expr/Environment.h"
#include "engine/expr/functions/ENode_Func_DateTime.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/expr/functions/FuncTestKit.h"
#include "tests/support/FakeDatabaseEx.h"

namespace qmx
{
namespace test
{

// A constant date, time or date-time as the literals give them: an integer-valued
// constant of that result type, or NULL.
class TemporalConst : public ENode
{
public:
    TemporalConst(ResultType type, int64_t value, bool isNullValue = false)
        : ENode(kNode_IntConst), mValue(value), mIsNullValue(isNullValue)
    {
        mResultType = type;
    }

    int32_t long_val(uint32_t) override
    {
        mIsNull = mIsNullValue;
        return static_cast<int32_t>(mValue);
    }
    int64_t llong_val(uint32_t) override
    {
        mIsNull = mIsNullValue;
        return mValue;
    }
    bool is_const() const override { return true; }

private:
    int64_t mValue;
    bool mIsNullValue;
};

inline smart_ptr<I_ENode> Date(int32_t year, uint16_t month, uint16_t day)
{
    return smart_ptr<I_ENode>(new TemporalConst(I_ENode::kResult_Date, EncodeDate(year, month, day)));
}

inline smart_ptr<I_ENode> Time(uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t milliseconds = 0)
{
    return smart_ptr<I_ENode>(
        new TemporalConst(I_ENode::kResult_Time, EncodeTime(hours, minutes, seconds, milliseconds)));
}

inline DateTimeEncoded DateTimeValue(int32_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes,
                                     uint16_t seconds, uint16_t milliseconds = 0)
{
    return EncodeDateTime(EncodeDate(year, month, day), EncodeTime(hours, minutes, seconds, milliseconds));
}

inline smart_ptr<I_ENode> DateTime(int32_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes,
                                   uint16_t seconds, uint16_t milliseconds = 0)
{
    return smart_ptr<I_ENode>(new TemporalConst(
        I_ENode::kResult_DateTime, DateTimeValue(year, month, day, hours, minutes, seconds, milliseconds)));
}

inline smart_ptr<I_ENode> NullDate()
{
    return smart_ptr<I_ENode>(new TemporalConst(I_ENode::kResult_Date, 0, true));
}

class DateTimeFuncTest : public ExprTest
{
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        register_standart_funcs();
        mDatabase = new FakeDatabaseEx();
        mDatabase->get_Format().DateFormat = kYMD;
        mDatabase->get_Format().DateSep = u'-';
        mDatabase->get_Format().TimeSep = u':';
        mEnvironment.reset(new Environment(smart_ptr<I_DatabaseEx>(mDatabase.get())));
    }

    void TearDown() override { mEnvironment.reset(); }

    // Made by name and prepared in the database's environment.
    smart_ptr<ENode_Func> Prepared(const char* name, std::initializer_list<smart_ptr<I_ENode>> arguments)
    {
        const smart_ptr<ENode_Func> node = MakeByName(name, arguments);
        node->Preprocess(mEnvironment.get());
        return node;
    }

    // The error code and parameters of the preparation; 0 when it succeeds.
    struct Refusal
    {
        uint32_t code = 0;
        std::string name, parameter;
    };
    Refusal RefusalOf(const char* name, std::initializer_list<smart_ptr<I_ENode>> arguments)
    {
        Refusal refusal;
        try
        {
            Prepared(name, arguments);
        }
        catch (const xException& error)
        {
            refusal.code = error.get_ErrorCode();
            refusal.name = Narrow(error.get_Param(1));
            refusal.parameter = Narrow(error.get_Param(2));
        }
        return refusal;
    }

    // The String form's text, "<null>" for NULL.
    static std::string Text(I_ENode& node)
    {
        const std::unique_ptr<String> text(node.str_val(0, -1));
        if (node.is_null())
            return text ? "<text for NULL>" : "<null>";
        return text ? Narrow(*text) : "<no text>";
    }

    smart_ptr<FakeDatabaseEx> mDatabase;
    std::unique_ptr<Environment> mEnvironment;
};

} // namespace test
} // namespace qmx
