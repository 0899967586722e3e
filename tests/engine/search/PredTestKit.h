// Shared set-up of the predicate tests: the engine's ICU string binding (so that
// pzu_strcmp_uu and the String operators order texts as in the engine), the
// standard value classes, and a scripted operand.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "base/text/String.h"
#include "base/values/ValueFactory.h"
#include "engine/expr/ENode.h"
#include "tests/engine/database/IcuTestBinding.h"

namespace qmx
{
namespace test
{

// An operand whose value for each record is scripted: a number or a text, or NULL
// for a record never given one. It counts its reads and keeps the last buffer
// limit it was asked with. Its buffer str_val writes the most the node contract
// allows, limit characters and a zero (limit + 1 units), or without a terminator
// when told so.
class ScriptedOperand : public ENode
{
public:
    explicit ScriptedOperand(ResultType type) : ENode(kNode_Other)
    {
        mResultType = type;
        mLengthType = kLength_Variable;
    }

    ScriptedOperand& put_Number(uint32_t recId, double number)
    {
        mNumbers[recId] = number;
        return *this;
    }
    ScriptedOperand& put_Text(uint32_t recId, const std::u16string& text)
    {
        mTexts[recId] = text;
        return *this;
    }
    // A fixed length of `chars` characters (GetBytes chars + 2).
    ScriptedOperand& put_FixedLength(int32_t chars)
    {
        mLengthType = kLength_Fixed;
        mDefinedLength = chars;
        return *this;
    }
    ScriptedOperand& put_Bytes(int32_t bytes)
    {
        mBytes = bytes;
        mHasBytes = true;
        return *this;
    }
    ScriptedOperand& put_NoTerminator()
    {
        mTerminates = false;
        return *this;
    }

    int32_t get_Reads() const { return mReads; }
    int32_t get_LastLimit() const { return mLastLimit; }

    int32_t long_val(uint32_t recId) override { return static_cast<int32_t>(llong_val(recId)); }
    int64_t llong_val(uint32_t recId) override { return static_cast<int64_t>(double_val(recId)); }
    double double_val(uint32_t recId) override
    {
        ++mReads;
        const auto found = mNumbers.find(recId);
        mIsNull = found == mNumbers.end();
        return mIsNull ? 0.0 : found->second;
    }
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override
    {
        ++mReads;
        mLastLimit = limit;
        const auto found = mTexts.find(recId);
        mIsNull = found == mTexts.end();
        std::u16string text = mIsNull ? std::u16string() : found->second;
        if (limit >= 0 && text.size() > static_cast<size_t>(limit))
            text.resize(static_cast<size_t>(limit));
        text.copy(reinterpret_cast<char16_t*>(buffer), text.size());
        if (mTerminates)
            buffer[text.size()] = 0;
        return buffer + text.size();
    }
    String* str_val(uint32_t recId, int32_t) override
    {
        ++mReads;
        const auto found = mTexts.find(recId);
        mIsNull = found == mTexts.end();
        return mIsNull ? nullptr
                       : new String(reinterpret_cast<const UChar*>(found->second.data()),
                                    static_cast<int32_t>(found->second.size()));
    }
    int32_t GetBytes(uint32_t recId) override { return mHasBytes ? mBytes : ENode::GetBytes(recId); }

private:
    std::map<uint32_t, double> mNumbers;
    std::map<uint32_t, std::u16string> mTexts;
    int32_t mReads = 0;
    int32_t mLastLimit = -2;
    int32_t mBytes = 0;
    bool mHasBytes = false;
    bool mTerminates = true;
};

class PredTest : public IcuTest
{
protected:
    void SetUp() override
    {
        IcuTest::SetUp();
        internal::RegisterStandardValues();
    }
};

} // namespace test
} // namespace qmx
