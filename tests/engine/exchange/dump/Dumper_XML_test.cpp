// The XML dumper's document frame: line ends and indentation by format and OS type,
// signatures and encodings, the dump kinds and their refusals, and the type
// declarations.
#include <gtest/gtest.h>

#include <string>

#include "base/errors/xException.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/exchange/dump/Dumpable_XML.h"
#include "engine/exchange/dump/Dumper_XML_Database.h"
#include "engine/exchange/dump/Dumper_XML_Table.h"
#include "tests/engine/exchange/dump/XmlDumpTestKit.h"

namespace qmx
{
namespace
{

using test::AsciiOf;

// Writes a container element with one leaf as its structure and one leaf as its data.
class FrameHandler : public Dumpable_XML
{
public:
    // The closing tag is expected at the same indentation as the opening one, so the level is
    // raised just for the leaf and lowered again before the tag object goes out of scope.
    void DumpStructure(smart_ptr<I_Dumper> dumper) override
    {
        TakeDumper(dumper);
        StContainerTag tag(*mDumper, "DatabaseDesc", "Name", String("db"));
        mDumper->LevelInc();
        PrintElement("Count", 2u);
        mDumper->LevelDec();
    }
    // Writes its leaf at the level it is called at, with no container, so DatabaseData follows
    // DatabaseDesc as a sibling when both parts are dumped.
    void DumpData(smart_ptr<I_Dumper> dumper) override
    {
        TakeDumper(dumper);
        PrintElement("DatabaseData", String("x"));
    }
    // The handler is used for writing alone in these tests, so it registers no callbacks for
    // loading.
    void GetCallbacks(XmlCallbacks&) override {}
};

class DumperXmlTest : public test::XmlDumpTest
{
protected:
    // Returns the raw bytes of the file, signature included; callers that compare text cut the
    // first two bytes off themselves.
    std::string DumpDatabase(EDumpData kind, bool formatted, OS_Type lineEnds, const char* encoding)
    {
        const smart_ptr<I_FileIterator> file = OpenFile("db.xml", true);
        try
        {
            const smart_ptr<Dumper_XML_Database> dumper(
                new Dumper_XML_Database(file, kind, formatted, lineEnds, String(encoding)));
            dumper->DoDump(smart_ptr<I_Dumpable>(new FrameHandler));
            // A level other than 0 here would mean that a LevelInc was left without its LevelDec.
            EXPECT_EQ(0, dumper->get_Level());
        }
        catch (...)
        {
            // CloseFile flushes before it closes, so whatever was written before the exception can
            // still be read from db.xml, which the refused-kind test relies on.
            CloseFile(file);
            throw;
        }
        CloseFile(file);
        return ReadBytes("db.xml");
    }
};

TEST_F(DumperXmlTest, LineEndsAndIndentationFollowTheFormatAndTheOsType)
{
    // E stands for a line end and T for a tab. The markup must therefore contain neither capital
    // letter, or expected would replace it too. No E follows the last tag: the document ends
    // without a line end.
    const std::string tree = "<?xml version=\"1.1\"?>E<Database>E"
                             "T<DatabaseDesc Name=\"db\">E"
                             "TT<Count>2</Count>E"
                             "T</DatabaseDesc>E"
                             "</Database>";
    const auto expected = [&tree](const std::string& lineEnd, const std::string& tab)
    {
        std::string text;
        for (char c : tree)
            text += c == 'E' ? lineEnd : c == 'T' ? tab : std::string(1, c);
        return text;
    };
    // OS type 2 ends lines with CR LF, and 0, 1 and 3 with LF. The unlisted value 7 gives no line
    // end at all but keeps the tabs, and an unformatted dump has neither, whatever the type.
    const struct
    {
        bool formatted;
        int32_t os;
        std::string text;
    } cases[] = {
        {false, 2, expected("", "")},    {true, 2, expected("\r\n", "\t")}, {true, 0, expected("\n", "\t")},
        {true, 1, expected("\n", "\t")}, {true, 3, expected("\n", "\t")},   {true, 7, expected("", "\t")},
    };
    // The two signature bytes are cut off before AsciiOf, which keeps the low byte of each 16-bit
    // unit.
    for (const auto& c : cases)
        EXPECT_EQ(c.text, AsciiOf(DumpDatabase(kDumpStructure, c.formatted, OS_Type(c.os), "").substr(2)))
            << "formatted " << c.formatted << ", OS type " << c.os;
}

TEST_F(DumperXmlTest, TheDumpKindChoosesStructureDataOrBoth)
{
    const struct
    {
        EDumpData kind;
        bool structure;
        bool data;
    } cases[] = {{kDumpStructure, true, false}, {kDumpStructureAndData, true, true}, {kDumpData, false, true}};
    for (const auto& c : cases)
    {
        // Unformatted, so that neighbouring elements touch: the search for
        // "</DatabaseDesc><DatabaseData>" below then proves both parts are there and that
        // structure comes before data.
        const std::string text = AsciiOf(DumpDatabase(c.kind, false, kOS_Unix, "").substr(2));
        EXPECT_EQ(c.structure, text.find("<DatabaseDesc") != std::string::npos) << c.kind;
        EXPECT_EQ(c.data, text.find("<DatabaseData>x</DatabaseData>") != std::string::npos) << c.kind;
        EXPECT_EQ(c.structure && c.data, text.find("</DatabaseDesc><DatabaseData>") != std::string::npos) << c.kind;
    }
}

TEST_F(DumperXmlTest, TheEncodingChoosesSignatureAndBytes)
{
    const std::string plain = DumpDatabase(kDumpStructure, true, kOS_Unix, "");
    ASSERT_EQ("\xFF\xFE", plain.substr(0, 2));
    EXPECT_EQ("<?xml", AsciiOf(plain.substr(2, 10)));
    // An empty encoding and "UTF-16LE" give the same text bytes, but the named one writes no
    // signature, hence the comparison with everything after byte 2.
    EXPECT_EQ(plain.substr(2), DumpDatabase(kDumpStructure, true, kOS_Unix, "UTF-16LE"));
    const std::string utf8 = DumpDatabase(kDumpStructure, true, kOS_Unix, "UTF-8");
    // UTF-8 does get a signature, of three bytes.
    EXPECT_EQ("\xEF\xBB\xBF" + AsciiOf(plain.substr(2)), utf8);
    const std::string big = DumpDatabase(kDumpStructure, true, kOS_Unix, "UTF-16BE");
    // Big-endian output has no signature either, so it is two bytes shorter than the default, and
    // its first unit is 00 3C.
    ASSERT_EQ(plain.size() - 2, big.size());
    EXPECT_EQ(std::string("\0<", 2), big.substr(0, 2));
    const std::string wide = DumpDatabase(kDumpStructure, true, kOS_Unix, "UTF-32");
    // Each two-byte unit, the signature's included, becomes four bytes, which doubles the size.
    ASSERT_EQ(2 * plain.size(), wide.size());
    EXPECT_EQ(std::string("\xFF\xFE\0\0<\0\0\0", 8), wide.substr(0, 8));
    // A byte-swapped signature must not turn up anywhere in the text. The explicit lengths keep
    // the zero bytes in these literals, which would otherwise end the string.
    EXPECT_EQ(std::string::npos, wide.find(std::string("\0\0\xFE\xFF", 4)));
}

TEST_F(DumperXmlTest, AKindOtherThanOneToThreeIsRefusedAfterTheSignature)
{
    // The two values just outside the accepted range of 1 to 3.
    for (int32_t kind : {0, 4})
    {
        try
        {
            DumpDatabase(EDumpData(kind), true, kOS_Unix, "");
            ADD_FAILURE() << "kind " << kind << " was dumped";
        }
        catch (const xFeatureError& e)
        {
            EXPECT_EQ(0xA502u, e.get_ErrorCode());
            EXPECT_EQ(std::to_string(kind), AsciiOf(e.get_Param(1)));
        }
        // The kind is checked after the signature has gone out, so the file holds exactly those
        // two bytes.
        EXPECT_EQ("\xFF\xFE", ReadBytes("db.xml"));
    }
}

TEST_F(DumperXmlTest, TheTableDumperRefusesAnotherHandlerBeforeWritingAnything)
{
    const smart_ptr<I_FileIterator> file = OpenFile("table.xml", true);
    const smart_ptr<Dumper_XML_Table> dumper(new Dumper_XML_Table(file, kDumpStructure, true, kOS_Unix, ""));
    // A handler of another type and a null handler are refused with the same error, by one dumper
    // that goes through both refusals.
    for (const smart_ptr<I_Dumpable>& handler : {smart_ptr<I_Dumpable>(new FrameHandler), smart_ptr<I_Dumpable>()})
    {
        try
        {
            dumper->DoDump(handler);
            ADD_FAILURE() << "a handler that is not a table's was taken";
        }
        catch (const xInternalError& e)
        {
            EXPECT_EQ(0x99513u, e.get_ErrorCode());
            EXPECT_EQ("Dumper_XML_Table::DoDump", AsciiOf(e.get_Param(1)));
        }
    }
    CloseFile(file);
    // Unlike a refused dump kind, a refused handler leaves not even a signature behind.
    EXPECT_EQ("", ReadBytes("table.xml"));
}

TEST_F(DumperXmlTest, AnEncodingWithoutConverterIsRefused)
{
    const smart_ptr<I_FileIterator> file = OpenFile("db.xml", true);
    try
    {
        // The constructor itself throws: the converter is looked up when the dumper is made,
        // before any DoDump.
        const smart_ptr<Dumper_XML_Database> dumper(
            new Dumper_XML_Database(file, kDumpStructure, true, kOS_Unix, String("no-such-encoding")));
        ADD_FAILURE() << "the dumper was made";
    }
    catch (const xInternalError& e)
    {
        EXPECT_EQ(0x99513u, e.get_ErrorCode());
        EXPECT_EQ("no-such-encoding", AsciiOf(e.get_Param(1)));
    }
    // Runs after the catch as well, because the test opened the file and has to close it whether
    // or not a dumper was made.
    CloseFile(file);
}

TEST_F(DumperXmlTest, TheTypeDeclarationsNameTheRootOfTheirDumper)
{
    const smart_ptr<I_FileIterator> file = OpenFile("dtd.xml", true);
    const smart_ptr<Dumper_XML_Table> dumper(new Dumper_XML_Table(file, kDumpStructure, true, kOS_Unix, ""));
    // The declarations need no handler and no preceding DoDump.
    dumper->DumpDTD();
    CloseFile(file);
    const std::string text = AsciiOf(ReadBytes("dtd.xml"));
    // The bytes are read from 0 here, not from 2, so a match at position 0 also shows that no
    // signature comes before the XML declaration.
    EXPECT_EQ(0u,
              text.find("<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\" ?>\n\n<!DOCTYPE BaseObject [\n"));
    EXPECT_NE(std::string::npos, text.find("<!ELEMENT BaseObject (BaseObjectDesc, BaseObjectData)>\n"));
    EXPECT_NE(std::string::npos, text.find("<!ATTLIST Field\n\tName\tCDATA \t#REQUIRED\n>\n"));
    // The blank after the name keeps the search from matching longer names that begin with
    // Database.
    EXPECT_EQ(std::string::npos, text.find("<!ELEMENT Database "));
    // The searched ending is five characters long, so finding it at size - 5 means that nothing
    // follows it.
    EXPECT_EQ(text.size() - 5, text.rfind("]>\n\n\n"));
}

} // namespace
} // namespace qmx
