// qmx::ZC_Database_imp and qmx::ZC_Database: the client proxy of a database on a
// server, seen by the host through I_Database, I_Localizable and I_Encryptable.
//
// Three connectable parts (the database stub, the localizable layer, the
// encryptable stub) always carry the same remote id and connection, so every
// request of any of the three interfaces goes to the database's server object.
//
// The proxy keeps on the client:
//   - the open flag: set by a Create or Open the server accepted, cleared by Close;
//     the server is never asked whether the database is open;
//   - a copy of the database's date/time format, refreshed by each date/time
//     accessor; get_DTFormat hands it out, and the values of the proxy's fields
//     hold it by a counted reference, so it outlives the proxy when they do;
//   - the table, link and index-style proxies that went through it, one reference
//     each, so repeated look-ups find the same objects.
//
// Replaced requests (remote id = the database's, version 0x300, answer 79):
//   method              command     request                              answer   error
//   Diagnose(stream)    0x7D98FF85  i16 level                            bool     default false
//   Diagnose(location)  0x43D5764B  i16 level, bool location given       bool,    default false
//                                                                        report file
//   Dump                0xF7009DF9  u8 kind, i16 data, bool formatted,   file     throws
//                                   i16 line ends, 8-bit encoding
//   LoadDump            0xE6C574B5  [file below 0x352], string database  -        throws
//                                   path, u8 kind, 8-bit encoding
// From server protocol 0x352 on the dump file travels in chunk packets right after
// the request (Dump receives them, LoadDump sends them) instead of inside a packet.
//
// The attach (the constructor taking a connection) sends command 6 to the
// connection's id: version 0x352 with the client's date/time format when the server
// speaks 0x352 or more, else version 0x300 without parameters. The answer's header
// names the new database's remote id, under which the proxy is entered in the stub
// registry and listed in the database manager. An error answer is raised as
// the engine's exception of the server's code, with its text
// (remote/core/ServerErrors.h), and nothing is registered.
#pragma once

#include <cstdint>

#include "base/io/I_Property.h"
#include "base/object/I_Connection.h"
#include "base/object/I_IndexStyle.h"
#include "base/object/I_Link.h"
#include "base/object/I_Table.h"
#include "base/object/noncopyable.h"
#include "base/values/SharedDTFormat.h"
#include "remote/objects/ForeignPlugin_imp_NOUnk.h"
#include "remote/proxies/ProxyList.h"
#include "remote/proxies/ZC_Localizable_Imp.h"
#include "remote/stubs/ZC_Gen_Database.h"
#include "remote/stubs/ZC_Gen_Encryptable.h"

namespace qmx
{

class ZC_Database_imp : public ZC_Gen_Database,
                        public ForeignPlugin_imp_NOUnk,
                        public ZC_Localizable_Imp,
                        public ZC_Gen_Encryptable,
                        public noncopyable
{
public:
    static constexpr uint32_t kCommandAttach = 6;

    struct Methods
    {
        static const StubMethod kDiagnoseToStream;
        static const StubMethod kDiagnoseToLocation;
        static const StubMethod kDump;
        static const StubMethod kLoadDump;
    };

    // Remote id 0, no connection, nothing sent.
    ZC_Database_imp();
    // The attach. A null connection throws xFeatureError 0xA503
    // ERR_FEATURE_NOT_SUPPORTED_EMPTY_CONNECTION; a connection that does not answer
    // its ping is opened first. Connection failures pass through.
    explicit ZC_Database_imp(smart_ptr<I_Connection> connection);
    // Leaves the database manager's list; releases the index styles, links and
    // tables it kept, in that order. Nothing is sent.
    ~ZC_Database_imp() override;

    bool get_IsRemote() const override { return true; }
    const DTFormat* get_DTFormat() const override { return mDTFormat.get(); }
    // A value marked remote, localized by this database.
    smart_ptr<I_Value> CreateValue(uint32_t typeCode, uint16_t flags, void* parameter) override;
    // Nothing is sent: a remote database is not cloned by its proxy.
    void CloneDB(smart_ptr<I_Database>, bool) override {}
    void CloneDB(smart_ptr<I_Location>, bool) override {}
    // The connection's ping, and the open flag.
    bool get_IsOpen() const override;

    void Create() override;
    void Open() override;
    // Sends only when open.
    void Close() override;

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

    smart_ptr<I_Table> get_Table(uint32_t index) const override;
    smart_ptr<I_Table> get_Table(const String& name) const override;
    smart_ptr<I_Table> GetTableByID(int32_t id) const override;
    smart_ptr<I_Link> get_Link(uint32_t index) const override;
    smart_ptr<I_Link> get_Link(const String& name) const override;
    smart_ptr<I_Link> GetLinkByID(int32_t id) const override;
    smart_ptr<I_IndexStyle> get_IndexStyle_ByIndex(uint32_t index) const override;
    smart_ptr<I_IndexStyle> get_IndexStyle(uint32_t id) const override;
    smart_ptr<I_IndexStyle> get_IndexStyle(const String& name) const override;
    smart_ptr<I_Table> CreateTable(const String& name, ETableKind kind, EStorageType storage,
                                   uint32_t storageKind) override;
    smart_ptr<I_Link> CreateLink(const String& name, ELinkKind kind, smart_ptr<const I_PropertyContainer> properties,
                                 bool temporary, bool addToTables) override;
    smart_ptr<I_IndexStyle> CreateIndexStyle(const String& name, bool temporary) override;
    // The proxy leaves its list before the request; it stays out when the server
    // refuses.
    void DropTable(smart_ptr<I_Table> table) override;
    void DropLink(smart_ptr<I_Link> link) override;
    void DropIndexStyle(smart_ptr<I_IndexStyle> style) override;

    // The server's verdict; the stream is not written.
    bool Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level) override;
    // The server's verdict; with a location, the report file received into it.
    bool Diagnose(smart_ptr<I_Location> report, EVerboseLevel level) override;
    void Dump(smart_ptr<I_Location> target, uint8_t kind, EDumpData data, bool formatted, OS_Type lineEnds,
              const char* encoding) override;
    void LoadDump(smart_ptr<I_Location> dump, smart_ptr<I_Location> database, uint8_t kind,
                  const char* encoding) override;

    // Zero-terminated names; 8-bit ones are read in the default encoding.
    virtual smart_ptr<I_Table> CreateTable(const UChar* name, ETableKind kind, EStorageType storage,
                                           uint32_t storageKind);
    virtual smart_ptr<I_Table> CreateTable(const char* name, ETableKind kind, EStorageType storage,
                                           uint32_t storageKind);
    virtual smart_ptr<I_Link> CreateLink(const UChar* name, ELinkKind kind,
                                         smart_ptr<const I_PropertyContainer> properties, bool temporary,
                                         bool addToTables);
    virtual smart_ptr<I_Link> CreateLink(const char* name, ELinkKind kind,
                                         smart_ptr<const I_PropertyContainer> properties, bool temporary,
                                         bool addToTables);
    virtual smart_ptr<I_Table> get_Table(const UChar* name) const;
    virtual smart_ptr<I_Table> get_Table(const char* name) const;
    virtual smart_ptr<I_Link> get_Link(const UChar* name) const;
    virtual smart_ptr<I_Link> get_Link(const char* name) const;
    // Set on all three connectable parts: stub, localizable, encryptable.
    void put_RemoteID(uint32_t id) override;
    void put_Connection(smart_ptr<I_Connection> connection) override;

    uint32_t get_RemoteID() const override { return ZC_Gen_Database::get_RemoteID(); }
    smart_ptr<I_Connection> get_Connection() const override { return ZC_Gen_Database::get_Connection(); }
    // The stub's connectable part, under which the proxy is registered.
    I_Connectable* get_Connectable() { return static_cast<ZC_Gen_Database*>(this); }

protected:
    bool mIsOpen = false;
    smart_ptr<SharedDTFormat> mDTFormat;
    smart_ptr<ProxyList<I_Table>> mTables;
    smart_ptr<ProxyList<I_Link>> mLinks;
    smart_ptr<ProxyList<I_IndexStyle>> mIndexStyles;

private:
    void Attach();
};

// The reference count starts at 0; the last Release destroys the proxy.
class ZC_Database : public ZC_Database_imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    ZC_Database() = default;
    explicit ZC_Database(smart_ptr<I_Connection> connection) : ZC_Database_imp(std::move(connection)) {}

    // 301 I_Connectable (the stub's part), 401 I_Database, 1004 I_Localizable,
    // 502 I_Encryptable.
    const INTERFACE_ITEM* GetInterfaceTable() const;
};

} // namespace qmx
