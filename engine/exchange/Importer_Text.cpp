/*
 * Reads a delimited text file into a table one line per ImportOneRecord call, or only counts the
 * columns of the first line. The constructor configures the lexer and keeps, per table field, the
 * value object and, for blob fields, the blob interface; both vectors are indexed by the 0-based
 * column. Texts from the lexer are written through these into the table's blanked record, which a
 * record delimiter or the end of the data then adds. A value or record that fails is logged under
 * the running line number and does not end the import. Whether texts are stored at all depends on
 * the data mode, which is off while the header line is read.
 */
#include "engine/exchange/Importer_Text.h"

#include <memory>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/object/I_TypedFields.h"
#include "base/sets/ArraySet.h"
#include "base/text/HexDump.h"
#include "base/values/ExchangeText.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/exchange/ExchangeSettings.h"

namespace qmx
{

namespace
{

constexpr auto kAccessBlank = static_cast<EValueAccess>(1);
constexpr auto kAccessValue = static_cast<EValueAccess>(2);
// The last column index a line may reach.
constexpr uint32_t kMaxColumnIndex = 0xFFFE;
constexpr uint32_t kAffectedCapacity = 100;
constexpr uint32_t kSkippedCapacity = 10;
constexpr uint32_t kTypeFirstInteger = kTypeByte;
constexpr uint32_t kTypeLastInteger = kTypeULLong;

bool IsDigit(UChar unit)
{
    return unit >= u'0' && unit <= u'9';
}

// Steps over digits; true when there was at least one.
bool Digits(const UChar*& at, const UChar* end)
{
    // The caller's pointer moves to the first unit that is not a digit; when the result is false
    // it has not moved.
    const UChar* const start = at;
    while (at < end && IsDigit(*at))
        ++at;
    return at > start;
}

// The word must be given in lower case: setting bit 0x20 folds only the text, so I (0x49) becomes
// i (0x69). The whole text has to be used up, so "info" does not match "inf".
bool SameLetters(const UChar* at, const UChar* end, const char* word)
{
    for (; *word; ++word, ++at)
        if (at == end || (*at | 0x20) != *word)
            return false;
    return at == end;
}

// The number classes read any text as far as it looks like a number and give 0 for
// the rest, so a text that is not a number would be stored as a number nobody
// wrote. Spaces around the number are allowed; real numbers may be written with a
// fraction and an exponent, or as inf and nan.
bool IsNumberText(uint32_t type, const UChar* at, const UChar* end)
{
    while (at < end && *at == u' ')
        ++at;
    while (end > at && end[-1] == u' ')
        --end;
    if (at < end && (*at == u'-' || *at == u'+'))
        ++at;
    // Type codes below kTypeFloat count as integers here and take digits only: "12.0" stops at the
    // point and is refused, as is an empty text.
    if (type < kTypeFloat)
        return Digits(at, end) && at == end;
    if (SameLetters(at, end, "inf") || SameLetters(at, end, "infinity") || SameLetters(at, end, "nan"))
        return true;
    bool digits = Digits(at, end);
    if (at < end && *at == u'.')
    {
        ++at;
        // Digits has to be called first, because it also moves past the fraction. With the
        // operands swapped, "1.5" would skip the call and fail on the unread 5. "5." and ".5"
        // pass, while "." has no digit on either side and fails.
        digits = Digits(at, end) || digits;
    }
    if (!digits)
        return false;
    if (at < end && (*at == u'e' || *at == u'E'))
    {
        ++at;
        if (at < end && (*at == u'-' || *at == u'+'))
            ++at;
        // An exponent sign or letter without digits, as in "1e" or "1e+", makes the whole text no
        // number.
        if (!Digits(at, end))
            return false;
    }
    return at == end;
}

// "LINE. COLUMN: column. Reason: reason"
String ColumnWarning(uint32_t line, uint32_t column, const String& reason)
{
    // Line and column both count from 0: a bad second value on the first line gives "0. COLUMN: 1.
    // Reason: ...".
    String message;
    message.addUInt(line);
    message += ". COLUMN: ";
    message.addUInt(column);
    message += ". Reason: ";
    message += reason;
    return message;
}

bool IsNumberType(uint32_t type)
{
    return (type >= kTypeFirstInteger && type <= kTypeLastInteger) || type == kTypeFloat || type == kTypeDouble;
}

bool IsHexDigit(UChar unit)
{
    return IsDigit(unit) || (unit >= u'A' && unit <= u'F') || (unit >= u'a' && unit <= u'f');
}

// Whole pairs of hexadecimal digits and nothing else.
bool IsPackedHex(const UChar* at, const UChar* end)
{
    // An empty text passes, since zero digits are zero whole pairs; StoreBytes relies on this to
    // store a value without bytes.
    if ((end - at) % 2 != 0)
        return false;
    for (; at < end; ++at)
        if (!IsHexDigit(*at))
            return false;
    return true;
}

} // namespace

Importer_Text::Importer_Text(smart_ptr<I_Table> table, smart_ptr<I_Location> location,
                             smart_ptr<const I_PropertyContainer> properties)
    : mTable(std::move(table)), mLocation(std::move(location)), mFieldDelimiter(","), mRecordDelimiter("\r\n"),
      mEncoding("UTF-16"), mAffected(new ArraySet(kAffectedCapacity))
{
    ProcessProperties(properties.get());
    // Must follow ProcessProperties, which reads the header setting.
    mDataMode = !mHasColumnHeader;
    if (!mTable)
        return;
    const uint16_t count = mTable->get_FieldCount();
    mValues.reserve(count);
    for (uint16_t i = 1; i <= count; ++i)
    {
        // Fields are numbered from 1 and the vectors from 0, so field 1 lands in entry 0. A null
        // is pushed for fields without a blob to keep both vectors in step.
        const smart_ptr<I_Field> field = mTable->get_Field(i);
        const uint32_t type = field->get_Type();
        mValues.push_back(field->get_Value(kAccessValue));
        mBlobs.push_back(type == kTypeBLOB || (type >= kTypePicture && type <= kTypeMovie)
                             ? static_cast<I_FldBlob*>(field->QueryInterface(IID_I_FldBlob))
                             : nullptr);
    }
}

Importer_Text::~Importer_Text() = default;

const INTERFACE_ITEM* Importer_Text::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Importer, OffsetOf<I_Importer>(this)}, {0, 0}};
    return table;
}

smart_ptr<ArraySet> Importer_Text::get_AffectedRecords() const
{
    return mAffected;
}

// Null until the first line is skipped, unlike the affected records, whose set exists from
// construction.
smart_ptr<ArraySet> Importer_Text::get_SkippedRows() const
{
    return mSkipped;
}

void Importer_Text::ProcessProperties(const I_PropertyContainer* properties)
{
    ReadStringSetting(properties, "FieldDelimiter", mFieldDelimiter);
    ReadStringSetting(properties, "RecordDelimiter", mRecordDelimiter);
    ReadStringSetting(properties, "Encoding", mEncoding);
    ReadBoolSetting(properties, "HasColumnHeader", mHasColumnHeader);
    // Encoding and location come before Reset, because a signature found in the file overrides the
    // encoding given here.
    mLexer.put_Encoding(EncodingNameA(mEncoding).c_str());
    mLexer.put_Location(mLocation);
    mLexer.Reset();
    mLexer.put_ColDelimiter(mFieldDelimiter.c_str());
    mLexer.put_RecDelimiter(mRecordDelimiter.c_str());
}

// Counts delimiters, not texts: "a,b,c" with a record delimiter has two field delimiters plus the
// line's end, so three columns. An empty first line counts as one column, an empty file as none.
bool Importer_Text::MakeAnalyze()
{
    uint32_t columns = 0;
    mLexer.Reset();
    for (;;)
    {
        const ImporterText_Lexer::EToken token = mLexer.NextToken();
        if (token == ImporterText_Lexer::kTokenFieldDelimiter)
            ++columns;
        else if (token == ImporterText_Lexer::kTokenRecordDelimiter)
        {
            ++columns;
            break;
        }
        else if (token == ImporterText_Lexer::kTokenEnd)
        {
            // A first line ended by the end of the data: its last column has no delimiter after it.
            if (columns > 0 || mLexer.get_TokenTextLen() > 0 || mLexer.get_TokenIsQuoted())
                ++columns;
            break;
        }
    }
    // Clamped because the cast alone would wrap: 70000 columns would become 4464.
    mColumnCount = static_cast<uint16_t>(columns > 0xFFFF ? 0xFFFF : columns);
    mLexer.Reset();
    return true;
}

// A false result ends the import but does not mean that nothing was added: a last line without a
// record delimiter is stored first and then gives false. A refused record still gives true, so the
// caller goes on with the next line.
bool Importer_Text::ImportOneRecord()
{
    if (!mTable)
        return false;
    // Columns that the line leaves out or marks NULL must not keep the previous line's values.
    mTable->SetBlank(kAccessBlank);
    uint32_t column = 0;
    for (;;)
    {
        switch (mLexer.NextToken())
        {
        case ImporterText_Lexer::kTokenText:
            // Only a field delimiter advances the column, so "a,,c" fills columns 0 and 2 and
            // leaves column 1 blank.
            StoreToken(column);
            break;
        case ImporterText_Lexer::kTokenFieldDelimiter:
            if (++column > kMaxColumnIndex)
            {
                // Reading stops here; the line is reported rather than dropped unseen.
                SkipLine("Value was not imported. LINE", ColumnWarning(mLine, column, String("too many columns")));
                return false;
            }
            break;
        case ImporterText_Lexer::kTokenRecordDelimiter:
            if (mDataMode)
                AddTheRecord();
            else
                mDataMode = true;
            // Raised only after the record is added, so that a warning from AddTheRecord carries
            // the number of its own line.
            ++mLine;
            return true;
        case ImporterText_Lexer::kTokenEnd:
        {
            // A last line without a record delimiter counts when anything was read on it.
            const bool pending = mLexer.get_TokenTextLen() > 0 || mLexer.get_TokenIsQuoted();
            // A file that ends with a record delimiter arrives here at column 0 with nothing
            // pending and must not produce an extra blank record.
            if (!mDataMode || (column == 0 && !pending))
                return false;
            if (mLexer.get_InQuotes())
            {
                // The open quotation took in the rest of the file: nothing of the line is kept.
                SkipLine("Value was not imported. LINE",
                         ColumnWarning(mLine, column, String("the quotation mark is not closed")));
                return false;
            }
            // The end token carries the last text itself, with no text token before it, so it is
            // stored here.
            StoreToken(column);
            AddTheRecord();
            return false;
        }
        default:
            return false;
        }
    }
}

void Importer_Text::StoreToken(uint32_t column)
{
    // Header texts, columns past the table's last field and the NULL marker are dropped. With
    // three fields, column 3 gives 4 > 3 and is ignored; a NULL leaves the field as SetBlank made
    // it.
    if (!mDataMode || column + 1 > mValues.size() || mLexer.get_TokenIsNull())
        return;
    const UChar* text = mLexer.get_TokenTextU();
    const UChar* const end = text + mLexer.get_TokenTextLen();
    I_Value& value = *mValues[column];
    const uint32_t type = value.get_Type();
    if (mBlobs[column] || type == kTypeFixedBinary || type == kTypeVarBinary)
    {
        if (!StoreBytes(column))
            SkipLine("Value was not imported. LINE",
                     ColumnWarning(mLine, column, String("the text is not hexadecimal bytes")));
        return;
    }
    if (IsNumberType(type) && !IsNumberText(type, text, end))
    {
        // Only this value is given up. The rest of the line is still read and its record added, so
        // a line can be listed as skipped although its record is in the table.
        SkipLine("Value was not imported. LINE", ColumnWarning(mLine, column, String("the text is not a number")));
        return;
    }
    try
    {
        // A date in the form the exporter writes reads the same in every date format.
        PutExchangeText(value, text, end);
    }
    catch (const xException& error)
    {
        SkipLine("Value was not imported. LINE", ColumnWarning(mLine, column, error.get_ErrorString()));
    }
    catch (...)
    {
        SkipLine("Unknown exception catched during import of text file at LINE", String().addUInt(mLine));
    }
}

bool Importer_Text::StoreBytes(uint32_t column)
{
    const UChar* text = mLexer.get_TokenTextU();
    const UChar* const end = text + mLexer.get_TokenTextLen();
    if (!IsPackedHex(text, end))
        return false;
    // Counts hexadecimal digits going in and is used as the number of bytes after the conversion:
    // "0AFF" is 4 digits for 2 bytes.
    uint32_t count = static_cast<uint32_t>(end - text);
    const std::unique_ptr<uint8_t[]> bytes(count > 0 ? DataFromHexString(text, count) : nullptr);
    // With no buffer the count must be 0, so that the null pointer is never paired with a length.
    if (!bytes)
        count = 0;
    const char* const first = reinterpret_cast<const char*>(bytes.get());
    if (I_FldBlob* blob = mBlobs[column])
    {
        blob->WriteData(first, count);
        return true;
    }
    I_Value& value = *mValues[column];
    value.put_String(first, first + count);
    // The column is there, so the value is not NULL, even with no bytes.
    value.put_IsNull(false);
    return true;
}

void Importer_Text::AddTheRecord()
{
    try
    {
        // When AddRecord throws, nothing is appended; the line goes to the skipped rows instead
        // and the import continues.
        mAffected->Append(mTable->AddRecord());
    }
    catch (const xException& error)
    {
        String message;
        message.addUInt(mLine);
        message += ". Reason: ";
        message += error.get_ErrorString();
        SkipLine("Exception catched during import of the record at line", message);
    }
    catch (...)
    {
        SkipLine("Unknown exception catched during import of text file at line", String().addUInt(mLine));
    }
}

void Importer_Text::SkipLine(const char* warning, const String& text)
{
    if (!mSkipped)
        mSkipped = new ArraySet(kSkippedCapacity);
    // One entry per line, however many of its values failed.
    if (mSkipped->get_IsEmpty() || mSkipped->get_End()[-1] != mLine)
        mSkipped->Append(mLine);
    LogWarning(warning, text.c_str(), true);
}

I_Importer* CreateTextImporter(smart_ptr<I_Table> table, smart_ptr<I_Location> location,
                               smart_ptr<const I_PropertyContainer> properties)
{
    // The constructor opens the file, so its errors leave through this call. Nothing here keeps
    // the new object; the caller has to take hold of it.
    return new Importer_Text(std::move(table), std::move(location), std::move(properties));
}

} // namespace qmx
