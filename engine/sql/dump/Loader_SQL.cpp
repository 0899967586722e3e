/*
 * Turns a dump file into single commands and runs them in file order. Load opens the file, picks a
 * converter, then alternates between cutting one command out of the text and passing it to the
 * database. Bytes go from the file through the converter into mBuffer, NextChar hands out the
 * units, and the scanning methods copy them into mCommand. Opening must come before choosing the
 * converter, and that before the first chunk, since each step leaves the file position or state
 * the next one starts from. Two global flags stay changed from construction to destruction.
 */
#include "engine/sql/dump/Loader_SQL.h"

#include <algorithm>
#include <cstring>

#include "base/errors/ZsqlInterfaces.h"
#include "base/errors/xException.h"
#include "base/io/Factories.h"
#include "base/io/I_File.h"
#include "base/io/I_Location.h"
#include "base/object/Array.h"
#include "base/text/I_Converter.h"
#include "base/text/TextRoutines.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/schema/fields/Convert_Data.h"
#include "engine/sql/datachange/Node_Insert_Target.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrInternalInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER
constexpr uint32_t kErrInternalError = 0x99000;            // ERR_INTERNAL_ERROR

// At one unit a byte, 256 bytes just fill the 256 units of mBuffer. Should a chunk give more,
// ReadNextChuck keeps the undecoded bytes in mPending.
constexpr uint32_t kChunkBytes = 256;
// UTF-16 big-endian: two bytes a unit, so a chunk fills the buffer.
constexpr uint32_t kChunkBytesUtf16BE = 512;
constexpr int32_t kConverterUtf16BE = 5;
constexpr int32_t kSignatureBytes = 4;

bool IsWordChar(UChar c)
{
    // Everything from 0x80 up counts as part of a word, surrogates included, so a keyword's
    // letters inside a longer name such as my_end or @case are not taken for a block word.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'@' ||
           c >= 0x80;
}

bool IsBlank(UChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

bool WordIs(const String& word, const char* keyword)
{
    return word.caseCompare(keyword) == 0;
}

} // namespace

Loader_SQL::Loader_SQL(const smart_ptr<I_Location>& dump, const smart_ptr<I_SqlDatabase>& database,
                       const String& encoding)
    : mLocation(dump), mDatabase(database), mEncoding(encoding), mSavedZeroing(gOnChangeTypeZeroedObjectPtr),
      mSavedKeepIdentity(gInsertKeepsGivenIdentity)
{
    // The initializer list has already saved both flags. They are global, so loaders whose lives
    // overlap must be destroyed in reverse order of construction to put the first values back.
    gOnChangeTypeZeroedObjectPtr = false;
    gInsertKeepsGivenIdentity = true;
}

Loader_SQL::~Loader_SQL()
{
    gOnChangeTypeZeroedObjectPtr = mSavedZeroing;
    gInsertKeepsGivenIdentity = mSavedKeepIdentity;
    // The file is still open here if an exception ended Load before its own CloseFile.
    CloseFile();
}

const INTERFACE_ITEM* Loader_SQL::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

uint32_t Loader_SQL::Load()
{
    mExecuted = 0;
    mFailed = 0;
    OpenFile();
    SetupConverter();
    ReadNextChuck();
    while (ExtractNextCommand())
    {
        try
        {
            mDatabase->SqlExecute(mCommand, smart_ptr<ValueList>());
            ++mExecuted;
        }
        catch (const xException& error)
        {
            LogWarning("Load SQL Dump: Unexpected SqlExecute() exception:", error.get_ErrorString().c_str(), false);
            ++mFailed;
        }
    }
    mConverter.reset();
    CloseFile();
    return mExecuted;
}

void Loader_SQL::OpenFile()
{
    // Drops whatever an earlier load left behind: with an empty buffer and no pending bytes, the
    // first read has to come from the new file.
    CloseFile();
    mFile = smart_ptr<I_File>(CreateFile(mLocation));
    mFile->Open();
    mRead = mEnd = mBuffer;
    mAtEnd = false;
    mPending.clear();
}

void Loader_SQL::CloseFile()
{
    // mFile is assigned before Open, so after a failed Open there can be an object that is not
    // open.
    if (mFile && mFile->get_IsOpen())
        mFile->Close();
    mFile = nullptr;
}

void Loader_SQL::SetupConverter()
{
    // The signature is looked for in the first four bytes, or fewer in a shorter file, which is
    // why the count read is passed on and not the array size.
    char bytes[kSignatureBytes] = {};
    mFile->put_Pos(0);
    const uint32_t read = mFile->Read(bytes, kSignatureBytes);
    int32_t signature = 0;
    int32_t status = 0;
    const char* detected = pzu_detectUnicodeSignature(bytes, static_cast<int32_t>(read), &signature, &status);
    if (!detected || status > 0)
        signature = 0;
    // Reading resumes just behind the signature, so that it does not become text: a length of 3
    // sets position 3, and no signature sets position 0. A detected encoding outranks the one
    // given to the constructor.
    mFile->put_Pos(static_cast<uint64_t>(signature));
    CreateConverterIfNeeded(detected && status <= 0 ? String(detected) : mEncoding);
}

void Loader_SQL::CreateConverterIfNeeded(const String& encoding)
{
    mConverter.reset();
    // UTF-16LE needs no converter: ReadNextChuck copies the bytes straight into the units, which
    // relies on a little-endian machine.
    if (encoding.caseCompare("utf-16le") == 0 || encoding.caseCompare("utf16le") == 0)
        return;
    mConverter.reset(CreateConverter(encoding.getBufferA(nullptr)));
    if (!mConverter || mConverter->getType() < 0)
    {
        mConverter.reset();
        throw xInternalError(kErrInternalInvalidParameter, (String("encoding ") += encoding).c_str());
    }
}

void Loader_SQL::ReadNextChuck()
{
    // An empty buffer on return is how this method reports the end of input to NextChar.
    mRead = mEnd = mBuffer;
    if (!mConverter)
    {
        char bytes[kBufferUnits * 2];
        // The inner minimum keeps the unsigned subtraction from wrapping when the position lies
        // beyond the length: length 10 and position 12 give 0 bytes left.
        const uint64_t left = mFile->get_Length() - std::min(mFile->get_Length(), mFile->get_Pos());
        const uint32_t read = mFile->Read(bytes, static_cast<uint32_t>(std::min<uint64_t>(left, kChunkBytes)));
        // Only whole units are copied; a read of 7 bytes gives 3 units and its last byte is
        // dropped.
        std::memcpy(mBuffer, bytes, read & ~1u);
        mEnd = mBuffer + read / 2;
        return;
    }
    const uint32_t chunk = mConverter->getType() == kConverterUtf16BE ? kChunkBytesUtf16BE : kChunkBytes;
    // Until a unit comes out or the file is done: a chunk may end inside a character,
    // whose first bytes the converter keeps for the next one.
    for (;;)
    {
        const uint64_t left = mFile->get_Length() - std::min(mFile->get_Length(), mFile->get_Pos());
        if (mPending.empty() && left > 0)
        {
            mPending.resize(static_cast<size_t>(std::min<uint64_t>(left, chunk)));
            mPending.resize(mFile->Read(mPending.data(), static_cast<uint32_t>(mPending.size())));
        }
        // Tells the converter that no more bytes follow, so that it can finish a character it has
        // begun.
        const bool last = mFile->get_Pos() >= mFile->get_Length();
        // The read gave nothing although the length promises more; returning an empty buffer ends
        // the input instead of looping forever.
        if (mPending.empty() && !last)
            return;
        const char* source = mPending.data();
        UChar* target = mBuffer;
        int32_t status = 0;
        mConverter->toUChars(&target, mBuffer + kBufferUnits, &source, mPending.data() + mPending.size(), last,
                             &status);
        // A full buffer is no error: the bytes not yet consumed stay in mPending, and the next
        // call decodes them before it reads the file again.
        if (status > 0 && status != I_Converter::kStatusBufferTooSmall)
            throw xInternalError(kErrInternalError, "the dump's text cannot be decoded");
        mPending.erase(mPending.begin(), mPending.begin() + (source - mPending.data()));
        mEnd = target;
        if (mEnd > mBuffer || (last && mPending.empty()))
            return;
    }
}

UChar Loader_SQL::NextChar()
{
    if (mAtEnd)
        return 0;
    if (mRead == mEnd)
    {
        ReadNextChuck();
        if (mRead == mEnd)
        {
            // Stays set until the next OpenFile, so after the end every further call returns 0
            // without touching the file. The nested loops of the scanner rely on this to unwind
            // one after another.
            mAtEnd = true;
            return 0;
        }
    }
    return *mRead++;
}

void Loader_SQL::PushBackChar()
{
    // One step back is possible after any character read, even the first of a new chunk, because
    // NextChar refills before it reads and so leaves mRead past mBuffer. At the end no character
    // was handed out, and stepping back would repeat an older one.
    if (!mAtEnd && mRead > mBuffer)
        --mRead;
}

bool Loader_SQL::ExtractNextCommand()
{
    mCommand.remove();
    mHasStatement = false;
    // Starting each command at depth 0 keeps an unclosed block from affecting a later command.
    mDepth = 0;
    for (;;)
    {
        const UChar c = NextChar();
        if (c == 0)
        {
            // Every dump ends with line ends after its last ";": anything more is a
            // command that was cut off, and is not run.
            if (mHasStatement)
            {
                LogWarning("Load SQL Dump: Text after the last \";\" is not executed:", mCommand.c_str(), false);
                ++mFailed;
            }
            return false;
        }
        // The separator is not copied into the command. Inside a block it falls through and is: in
        // "BEGIN a; END;" the first ";" meets depth 1 and stays, the second meets depth 0 and ends
        // the command.
        if (c == u';' && mDepth == 0)
            return true;
        mCommand += c;
        if (IsBlank(c))
            continue;
        if (c == u'\'' || c == u'"')
        {
            mHasStatement = true;
            // Up to the closing quote; a doubled quote stays inside, and in a string a
            // backslash takes the character after it along.
            for (UChar in = NextChar(); in != 0; in = NextChar())
            {
                mCommand += in;
                if (in == c)
                {
                    const UChar next = NextChar();
                    if (next != c)
                    {
                        // The character after the closing quote may be the separator, so the main
                        // loop must see it again.
                        PushBackChar();
                        break;
                    }
                    mCommand += next;
                }
                else if (in == u'\\' && c == u'\'')
                {
                    // Without this step the quote in 'it\'s; x' would close the string and the ";"
                    // would cut the command.
                    const UChar escaped = NextChar();
                    if (escaped == 0)
                        break;
                    mCommand += escaped;
                }
            }
            continue;
        }
        if (c == u'-' || c == u'/')
        {
            const UChar next = NextChar();
            if ((c == u'-' && next == u'-') || (c == u'/' && next == u'/'))
            {
                mCommand += next;
                for (UChar in = NextChar(); in != 0; in = NextChar())
                {
                    mCommand += in;
                    if (in == u'\n')
                        break;
                }
                continue;
            }
            if (c == u'/' && next == u'*')
            {
                mCommand += next;
                UChar previous = 0;
                for (UChar in = NextChar(); in != 0; in = NextChar())
                {
                    mCommand += in;
                    if (previous == u'*' && in == u'/')
                        break;
                    previous = in;
                }
                continue;
            }
            // A lone "-" or "/" is an operator; the character after it may open a string or a word
            // and goes back to the main loop.
            PushBackChar();
            mHasStatement = true;
            continue;
        }
        mHasStatement = true;
        if (IsWordChar(c))
            CountBlockWord(ReadWord(c));
    }
}

String Loader_SQL::ReadWord(UChar first)
{
    String word;
    word += first;
    for (UChar c = NextChar(); c != 0; c = NextChar())
    {
        if (!IsWordChar(c))
        {
            PushBackChar();
            break;
        }
        word += c;
        // The caller has already added the first character to mCommand, so only the later ones are
        // added here.
        mCommand += c;
    }
    return word;
}

void Loader_SQL::CountBlockWord(const String& word)
{
    if (WordIs(word, "BEGIN") || WordIs(word, "CASE"))
    {
        ++mDepth;
        return;
    }
    if (!WordIs(word, "END"))
        return;
    // The word after END tells whether END closes a block or another statement.
    UChar c = NextChar();
    while (c != 0 && IsBlank(c))
    {
        mCommand += c;
        c = NextChar();
    }
    if (c == 0 || !IsWordChar(c))
    {
        PushBackChar();
        // The count is unsigned: lowering it at 0 would wrap to a huge depth, and no later ";"
        // would end the command.
        if (mDepth > 0)
            --mDepth;
        return;
    }
    mCommand += c;
    const String next = ReadWord(c);
    // IF, LOOP, WHILE and REPEAT did not raise the depth when they opened, so their END must not
    // lower it.
    if (WordIs(next, "IF") || WordIs(next, "LOOP") || WordIs(next, "WHILE") || WordIs(next, "REPEAT"))
        return;
    if (mDepth > 0)
        --mDepth;
    // The word after END is already consumed, so it has to be counted here: "END END" takes depth
    // 2 to 1 and then to 0. CASE is left out because in END CASE it closes and would otherwise
    // raise the depth again.
    if (!WordIs(next, "CASE"))
        CountBlockWord(next);
}

} // namespace zsql
} // namespace qmx
