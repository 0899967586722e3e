// qmx::Importer_Text: reads a delimited text file into a table, one record per
// line (the importer of format kind 0). Made without a table it only counts the
// columns of the file's first line.
//
// Settings: "FieldDelimiter" (",") and "RecordDelimiter" ("\r\n") as the exporter
// has them, so that a file exported without settings imports without them (set
// empty: a line is one column, and the whole file one line); "Encoding" of a file
// without a Unicode signature ("UTF-16" when absent); "HasColumnHeader" (the first
// line holds column names and is not imported).
//
// A Fixed Binary, VarBinary, BLOB or Picture column is read as the exporter writes
// it: two hexadecimal digits a byte (an empty text is no bytes, not NULL).
//
// A value that does not parse (in a number column: a text that is not a number),
// a line whose quotation mark is never closed or a record the table refuses does
// not stop the import: the warning goes to the warnings log and the line's number,
// counted from 0 by record delimiters, to the skipped rows.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/exchange/I_Importer.h"
#include "engine/exchange/ImporterText_Lexer.h"

namespace qmx
{

class I_FldBlob;
class I_Location;
class I_PropertyContainer;
class I_Value;

class Importer_Text : public I_Importer
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Opens the file; errors of the file layer and of the converter reach the caller.
    Importer_Text(smart_ptr<I_Table> table, smart_ptr<I_Location> location,
                  smart_ptr<const I_PropertyContainer> properties);
    ~Importer_Text() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    smart_ptr<I_Table> get_TargetTable() const override { return mTable; }
    // Counts the columns of the first line; the next import starts at the first line.
    bool MakeAnalyze() override;
    uint16_t get_ColumnCount() const override { return mColumnCount; }
    bool FirstRecord() override { return true; }
    bool NextRecord() override { return false; }
    bool PrevRecord() override { return false; }
    // Reads one line and adds it as a record (the header line adds none). False at
    // the end of the data, and always without a table.
    bool ImportOneRecord() override;
    smart_ptr<ArraySet> get_AffectedRecords() const override;
    smart_ptr<ArraySet> get_SkippedRows() const override;

private:
    void ProcessProperties(const I_PropertyContainer* properties);
    void StoreToken(uint32_t column);
    // The token's hexadecimal text into a byte column; false when it is not pairs of
    // hexadecimal digits.
    bool StoreBytes(uint32_t column);
    void AddTheRecord();
    void SkipLine(const char* warning, const String& text);

    smart_ptr<I_Table> mTable;
    smart_ptr<I_Location> mLocation;
    String mFieldDelimiter;
    String mRecordDelimiter;
    String mEncoding;
    bool mHasColumnHeader = false;
    ImporterText_Lexer mLexer;
    uint16_t mColumnCount = 0;
    std::vector<smart_ptr<I_Value>> mValues;
    // Per field: the BLOB storage of a BLOB or Picture field, else null.
    std::vector<I_FldBlob*> mBlobs;
    bool mDataMode = true;
    uint32_t mLine = 0;
    smart_ptr<ArraySet> mAffected;
    smart_ptr<ArraySet> mSkipped;
};

I_Importer* CreateTextImporter(smart_ptr<I_Table> table, smart_ptr<I_Location> location,
                               smart_ptr<const I_PropertyContainer> properties);

} // namespace qmx
