// A converter that behaves as an ICU converter does towards its caller: it returns
// the size the whole text needs, answers status 15 when the destination is too
// small and writes a terminating zero when there is room for one. It converts in
// one of two ways, by its encoding's name:
// - "UTF-8" (or "UTF8", any case): real UTF-8, up to 3 bytes per unit (a surrogate
//   pair gives 4); an unpaired surrogate or a malformed byte becomes U+FFFD. Like
//   ICU's UTF-8 converter it calls itself single-byte (it works in bytes) and
//   reports type 4;
// - any other name: one byte per unit as ISO-8859-1, units above 0xFF become '?'.
//
// A test can script the answers of the next calls and read back every call it got.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/text/I_Converter.h"

namespace qmx
{
namespace test
{

class TestConverter : public I_Converter
{
public:
    // One scripted answer: the call returns `result` (or, when it is kRealSize, the
    // size the text really needs) with `status`, and writes nothing.
    struct Answer
    {
        static constexpr int32_t kRealSize = -1;
        int32_t status;
        int32_t result = kRealSize;
    };

    // What a call of fromUChars or toUChars was given.
    struct Call
    {
        const void* destination;
        int32_t capacity;
        int32_t length;
    };

    // A maxCharSize of 0 is the encoding's own: 3 for UTF-8, else 1.
    explicit TestConverter(std::string encoding = "ISO-8859-1", uint8_t maxCharSize = 0);
    ~TestConverter() override;

    // Number of TestConverter objects alive in the process.
    static int32_t get_LiveCount() { return sLiveCount; }

    // The next calls answer these, in order; afterwards the converter converts again.
    void Script(Answer answer) { mScript.push_back(answer); }
    // Every call from now on fails with `status` (0: no longer fail).
    void FailAlways(int32_t status) { mFailStatus = status; }
    const std::vector<Call>& get_Calls() const { return mCalls; }
    int32_t get_CallCount() const { return static_cast<int32_t>(mCalls.size()); }

    const String& get_Encoding() const override;
    bool get_IsSingleByte() const override { return true; }
    // ICU's type numbers: 4 for UTF-8, 0 for a single-byte code page.
    int32_t getType() const override { return mIsUtf8 ? kTypeUtf8 : 0; }
    uint8_t getMaxCharSize() const override { return mMaxCharSize; }
    int32_t fromUChars(char* destination, int32_t capacity, const UChar* source, int32_t length,
                       int32_t* status) const override;
    int32_t toUChars(UChar* destination, int32_t capacity, const char* source, int32_t length,
                     int32_t* status) const override;
    void toUChars(UChar** target, const UChar* targetLimit, const char** source, const char* sourceLimit, bool flush,
                  int32_t* status) const override;

private:
    static constexpr int32_t kTypeUtf8 = 4;
    static int32_t sLiveCount;

    // Records the call; true (with the result and status set) when a scripted answer
    // or a standing failure decides it.
    bool Scripted(const void* destination, int32_t capacity, int32_t length, int32_t realSize, int32_t* status,
                  int32_t* result) const;

    std::string mEncoding;
    bool mIsUtf8;
    uint8_t mMaxCharSize;
    int32_t mFailStatus = 0;
    mutable std::deque<Answer> mScript;
    mutable std::vector<Call> mCalls;
    mutable std::unique_ptr<String> mEncodingText;
};

} // namespace test
} // namespace qmx
