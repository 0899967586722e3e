// Operands for the tests of the built-in function nodes: constants, NULL, texts
// and a column whose values and length behaviour the test chooses, and the reader
// of a node's buffer form that checks nothing is written past the text.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/text/String.h"
#include "engine/expr/ENode.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_Double.h"
#include "engine/expr/ENode_Func.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Str.h"
#include "engine/expr/FuncFactory.h"
#include "engine/interfaces/I_DatabaseEx.h"

namespace qmx
{
namespace test
{

inline smart_ptr<I_ENode> Int(int64_t value)
{
    return smart_ptr<I_ENode>(new ENode_Int(value));
}

inline smart_ptr<I_ENode> Dbl(double value)
{
    return smart_ptr<I_ENode>(new ENode_Double(value));
}

inline smart_ptr<I_ENode> Null()
{
    return smart_ptr<I_ENode>(new ENode_Null);
}

inline smart_ptr<I_ENode> Str(const char* text)
{
    return smart_ptr<I_ENode>(new ENode_Str(text, false));
}

// The node that the registry makes for the name over these arguments, not yet
// preprocessed (register_standart_funcs must have run).
inline smart_ptr<ENode_Func> MakeByName(const char* name, std::initializer_list<smart_ptr<I_ENode>> arguments,
                                        const smart_ptr<I_DatabaseEx>& database = smart_ptr<I_DatabaseEx>())
{
    smart_ptr<ENode_Func::ArgArray> args(new ENode_Func::ArgArray(static_cast<uint32_t>(arguments.size()) + 1, true));
    for (const smart_ptr<I_ENode>& argument : arguments)
        args->AddItem(argument);
    return make_func(name, args, database);
}

// A text of UTF-16 units (surrogate pairs included).
inline smart_ptr<I_ENode> UStr(const char16_t* text)
{
    return smart_ptr<I_ENode>(new ENode_Str(text, static_cast<int32_t>(std::char_traits<char16_t>::length(text))));
}

// The units of the String form; u"<none>" when it gives no String.
inline std::u16string WideOf(I_ENode& node, int32_t limit = -1)
{
    const std::unique_ptr<String> text(node.str_val(0, limit));
    return text ? std::u16string(text->getBuffer(), static_cast<size_t>(text->length())) : std::u16string(u"<none>");
}

// The units of the buffer form with room for `capacity` units.
inline std::u16string WideBufferOf(I_ENode& node, int32_t capacity)
{
    std::vector<UChar> buffer(static_cast<size_t>(capacity > 0 ? capacity : 1) + 8, UChar(0x2A));
    const UChar* end = node.str_val(0, buffer.data(), capacity);
    return std::u16string(buffer.data(), end ? static_cast<size_t>(end - buffer.data()) : 0);
}

// A non-constant text operand that counts its evaluations: its text, or NULL, for
// every record, with a length type and maximum length of the test's choosing.
class TextColumn : public ENode
{
public:
    TextColumn(const char* text, LengthType lengthType, int32_t maxLength, bool isNullValue = false)
        : ENode(kNode_Field), mText(text), mIsNullValue(isNullValue)
    {
        mResultType = kResult_String;
        mLengthType = lengthType;
        mDefinedLength = maxLength;
    }

    UChar* str_val(uint32_t, UChar* buffer, int32_t limit) override
    {
        ++mEvaluations;
        mIsNull = mIsNullValue;
        if (limit == 0)
            return buffer;
        int32_t units = mIsNull ? 0 : static_cast<int32_t>(mText.size());
        if (limit > 0 && units > limit - 1)
            units = limit - 1;
        for (int32_t i = 0; i < units; ++i)
            buffer[i] = static_cast<UChar>(mText[static_cast<size_t>(i)]);
        buffer[units] = 0;
        return buffer + units;
    }

    String* str_val(uint32_t, int32_t limit) override
    {
        ++mEvaluations;
        mIsNull = mIsNullValue;
        if (mIsNull)
            return nullptr;
        const size_t units =
            limit >= 0 && static_cast<size_t>(limit) < mText.size() ? static_cast<size_t>(limit) : mText.size();
        return new String(mText.substr(0, units).c_str());
    }

    void setup_length_type() override {}
    // The field the operand reads, not held; none by default.
    I_Field* GetSingleField() override { return mField; }
    void put_Field(I_Field* field) { mField = field; }
    int32_t get_Evaluations() const { return mEvaluations; }

private:
    std::string mText;
    I_Field* mField = nullptr;
    bool mIsNullValue;
    int32_t mEvaluations = 0;
};

// An integer operand that counts its evaluations: its value, or NULL, for every record.
class CountingInt : public ENode
{
public:
    explicit CountingInt(int64_t value, bool isNullValue = false)
        : ENode(kNode_Field), mValue(value), mIsNullValue(isNullValue)
    {
        mResultType = kResult_Int;
    }

    int32_t long_val(uint32_t) override { return static_cast<int32_t>(Read()); }
    int64_t llong_val(uint32_t) override { return Read(); }
    double double_val(uint32_t) override { return static_cast<double>(Read()); }
    int32_t get_Evaluations() const { return mEvaluations; }

private:
    int64_t Read()
    {
        ++mEvaluations;
        mIsNull = mIsNullValue;
        return mIsNull ? 0 : mValue;
    }

    int64_t mValue;
    bool mIsNullValue;
    int32_t mEvaluations = 0;
};

// The text of the buffer form with room for `capacity` units; the units after
// what was written must keep their marker.
inline std::string TextOf(I_ENode& node, int32_t capacity, uint32_t recId = 0)
{
    std::vector<UChar> buffer(64, UChar(0x2A));
    const UChar* end = node.str_val(recId, buffer.data(), capacity);
    std::string text;
    for (const UChar* at = buffer.data(); at < end; ++at)
        text += static_cast<char>(*at);
    if (end && capacity != 0)
    {
        EXPECT_EQ(0, *end) << "the text ends in a zero unit";
    }
    const size_t first = static_cast<size_t>(end - buffer.data()) + (capacity != 0 ? 1 : 0);
    for (size_t i = first; i < buffer.size(); ++i)
        EXPECT_EQ(UChar(0x2A), buffer[i]) << "unit " << i << " written past the text";
    return text;
}

} // namespace test
} // namespace qmx
