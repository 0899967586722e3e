/*
 * Builds the client side of a remote database on top of the ZC_Gen_Database stub, which does the
 * plain requests. A proxy made with a connection attaches first: that exchange yields the remote
 * id, and the other requests depend on it. After that most methods call the stub and then bring
 * local state in line: the open flag, the shared date/time format, or one of the three proxy
 * lists. Because the stub call usually comes first, an exception from it leaves the local state as
 * it was; the Drop methods are the exception.
 */
#include "remote/proxies/ZC_Database.h"

#include "base/errors/xException.h"
#include "base/loader/DatabaseManager.h"
#include "base/text/DateTimeHelpers.h"
#include "base/values/ValueFactory.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/core/ClientErrors.h"
#include "remote/packets/FileTransfer.h"
#include "remote/packets/PacketParams.h"
#include "remote/proxies/FileRequests.h"
#include "remote/stubs/RemoteCall.h"
#include "remote/stubs/StubForms.h"

namespace qmx
{

namespace
{

constexpr uint16_t kAttachWithFormatVersion = 0x352;

} // namespace

using M = ZC_Database_imp::Methods;

// The two Diagnose calls pass their whole entry on, error policy included, while Dump and LoadDump
// hand over just the command number.
const StubMethod M::kDiagnoseToStream{"Diagnose(stream)", 0x7D98FF85, StubMethod::kNoThrow};
const StubMethod M::kDiagnoseToLocation{"Diagnose(location)", 0x43D5764B, StubMethod::kNoThrow};
const StubMethod M::kDump{"Dump", 0xF7009DF9, StubMethod::kThrows};
const StubMethod M::kLoadDump{"LoadDump", 0xE6C574B5, StubMethod::kThrows};

// Allocates the format and all three lists up front, because the other methods dereference them
// without a null check.
ZC_Database_imp::ZC_Database_imp()
    : mDTFormat(new SharedDTFormat), mTables(MakeProxyList<I_Table>()), mLinks(MakeProxyList<I_Link>()),
      mIndexStyles(MakeProxyList<I_IndexStyle>())
{
    // Starts from the client's own settings, since Attach may send them before any accessor has
    // fetched the database's.
    GetCurrentDateTimeFormat(*mDTFormat);
}

// Delegates to the default constructor, so by the language rules the object counts as constructed
// when this body starts. A throw from here on, even for a null connection, therefore runs the
// destructor, and UnRegisterDatabase is called for a proxy that was never registered.
ZC_Database_imp::ZC_Database_imp(smart_ptr<I_Connection> connection) : ZC_Database_imp()
{
    if (!connection)
        throw xFeatureError(kErrEmptyConnection);
    if (!connection->get_IsConnected())
        connection->Open();
    // Has to come before Attach, which reads the connection back through get_Connection.
    put_Connection(connection);
    Attach();
    DatabaseManager::get_DatabaseManager()->RegisterDatabase(this);
}

ZC_Database_imp::~ZC_Database_imp()
{
    // Comes first so that the manager stops listing the proxy while its lists still exist. The
    // base parts, with their connection and remote id, go only after this body.
    DatabaseManager::get_DatabaseManager()->UnRegisterDatabase(this);
    mIndexStyles = nullptr;
    mLinks = nullptr;
    mTables = nullptr;
}

void ZC_Database_imp::Attach()
{
    // One flag decides both the version in the request header and whether the format follows, so
    // the two can't disagree. A server at 0x351 gets kStubRequestVersion and no parameters; one at
    // 0x352 gets 0x352 plus the format.
    const bool withFormat = gHighestProtocolServerSupport >= kAttachWithFormatVersion;
    const smart_ptr<I_Connection> connection = get_Connection();
    // Addressed to the connection's id, as the proxy has no remote id of its own yet. The cast
    // picks the database stub among the several connectable parts; the calls further down use it
    // for the same reason.
    RemoteCall call(*static_cast<ZC_Gen_Database*>(this), kCommandAttach, false,
                    withFormat ? kAttachWithFormatVersion : kStubRequestVersion, connection->get_ID());
    if (withFormat)
        PutDTFormat(call.get_Request(), *mDTFormat);
    // A refusal throws here, before the proxy takes an id or is listed anywhere.
    call.Exchange(true);
    // Must precede Register, which is given only the connectable part and no separate id.
    put_RemoteID(call.get_Response().get_RemoteID());
    // Registered like every proxy, so that an answer naming the database (a table's
    // get_Database) finds this proxy and its date/time format.
    if (ClientStubRegistry* registry = GetClientStubRegistry(*connection))
        registry->Register(get_Connectable());
}

// Each part keeps its own copy of the id. Leaving one out would send that interface's requests to
// a stale id, and get_RemoteID would not reveal it, as it reads the database stub's copy alone.
void ZC_Database_imp::put_RemoteID(uint32_t id)
{
    ZC_Gen_Database::put_RemoteID(id);
    ZC_Localizable_Imp::put_RemoteID(id);
    ZC_Gen_Encryptable::put_RemoteID(id);
}

void ZC_Database_imp::put_Connection(smart_ptr<I_Connection> connection)
{
    ZC_Gen_Database::put_Connection(connection);
    ZC_Localizable_Imp::put_Connection(connection);
    ZC_Gen_Encryptable::put_Connection(connection);
}

smart_ptr<I_Value> ZC_Database_imp::CreateValue(uint32_t typeCode, uint16_t flags, void* parameter)
{
    return smart_ptr<I_Value>(
        internal::CreateValue(typeCode, flags, parameter, static_cast<I_Localizable*>(this), true));
}

bool ZC_Database_imp::get_IsOpen() const
{
    // The connection is asked before the flag, so the ping happens even for a database that was
    // never opened. A lost connection gives false without clearing mIsOpen: once the connection is
    // back, the result is true again.
    const smart_ptr<I_Connection> connection = get_Connection();
    return connection && connection->get_IsConnected() && mIsOpen;
}

void ZC_Database_imp::Create()
{
    ZC_Gen_Database::Create();
    mIsOpen = true;
}

void ZC_Database_imp::Open()
{
    // If this throws, the flag keeps its former value, so a failed Open doesn't make a closed
    // database look open.
    ZC_Gen_Database::Open();
    mIsOpen = true;
}

void ZC_Database_imp::Close()
{
    // Tests the bare flag and not get_IsOpen, so no ping is made. If the stub's Close throws, the
    // flag stays true and a second Close sends the request again.
    if (mIsOpen)
        ZC_Gen_Database::Close();
    mIsOpen = false;
}

// Fetches the value and stores it in the shared format on the way out; this works in a const
// method because only the pointed-to object changes. get_DTFormat sends nothing, so a format
// changed elsewhere shows there only after the matching getter has run.
EDateFormat ZC_Database_imp::get_DateFormat() const
{
    return mDTFormat->DateFormat = ZC_Gen_Database::get_DateFormat();
}

void ZC_Database_imp::put_DateFormat(EDateFormat format)
{
    // Server first: if the stub throws, the shared format still holds the old value, and values
    // that use it don't switch to a format the server didn't take.
    ZC_Gen_Database::put_DateFormat(format);
    mDTFormat->DateFormat = format;
}

uint16_t ZC_Database_imp::get_DateSep() const
{
    return mDTFormat->DateSep = ZC_Gen_Database::get_DateSep();
}

void ZC_Database_imp::put_DateSep(uint16_t separator)
{
    ZC_Gen_Database::put_DateSep(separator);
    mDTFormat->DateSep = separator;
}

uint16_t ZC_Database_imp::get_TimeSep() const
{
    return mDTFormat->TimeSep = ZC_Gen_Database::get_TimeSep();
}

void ZC_Database_imp::put_TimeSep(uint16_t separator)
{
    ZC_Gen_Database::put_TimeSep(separator);
    mDTFormat->TimeSep = separator;
}

uint16_t ZC_Database_imp::get_CenturyBound() const
{
    return mDTFormat->CenturyBound = ZC_Gen_Database::get_CenturyBound();
}

void ZC_Database_imp::put_CenturyBound(uint16_t bound)
{
    ZC_Gen_Database::put_CenturyBound(bound);
    mDTFormat->CenturyBound = bound;
}

uint32_t ZC_Database_imp::get_Century1() const
{
    // The interface is unsigned and the shared field signed, so the result is held in a local and
    // cast for the copy instead of being returned through the assignment.
    const uint32_t century = ZC_Gen_Database::get_Century1();
    mDTFormat->Century1 = static_cast<int32_t>(century);
    return century;
}

void ZC_Database_imp::put_Century1(uint32_t century)
{
    ZC_Gen_Database::put_Century1(century);
    mDTFormat->Century1 = static_cast<int32_t>(century);
}

uint32_t ZC_Database_imp::get_Century2() const
{
    const uint32_t century = ZC_Gen_Database::get_Century2();
    mDTFormat->Century2 = static_cast<int32_t>(century);
    return century;
}

void ZC_Database_imp::put_Century2(uint32_t century)
{
    ZC_Gen_Database::put_Century2(century);
    mDTFormat->Century2 = static_cast<int32_t>(century);
}

smart_ptr<I_Table> ZC_Database_imp::get_Table(uint32_t index) const
{
    // The stub is asked every time and KeepProxy gets its result, so the list saves no request; it
    // preserves object identity. Look-ups by index, name and id share one list, so a table reached
    // in different ways is kept in the same place.
    return KeepProxy(*mTables, ZC_Gen_Database::get_Table(index));
}

smart_ptr<I_Table> ZC_Database_imp::get_Table(const String& name) const
{
    return KeepProxy(*mTables, ZC_Gen_Database::get_Table(name));
}

smart_ptr<I_Table> ZC_Database_imp::GetTableByID(int32_t id) const
{
    return KeepProxy(*mTables, ZC_Gen_Database::GetTableByID(id));
}

smart_ptr<I_Link> ZC_Database_imp::get_Link(uint32_t index) const
{
    return KeepProxy(*mLinks, ZC_Gen_Database::get_Link(index));
}

smart_ptr<I_Link> ZC_Database_imp::get_Link(const String& name) const
{
    return KeepProxy(*mLinks, ZC_Gen_Database::get_Link(name));
}

smart_ptr<I_Link> ZC_Database_imp::GetLinkByID(int32_t id) const
{
    return KeepProxy(*mLinks, ZC_Gen_Database::GetLinkByID(id));
}

smart_ptr<I_IndexStyle> ZC_Database_imp::get_IndexStyle_ByIndex(uint32_t index) const
{
    return KeepProxy(*mIndexStyles, ZC_Gen_Database::get_IndexStyle_ByIndex(index));
}

smart_ptr<I_IndexStyle> ZC_Database_imp::get_IndexStyle(uint32_t id) const
{
    return KeepProxy(*mIndexStyles, ZC_Gen_Database::get_IndexStyle(id));
}

smart_ptr<I_IndexStyle> ZC_Database_imp::get_IndexStyle(const String& name) const
{
    return KeepProxy(*mIndexStyles, ZC_Gen_Database::get_IndexStyle(name));
}

smart_ptr<I_Table> ZC_Database_imp::CreateTable(const String& name, ETableKind kind, EStorageType storage,
                                                uint32_t storageKind)
{
    // The stub runs before AppendProxy, as its result is the argument, so a creation that throws
    // adds nothing to the list.
    return AppendProxy(*mTables, ZC_Gen_Database::CreateTable(name, kind, storage, storageKind));
}

smart_ptr<I_Link> ZC_Database_imp::CreateLink(const String& name, ELinkKind kind,
                                              smart_ptr<const I_PropertyContainer> properties, bool temporary,
                                              bool addToTables)
{
    return AppendProxy(*mLinks, ZC_Gen_Database::CreateLink(name, kind, properties, temporary, addToTables));
}

smart_ptr<I_IndexStyle> ZC_Database_imp::CreateIndexStyle(const String& name, bool temporary)
{
    return AppendProxy(*mIndexStyles, ZC_Gen_Database::CreateIndexStyle(name, temporary));
}

void ZC_Database_imp::DropTable(smart_ptr<I_Table> table)
{
    // The by-value parameter holds its own reference, so the proxy survives leaving the list and
    // can still be named in the request that follows.
    DropProxy(*mTables, table);
    ZC_Gen_Database::DropTable(table);
}

void ZC_Database_imp::DropLink(smart_ptr<I_Link> link)
{
    DropProxy(*mLinks, link);
    ZC_Gen_Database::DropLink(link);
}

void ZC_Database_imp::DropIndexStyle(smart_ptr<I_IndexStyle> style)
{
    DropProxy(*mIndexStyles, style);
    ZC_Gen_Database::DropIndexStyle(style);
}

smart_ptr<I_Table> ZC_Database_imp::CreateTable(const UChar* name, ETableKind kind, EStorageType storage,
                                                uint32_t storageKind)
{
    // The raw-name overloads convert and go through the String overload, which keeps the list
    // handling in one place.
    return CreateTable(String(name), kind, storage, storageKind);
}

smart_ptr<I_Table> ZC_Database_imp::CreateTable(const char* name, ETableKind kind, EStorageType storage,
                                                uint32_t storageKind)
{
    return CreateTable(String(name), kind, storage, storageKind);
}

smart_ptr<I_Link> ZC_Database_imp::CreateLink(const UChar* name, ELinkKind kind,
                                              smart_ptr<const I_PropertyContainer> properties, bool temporary,
                                              bool addToTables)
{
    return CreateLink(String(name), kind, properties, temporary, addToTables);
}

smart_ptr<I_Link> ZC_Database_imp::CreateLink(const char* name, ELinkKind kind,
                                              smart_ptr<const I_PropertyContainer> properties, bool temporary,
                                              bool addToTables)
{
    return CreateLink(String(name), kind, properties, temporary, addToTables);
}

smart_ptr<I_Table> ZC_Database_imp::get_Table(const UChar* name) const
{
    return get_Table(String(name));
}

smart_ptr<I_Table> ZC_Database_imp::get_Table(const char* name) const
{
    return get_Table(String(name));
}

smart_ptr<I_Link> ZC_Database_imp::get_Link(const UChar* name) const
{
    return get_Link(String(name));
}

smart_ptr<I_Link> ZC_Database_imp::get_Link(const char* name) const
{
    return get_Link(String(name));
}

bool ZC_Database_imp::Diagnose(smart_ptr<I_OStream>, EVerboseLevel level)
{
    return CallRemote<bool>(*static_cast<ZC_Gen_Database*>(this), M::kDiagnoseToStream,
                            I16Parameter(static_cast<int16_t>(level)), ReadBool);
}

bool ZC_Database_imp::Diagnose(smart_ptr<I_Location> report, EVerboseLevel level)
{
    return CallDiagnose(*static_cast<ZC_Gen_Database*>(this), M::kDiagnoseToLocation, report, level);
}

void ZC_Database_imp::Dump(smart_ptr<I_Location> target, uint8_t kind, EDumpData data, bool formatted,
                           OS_Type lineEnds, const char* encoding)
{
    CallDump(*static_cast<ZC_Gen_Database*>(this), M::kDump.command, target, kind, data, formatted, lineEnds,
             encoding);
}

void ZC_Database_imp::LoadDump(smart_ptr<I_Location> dump, smart_ptr<I_Location> database, uint8_t kind,
                               const char* encoding)
{
    // The path belongs to the location object, which the by-value parameter keeps alive during the
    // call. Without a location an empty string is sent, so the fields after it keep their
    // positions.
    const String* path = database ? database->get_Path() : nullptr;
    CallSendingFile(*static_cast<ZC_Gen_Database*>(this), M::kLoadDump.command, dump,
                    [&](I_PacketSnd& request, const std::function<void()>& putFile)
                    {
                        // Must stay first: below protocol 0x352 the file sits inside the packet
                        // ahead of the path, so moving this call would shift the fields an older
                        // server reads.
                        putFile();
                        request.put_StringParam(path ? *path : String());
                        request.put_UCharParam(kind);
                        request.put_StringParam(encoding, -1);
                    });
}

const INTERFACE_ITEM* ZC_Database::GetInterfaceTable() const
{
    // I_Connectable is reachable through several bases, so the cast goes by way of the database
    // stub to settle which one is meant.
    const auto* stubPart = static_cast<const I_Connectable*>(static_cast<const ZC_Gen_Database*>(this));
    // Filled once, from the first object asked, and reused for later ones: the entries are offsets
    // within the object, not addresses. The zero pair ends the table.
    static const INTERFACE_ITEM table[] = {
        {IID_I_Connectable, OffsetOfPart(this, stubPart)},
        {IID_I_Database, OffsetOf<I_Database>(this)},
        {IID_I_Localizable, OffsetOf<I_Localizable>(this)},
        {IID_I_Encryptable, OffsetOf<I_Encryptable>(this)},
        {0, 0}};
    return table;
}

} // namespace qmx
