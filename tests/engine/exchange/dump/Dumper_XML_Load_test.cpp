// The XML loader: signature detection and encodings, the chunked parser loop and its
// errors, the root element, the handler stack with its skipping handler, and the
// refusal to read external entities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/exchange/dump/Dumpable_XML.h"
#include "engine/exchange/dump/Dumper_XML_Database.h"
#include "engine/exchange/dump/IgnoreHandler.h"
#include "tests/engine/exchange/dump/XmlDumpTestKit.h"

namespace qmx
{
namespace
{

using test::AsciiOf;
using test::Utf16Of;

// Records the events it receives as "<name a=v>", "</name>" and "'text'"; the start
// of "skip" hands the element to an IgnoreHandler, and the end of "Database" gives
// the events back.
class RecordingHandler : public Dumpable_XML
{
public:
    // The two writing methods stay empty because this handler only takes part in loading.
    void DumpStructure(smart_ptr<I_Dumper>) override {}
    void DumpData(smart_ptr<I_Dumper>) override {}
    void GetCallbacks(XmlCallbacks& callbacks) override
    {
        // The callbacks are static functions that get the handler back through their first
        // argument, so each starts by casting self.
        callbacks.start = &OnStart;
        callbacks.end = &OnEnd;
        callbacks.text = &OnText;
    }

    // One entry per callback, in the order received. It is read after the load, which is why Load
    // keeps its own reference to the handler.
    std::vector<std::string> mEvents;
    String mText;

private:
    static void OnStart(void* self, const UChar* name, const UChar** attributes)
    {
        RecordingHandler* handler = static_cast<RecordingHandler*>(self);
        std::string event = "<" + AsciiOf(String(name));
        // The attributes come as name and value in turn, ended by a null pointer, so the loop
        // takes two steps at a time. For n="1" on "a" the event becomes "<a n=1>".
        for (const UChar** at = attributes; *at; at += 2)
            event += " " + AsciiOf(String(at[0])) + "=" + AsciiOf(String(at[1]));
        handler->mEvents.push_back(event + ">");
        // The event is recorded before the switch, so "<skip>" itself is seen. What follows goes
        // to the IgnoreHandler until that gives control back.
        if (String(name) == "skip")
            handler->mDumper->SetCallbackHandler(new IgnoreHandler(name));
    }
    static void OnEnd(void* self, const UChar* name)
    {
        RecordingHandler* handler = static_cast<RecordingHandler*>(self);
        handler->mEvents.push_back("</" + AsciiOf(String(name)) + ">");
        // The handler was made active at the start of "Database", so it must step down at its end.
        // Without this the handler stack would not be empty after the load, which Load checks.
        if (String(name) == "Database")
            handler->mDumper->RestorePreviousHandler();
    }
    static void OnText(void* self, const UChar* text, int32_t length)
    {
        RecordingHandler* handler = static_cast<RecordingHandler*>(self);
        // A parser may deliver one text in several pieces. They are joined in mText, while mEvents
        // keeps one entry per piece, so tests with long texts compare mText.
        handler->mText.append(text, length);
        handler->mEvents.push_back("'" + AsciiOf(String(text, length)) + "'");
    }
};

// A loader whose root element "Database" makes any handler the active one, so that
// the parser paths are seen without the database's own elements.
class RecordingDumper : public Dumper_XML
{
public:
    RecordingDumper(smart_ptr<I_FileIterator> file, const String& encoding) : Dumper_XML(std::move(file), encoding) {}
    void DoDump(smart_ptr<I_Dumpable>) override {}
    void GetCallbacks(XmlCallbacks& callbacks) override
    {
        // A start callback is enough here: once the root has been seen, the handler receives the
        // events, the end of the root included. The user data must be this object, as OnRoot casts
        // it back to the dumper.
        callbacks.start = &OnRoot;
        callbacks.userData = this;
    }

private:
    static void OnRoot(void* self, const UChar* name, const UChar**)
    {
        RecordingDumper* dumper = static_cast<RecordingDumper*>(self);
        // A root that does not give token 0 is left alone. No handler becomes active then, and so
        // no event is recorded.
        if (Dumper_XML_Database::ExtractToken(name) != 0)
            return;
        // The object given to LoadDump becomes the active handler. The "Database" start tag has
        // been used up by this callback, which is why the recorded events begin with the element
        // after it.
        if (Dumpable_XML* handler = dynamic_cast<Dumpable_XML*>(dumper->get_Dumpable().get()))
            dumper->SetCallbackHandler(handler);
    }
};

// Runs a byte string through the file and the loader and keeps the received text for comparison,
// both as UTF-16 units and as ASCII.
class DumperXmlLoadTest : public test::XmlDumpTest
{
protected:
    // Loads the bytes through a database loader given `encoding`; the events seen.
    std::vector<std::string> Load(const std::string& bytes, const char* encoding = "")
    {
        // Each call writes the same file name again, so the file of the previous call has to be
        // closed by then, after a failed load as well. That is why the exception path closes it
        // before throwing on.
        WriteBytes("in.xml", bytes);
        const smart_ptr<I_FileIterator> file = OpenFile("in.xml", false);
        const smart_ptr<RecordingHandler> handler(new RecordingHandler);
        try
        {
            const smart_ptr<RecordingDumper> dumper(new RecordingDumper(file, String(encoding)));
            dumper->LoadDump(smart_ptr<I_Dumpable>(handler.get()));
            // Each handler put on the stack must have been taken off by the end of a successful
            // load.
            EXPECT_TRUE(dumper->get_HandlerStack()->IsEmpty());
        }
        catch (...)
        {
            mFile->Close();
            throw;
        }
        mFile->Close();
        // The units are kept beside the ASCII form for texts with characters beyond ASCII, where
        // surrogates have to be compared exactly.
        mUnits.assign(handler->mText.begin(), handler->mText.end());
        mText = AsciiOf(handler->mText);
        return handler->mEvents;
    }

    // The parser error's message for the bytes.
    std::string ParserError(const std::string& bytes, const char* encoding = "")
    {
        // Exceptions of other types pass through and fail the test. A load that succeeds gives "no
        // error", so callers compare with that text.
        try
        {
            Load(bytes, encoding);
        }
        catch (const xXMLParserError& e)
        {
            EXPECT_EQ(0x87000u, e.get_ErrorCode());
            return AsciiOf(e.get_Param(1));
        }
        return "no error";
    }

    static std::string Utf16BE(const std::string& ascii)
    {
        // Puts a zero byte before each character, which is big-endian UTF-16 for ASCII input and
        // for nothing else.
        std::string bytes;
        for (char c : ascii)
            bytes += {'\0', c};
        return bytes;
    }

    // What the handler received as text; the fixture exists before any string can.
    std::string mText;
    std::u16string mUnits;
};

// The root's start tag is missing because the dumper's own callback takes it, while its end tag
// reaches the handler.
const std::vector<std::string> kSmallEvents = {"<a n=1>", "'x'", "</a>", "</Database>"};
const char* const kSmall = "<Database><a n=\"1\">x</a></Database>";

TEST_F(DumperXmlLoadTest, ASignatureDecidesTheEncodingWhateverTheCallerNames)
{
    // The names include ones that contradict the bytes, such as UTF-16BE for a UTF-8 file. The
    // events must be the same each time, since the signature wins.
    for (const char* named : {"", "UTF-16BE", "ISO-8859-1"})
    {
        EXPECT_EQ(kSmallEvents, Load(std::string("\xEF\xBB\xBF") + kSmall, named)) << "UTF-8, named " << named;
        EXPECT_EQ(kSmallEvents, Load("\xFF\xFE" + Utf16Of(kSmall), named)) << "UTF-16LE, named " << named;
        EXPECT_EQ(kSmallEvents, Load("\xFE\xFF" + Utf16BE(kSmall), named)) << "UTF-16BE, named " << named;
    }
}

TEST_F(DumperXmlLoadTest, WithoutSignatureTheNamedEncodingIsRead)
{
    EXPECT_EQ(kSmallEvents, Load(Utf16BE(kSmall), "UTF-16BE"));
    EXPECT_EQ(kSmallEvents, Load(Utf16Of(kSmall), "UTF-16LE"));
    EXPECT_EQ(kSmallEvents, Load(kSmall, "UTF-8"));
    // The parser itself tells the byte order of UTF-16 from the first "<".
    EXPECT_EQ(kSmallEvents, Load(Utf16BE(kSmall), ""));
    // This is the counterpart to the cases above: big-endian UTF-16 named as UTF-8 must fail,
    // which shows that the given name is really used.
    EXPECT_NE("no error", ParserError(Utf16BE(kSmall), "UTF-8"));
}

TEST_F(DumperXmlLoadTest, LongTextsArriveWholeOnEveryPath)
{
    // With its 28 characters of tags the document has 728 characters. That is 728 bytes in UTF-8
    // and 1456 in UTF-16, so it needs more than one chunk on each path, whether those hold 512 or
    // 1024 bytes.
    std::string text;
    for (int i = 0; i < 700; ++i)
        text += static_cast<char>('a' + i % 26);
    const std::string xml = "<Database><a>" + text + "</a></Database>";
    const struct
    {
        std::string bytes;
        const char* encoding;
    } cases[] = {{Utf16Of(xml), ""}, {Utf16BE(xml), "UTF-16BE"}, {xml, "UTF-8"}};
    for (const auto& c : cases)
    {
        Load(c.bytes, c.encoding);
        EXPECT_EQ(text, mText) << c.encoding;
    }
}

// Each path reads the file in chunks (1024 bytes of UTF-16, 512 bytes to convert):
// a character beyond the BMP whose bytes lie on both sides of a chunk's end arrives
// as one surrogate pair, not as two replacement characters.
TEST_F(DumperXmlLoadTest, ACharacterCutByAChunkBoundaryArrivesWhole)
{
    const std::string start = "<Database><a>";
    const std::string end = "</a></Database>";
    const std::string laugh = "\xF0\x9F\x98\x80";
    // The length 4 is given because the bytes contain a zero, at which a plain string literal
    // would end.
    const std::string laughLE("\x3D\xD8\x00\xDE", 4);
    const std::string laughBE("\xD8\x3D\xDE\x00", 4);
    // Its first two bytes end the first chunk.
    const size_t units = 1022 / 2 - start.size();
    // The tags before the text take 13 bytes, so 497 letters bring the UTF-8 case to 510. The
    // character's four bytes are then 510 to 513, two on each side of the boundary at 512. In
    // UTF-16, 498 letters end at byte 1022, and the boundary at 1024 falls between the two
    // surrogates.
    const size_t bytes = 510 - start.size();
    const struct
    {
        std::string document;
        const char* encoding;
        size_t padding;
    } cases[] = {{Utf16Of(start + std::string(units, 'p')) + laughLE + Utf16Of(end), "UTF-16LE", units},
                 {Utf16BE(start + std::string(units, 'p')) + laughBE + Utf16BE(end), "UTF-16BE", units},
                 {start + std::string(bytes, 'p') + laugh + end, "UTF-8", bytes}};
    for (const auto& c : cases)
    {
        Load(c.document, c.encoding);
        const std::u16string expected = std::u16string(c.padding, u'p') + u"\U0001F600";
        // The strings are compared inside EXPECT_TRUE so that the message can give the number of
        // units and the last unit in hexadecimal instead of the whole text.
        EXPECT_TRUE(expected == mUnits) << c.encoding << ": " << mUnits.size() << " units, the last "
                                        << std::hex << unsigned(mUnits.empty() ? 0 : mUnits.back());
    }
}

TEST_F(DumperXmlLoadTest, ADocumentCutShortAtAChunkBoundaryIsAParserError)
{
    // In UTF-8 the sizes end the file exactly after one chunk, exactly after two, and one byte
    // later. In UTF-16, 1024 bytes are exactly one chunk, and 1025 also cut the last character in
    // half.
    for (size_t size : {512u, 1024u, 1025u})
    {
        std::string xml = "<Database><a>";
        xml += std::string(size - xml.size(), 'x');
        const std::string utf8 = ParserError(xml, "UTF-8");
        EXPECT_EQ(0u, utf8.find("no element found, line: 1, position ")) << size << ": " << utf8;
        // The parser's wording is left open here, as a half character may be reported differently
        // from a missing end tag. Only the line and the position text must be there.
        const std::string plain = ParserError(Utf16Of(xml).substr(0, size), "");
        EXPECT_NE(std::string::npos, plain.find(", line: 1, position ")) << size << ": " << plain;
    }
}

TEST_F(DumperXmlLoadTest, AMalformedDocumentNamesLineAndPosition)
{
    EXPECT_EQ("mismatched tag, line: 2, position 5", ParserError(Utf16Of("<Database>\n<a></b></Database>")));
    EXPECT_EQ("not well-formed (invalid token), line: 1, position 14",
              ParserError(Utf16Of("<Database><a>< </a></Database>")));
}

TEST_F(DumperXmlLoadTest, EmptyFilesAndOtherRootsLoadNothing)
{
    // A file without a byte and one with just a signature load quietly instead of raising a parser
    // error. The root name is compared with its case, so "database" is as foreign as "BaseObject".
    EXPECT_TRUE(Load("").empty());
    EXPECT_TRUE(Load("\xFF\xFE").empty());
    EXPECT_TRUE(Load(Utf16Of("<database><a>x</a></database>")).empty());
    EXPECT_TRUE(Load(Utf16Of("<BaseObject><a>x</a></BaseObject>")).empty());
}

TEST_F(DumperXmlLoadTest, AnInnerElementOfTheSameNameEndsTheSkippingEarly)
{
    // The skipping stops at the first end tag named "skip", which belongs to the inner element.
    // "x" and both texts are gone, but "after" and the outer "</skip>" are recorded again.
    const std::vector<std::string> expected = {"<skip>", "<after>", "</after>",   "</skip>",
                                               "<tail>", "</tail>", "</Database>"};
    EXPECT_EQ(expected, Load(Utf16Of("<Database><skip><x>t</x><skip>inner</skip><after/></skip><tail/>"
                                     "</Database>")));
}

TEST_F(DumperXmlLoadTest, AnExceptionOfAHandlerLeavesTheLoadUnchanged)
{
    class Throwing : public RecordingHandler
    {
    public:
        void GetCallbacks(XmlCallbacks& callbacks) override
        {
            // This callback first runs for "a", since the start of "Database" goes to the dumper.
            // It throws from inside the parser's callback, and the exception has to come out of
            // LoadDump with its type and code intact.
            callbacks.start = [](void*, const UChar*, const UChar**) { throw xTableError(0x70503, "t"); };
        }
    };
    WriteBytes("in.xml", Utf16Of(kSmall));
    const smart_ptr<I_FileIterator> file = OpenFile("in.xml", false);
    const smart_ptr<RecordingDumper> dumper(new RecordingDumper(file, String()));
    try
    {
        dumper->LoadDump(smart_ptr<I_Dumpable>(new Throwing));
        ADD_FAILURE() << "the handler's exception was lost";
    }
    catch (const xTableError& e)
    {
        EXPECT_EQ(0x70503u, e.get_ErrorCode());
    }
    mFile->Close();
}

TEST_F(DumperXmlLoadTest, ExternalEntitiesAreNeverRead)
{
    WriteBytes("secret.txt", "SECRET");
    // The file is named twice: by a general entity used in the content and by a parameter entity
    // used inside the DOCTYPE. Both ways of pulling it in are tried in one document.
    const std::string xml = "<!DOCTYPE Database [<!ENTITY leak SYSTEM \"" + PathOf("secret.txt") +
                            "\"><!ENTITY % p SYSTEM \"" + PathOf("secret.txt") +
                            "\"> %p;]><Database><a>[&leak;]</a></Database>";
    Load(Utf16Of(xml));
    // The brackets show that the text around the reference arrived, and that the reference between
    // them added nothing. The load itself must finish without an error.
    EXPECT_EQ("[]", mText);
}

} // namespace
} // namespace qmx
