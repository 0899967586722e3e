// qmx::Dumper_XML: the XML dumper, writer or loader of one document.
//
// A document is the Unicode signature of its encoding (when it has one) followed by
// the XML text in that encoding. The empty name and "utf16", "utf-16", "utf-16le",
// "utf16le" (any case) mean UTF-16 in the platform's byte order, which is written
// and read as it is; every other name gets a converter.
//
// Writing: element writers append UTF-16 text to the output buffer (indentation
// and line ends only when formatted) and Flush it into the file after each
// element, so the buffer holds a few lines at most.
//
// Loading: the signature is detected and skipped at construction; LoadDump feeds
// the file to expat in chunks (1024 bytes, 512 through a converter) as UTF-16, and
// hands its events, converted to UTF-16, to the callbacks of the active element
// handler. Handlers make child handlers active (SetCallbackHandler) and give the
// events back at their own end tag (RestorePreviousHandler); the handler stack
// mirrors that nesting and holds one count of each handler on it, dropped when the
// handler leaves it. External entities and parameter entities are never read.
// An exception thrown by a handler stops the parser, releases the handlers still
// on the stack and leaves LoadDump unchanged; after a load that ended, a handler
// whose element the document did not close (a structure-only database dump) stays
// on the stack until the dumper goes.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>

#include "base/object/InterfaceTypes.h"
#include "base/text/String.h"
#include "engine/exchange/dump/Dumper.h"
#include "engine/exchange/dump/Stack.h"
#include "engine/exchange/dump/XmlCallbacks.h"

struct XML_ParserStruct;

namespace qmx
{

class Dumpable_XML;
class StFromUTF16;
class StToUTF16;

class Dumper_XML : public Dumper
{
public:
    // Indentation of level n (n TABs, n from 0 to 10); deeper levels get entry 10.
    static const char* const mTabs[11];

    // A writer: the converter for the encoding is made at once.
    Dumper_XML(smart_ptr<I_FileIterator> file, EDumpData kind, bool formatted, OS_Type osType, const String& encoding);
    // A loader: the signature is detected and skipped, the converter made.
    Dumper_XML(smart_ptr<I_FileIterator> file, const String& encoding);
    ~Dumper_XML() override;

    // Chooses the converter of the encoding. Throws xInternalError
    // ERR_INTERNAL_INVALID_PARAMETER (0x99513) with the name for an encoding that
    // has no converter.
    virtual void SetupConverter(const String& encoding, bool loading);
    virtual void SetupConverterOnLoad();
    // Writes the encoding's signature.
    virtual void Prepare();
    // The root callbacks of the document and their user data.
    virtual void GetCallbacks(XmlCallbacks& callbacks) = 0;

    void LoadDump(smart_ptr<I_Dumpable> handler) override;

    // ---- Writing ----
    bool get_Formatted() const { return mFormatted; }
    EDumpData get_DumpKind() const { return mKind; }
    const String& get_Encoding() const { return mEncoding; }
    void Write(const String& text) { mBuffer += text; }
    void Write(const char* text) { mBuffer += text; }
    void WriteUInt(uint32_t value) { mBuffer.addUInt(value); }
    void WriteInt(int32_t value) { mBuffer.addInt(value); }
    // The indentation of the current level; nothing when not formatted.
    void WriteIndent();
    // `count` line ends of the OS type; nothing when not formatted.
    void WriteNewLine(uint32_t count);
    // Writes the output buffer into the file and empties it.
    void Flush();
    // Drops what the output buffer holds.
    void DiscardBuffer() { mBuffer.remove(); }

    // ---- Reading ----
    void InitParsing();
    void FiniParsing();
    void SetDefaultCallbacks();
    void RawSetCallbackHandler(Dumpable_XML* handler);
    // Counts the handler while it is on the stack, so a new handler may be passed.
    void SetCallbackHandler(Dumpable_XML* handler);
    // Takes the innermost handler off and releases it: the caller, when that is the
    // handler itself, must not touch it afterwards.
    void RestorePreviousHandler();
    // Empties the stack, releasing each handler.
    void ReleaseHandlers();
    // True while the parser reports the content of a CDATA section.
    bool get_InCDataSection() const { return mInCData; }
    // The active handlers, innermost last (the dumper's root callbacks are not on it).
    const Stack<Dumpable_XML*>* get_HandlerStack() const { return mHandlers.get(); }

protected:
    // The document around the top-level handler's elements: the signature, the
    // declaration (when not null) and the opening tag, the structure and/or data by the dump kind, the closing text
    // (no line end after it). Throws xFeatureError
    // ERR_FEATURE_NOT_SUPPORTED_DUMP_FORMAT (0xA502) with the kind in decimal for a
    // kind other than 1, 2 or 3; the file then holds the signature only.
    void WriteDocument(const smart_ptr<I_Dumpable>& handler, const char* declaration, const char* opening,
                       const char* closing);
    // Replaces the output buffer with the document type declaration of the earlier,
    // smaller form of the format (of a database dump or a table dump) and flushes it.
    // Dumps carry none and the loader reads none.
    void WriteTypeDeclarations(bool database);

    void Do_LoadDump();
    void Do_LoadDump_UTF16(uint32_t count, bool final);
    void Do_LoadDump_UTF16_Endian(uint32_t count, bool final);
    void Do_LoadDump_Not_UTF16(uint32_t count, bool final);

private:
    static void OnStart(void* self, const char* name, const char** attributes);
    static void OnEnd(void* self, const char* name);
    static void OnText(void* self, const char* text, int length);
    static void OnCDataStart(void* self);
    static void OnCDataEnd(void* self);
    // Runs one parser event; an exception is kept for LoadDump and stops the parser.
    template <class Event> void Guard(Event event);
    // XML_Parse, raising the handler's exception or the parser's error.
    void Parse(const char* bytes, uint32_t count, bool final);
    // Reads `count` bytes at the file position; throws when fewer are there.
    void ReadChunk(char* into, uint32_t count);

    XML_ParserStruct* mParser = nullptr;
    smart_ptr<Stack<Dumpable_XML*>> mHandlers;
    bool mFormatted = false;
    EDumpData mKind = kDumpNone;
    String mEncoding;
    std::unique_ptr<StFromUTF16> mFromUTF16;
    std::unique_ptr<StToUTF16> mToUTF16;
    std::unique_ptr<char[]> mRaw;
    uint32_t mRawUnits = 0;
    XmlCallbacks mCallbacks;
    bool mInCData = false;
    std::exception_ptr mPending;
};

// Raises the parser's current error as xXMLParserError ERR_XML_PARSER_ERROR
// (0x87000): "<expat's text>, line: L, position C".
[[noreturn]] void Throw_eXpat_Exception(XML_ParserStruct* parser);

} // namespace qmx
