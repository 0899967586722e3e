// qmx::zsql::Loader_SQL: reads an SQL dump (or any text of ZSQL statements
// separated by ";") and runs its commands one by one through the SQL database's
// SqlExecute. A failing command is logged and skipped; the next one runs.
//
// Cutting into commands: a ";" ends a command unless it stands inside a quoted
// string ('...', with '' and backslash escapes), a double-quoted identifier
// ("...", with ""), a comment ("--" or "//" to the line end, "/*" to "*/") or a
// block. Blocks are counted with the whole words BEGIN and CASE (raise) and END
// (lowers), in any case and only outside strings, identifiers and comments; END IF,
// END LOOP, END WHILE and END REPEAT leave the count alone and END CASE lowers it
// once. Comments stay in the command that holds them.
//
// The file is read in chunks of 256 bytes (512 for UTF-16 big-endian) decoded into
// one buffer of 256 UTF-16 units; the decoding runs over the file as one stream, so
// a character split by a chunk boundary arrives whole. A byte-order signature at
// the start names the encoding; without one the given encoding is used.
//
// For its whole life the loader switches off the zeroing of object-pointer values
// on a change of field type (qmx::gOnChangeTypeZeroedObjectPtr), so that the
// positions a dump keeps in ULONG columns become object pointers, and switches on
// the ids an INSERT gives an identity column (gInsertKeepsGivenIdentity), so that a
// table's records come back under the ids its dump gives them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"

namespace qmx
{

class I_Converter;
class I_File;
class I_Location;

namespace zsql
{

class I_SqlDatabase;

class Loader_SQL : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    static constexpr uint32_t kBufferUnits = 256;

    // Saves qmx::gOnChangeTypeZeroedObjectPtr and sets it to 0, and
    // gInsertKeepsGivenIdentity and sets it to 1.
    Loader_SQL(const smart_ptr<I_Location>& dump, const smart_ptr<I_SqlDatabase>& database, const String& encoding);
    // Puts the saved flags back.
    ~Loader_SQL() override;

    // Answers only I_Unknown (id 1).
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Runs every command; returns the number that SqlExecute ran without an
    // exception. An xException of a command is logged ("Load SQL Dump: Unexpected
    // SqlExecute() exception:" with its text) and counted as failed; a text after
    // the last ";" that holds more than blanks and comments is logged and counted
    // as failed too. Errors of the file and the converter, and exceptions that are
    // not xExceptions, end the load and pass to the caller.
    uint32_t Load();

    uint32_t get_ExecutedCount() const { return mExecuted; }
    uint32_t get_FailedCount() const { return mFailed; }

private:
    void OpenFile();
    void SetupConverter();
    void CreateConverterIfNeeded(const String& encoding);
    void ReadNextChuck();
    // 0 at the end of input.
    UChar NextChar();
    // The character just read is read again; at the end of input nothing changes.
    void PushBackChar();
    // False when the input holds no further command; the command is in mCommand.
    bool ExtractNextCommand();
    // Appends the rest of a word that starts with `first` and returns it.
    String ReadWord(UChar first);
    // Changes the block depth for the word; the word after END is read here.
    void CountBlockWord(const String& word);
    void CloseFile();

    smart_ptr<I_File> mFile;
    smart_ptr<I_Location> mLocation;
    smart_ptr<I_SqlDatabase> mDatabase;
    String mEncoding;
    // From the file's encoding to UTF-16; null when the file is UTF-16LE.
    std::unique_ptr<I_Converter> mConverter;
    UChar mBuffer[kBufferUnits];
    const UChar* mRead = mBuffer;
    const UChar* mEnd = mBuffer;
    bool mAtEnd = false;
    // Undecoded bytes: those of a chunk that did not fit into the units.
    std::vector<char> mPending;
    String mCommand;
    // Set by a character outside comments and white space.
    bool mHasStatement = false;
    uint32_t mDepth = 0;
    uint32_t mExecuted = 0;
    uint32_t mFailed = 0;
    const bool mSavedZeroing;
    const bool mSavedKeepIdentity;
};

} // namespace zsql
} // namespace qmx
