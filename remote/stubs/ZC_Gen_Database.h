// qmx::ZC_Gen_Database: the stub of I_Database.
//
//   method                  command     request                  answer after 79     error
//   get_Name                0xF0A164B7  -                        string -> the       throws
//                                                                shared name string
//   get_TableCount          0xEA79B07C  -                        u32                 throws
//   get_LinkCount           0xC0AF978D  -                        u32                 throws
//   get_Error               local                                0
//   get_SchemaVersion       0xD68B5FFD  -                        u16                 throws
//   put_SchemaVersion       0x53F2685D  u16                      -                   throws
//   get_Size                0xA7E6AE98  -                        u64                 default 0
//   get_IndexCount          0xFB413628  -                        u32                 default 0
//   get_DateFormat          0xB97610DC  -                        i16                 throws
//   put_DateFormat          0x07B25555  i16                      -                   throws
//   get_DateSep             0x5AEEB563  -                        u16                 throws
//   put_DateSep             0x422B0106  u16                      -                   throws
//   get_TimeSep             0x245C5B17  -                        u16                 throws
//   put_TimeSep             0xF98B7319  u16                      -                   throws
//   get_CenturyBound        0x5D530F0C  -                        u16                 throws
//   put_CenturyBound        0x69E2A2D9  u16                      -                   throws
//   get_Century1            0xC7C23423  -                        u32                 throws
//   put_Century1            0x707BBBE2  u32                      -                   throws
//   get_Century2            0x0DF24752  -                        u32                 throws
//   put_Century2            0xEE6744C4  u32                      -                   throws
//   get_DTFormat            local                                null
//   get_BigEndian           0x413F05A8  -                        bool                default false
//   put_BigEndian           0x8F2806D4  bool                     -                   default
//   get_Exists              0xAF4962F3  -                        bool                default false
//   get_IsOpen              0x063D5E16  -                        bool                throws
//   get_IsReadOnly          0xC4F77502  -                        bool                throws
//   get_IsRemote            0x7FBAB33B  -                        bool                throws
//   get_Location            0x34EF5561  -                        string -> Location  default null
//   put_Location            0xB91014B9  string path              -                   throws
//   get_Mode                0x8BA20D14  -                        i16                 default 0
//   put_Mode                0x004A83AC  i16                      -                   default
//   get_SegmentSize         0xA6806AC2  -                        u32                 default 0
//   put_SegmentSize         0x1DFBEDF1  u32                      -                   throws
//   Create                  0xC6C0925B  -                        -                   throws
//   Open                    0xBD796F13  -                        -                   throws
//   Close                   0x583E9091  -                        -                   throws
//   Flush                   0xFAB1E55E  -                        -                   throws
//   ThrowOut                0x827347A4  -                        -                   throws
//   CloneDB(database)       0x7992099B  id target, bool          -                   throws
//   CloneDB(location)       0x9DEE4E51  bool                     file -> target      throws
//   get_Table(index)        0x0B078C46  u32                      u32 id -> table     default null
//   get_Table(name)         0x6185891F  string                   u32 id -> table     default null
//   GetTableByID            0xAF39C577  i32                      u32 id -> table     default null
//   get_Link(index)         0xD61A2368  u32                      u32 id -> link      default null
//   get_Link(name)          0x499EBFA6  string                   u32 id -> link      default null
//   GetLinkByID             0x47618DFB  i32                      u32 id -> link      default null
//   CreateValue             local                                null
//   CreateTable             0x164583E9  string, i16 kind, i16    u32 id -> new table throws
//                                       storage, u32
//   DropTable               0x9A4BB06A  id table                 -                   throws
//   CreateLink              0xCEEEF55F  string, i16 kind,        u32 id -> new link  throws
//                                       properties, bool, bool
//   DropLink                0x403EED11  id link                  -                   throws
//   GetNextIndStyleID       0x668C5614  bool                     u32                 default 0
//   get_IndexStyle_ByIndex  0xF289EDA3  u32                      u32 id -> style     default null
//   get_IndexStyle(id)      0xEFBF6469  u32                      u32 id -> style     default null
//   get_IndexStyle(name)    0x68660E3D  string                   u32 id -> style     default null
//   get_IndexStyleCount     0xD93817BE  -                        u32                 default 0
//   CreateIndexStyle        0x10C2E297  string, bool             u32 id -> new style throws
//   DropIndexStyle          0x1A16DAB3  id style                 -                   throws
//   Compact                 0x0F0848D3  -                        -                   throws
//   Defragment              0x50E90F64  -                        -                   throws
//   Diagnose (both)         local                                false
//   Reindex                 0x853FD2E1  -                        -                   default
//   Repair                  0xB007D263  -                        -                   throws
//   SetMacTypes             0x3AB96948  u32 x 4                  -                   throws
//   Dump, LoadDump          local                                nothing
//   get_LastInserted_RecID  0x8862463F  -                        u32                 default 0
//
// A link id is followed by its i16 link kind, which is read only when the id is
// not registered. The methods without a result that do not throw (put_BigEndian,
// put_Mode, Reindex) tell their caller nothing; an error answer stays readable
// through GetLastClientError. CloneDB to a location refuses a location without a
// file path (null, undefined or empty) with xInternalError 0x99513 before anything
// is sent; it writes the answered file beside the target and puts it in place only
// once it arrived whole (GetFile). put_Location sends a missing path as the empty
// one.
#pragma once

#include <cstdint>

#include "base/object/I_Database.h"
#include "remote/objects/ZC_Connectable_Imp.h"
#include "remote/stubs/StubMethod.h"

namespace qmx
{

class ZC_Gen_Database : public I_Database, public ZC_Connectable_Imp
{
public:
    struct Methods
    {
        static const StubMethod kGetName;
        static const StubMethod kGetTableCount;
        static const StubMethod kGetLinkCount;
        static const StubMethod kGetError;
        static const StubMethod kGetSchemaVersion;
        static const StubMethod kPutSchemaVersion;
        static const StubMethod kGetSize;
        static const StubMethod kGetIndexCount;
        static const StubMethod kGetDateFormat;
        static const StubMethod kPutDateFormat;
        static const StubMethod kGetDateSep;
        static const StubMethod kPutDateSep;
        static const StubMethod kGetTimeSep;
        static const StubMethod kPutTimeSep;
        static const StubMethod kGetCenturyBound;
        static const StubMethod kPutCenturyBound;
        static const StubMethod kGetCentury1;
        static const StubMethod kPutCentury1;
        static const StubMethod kGetCentury2;
        static const StubMethod kPutCentury2;
        static const StubMethod kGetDTFormat;
        static const StubMethod kGetBigEndian;
        static const StubMethod kPutBigEndian;
        static const StubMethod kGetExists;
        static const StubMethod kGetIsOpen;
        static const StubMethod kGetIsReadOnly;
        static const StubMethod kGetIsRemote;
        static const StubMethod kGetLocation;
        static const StubMethod kPutLocation;
        static const StubMethod kGetMode;
        static const StubMethod kPutMode;
        static const StubMethod kGetSegmentSize;
        static const StubMethod kPutSegmentSize;
        static const StubMethod kCreate;
        static const StubMethod kOpen;
        static const StubMethod kClose;
        static const StubMethod kFlush;
        static const StubMethod kThrowOut;
        static const StubMethod kCloneDBToDatabase;
        static const StubMethod kCloneDBToLocation;
        static const StubMethod kGetTableByIndex;
        static const StubMethod kGetTableByName;
        static const StubMethod kGetTableByID;
        static const StubMethod kGetLinkByIndex;
        static const StubMethod kGetLinkByName;
        static const StubMethod kGetLinkByID;
        static const StubMethod kCreateValue;
        static const StubMethod kCreateTable;
        static const StubMethod kDropTable;
        static const StubMethod kCreateLink;
        static const StubMethod kDropLink;
        static const StubMethod kGetNextIndStyleID;
        static const StubMethod kGetIndexStyleByIndex;
        static const StubMethod kGetIndexStyleByID;
        static const StubMethod kGetIndexStyleByName;
        static const StubMethod kGetIndexStyleCount;
        static const StubMethod kCreateIndexStyle;
        static const StubMethod kDropIndexStyle;
        static const StubMethod kCompact;
        static const StubMethod kDefragment;
        static const StubMethod kDiagnoseToStream;
        static const StubMethod kDiagnoseToLocation;
        static const StubMethod kReindex;
        static const StubMethod kRepair;
        static const StubMethod kSetMacTypes;
        static const StubMethod kDump;
        static const StubMethod kLoadDump;
        static const StubMethod kGetLastInsertedRecID;
    };

    const String& get_Name() const override;
    uint32_t get_TableCount() const override;
    uint32_t get_LinkCount() const override;
    uint32_t get_Error() const override;
    uint16_t get_SchemaVersion() const override;
    void put_SchemaVersion(uint16_t version) override;
    uint64_t get_Size() const override;
    uint32_t get_IndexCount() const override;

    EDateFormat get_DateFormat() const override;
    void put_DateFormat(EDateFormat format) override;
    uint16_t get_DateSep() const override;
    void put_DateSep(uint16_t separator) override;
    uint16_t get_TimeSep() const override;
    void put_TimeSep(uint16_t separator) override;
    uint16_t get_CenturyBound() const override;
    void put_CenturyBound(uint16_t bound) override;
    uint32_t get_Century1() const override;
    void put_Century1(uint32_t century) override;
    uint32_t get_Century2() const override;
    void put_Century2(uint32_t century) override;
    const DTFormat* get_DTFormat() const override;

    bool get_BigEndian() const override;
    void put_BigEndian(bool bigEndian) override;
    bool get_Exists() const override;
    bool get_IsOpen() const override;
    bool get_IsReadOnly() const override;
    bool get_IsRemote() const override;
    smart_ptr<I_Location> get_Location() const override;
    void put_Location(smart_ptr<I_Location> location) override;
    DbMode get_Mode() const override;
    void put_Mode(DbMode mode) override;
    uint32_t get_SegmentSize() const override;
    void put_SegmentSize(uint32_t size) override;

    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;
    void ThrowOut() override;
    void CloneDB(smart_ptr<I_Database> target, bool withData) override;
    void CloneDB(smart_ptr<I_Location> target, bool withData) override;

    smart_ptr<I_Table> get_Table(uint32_t index) const override;
    smart_ptr<I_Table> get_Table(const String& name) const override;
    smart_ptr<I_Table> GetTableByID(int32_t id) const override;
    smart_ptr<I_Link> get_Link(uint32_t index) const override;
    smart_ptr<I_Link> get_Link(const String& name) const override;
    smart_ptr<I_Link> GetLinkByID(int32_t id) const override;
    smart_ptr<I_Value> CreateValue(uint32_t typeCode, uint16_t flags, void* parameter) override;
    smart_ptr<I_Table> CreateTable(const String& name, ETableKind kind, EStorageType storage,
                                   uint32_t storageKind) override;
    void DropTable(smart_ptr<I_Table> table) override;
    smart_ptr<I_Link> CreateLink(const String& name, ELinkKind kind, smart_ptr<const I_PropertyContainer> properties,
                                 bool temporary, bool addToTables) override;
    void DropLink(smart_ptr<I_Link> link) override;
    uint32_t GetNextIndStyleID(bool temporary) override;
    smart_ptr<I_IndexStyle> get_IndexStyle_ByIndex(uint32_t index) const override;
    smart_ptr<I_IndexStyle> get_IndexStyle(uint32_t id) const override;
    smart_ptr<I_IndexStyle> get_IndexStyle(const String& name) const override;
    uint32_t get_IndexStyleCount() const override;
    smart_ptr<I_IndexStyle> CreateIndexStyle(const String& name, bool temporary) override;
    void DropIndexStyle(smart_ptr<I_IndexStyle> style) override;

    void Compact() override;
    void Defragment() override;
    bool Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level) override;
    bool Diagnose(smart_ptr<I_Location> report, EVerboseLevel level) override;
    void Reindex() override;
    void Repair() override;
    void SetMacTypes(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth) override;
    void Dump(smart_ptr<I_Location> target, uint8_t kind, EDumpData data, bool formatted, OS_Type lineEnds,
              const char* encoding) override;
    void LoadDump(smart_ptr<I_Location> dump, smart_ptr<I_Location> database, uint8_t kind,
                  const char* encoding) override;
    uint32_t get_LastInserted_RecID() const override;
};

} // namespace qmx
