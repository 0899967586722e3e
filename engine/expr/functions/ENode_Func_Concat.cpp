#include "engine/expr/functions/ENode_Func_Concat.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/text/String.h"
#include "engine/expr/functions/ArgumentLengths.h"

namespace qmx
{

namespace
{

// The most units an argument's buffer form writes under a negative limit.
constexpr int32_t kUnboundedRoom = 0x10000;

bool IsUnitAligned(const UChar* at)
{
    return reinterpret_cast<uintptr_t>(at) % alignof(UChar) == 0;
}

} // namespace

ENode_Func_Concat::ENode_Func_Concat()
{
    InitInfo();
}

ENode_Func_Concat::ENode_Func_Concat(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right)
    : ENode_Func_String(left, right)
{
    InitInfo();
}

ENode_Func_Concat::ENode_Func_Concat(const smart_ptr<ArgArray>& texts) : ENode_Func_String(texts)
{
    InitInfo();
}

void ENode_Func_Concat::InitInfo()
{
    ENode_Func::InitInfo("CONCAT", 1, kNoMaxArgs);
}

UChar* ENode_Func_Concat::str_val(uint32_t recId, UChar* buffer, int32_t limit)
{
    if (!buffer)
        return nullptr;
    if (limit == 0)
    {
        mIsNull = AnyNullFrom(1, recId);
        return buffer;
    }
    mIsNull = false;
    *buffer = 0;
    UChar* end = buffer;
    for (uint32_t i = 1; i <= get_ChildCount(); ++i)
    {
        // A negative limit does not cut; a room of 1 holds only the zero unit.
        const int32_t room = limit < 0 ? -1 : limit - UnitsUsed(buffer, end);
        if (room == 1)
        {
            if (AnyNullFrom(i, recId))
            {
                mIsNull = true;
                *buffer = 0;
            }
            return mIsNull ? buffer : end;
        }
        I_ENode* text = ChildAt(i);
        UChar* written = text ? WriteArgument(*text, recId, end, room) : nullptr;
        if (!written || text->is_null())
        {
            mIsNull = true;
            *buffer = 0;
            return buffer;
        }
        end = written;
    }
    return end;
}

bool ENode_Func_Concat::AnyNullFrom(uint32_t first, uint32_t recId)
{
    for (uint32_t i = first; i <= get_ChildCount(); ++i)
    {
        I_ENode* text = ChildAt(i);
        if (!text)
            return true;
        const std::unique_ptr<String> unused(text->str_val(recId, 0));
        if (text->is_null())
            return true;
    }
    return false;
}

int32_t ENode_Func_Concat::UnitsUsed(const UChar* from, const UChar* to)
{
    const ptrdiff_t bytes = reinterpret_cast<const char*>(to) - reinterpret_cast<const char*>(from);
    return static_cast<int32_t>((bytes + sizeof(UChar) - 1) / sizeof(UChar));
}

UChar* ENode_Func_Concat::WriteArgument(I_ENode& text, uint32_t recId, UChar* at, int32_t room)
{
    // Straight into the caller's buffer when the argument surely fits and `at` is a
    // unit's place. Otherwise through scratch room one unit larger than the room: an
    // argument whose buffer form puts its terminating zero after `room` characters
    // stays inside it, and only what the caller's room holds is copied. A binary
    // argument writes bytes, so after an odd count of them `at` lies between units;
    // the copy goes byte by byte then.
    const bool aligned = IsUnitAligned(at);
    if (aligned && room < 0)
        return text.str_val(recId, at, room);
    const int32_t maximum = text.max_length(recId);
    if (aligned && maximum >= 0 && maximum < room)
        return text.str_val(recId, at, room);
    if (room < 0)
        room = maximum >= 0 && maximum < kUnboundedRoom ? maximum + 1 : kUnboundedRoom;
    std::vector<UChar> scratch(static_cast<size_t>(room) + 1, 0);
    const UChar* written = text.str_val(recId, scratch.data(), room);
    if (!written)
        return nullptr;
    const ptrdiff_t bytes =
        std::clamp<ptrdiff_t>(reinterpret_cast<const char*>(written) - reinterpret_cast<const char*>(scratch.data()), 0,
                              ptrdiff_t(room - 1) * ptrdiff_t(sizeof(UChar)));
    char* out = reinterpret_cast<char*>(at);
    std::memcpy(out, scratch.data(), static_cast<size_t>(bytes));
    const UChar zero = 0;
    std::memcpy(out + bytes, &zero, sizeof(zero));
    return reinterpret_cast<UChar*>(out + bytes);
}

String* ENode_Func_Concat::str_val(uint32_t recId, int32_t limit)
{
    mIsNull = false;
    auto joined = std::make_unique<String>();
    for (uint32_t i = 1; i <= get_ChildCount(); ++i)
    {
        I_ENode* text = ChildAt(i);
        const std::unique_ptr<String> part(text ? text->str_val(recId, limit) : nullptr);
        if (!text || text->is_null())
        {
            mIsNull = true;
            return nullptr;
        }
        if (part)
            *joined += *part;
        if (limit >= 0 && joined->length() > limit)
        {
            if (AnyNullFrom(i + 1, recId))
            {
                mIsNull = true;
                return nullptr;
            }
            break;
        }
    }
    if (limit >= 0 && joined->length() > limit)
        joined->truncate(limit);
    return joined.release();
}

int32_t ENode_Func_Concat::define_length(uint32_t recId)
{
    return SumOfArgumentLengths(*this, recId);
}

void ENode_Func_Concat::setup_length_type()
{
    mLengthType = AnyArgumentIsVariable(*this) ? kLength_Variable : kLength_Fixed;
}

} // namespace qmx
