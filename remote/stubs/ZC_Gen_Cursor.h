// qmx::zsql::ZC_Gen_Cursor: the stub of the twenty operations that I_Cursor adds
// to I_Table; the table operations stay with the final cursor proxies.
//
//   method             command     request       answer after 79       error
//   get_IsReadOnly     0xD37A5247  -             bool                  default false
//   CanInsert          0x81662155  -             bool                  default false
//   CanUpdate          0xAFA041B7  -             bool                  default false
//   CanDelete          0x29E64FBA  -             bool                  default false
//   get_Error          local       -             0
//   get_Table          0x6E82A968  -             u32 id -> table       default null
//   put_Table          0x2019DC70  id table      -                     default
//   FirstRecord_ODBC   0xE84B3B99  -             bool                  throws
//   LastRecord_ODBC    0xD3C4792F  -             bool                  throws
//   NextRecord_ODBC    0x45E009C4  -             bool                  throws
//   PrevRecord_ODBC    0x1461C567  -             bool                  throws
//   Prepare            0x71010293  string query  i32                   throws
//   Execute            0x34AE164E  -             i32                   throws
//   get_Position       0x649A8028  -             u32                   default 0
//   put_Position       0x81D1A4B5  u32           bool                  throws
//   put_OwnsTable      0x063F0905  id table      -                     default
//   put_OwnsCursor     0xD0A5FC99  id cursor     -                     default
//   DropRecord         0xEE6CFEB9  -             -                     throws
//   ReduceSelection    0x41E59869  u32, u32      -                     throws
//   ToArraySet         0x3030C09C  -             array set (absent:    throws
//                                                null)
#pragma once

#include <cstdint>

#include "base/errors/ZsqlInterfaces.h"
#include "remote/objects/ZC_Connectable_Imp.h"
#include "remote/stubs/StubMethod.h"

namespace qmx
{
namespace zsql
{

class ZC_Gen_Cursor : public I_Cursor, public ZC_Connectable_Imp
{
public:
    struct Methods
    {
        static const StubMethod kGetIsReadOnly;
        static const StubMethod kCanInsert;
        static const StubMethod kCanUpdate;
        static const StubMethod kCanDelete;
        static const StubMethod kGetError;
        static const StubMethod kGetTable;
        static const StubMethod kPutTable;
        static const StubMethod kFirstRecordODBC;
        static const StubMethod kLastRecordODBC;
        static const StubMethod kNextRecordODBC;
        static const StubMethod kPrevRecordODBC;
        static const StubMethod kPrepare;
        static const StubMethod kExecute;
        static const StubMethod kGetPosition;
        static const StubMethod kPutPosition;
        static const StubMethod kPutOwnsTable;
        static const StubMethod kPutOwnsCursor;
        static const StubMethod kDropRecord;
        static const StubMethod kReduceSelection;
        static const StubMethod kToArraySet;
    };

    bool get_IsReadOnly() const override;
    bool CanInsert() const override;
    bool CanUpdate() const override;
    bool CanDelete() const override;
    uint32_t get_Error() const override;
    smart_ptr<I_Table> get_Table() const override;
    void put_Table(smart_ptr<I_Table> table) override;
    bool FirstRecord_ODBC() override;
    bool LastRecord_ODBC() override;
    bool NextRecord_ODBC() override;
    bool PrevRecord_ODBC() override;
    int32_t Prepare(const String& query) override;
    int32_t Execute() override;
    uint32_t get_Position() const override;
    bool put_Position(uint32_t position) override;
    void put_OwnsTable(smart_ptr<I_Table> table) override;
    void put_OwnsCursor(smart_ptr<I_Cursor> cursor) override;
    void DropRecord() override;
    void ReduceSelection(uint32_t first, uint32_t second) override;
    smart_ptr<ArraySet> ToArraySet() override;
};

} // namespace zsql
} // namespace qmx
