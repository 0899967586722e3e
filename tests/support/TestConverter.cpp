#include "tests/support/TestConverter.h"

#include <algorithm>
#include <cstring>

#include "base/text/String.h"

namespace qmx
{
namespace test
{

namespace
{

// ICU's warning for a result that filled the destination exactly, without a zero.
constexpr int32_t kStatusNotTerminated = -124;

// The ICU contract for a result of `size` units written into `capacity`.
template <class Unit, class Map>
int32_t Produce(Unit* destination, int32_t capacity, int32_t size, int32_t* status, Map map)
{
    const int32_t n = std::min(size, std::max(capacity, 0));
    for (int32_t i = 0; i < n; ++i)
        destination[i] = map(i);
    if (size > capacity)
        *status = I_Converter::kStatusBufferTooSmall;
    else if (size == capacity)
        *status = kStatusNotTerminated;
    else
        destination[size] = 0;
    return size;
}

} // namespace

int32_t TestConverter::sLiveCount = 0;

TestConverter::TestConverter(std::string encoding, uint8_t maxCharSize)
    : mEncoding(std::move(encoding)), mMaxCharSize(maxCharSize)
{
    ++sLiveCount;
}

TestConverter::~TestConverter()
{
    --sLiveCount;
}

const String& TestConverter::get_Encoding() const
{
    if (!mEncodingText)
        mEncodingText = std::make_unique<String>(mEncoding.c_str());
    return *mEncodingText;
}

bool TestConverter::Scripted(const void* destination, int32_t capacity, int32_t length, int32_t realSize,
                             int32_t* status, int32_t* result) const
{
    mCalls.push_back(Call{destination, capacity, length});
    if (mFailStatus > 0)
    {
        *status = mFailStatus;
        *result = 0;
        return true;
    }
    if (mScript.empty())
        return false;
    const Answer answer = mScript.front();
    mScript.pop_front();
    *status = answer.status;
    *result = answer.result == Answer::kRealSize ? realSize : answer.result;
    return true;
}

int32_t TestConverter::fromUChars(char* destination, int32_t capacity, const UChar* source, int32_t length,
                                  int32_t* status) const
{
    int32_t result = 0;
    const int32_t size =
        length >= 0 || !source ? length : static_cast<int32_t>(std::char_traits<char16_t>::length(source));
    if (Scripted(destination, capacity, length, size, status, &result))
        return result;
    return Produce(destination, capacity, size, status,
                   [source](int32_t i) { return source[i] <= 0xFF ? static_cast<char>(source[i]) : '?'; });
}

int32_t TestConverter::toUChars(UChar* destination, int32_t capacity, const char* source, int32_t length,
                                int32_t* status) const
{
    int32_t result = 0;
    const int32_t size = length >= 0 || !source ? length : static_cast<int32_t>(std::strlen(source));
    if (Scripted(destination, capacity, length, size, status, &result))
        return result;
    return Produce(destination, capacity, size, status,
                   [source](int32_t i) { return static_cast<UChar>(static_cast<unsigned char>(source[i])); });
}

void TestConverter::toUChars(UChar** target, const UChar* targetLimit, const char** source, const char* sourceLimit,
                             bool, int32_t* status) const
{
    const int32_t room = static_cast<int32_t>(targetLimit - *target);
    const int32_t available = static_cast<int32_t>(sourceLimit - *source);
    int32_t result = 0;
    if (Scripted(*target, room, available, available, status, &result))
        return;
    const int32_t n = std::min(room, available);
    for (int32_t i = 0; i < n; ++i)
        (*target)[i] = static_cast<UChar>(static_cast<unsigned char>((*source)[i]));
    *target += n;
    *source += n;
    if (n < available)
        *status = kStatusBufferTooSmall;
}

} // namespace test
} // namespace qmx
