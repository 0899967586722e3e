/*
 * Splits a delimited text file into tokens: texts, field delimiters, record delimiters and the
 * end. Bytes are read in pieces into mBytes, converted to UTF-16 in mUnits and consumed from mPos,
 * while the current token's text gathers in mText. Fill is the one way forward through the file;
 * it reads and converts further pieces until enough units lie ahead. A caller sets the location,
 * encoding and delimiters, then calls Reset, which positions the file and looks for a signature,
 * and then calls NextToken repeatedly.
 */
#include "engine/exchange/ImporterText_Lexer.h"

#include <algorithm>
#include <cstring>

#include "base/errors/xException.h"
#include "base/io/Factories.h"
#include "base/io/I_File.h"
#include "base/io/I_Location.h"
#include "base/text/I_Converter.h"
#include "base/text/TextRoutines.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternalError = 0x99000; // ERR_INTERNAL_ERROR
constexpr UChar kQuote = u'"';
constexpr UChar kBackslash = u'\\';
constexpr UChar kReplacement = 0xFFFD;
// Bytes that may hold a Unicode signature.
constexpr uint32_t kSignatureProbe = 4;

// Names read as little-endian UTF-16 without a converter.
bool IsPlainUtf16(const std::string& name)
{
    static const char* const kNames[] = {"", "UTF-16", "UTF16", "UTF-16LE", "UTF16LE"};
    for (const char* known : kNames)
    {
        // The given name is raised to upper case before comparing, so "utf-16le" matches too.
        if (name.size() == std::strlen(known) &&
            std::equal(name.begin(), name.end(), known, [](char a, char b) {
                return (a >= 'a' && a <= 'z' ? a - 'a' + 'A' : a) == b;
            }))
            return true;
    }
    return false;
}

std::vector<UChar> DelimiterOf(const UChar* text)
{
    // A null or empty text gives an empty delimiter, which DelimiterAt never matches.
    std::vector<UChar> units;
    for (; text && *text; ++text)
        units.push_back(*text);
    return units;
}

} // namespace

ImporterText_Lexer::ImporterText_Lexer()
{
    mText.reserve(0x10000);
    mText.push_back(0);
    mUnits.reserve(2 * kChunkBytes + 2);
}

ImporterText_Lexer::~ImporterText_Lexer()
{
    delete mConverter;
    try
    {
        CloseFile();
    }
    catch (...)
    {
        // A file that cannot be closed was only read: nothing is lost.
    }
}

void ImporterText_Lexer::put_Encoding(const char* name)
{
    mEncoding = name ? name : "";
    MakeConverter();
}

void ImporterText_Lexer::MakeConverter()
{
    delete mConverter;
    // Cleared before the new converter is made, so that an error thrown by CreateConverter does
    // not leave the destructor a pointer already deleted.
    mConverter = nullptr;
    if (!IsPlainUtf16(mEncoding))
        mConverter = CreateConverter(mEncoding.c_str());
}

void ImporterText_Lexer::CloseFile()
{
    if (mFile && mFile->get_IsOpen())
        mFile->Close();
}

void ImporterText_Lexer::put_Location(smart_ptr<I_Location> location)
{
    CloseFile();
    // The new file is kept only once Open has succeeded. No bytes are read from it before Reset,
    // which sets its length and clears mFileDone.
    mFile = nullptr;
    mFileDone = true;
    smart_ptr<I_File> file(CreateFile(location));
    file->Open();
    mFile = file;
}

void ImporterText_Lexer::put_ColDelimiter(const UChar* text)
{
    mFieldDelimiter = DelimiterOf(text);
}

void ImporterText_Lexer::put_RecDelimiter(const UChar* text)
{
    mRecordDelimiter = DelimiterOf(text);
}

void ImporterText_Lexer::Reset()
{
    mBytes.clear();
    mUnits.clear();
    mPos = 0;
    mText.assign(1, 0);
    mIsNull = mQuoted = mInQuotes = false;
    mFilePos = 0;
    mFileLength = mFile ? mFile->get_Length() : 0;
    mFileDone = mFileLength == 0;

    int32_t signatureLength = 0;
    const char* detected = nullptr;
    if (!mFileDone)
    {
        char probe[kSignatureProbe] = {};
        const uint32_t got = mFile->Read(probe, 0, static_cast<uint32_t>(std::min<uint64_t>(kSignatureProbe, mFileLength)));
        int32_t status = 0;
        detected = pzu_detectUnicodeSignature(probe, static_cast<int32_t>(got), &signatureLength, &status);
        if (!detected || signatureLength < 0 || static_cast<uint32_t>(signatureLength) > got)
            signatureLength = 0;
    }
    // Reading starts behind the signature: after FF FE the first piece begins at offset 2. A file
    // that holds nothing else is done at once.
    mFilePos = static_cast<uint64_t>(signatureLength);
    mFileDone = mFilePos >= mFileLength;
    // A signature overrides the encoding set by the caller, and its name stays in mEncoding for
    // later passes.
    if (detected)
        put_Encoding(detected);
    else
        MakeConverter(); // a fresh converter holds no bytes of an earlier pass
}

bool ImporterText_Lexer::Fill(size_t count)
{
    // A loop, because one piece may end inside a character and add no unit. On false the units
    // that are left can still be read. ReadNextChunk moves the units and sets mPos to 0, so an
    // index or iterator into mUnits taken before a call to Fill may be stale after it.
    while (mUnits.size() - mPos < count)
    {
        if (mFileDone && mBytes.empty())
            return false;
        ReadNextChunk();
    }
    return true;
}

void ImporterText_Lexer::ReadNextChunk()
{
    // Units used up make room first, so that the buffer stays at about two pieces.
    mUnits.erase(mUnits.begin(), mUnits.begin() + static_cast<std::ptrdiff_t>(mPos));
    mPos = 0;
    if (!mFileDone)
    {
        const uint32_t wanted = static_cast<uint32_t>(std::min<uint64_t>(kChunkBytes, mFileLength - mFilePos));
        // Bytes of a character cut off by the previous piece are still at the front, and the new
        // ones are joined to them.
        const size_t before = mBytes.size();
        mBytes.resize(before + wanted);
        const uint32_t got = mFile->Read(mBytes.data() + before, mFilePos, wanted);
        mBytes.resize(before + std::min(got, wanted));
        mFilePos += got;
        // A file that gives fewer bytes than its length claims ends where it stops.
        mFileDone = got == 0 || mFilePos >= mFileLength;
    }
    ConvertBytes(mFileDone);
}

void ImporterText_Lexer::ConvertBytes(bool last)
{
    if (!mConverter)
    {
        // The bytes 41 00 AC 20 give 0x0041 and 0x20AC. A fifth byte would stay in mBytes and pair
        // with the first byte of the next piece.
        const size_t pairs = mBytes.size() / 2;
        for (size_t i = 0; i < pairs; ++i)
            mUnits.push_back(static_cast<UChar>(static_cast<unsigned char>(mBytes[2 * i]) |
                                                static_cast<unsigned char>(mBytes[2 * i + 1]) << 8));
        mBytes.erase(mBytes.begin(), mBytes.begin() + static_cast<std::ptrdiff_t>(2 * pairs));
        if (last && !mBytes.empty())
        {
            // Half a unit at the end of the file: kept visible rather than dropped.
            mUnits.push_back(kReplacement);
            mBytes.clear();
        }
        return;
    }
    const char* source = mBytes.data();
    const char* const sourceLimit = source + mBytes.size();
    for (;;)
    {
        const size_t start = mUnits.size();
        // Room for two units per remaining byte and 4 more, so 10 bytes get 24 units. The unused
        // part is cut off after the call; if the room runs out with bytes left, the loop goes on
        // from where the converter stopped.
        const size_t room = 2 * static_cast<size_t>(sourceLimit - source) + 4;
        mUnits.resize(start + room);
        UChar* target = mUnits.data() + start;
        int32_t status = 0;
        mConverter->toUChars(&target, mUnits.data() + start + room, &source, sourceLimit, last, &status);
        mUnits.resize(static_cast<size_t>(target - mUnits.data()));
        if (status == I_Converter::kStatusBufferTooSmall && source < sourceLimit)
            continue;
        // Statuses of 0 and below count as success. On an error the units converted so far stay in
        // mUnits, and once they are used up Fill returns false, so the data end there instead of
        // raising the error again.
        if (status > 0 && status != I_Converter::kStatusBufferTooSmall)
        {
            // The rest of the file cannot be read: the data end here.
            mBytes.clear();
            mFileDone = true;
            throw xInternalError(kErrInternalError);
        }
        break;
    }
    // Bytes of a character that the next piece completes wait for it.
    mBytes.erase(mBytes.begin(), mBytes.begin() + (source - mBytes.data()));
    if (last)
        mBytes.clear();
}

bool ImporterText_Lexer::DelimiterAt(const std::vector<UChar>& delimiter)
{
    // Needs one unit at mPos, which the caller has made sure of. The first unit is compared before
    // Fill, so more is read only for a possible match: when a piece ends between \r and \n, the \n
    // is fetched here. A lone \r at the end of the file is no match and stays text.
    return !delimiter.empty() && mUnits[mPos] == delimiter[0] && Fill(delimiter.size()) &&
           std::equal(delimiter.begin(), delimiter.end(), mUnits.begin() + static_cast<std::ptrdiff_t>(mPos));
}

ImporterText_Lexer::EToken ImporterText_Lexer::NextToken()
{
    mText.clear();
    mIsNull = false;
    mQuoted = false;
    EToken kind = kTokenNone;
    // A quoted empty text counts as a text, so a,"",b gives an empty text between two delimiters,
    // while a,,b gives the two delimiters in a row.
    const auto textEnds = [this]() { return mText.size() > 0 || mQuoted; };
    for (;;)
    {
        if (!Fill(1))
        {
            // Text that runs up to the end of the file comes with this token and not as
            // kTokenText, so the caller has to look at the text here as well.
            kind = kTokenEnd;
            break;
        }
        const UChar unit = mUnits[mPos];
        if (unit == kQuote && mInQuotes)
        {
            // Two quotation marks inside quotes stand for one: "a""b" reads as a"b. A single one
            // closes the quotes, and units after it up to the delimiter still join the text.
            if (Fill(2) && mUnits[mPos + 1] == kQuote)
            {
                mText.push_back(kQuote);
                mPos += 2;
            }
            else
            {
                mInQuotes = false;
                ++mPos;
            }
            continue;
        }
        // A quotation mark opens quotes only at the start of a text; in a"b it is an ordinary
        // character.
        if (unit == kQuote && mText.empty())
        {
            mInQuotes = true;
            mQuoted = true;
            ++mPos;
            continue;
        }
        // Undoes the backslashes that the text exporter adds. Before any other unit, or outside
        // quotes, a backslash is kept as it is.
        if (unit == kBackslash && mInQuotes && Fill(2) &&
            (mUnits[mPos + 1] == kQuote || mUnits[mPos + 1] == kBackslash))
        {
            mText.push_back(mUnits[mPos + 1]);
            mPos += 2;
            continue;
        }
        // Inside quotes delimiters are not looked for, so they become part of the text. Where both
        // delimiters match at the same place, the field delimiter wins.
        if (!mInQuotes)
        {
            const std::vector<UChar>* delimiter = nullptr;
            if (DelimiterAt(mFieldDelimiter))
            {
                delimiter = &mFieldDelimiter;
                kind = kTokenFieldDelimiter;
            }
            else if (DelimiterAt(mRecordDelimiter))
            {
                delimiter = &mRecordDelimiter;
                kind = kTokenRecordDelimiter;
            }
            if (delimiter)
            {
                // A text ends before its delimiter, which comes as the next token.
                if (textEnds())
                    kind = kTokenText;
                else
                    mPos += delimiter->size();
                break;
            }
        }
        mText.push_back(unit);
        ++mPos;
    }
    static const UChar kNull[] = {u'N', u'U', u'L', u'L'};
    // Only the bare upper-case word is a null; "NULL" in quotes is a text of four letters. The
    // test has to come before the closing zero is added, which would make the size 5.
    mIsNull = !mQuoted && mText.size() == 4 && std::equal(mText.begin(), mText.end(), kNull);
    mText.push_back(0);
    return kind;
}

} // namespace qmx
