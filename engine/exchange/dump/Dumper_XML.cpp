#include "engine/exchange/dump/Dumper_XML.h"

#include <expat.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_File.h"
#include "base/text/Converters.h"
#include "base/text/I_Converter.h"
#include "base/text/TextRoutines.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/exchange/dump/Dumpable_XML.h"
#include "engine/storage/files/UnicodeSignature.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternalError = 0x99000;      // ERR_INTERNAL_ERROR
constexpr uint32_t kErrInvalidParameter = 0x99513;   // ERR_INTERNAL_INVALID_PARAMETER
constexpr uint32_t kErrInsufficientMemory = 0x53502; // ERR_INSUFFICIENT_MEMORY
constexpr uint32_t kErrDumpFormat = 0xA502;          // ERR_FEATURE_NOT_SUPPORTED_DUMP_FORMAT
constexpr uint32_t kErrXmlParser = 0x87000;          // ERR_XML_PARSER_ERROR

constexpr uint32_t kWriterRawBytes = 512;
constexpr uint32_t kLoaderRawBytes = 1024;
constexpr uint32_t kPlainChunk = 1024;
constexpr uint32_t kConvertedChunk = 512;
constexpr int32_t kConverterUTF16BE = 5; // ICU's UCNV_UTF16_BigEndian
constexpr uint32_t kSignatureProbe = 4;

// What the parser is told the units it gets are: UTF-16 of this platform.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr const char* kPlatformUTF16 = "UTF-16BE";
#else
constexpr const char* kPlatformUTF16 = "UTF-16LE";
#endif

std::string Narrow(const String& text)
{
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i)
        out += static_cast<char>(text.charAt(i) < 0x80 ? text.charAt(i) : '?');
    return out;
}

String FromUtf8(const char* text, int32_t length = -1)
{
    if (!text || length == 0)
        return String();
    return String(text, length, GetConverter_UTF8());
}

// The units of a string, never null.
const UChar* UnitsOf(const String& text)
{
    return text.isEmpty() ? u"" : text.c_str();
}

} // namespace

const char* const Dumper_XML::mTabs[11] = {"",
                                           "\t",
                                           "\t\t",
                                           "\t\t\t",
                                           "\t\t\t\t",
                                           "\t\t\t\t\t",
                                           "\t\t\t\t\t\t",
                                           "\t\t\t\t\t\t\t",
                                           "\t\t\t\t\t\t\t\t",
                                           "\t\t\t\t\t\t\t\t\t",
                                           "\t\t\t\t\t\t\t\t\t\t"};

Dumper_XML::Dumper_XML(smart_ptr<I_FileIterator> file, EDumpData kind, bool formatted, OS_Type osType,
                       const String& encoding)
    : Dumper(std::move(file), osType), mFormatted(formatted), mKind(kind), mEncoding(encoding),
      mRaw(new char[kWriterRawBytes]), mRawUnits(kWriterRawBytes / 2)
{
    SetupConverter(mEncoding, false);
}

Dumper_XML::Dumper_XML(smart_ptr<I_FileIterator> file, const String& encoding)
    : Dumper(std::move(file), kOS_Default), mHandlers(new Stack<Dumpable_XML*>()), mEncoding(encoding),
      mRaw(new char[kLoaderRawBytes]), mRawUnits(kLoaderRawBytes / 2)
{
    SetupConverterOnLoad();
}

Dumper_XML::~Dumper_XML()
{
    FiniParsing();
    ReleaseHandlers();
}

void Dumper_XML::SetupConverter(const String& encoding, bool loading)
{
    mFromUTF16.reset();
    mToUTF16.reset();
    if (IsMemoryUTF16(encoding))
        return;
    // The signature of "UTF-32" is the little-endian one; the converter of that name
    // would put a big-endian signature of its own before every flushed piece.
    const bool utf32 = encoding.caseCompare("utf-32") == 0 || encoding.caseCompare("utf32") == 0;
    const std::string name = utf32 && !loading ? std::string("UTF-32LE") : Narrow(encoding);
    const I_Converter* converter = nullptr;
    if (loading)
    {
        mToUTF16.reset(new StToUTF16(0, name.c_str()));
        converter = mToUTF16->get_Converter();
    }
    else
    {
        mFromUTF16.reset(new StFromUTF16(static_cast<const UChar*>(nullptr), 0, name.c_str()));
        converter = mFromUTF16->get_Converter();
    }
    if (!converter || converter->getType() < 0)
    {
        mFromUTF16.reset();
        mToUTF16.reset();
        throw xInternalError(kErrInvalidParameter, name.c_str());
    }
}

void Dumper_XML::SetupConverterOnLoad()
{
    char probe[kSignatureProbe] = {};
    uint32_t count = 0;
    if (mFile)
    {
        mFile->put_Pos(0);
        const uint64_t length = mFile->get_File() ? mFile->get_File()->get_Length() : 0;
        if (length > 0)
            count = mFile->Read(probe, static_cast<uint32_t>(std::min<uint64_t>(length, kSignatureProbe)));
    }
    int32_t signatureLength = 0;
    int32_t status = 0;
    const char* detected =
        count > 0 && pzu_detectUnicodeSignature
            ? pzu_detectUnicodeSignature(probe, static_cast<int32_t>(count), &signatureLength, &status)
            : nullptr;
    if (status > 0 || signatureLength < 0)
    {
        detected = nullptr;
        signatureLength = 0;
    }
    if (mFile)
        mFile->put_Pos(static_cast<uint64_t>(signatureLength));
    if (detected)
        mEncoding = String(detected);
    SetupConverter(mEncoding, true);
}

void Dumper_XML::Prepare()
{
    WriteUnicodeSignature(mEncoding, mFile);
}

// ---- Writing ----

void Dumper_XML::WriteIndent()
{
    if (mFormatted)
        mBuffer += mTabs[std::min<uint16_t>(mLevel, 10)];
}

void Dumper_XML::WriteNewLine(uint32_t count)
{
    if (!mFormatted)
        return;
    const char* lineEnd = nullptr;
    switch (mOSType)
    {
    case kOS_Default:
    case kOS_MacOS:
    case kOS_Unix:
        lineEnd = "\n";
        break;
    case kOS_Windows:
        lineEnd = "\r\n";
        break;
    default:
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        mBuffer += lineEnd;
}

void Dumper_XML::Flush()
{
    if (mBuffer.isEmpty())
        return;
    const char* bytes = nullptr;
    uint32_t count = 0;
    if (mFromUTF16)
    {
        mFromUTF16->Convert(mBuffer);
        // A substitute for a character that the encoding cannot carry would leave
        // another text or no document at all.
        mFromUTF16->CheckReadsBackAs(mBuffer);
        bytes = mFromUTF16->c_str();
        count = static_cast<uint32_t>(mFromUTF16->length());
    }
    else
    {
        bytes = reinterpret_cast<const char*>(mBuffer.c_str());
        count = static_cast<uint32_t>(mBuffer.length()) * 2;
    }
    if (count > 0 && mFile->Write(bytes, count) != count)
        throw xInternalError(kErrInternalError, "Dumper_XML::Flush");
    mBuffer.remove();
    if (mFromUTF16)
        mFromUTF16->Free();
}

void Dumper_XML::WriteDocument(const smart_ptr<I_Dumpable>& handler, const char* declaration, const char* opening,
                               const char* closing)
{
    Prepare();
    WriteIndent();
    if (declaration)
    {
        Write(declaration);
        WriteNewLine(1);
    }
    Write(opening);
    WriteNewLine(1);
    if (mKind != kDumpStructure && mKind != kDumpStructureAndData && mKind != kDumpData)
    {
        DiscardBuffer();
        const std::string kind = std::to_string(static_cast<int32_t>(mKind));
        throw xFeatureError(kErrDumpFormat, kind.c_str());
    }
    LevelInc();
    const smart_ptr<I_Dumper> self(this);
    if (mKind != kDumpData)
        handler->DumpStructure(self);
    if (mKind != kDumpStructure)
        handler->DumpData(self);
    LevelDec();
    Write(closing);
    Flush();
}

// ---- Reading ----

void Dumper_XML::LoadDump(smart_ptr<I_Dumpable> handler)
{
    mDumpable = handler;
    if (!mDumpable)
        return;
    try
    {
        InitParsing();
        SetDefaultCallbacks();
        Do_LoadDump();
        FiniParsing();
    }
    catch (const std::bad_alloc&)
    {
        FiniParsing();
        ReleaseHandlers();
        throw xInsufficientError(kErrInsufficientMemory);
    }
    catch (...)
    {
        FiniParsing();
        ReleaseHandlers();
        throw;
    }
}

void Dumper_XML::InitParsing()
{
    if (mParser)
        return;
    mParser = XML_ParserCreate(kPlatformUTF16);
    if (!mParser)
        throw xInsufficientError(kErrInsufficientMemory);
    // A dump is an outside file: it may not make the loader read any other.
    XML_SetParamEntityParsing(mParser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetUserData(mParser, this);
    XML_SetElementHandler(mParser, &Dumper_XML::OnStart, &Dumper_XML::OnEnd);
    XML_SetCharacterDataHandler(mParser, &Dumper_XML::OnText);
    XML_SetCdataSectionHandler(mParser, &Dumper_XML::OnCDataStart, &Dumper_XML::OnCDataEnd);
    mInCData = false;
    mPending = nullptr;
}

void Dumper_XML::FiniParsing()
{
    if (!mParser)
        return;
    XML_ParserFree(mParser);
    mParser = nullptr;
}

void Dumper_XML::SetDefaultCallbacks()
{
    mCallbacks = XmlCallbacks();
    GetCallbacks(mCallbacks);
}

void Dumper_XML::RawSetCallbackHandler(Dumpable_XML* handler)
{
    mCallbacks = XmlCallbacks();
    handler->GetCallbacks(mCallbacks);
    mCallbacks.userData = handler;
}

void Dumper_XML::SetCallbackHandler(Dumpable_XML* handler)
{
    handler->AddRef();
    mHandlers->Push(handler);
    handler->put_Dumper(this);
    RawSetCallbackHandler(handler);
}

void Dumper_XML::RestorePreviousHandler()
{
    Dumpable_XML* const finished = mHandlers->Top();
    mHandlers->Pop();
    if (!mHandlers->IsEmpty())
        RawSetCallbackHandler(mHandlers->Top());
    else
        SetDefaultCallbacks();
    if (finished)
        finished->Release();
}

void Dumper_XML::ReleaseHandlers()
{
    while (mHandlers && !mHandlers->IsEmpty())
    {
        Dumpable_XML* const handler = mHandlers->Top();
        mHandlers->Pop();
        handler->Release();
    }
}

void Dumper_XML::Do_LoadDump()
{
    if (!mFile || !mFile->get_File())
        return;
    for (;;)
    {
        const uint64_t length = mFile->get_File()->get_Length();
        const uint64_t position = mFile->get_Pos();
        if (position >= length)
            return;
        const uint64_t remaining = length - position;
        const uint32_t chunkSize =
            !mToUTF16 || mToUTF16->get_Converter()->getType() == kConverterUTF16BE ? kPlainChunk : kConvertedChunk;
        const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(remaining, chunkSize));
        const bool final = remaining <= chunkSize;
        if (!mToUTF16)
            Do_LoadDump_UTF16(count, final);
        else if (chunkSize == kPlainChunk)
            Do_LoadDump_UTF16_Endian(count, final);
        else
            Do_LoadDump_Not_UTF16(count, final);
        if (final)
            return;
    }
}

void Dumper_XML::ReadChunk(char* into, uint32_t count)
{
    if (mFile->Read(into, count) != count)
        throw xInternalError(kErrInternalError, "Dumper_XML::Do_LoadDump");
}

void Dumper_XML::Do_LoadDump_UTF16(uint32_t count, bool final)
{
    ReadChunk(mRaw.get(), count);
    Parse(mRaw.get(), count, final);
}

void Dumper_XML::Do_LoadDump_UTF16_Endian(uint32_t count, bool final)
{
    std::unique_ptr<char[]> chunk(new char[count]);
    ReadChunk(chunk.get(), count);
    // Each chunk is converted on its own: the high half of a surrogate pair that ends
    // a chunk would become a replacement character, and so would the low half that
    // starts the next. Such a high half is read again as the next chunk's start.
    if (!final && count >= 2 && (static_cast<uint8_t>(chunk[count - 2]) & 0xFC) == 0xD8)
    {
        count -= 2;
        mFile->SeekBack(2);
    }
    mToUTF16->Convert(chunk.get(), static_cast<int32_t>(count));
    Parse(reinterpret_cast<const char*>(mToUTF16->u_str()), static_cast<uint32_t>(mToUTF16->length()) * 2, final);
    mToUTF16->Free();
}

void Dumper_XML::Do_LoadDump_Not_UTF16(uint32_t count, bool final)
{
    std::unique_ptr<char[]> chunk(new char[count]);
    ReadChunk(chunk.get(), count);
    const char* source = chunk.get();
    const char* const sourceEnd = source + count;
    UChar* const units = reinterpret_cast<UChar*>(mRaw.get());
    const I_Converter* converter = mToUTF16->get_Converter();
    for (;;)
    {
        UChar* target = units;
        int32_t status = 0;
        converter->toUChars(&target, units + mRawUnits, &source, sourceEnd, final, &status);
        if (status > 0 && status != I_Converter::kStatusBufferTooSmall)
            throw xInternalError(kErrInternalError, "Dumper_XML::Do_LoadDump_Not_UTF16");
        const bool done = source == sourceEnd && status != I_Converter::kStatusBufferTooSmall;
        Parse(reinterpret_cast<const char*>(units), static_cast<uint32_t>(target - units) * 2, final && done);
        if (done)
            return;
    }
}

void Dumper_XML::Parse(const char* bytes, uint32_t count, bool final)
{
    const XML_Status status = XML_Parse(mParser, bytes, static_cast<int>(count), final ? XML_TRUE : XML_FALSE);
    if (mPending)
    {
        const std::exception_ptr pending = mPending;
        mPending = nullptr;
        std::rethrow_exception(pending);
    }
    if (status == XML_STATUS_ERROR)
        Throw_eXpat_Exception(mParser);
}

template <class Event> void Dumper_XML::Guard(Event event)
{
    if (mPending)
        return;
    try
    {
        event();
    }
    catch (...)
    {
        mPending = std::current_exception();
        XML_StopParser(mParser, XML_FALSE);
    }
}

void Dumper_XML::OnStart(void* self, const char* name, const char** attributes)
{
    Dumper_XML& dumper = *static_cast<Dumper_XML*>(self);
    dumper.Guard(
        [&]
        {
            const XmlCallbacks callbacks = dumper.mCallbacks;
            if (!callbacks.start)
                return;
            const String element = FromUtf8(name);
            std::vector<String> texts;
            for (const char** at = attributes; *at; ++at)
                texts.push_back(FromUtf8(*at));
            std::vector<const UChar*> pointers;
            for (const String& text : texts)
                pointers.push_back(UnitsOf(text));
            pointers.push_back(nullptr);
            callbacks.start(callbacks.userData, UnitsOf(element), pointers.data());
        });
}

void Dumper_XML::OnEnd(void* self, const char* name)
{
    Dumper_XML& dumper = *static_cast<Dumper_XML*>(self);
    dumper.Guard(
        [&]
        {
            const XmlCallbacks callbacks = dumper.mCallbacks;
            if (callbacks.end)
                callbacks.end(callbacks.userData, UnitsOf(FromUtf8(name)));
        });
}

void Dumper_XML::OnText(void* self, const char* text, int length)
{
    Dumper_XML& dumper = *static_cast<Dumper_XML*>(self);
    dumper.Guard(
        [&]
        {
            const XmlCallbacks callbacks = dumper.mCallbacks;
            if (!callbacks.text || length <= 0)
                return;
            const String units = FromUtf8(text, length);
            callbacks.text(callbacks.userData, UnitsOf(units), units.length());
        });
}

void Dumper_XML::OnCDataStart(void* self)
{
    static_cast<Dumper_XML*>(self)->mInCData = true;
}

void Dumper_XML::OnCDataEnd(void* self)
{
    static_cast<Dumper_XML*>(self)->mInCData = false;
}

void Throw_eXpat_Exception(XML_ParserStruct* parser)
{
    std::string text = XML_ErrorString(XML_GetErrorCode(parser));
    text += ", line: " + std::to_string(XML_GetCurrentLineNumber(parser));
    text += ", position " + std::to_string(XML_GetCurrentColumnNumber(parser));
    throw xXMLParserError(kErrXmlParser, text.c_str());
}

} // namespace qmx
