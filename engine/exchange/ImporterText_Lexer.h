// qmx::ImporterText_Lexer: cuts a delimited text file into column texts and
// delimiters. The file is read in pieces of at most 4096 bytes and converted to
// UTF-16 as it is read; the converted units wait in a buffer from which the lexer
// takes them, so a text, a delimiter or an escape may lie across two pieces and a
// character's bytes may be split between them.
//
// Text rules: outside quotation marks a column text ends before the first field or
// record delimiter (the field delimiter is tried first). A quotation mark that
// begins a text opens a quoted text, in which delimiters are ordinary units, two
// quotation marks or a backslash and a quotation mark give one quotation mark, two
// backslashes give one backslash, and a lone quotation mark closes the quotes. The
// unquoted text NULL is the NULL marker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/object/noncopyable.h"
#include "base/object/smart_ptr.h"
#include "base/text/UChar.h"

namespace qmx
{

class I_Converter;
class I_File;
class I_Location;

class ImporterText_Lexer : public noncopyable
{
public:
    enum EToken : int32_t
    {
        kTokenText = 0,           // one column's text (empty only when it was quoted)
        kTokenFieldDelimiter = 1,
        kTokenRecordDelimiter = 2,
        kTokenEnd = 3,            // end of the data; the text holds what was pending
        kTokenNone = 4            // before the first token
    };

    // Bytes read from the file at a time.
    static constexpr uint32_t kChunkBytes = 4096;

    ImporterText_Lexer();
    ~ImporterText_Lexer();

    // The encoding of a file without a Unicode signature. "UTF-16", "UTF16",
    // "UTF-16LE", "UTF16LE" (any case) and the empty name read little-endian
    // UTF-16 units straight from the file; any other name goes to qmx::CreateConverter.
    void put_Encoding(const char* name);
    // Closes the file read so far and opens the one at the location; errors of the
    // file layer reach the caller.
    void put_Location(smart_ptr<I_Location> location);
    // Zero-terminated; an empty delimiter never matches.
    void put_ColDelimiter(const UChar* text);
    void put_RecDelimiter(const UChar* text);

    // Back to the first byte after the file's Unicode signature. A signature decides
    // the encoding, whatever put_Encoding said.
    void Reset();

    EToken NextToken();

    // The last token's text, zero-terminated, and its length in units.
    const UChar* get_TokenTextU() const { return mText.data(); }
    uint32_t get_TokenTextLen() const { return static_cast<uint32_t>(mText.size() - 1); }
    bool get_TokenIsNull() const { return mIsNull; }
    // The last text was written in quotation marks.
    bool get_TokenIsQuoted() const { return mQuoted; }
    // The data ended inside an open quotation.
    bool get_InQuotes() const { return mInQuotes; }

private:
    // True when at least `count` units wait at the position; reads and converts
    // more of the file as needed.
    bool Fill(size_t count);
    // Appends the next piece of the file, converted, to the units.
    void ReadNextChunk();
    void ConvertBytes(bool last);
    bool DelimiterAt(const std::vector<UChar>& delimiter);
    void MakeConverter();
    void CloseFile();

    smart_ptr<I_File> mFile;
    uint64_t mFileLength = 0;
    uint64_t mFilePos = 0;
    bool mFileDone = true;

    std::string mEncoding = "UTF-16";
    I_Converter* mConverter = nullptr;

    std::vector<UChar> mFieldDelimiter;
    std::vector<UChar> mRecordDelimiter;

    // Bytes read and not yet converted (a character cut by the end of a piece).
    std::vector<char> mBytes;
    // Converted units; those before mPos are used up.
    std::vector<UChar> mUnits;
    size_t mPos = 0;

    // The token's text with a zero unit after it.
    std::vector<UChar> mText;
    bool mIsNull = false;
    bool mQuoted = false;
    bool mInQuotes = false;
};

} // namespace qmx
