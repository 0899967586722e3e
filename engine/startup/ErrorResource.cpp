/*
 * Fills the message texts of the two error maps from XML files read with expat. LoadErrorResource
 * chooses the folder and loads one file per map; LoadErrorResourceFile feeds each file to the
 * parser in chunks. The handlers share one ParseState: the start of a SQLSTATE picks the row,
 * character data gathers the text, and the end of a MESSAGE stores it in that row. The rows own
 * their texts as arrays from new[], which FreeErrorResource releases. Without gComponentsPath
 * nothing is loaded.
 */
#include "engine/startup/ErrorResource.h"

#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/errors/ErrorMap.h"
#include "base/errors/ZsqlErrorMap.h"
#include "base/errors/xException.h"
#include "base/io/File_Posix.h"
#include "base/io/I_Location.h"
#include "base/text/String.h"
#include "base/text/TextRoutines.h"
#include "engine/startup/ZelkovaInit.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFileNotFound = 0x59502;
constexpr uint32_t kErrInsufficientMemory = 0x53502;
constexpr uint32_t kChunkSize = 8192;

enum EElementKind : int32_t
{
    kElement_None = -1,
    kElement_Group = 0,
    kElement_SqlClass = 1,
    kElement_SqlState = 2,
    kElement_Message = 3
};

// What the handlers pass on to each other. The row belongs to the map and is only borrowed; while
// it is null, a message is read and dropped.
struct ParseState
{
    int32_t kind = kElement_None;
    ErrorEntry* row = nullptr;
    String text;
    ErrorEntryFinder finder = nullptr;
};

int32_t KindOf(const XML_Char* name)
{
    // Indexed by EElementKind, so the names must stand in the order of its values, GROUP at 0 to
    // MESSAGE at 3. The comparison is case-sensitive.
    static const char* const kNames[] = {"GROUP", "SQLCLASS", "SQLSTATE", "MESSAGE"};
    for (int32_t kind = kElement_Group; kind <= kElement_Message; ++kind)
        if (std::strcmp(name, kNames[kind]) == 0)
            return kind;
    return kElement_None;
}

// What a 32-bit strtoul gives: values beyond 32 bits saturate.
uint32_t ParseHexCode(const char* text)
{
    // strtoull sets errno only on failure, so an ERANGE left from earlier must be cleared first.
    // "59502" gives 0x59502, "1FFFFFFFF" gives 0xFFFFFFFF, and text without hex digits gives 0.
    errno = 0;
    const unsigned long long value = std::strtoull(text, nullptr, 16);
    if (errno == ERANGE || value > 0xFFFFFFFFull)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(value);
}

void XMLCALL OnStartElement(void* data, const XML_Char* name, const XML_Char** attributes)
{
    ParseState& state = *static_cast<ParseState*>(data);
    state.kind = KindOf(name);
    if (state.kind != kElement_SqlState)
        return;
    // Reset first, so that a SQLSTATE without attributes does not send its message to the row
    // before. Expat passes names and values in turn, ended by null: entry 1 is the value of the
    // first attribute, whatever its name.
    state.row = nullptr;
    if (attributes[0] != nullptr && attributes[1] != nullptr)
        state.row = state.finder(ParseHexCode(attributes[1]));
}

void XMLCALL OnCharacterData(void* data, const XML_Char* text, int length)
{
    ParseState& state = *static_cast<ParseState*>(data);
    // Expat may deliver one text in several pieces, as at a chunk's end, so each is appended. The
    // pieces are not null-terminated, hence the length.
    if (state.kind == kElement_Message && length > 0)
        state.text += String(text, length, GetConverter_UTF8());
}

void XMLCALL OnEndElement(void* data, const XML_Char* name)
{
    ParseState& state = *static_cast<ParseState*>(data);
    // Taken again from the closing name, because an element nested in the message would have
    // changed it.
    state.kind = KindOf(name);
    if (state.kind != kElement_Message)
        return;
    if (state.row)
    {
        const int32_t length = state.text.length();
        UChar* message = new UChar[static_cast<size_t>(length) + 1];
        std::copy(state.text.c_str(), state.text.c_str() + length, message);
        message[length] = 0;
        // A text already in the row is replaced, not leaked, when the resource is loaded again or
        // a code comes twice.
        delete[] state.row->message;
        state.row->message = message;
    }
    // Cleared also when there was no row; otherwise the text would run into the next message.
    state.text.clear();
    state.kind = kElement_None;
}

// Lets unique_ptr free the parser on every way out, a thrown read or parse error included.
struct ParserDeleter
{
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

// Positions count from 0. Each pointer is set to null after its text is freed, so a second call
// does no harm and the texts can be loaded again.
void FreeMessages(ErrorEntry* (*entryAt)(uint32_t), uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        ErrorEntry* row = entryAt(i);
        delete[] row->message;
        row->message = nullptr;
    }
}

} // namespace

void LoadErrorResourceFile(const String& path, ErrorEntryFinder finder)
{
    if (!gComponentsPath)
        return;
    smart_ptr<I_Location> location = gComponentsPath->get_ChildLocation(path);
    if (!location)
    {
        String full(*gComponentsPath->get_Path());
        full += path;
        throw xOSFileError(kErrFileNotFound, full.c_str());
    }
    smart_ptr<I_File> file(new File_Posix);
    file->put_Location(location);
    file->Open();

    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
    if (!parser)
        throw xInsufficientError(kErrInsufficientMemory);
    // The parser keeps only a pointer to this, so it must live until the last XML_Parse call has
    // returned.
    ParseState state;
    state.finder = finder;
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), OnStartElement, OnEndElement);
    XML_SetCharacterDataHandler(parser.get(), OnCharacterData);

    // A chunk shorter than the buffer is the last; after a file whose length is a
    // multiple of the buffer, an empty chunk tells the parser the document ended.
    std::unique_ptr<char[]> buffer(new char[kChunkSize]);
    // A file of 10000 bytes is read as 8192 and 1808; one of 16384 as 8192, 8192 and 0.
    for (uint64_t position = 0;; position += kChunkSize)
    {
        const uint32_t count = file->Read(buffer.get(), position, kChunkSize);
        const bool last = count < kChunkSize;
        if (XML_Parse(parser.get(), buffer.get(), static_cast<int>(count), last) == XML_STATUS_ERROR)
        {
            const XML_Error error = XML_GetErrorCode(parser.get());
            std::string text = XML_ErrorString(error);
            text += ", line: " + std::to_string(XML_GetCurrentLineNumber(parser.get()));
            text += ", position " + std::to_string(XML_GetCurrentColumnNumber(parser.get()));
            // The exception's code is expat's own error number, not a code of the error maps.
            throw xExternalError(static_cast<uint32_t>(error), text.c_str());
        }
        if (last)
            break;
    }
    file->Close();
}

void LoadErrorResource(const UChar* folder)
{
    try
    {
        String base = (folder && folder[0] != 0) ? String(folder) : String("zresources/english/");
        // The file name is appended directly, so the folder must end in a delimiter. String(base)
        // is a copy, which leaves base unchanged for the second file. Both loads share one try: if
        // the first throws, the second file is not read, and the texts stored until then stay.
        LoadErrorResourceFile(String(base) += "kernel_errors.xml",
                              static_cast<ErrorEntry* (*)(uint32_t)>(FindErrorEntry));
        LoadErrorResourceFile(String(base) += "sql_errors.xml",
                              static_cast<ErrorEntry* (*)(uint32_t)>(zsql::FindErrorEntry));
    }
    catch (...)
    {
        // Start-up goes on without (some of) the texts: exceptions then carry
        // their codes and parameters with empty messages.
    }
}

// Message pointers taken from the maps earlier are no longer valid after this.
void FreeErrorResource()
{
    FreeMessages(GetErrorMapEntry, GetErrorMapSize());
    FreeMessages(zsql::GetErrorMapEntry, zsql::GetErrorMapSize());
}

} // namespace qmx
