/*
 * Turns the table's current record into one line of delimited text and passes its bytes to the
 * file iterator. The constructor reads the settings and sorts the columns by how their values are
 * written, so that the record loop only has to switch on that kind. PrepareToExport must come
 * before the first record, because it writes the signature and chooses between plain UTF-16 and a
 * converter. Header and records are both built in mLine, where a field delimiter follows every
 * column, and both leave through EndLine and Write.
 */
#include "engine/exchange/Exporter_Text.h"

#include "base/errors/xException.h"
#include "base/io/I_Property.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/object/I_TypedFields.h"
#include "base/text/Converters.h"
#include "base/text/HexDump.h"
#include "base/text/I_Converter.h"
#include "base/text/TextRoutines.h"
#include "base/values/ExchangeText.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/exchange/ExchangeSettings.h"
#include "engine/storage/files/I_FileIterator.h"
#include "engine/storage/files/UnicodeSignature.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER
constexpr UChar kQuote = u'"';
constexpr UChar kBackslash = u'\\';

// Any other name, "UTF-16LE" included, goes through a converter.
bool IsPlainUtf16Name(const String& name)
{
    return name.isEmpty() || name.caseCompare("UTF-16") == 0 || name.caseCompare("UTF16") == 0;
}

} // namespace

Exporter_Text::Exporter_Text(smart_ptr<I_Table> table, smart_ptr<I_FileIterator> iterator,
                             smart_ptr<const I_PropertyContainer> properties)
    : mIterator(std::move(iterator)), mTable(std::move(table)), mFieldDelimiter(","), mRecordDelimiter("\r\n")
{
    // Comes after the initializer list has set the default delimiters, since an absent setting
    // leaves them alone.
    ProcessProperties(properties.get());
    mColumnCount = mTable->get_FieldCount();
    for (uint16_t i = 1; i <= mColumnCount; ++i)
    {
        // Fields are numbered from 1. Raw pointers are kept for all records, so the table has to
        // keep these field objects while the exporter is in use.
        I_Field* field = mTable->get_Field(i).get();
        I_Value* value = field->get_Value().get();
        const uint32_t type = value ? value->get_Type() : 0;
        const uint32_t fieldType = field->get_Type();
        EColumn kind = EColumn::kPlain;
        if (type == kTypeString || type == kTypeVarChar || type == kTypeText)
            kind = EColumn::kText;
        else if (type == kTypeFixedBinary || type == kTypeVarBinary)
            kind = EColumn::kBytes;
        else if ((fieldType == kTypeBLOB || (fieldType >= kTypePicture && fieldType <= kTypeMovie)) &&
                 field->QueryInterface(IID_I_FldBlob))
            kind = EColumn::kBlob;
        mColumns.push_back({value, field, kind});
    }
}

Exporter_Text::~Exporter_Text()
{
    delete mConverter;
}

const INTERFACE_ITEM* Exporter_Text::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Exporter, OffsetOf<I_Exporter>(this)}, {0, 0}};
    return table;
}

void Exporter_Text::ProcessProperties(const I_PropertyContainer* properties)
{
    ReadStringSetting(properties, "FieldDelimiter", mFieldDelimiter);
    ReadStringSetting(properties, "RecordDelimiter", mRecordDelimiter);
    ReadStringSetting(properties, "Encoding", mEncoding);
    ReadBoolSetting(properties, "HasColumnHeader", mHasColumnHeader);
}

void Exporter_Text::PrepareToExport()
{
    WriteUnicodeSignature(mEncoding, mIterator);
    mPlainUtf16 = IsPlainUtf16Name(mEncoding);
    // Needed before the header line, which Write already converts. A second call keeps the
    // converter made by the first.
    if (!mPlainUtf16 && !mConverter)
        mConverter = CreateConverter(EncodingNameA(mEncoding).c_str());
    if (!mHasColumnHeader)
        return;
    mLine.clear();
    for (uint16_t i = 1; i <= mColumnCount; ++i)
    {
        mLine += kQuote;
        mLine += mTable->get_Field(i)->get_Name();
        mLine += kQuote;
        mLine += mFieldDelimiter;
    }
    EndLine();
}

void Exporter_Text::AppendQuoted(const String& text)
{
    mLine += kQuote;
    const int32_t length = text.length();
    const UChar* units = length > 0 ? text.getBuffer() : nullptr;
    int32_t from = 0;
    for (int32_t i = 0; i < length; ++i)
    {
        if (units[i] != kQuote && units[i] != kBackslash)
            continue;
        // Copies the run before the special unit, then adds the backslash; the unit itself stays
        // at `from` and goes out with the next run. For a"b the steps add a, then \, then "b,
        // which gives "a\"b" with the outer quotes.
        mLine.append(units + from, i - from);
        mLine += kBackslash;
        from = i;
    }
    if (length > from)
        mLine.append(units + from, length - from);
    mLine += kQuote;
}

void Exporter_Text::AppendText(const Column& column)
{
    const String text = column.value->get_String(-1);
    // Tested per column because Write sees only the whole line and could no longer name the field.
    if (!mPlainUtf16 && HasUnpairedSurrogate(text))
    {
        String message("field \"");
        message += column.field->get_Name();
        message += "\": a character that the encoding cannot carry";
        throw xInternalError(kErrInvalidParameter, message.c_str());
    }
    AppendQuoted(text);
}

void Exporter_Text::AppendHex(const uint8_t* bytes, uint32_t count)
{
    mLine += kQuote;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Two table characters per byte, high digit first: the byte 0x0A becomes 0A.
        mLine += static_cast<UChar>(gHexByteTexts[bytes[i]][0]);
        mLine += static_cast<UChar>(gHexByteTexts[bytes[i]][1]);
    }
    mLine += kQuote;
}

void Exporter_Text::ExportSingleRecord()
{
    mLine.clear();
    for (const Column& column : mColumns)
    {
        if (column.kind == EColumn::kBlob)
        {
            if (!column.field->get_IsNull())
            {
                const I_FldBlob* blob = static_cast<const I_FldBlob*>(column.field->QueryInterface(IID_I_FldBlob));
                // Sized anew for each record, and only the count that ReadData returns is written.
                // A BLOB without bytes still gets its pair of quotes, which tells it from a NULL,
                // where nothing is added.
                mBlobBytes.resize(blob->get_DataSize());
                const uint32_t count =
                    mBlobBytes.empty() ? 0
                                       : blob->ReadData(mBlobBytes.data(), static_cast<uint32_t>(mBlobBytes.size()));
                AppendHex(reinterpret_cast<const uint8_t*>(mBlobBytes.data()), count);
            }
        }
        else if (column.value && !column.value->get_IsNull())
        {
            if (column.kind == EColumn::kBytes)
                AppendHex(static_cast<const uint8_t*>(column.value->begin()), column.value->get_Length());
            else if (column.kind == EColumn::kText)
                AppendText(column);
            else
                // Numbers and dates in the text that reads back to the same value anywhere.
                mLine += ExchangeText(*column.value);
        }
        // Added after a NULL too, so that the columns behind it keep their places.
        mLine += mFieldDelimiter;
    }
    EndLine();
}

void Exporter_Text::EndLine()
{
    // Takes off the delimiter behind the last column: with "," the line a,b, becomes a,b before
    // the record delimiter is added. A table without columns has no such delimiter, and an empty
    // delimiter leaves nothing to cut.
    const int32_t cut = mLine.length() >= mFieldDelimiter.length() ? mFieldDelimiter.length() : mLine.length();
    if (mColumnCount > 0 && cut > 0)
        mLine.remove(mLine.length() - cut, cut);
    mLine += mRecordDelimiter;
    Write();
}

void Exporter_Text::Write()
{
    const int32_t length = mLine.length();
    if (mPlainUtf16 || !mConverter)
    {
        const UChar* units = mLine.getBuffer();
        mBytes.resize(2 * static_cast<size_t>(length));
        for (int32_t i = 0; i < length; ++i)
        {
            // The low byte goes first whatever the byte order of the machine: 0x20AC is written as
            // AC 20.
            mBytes[2 * i] = static_cast<char>(units[i] & 0xFF);
            mBytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
        }
        mIterator->Write(mBytes.data(), static_cast<uint32_t>(mBytes.size()));
        return;
    }
    // The check runs ahead of the write, so a throw from it keeps this line out of the file.
    const StFromUTF16 converted(mLine.getBuffer(), length, mConverter);
    // A substitute for a character that the encoding cannot carry would import as
    // another text.
    converted.CheckReadsBackAs(mLine);
    mIterator->Write(converted.c_str(), static_cast<uint32_t>(converted.length()));
}

I_Exporter* CreateTextExporter(smart_ptr<I_Table> table, smart_ptr<I_FileIterator> iterator,
                               smart_ptr<const I_PropertyContainer> properties)
{
    return new Exporter_Text(std::move(table), std::move(iterator), std::move(properties));
}

} // namespace qmx
