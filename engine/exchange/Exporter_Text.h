// qmx::Exporter_Text: writes the records of a table as delimited text (the
// exporter of format kind 0), one line per record, after an optional line of
// column names. It never moves the table: it writes the current record.
//
// Settings: "FieldDelimiter" (","), "RecordDelimiter" ("\r\n"), "Encoding" (empty)
// and "HasColumnHeader" (false). Format:
//   - the encoding's Unicode signature (FF FE for an empty name, "UTF-16", "UTF16");
//   - with the header, each field name in quotation marks;
//   - per record, each column's text, separated by the field delimiter and ended
//     by the record delimiter. A NULL is an empty column; String, VarChar and Text
//     values are quoted, with a backslash before each quotation mark and each
//     backslash inside; the bytes of a Fixed Binary, VarBinary, BLOB or Picture
//     value are quoted as two upper-case hexadecimal digits a byte ("" for no
//     bytes), so that no byte can end a column or a line; every other value is
//     written in its exchange text (base/values/ExchangeText.h).
// Lines are built in UTF-16 and written as little-endian UTF-16 for the empty name,
// "UTF-16" and "UTF16" (any case), else converted into the named encoding.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/exchange/I_Exporter.h"

namespace qmx
{

class I_Converter;
class I_Field;
class I_FileIterator;
class I_PropertyContainer;
class I_Table;
class I_Value;

class Exporter_Text : public I_Exporter
{
    QMX_IMPLEMENT_UNKNOWN

public:
    Exporter_Text(smart_ptr<I_Table> table, smart_ptr<I_FileIterator> iterator,
                  smart_ptr<const I_PropertyContainer> properties);
    ~Exporter_Text() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // The signature and, when asked for, the header line.
    void PrepareToExport() override;
    void ExportSingleRecord() override;

private:
    void ProcessProperties(const I_PropertyContainer* properties);
    // Ends the line built so far (the last field delimiter goes, the record
    // delimiter follows) and writes it.
    void EndLine();
    void Write();
    void AppendQuoted(const String& text);

    // How a column's value is written.
    enum class EColumn
    {
        kPlain,
        kText,
        kBytes,
        kBlob
    };
    struct Column
    {
        // The field owns the value and refreshes it as the current record moves.
        I_Value* value;
        I_Field* field;
        EColumn kind;
    };
    // A text column's value, quoted. Throws xInternalError ERR_INTERNAL_INVALID_PARAMETER
    // (0x99513), naming the field, for half of a surrogate pair when the line is
    // converted: no encoding but UTF-16 carries it.
    void AppendText(const Column& column);
    void AppendHex(const uint8_t* bytes, uint32_t count);

    smart_ptr<I_FileIterator> mIterator;
    smart_ptr<I_Table> mTable;
    String mLine;
    I_Converter* mConverter = nullptr;
    bool mPlainUtf16 = true;
    String mFieldDelimiter;
    String mRecordDelimiter;
    String mEncoding;
    bool mHasColumnHeader = false;
    uint16_t mColumnCount = 0;
    std::vector<Column> mColumns;
    // A BLOB's bytes, kept between records.
    std::vector<char> mBlobBytes;
    // Little-endian bytes of a plain UTF-16 line, kept between lines.
    std::vector<char> mBytes;
};

I_Exporter* CreateTextExporter(smart_ptr<I_Table> table, smart_ptr<I_FileIterator> iterator,
                               smart_ptr<const I_PropertyContainer> properties);

} // namespace qmx
