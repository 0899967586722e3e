/*
 * Carries database calls to a remote peer and turns the answers back into local values. A typical
 * method passes its StubMethod entry, a function that writes the arguments and often one that
 * reads the answer to CallRemote or CallRemoteNoResult. The class declares no data members of its
 * own, so a getter asks the peer again on each call instead of using a stored value. Tables, links
 * and index styles come back as ids that are turned into proxies tied to this database, and go out
 * as ids too. A few methods answer locally with a fixed value and send nothing.
 */
#include "remote/stubs/ZC_Gen_Database.h"

#include "base/io/Location.h"
#include "base/values/I_Value.h"
#include "remote/packets/FileTransfer.h"
#include "remote/packets/PacketParams.h"
#include "remote/stubs/ProxyFactories.h"
#include "remote/stubs/RemoteCall.h"
#include "remote/stubs/StubForms.h"

namespace qmx
{

using M = ZC_Gen_Database::Methods;

// An entry joins a readable name, the command number that selects the operation on the peer, and
// the way a failed call ends. The number has to agree with the peer's. Changing the third value
// alters what callers see: with kThrows a failure becomes an exception, with kNoThrow it becomes a
// default result that looks like a real one.
const StubMethod M::kGetName{"get_Name", 0xF0A164B7, StubMethod::kThrows};
const StubMethod M::kGetTableCount{"get_TableCount", 0xEA79B07C, StubMethod::kThrows};
const StubMethod M::kGetLinkCount{"get_LinkCount", 0xC0AF978D, StubMethod::kThrows};
// A kLocal entry has command number 0, and the matching method below never hands it to a remote
// call.
const StubMethod M::kGetError{"get_Error", 0, StubMethod::kLocal};
const StubMethod M::kGetSchemaVersion{"get_SchemaVersion", 0xD68B5FFD, StubMethod::kThrows};
const StubMethod M::kPutSchemaVersion{"put_SchemaVersion", 0x53F2685D, StubMethod::kThrows};
const StubMethod M::kGetSize{"get_Size", 0xA7E6AE98, StubMethod::kNoThrow};
const StubMethod M::kGetIndexCount{"get_IndexCount", 0xFB413628, StubMethod::kNoThrow};
const StubMethod M::kGetDateFormat{"get_DateFormat", 0xB97610DC, StubMethod::kThrows};
const StubMethod M::kPutDateFormat{"put_DateFormat", 0x07B25555, StubMethod::kThrows};
const StubMethod M::kGetDateSep{"get_DateSep", 0x5AEEB563, StubMethod::kThrows};
const StubMethod M::kPutDateSep{"put_DateSep", 0x422B0106, StubMethod::kThrows};
const StubMethod M::kGetTimeSep{"get_TimeSep", 0x245C5B17, StubMethod::kThrows};
const StubMethod M::kPutTimeSep{"put_TimeSep", 0xF98B7319, StubMethod::kThrows};
const StubMethod M::kGetCenturyBound{"get_CenturyBound", 0x5D530F0C, StubMethod::kThrows};
const StubMethod M::kPutCenturyBound{"put_CenturyBound", 0x69E2A2D9, StubMethod::kThrows};
const StubMethod M::kGetCentury1{"get_Century1", 0xC7C23423, StubMethod::kThrows};
const StubMethod M::kPutCentury1{"put_Century1", 0x707BBBE2, StubMethod::kThrows};
const StubMethod M::kGetCentury2{"get_Century2", 0x0DF24752, StubMethod::kThrows};
const StubMethod M::kPutCentury2{"put_Century2", 0xEE6744C4, StubMethod::kThrows};
const StubMethod M::kGetDTFormat{"get_DTFormat", 0, StubMethod::kLocal};
const StubMethod M::kGetBigEndian{"get_BigEndian", 0x413F05A8, StubMethod::kNoThrow};
const StubMethod M::kPutBigEndian{"put_BigEndian", 0x8F2806D4, StubMethod::kNoThrow};
const StubMethod M::kGetExists{"get_Exists", 0xAF4962F3, StubMethod::kNoThrow};
const StubMethod M::kGetIsOpen{"get_IsOpen", 0x063D5E16, StubMethod::kThrows};
const StubMethod M::kGetIsReadOnly{"get_IsReadOnly", 0xC4F77502, StubMethod::kThrows};
const StubMethod M::kGetIsRemote{"get_IsRemote", 0x7FBAB33B, StubMethod::kThrows};
const StubMethod M::kGetLocation{"get_Location", 0x34EF5561, StubMethod::kNoThrow};
const StubMethod M::kPutLocation{"put_Location", 0xB91014B9, StubMethod::kThrows};
const StubMethod M::kGetMode{"get_Mode", 0x8BA20D14, StubMethod::kNoThrow};
const StubMethod M::kPutMode{"put_Mode", 0x004A83AC, StubMethod::kNoThrow};
const StubMethod M::kGetSegmentSize{"get_SegmentSize", 0xA6806AC2, StubMethod::kNoThrow};
const StubMethod M::kPutSegmentSize{"put_SegmentSize", 0x1DFBEDF1, StubMethod::kThrows};
const StubMethod M::kCreate{"Create", 0xC6C0925B, StubMethod::kThrows};
const StubMethod M::kOpen{"Open", 0xBD796F13, StubMethod::kThrows};
const StubMethod M::kClose{"Close", 0x583E9091, StubMethod::kThrows};
const StubMethod M::kFlush{"Flush", 0xFAB1E55E, StubMethod::kThrows};
const StubMethod M::kThrowOut{"ThrowOut", 0x827347A4, StubMethod::kThrows};
// C++ overloads need separate entries because the peer tells them apart by command number alone.
// The text in brackets keeps the names distinct as well.
const StubMethod M::kCloneDBToDatabase{"CloneDB(database)", 0x7992099B, StubMethod::kThrows};
const StubMethod M::kCloneDBToLocation{"CloneDB(location)", 0x9DEE4E51, StubMethod::kThrows};
// The lookups of tables, links and index styles are kNoThrow, whereas the calls that create or
// drop them are kThrows. A null from a lookup can therefore stand for a failed call.
const StubMethod M::kGetTableByIndex{"get_Table(index)", 0x0B078C46, StubMethod::kNoThrow};
const StubMethod M::kGetTableByName{"get_Table(name)", 0x6185891F, StubMethod::kNoThrow};
const StubMethod M::kGetTableByID{"GetTableByID", 0xAF39C577, StubMethod::kNoThrow};
const StubMethod M::kGetLinkByIndex{"get_Link(index)", 0xD61A2368, StubMethod::kNoThrow};
const StubMethod M::kGetLinkByName{"get_Link(name)", 0x499EBFA6, StubMethod::kNoThrow};
const StubMethod M::kGetLinkByID{"GetLinkByID", 0x47618DFB, StubMethod::kNoThrow};
const StubMethod M::kCreateValue{"CreateValue", 0, StubMethod::kLocal};
const StubMethod M::kCreateTable{"CreateTable", 0x164583E9, StubMethod::kThrows};
const StubMethod M::kDropTable{"DropTable", 0x9A4BB06A, StubMethod::kThrows};
const StubMethod M::kCreateLink{"CreateLink", 0xCEEEF55F, StubMethod::kThrows};
const StubMethod M::kDropLink{"DropLink", 0x403EED11, StubMethod::kThrows};
const StubMethod M::kGetNextIndStyleID{"GetNextIndStyleID", 0x668C5614, StubMethod::kNoThrow};
const StubMethod M::kGetIndexStyleByIndex{"get_IndexStyle_ByIndex", 0xF289EDA3, StubMethod::kNoThrow};
const StubMethod M::kGetIndexStyleByID{"get_IndexStyle(id)", 0xEFBF6469, StubMethod::kNoThrow};
const StubMethod M::kGetIndexStyleByName{"get_IndexStyle(name)", 0x68660E3D, StubMethod::kNoThrow};
const StubMethod M::kGetIndexStyleCount{"get_IndexStyleCount", 0xD93817BE, StubMethod::kNoThrow};
const StubMethod M::kCreateIndexStyle{"CreateIndexStyle", 0x10C2E297, StubMethod::kThrows};
const StubMethod M::kDropIndexStyle{"DropIndexStyle", 0x1A16DAB3, StubMethod::kThrows};
const StubMethod M::kCompact{"Compact", 0x0F0848D3, StubMethod::kThrows};
const StubMethod M::kDefragment{"Defragment", 0x50E90F64, StubMethod::kThrows};
const StubMethod M::kDiagnoseToStream{"Diagnose(stream)", 0, StubMethod::kLocal};
const StubMethod M::kDiagnoseToLocation{"Diagnose(location)", 0, StubMethod::kLocal};
const StubMethod M::kReindex{"Reindex", 0x853FD2E1, StubMethod::kNoThrow};
const StubMethod M::kRepair{"Repair", 0xB007D263, StubMethod::kThrows};
const StubMethod M::kSetMacTypes{"SetMacTypes", 0x3AB96948, StubMethod::kThrows};
const StubMethod M::kDump{"Dump", 0, StubMethod::kLocal};
const StubMethod M::kLoadDump{"LoadDump", 0, StubMethod::kLocal};
const StubMethod M::kGetLastInsertedRecID{"get_LastInserted_RecID", 0x8862463F, StubMethod::kNoThrow};

namespace
{

// The tag of the database name's static result string.
struct DatabaseName;

} // namespace

const String& ZC_Gen_Database::get_Name() const
{
    // The string is chosen by the tag type, not by this object, so two databases share it. Copy
    // the name before calling get_Name again on any of them: after a = db1.get_Name() kept as a
    // reference, db2.get_Name() writes into the same string.
    String& name = StaticResultString<DatabaseName>();
    // The text reaches the caller through name, which the reader fills. The bool result only
    // satisfies CallRemote and is dropped.
    CallRemote<bool>(*this, M::kGetName, false, NoParameters, ReadStringInto(name));
    return name;
}

uint32_t ZC_Gen_Database::get_TableCount() const
{
    // The width of the reader must match what the peer writes for this command. The same holds for
    // the other simple getters.
    return CallRemote<uint32_t>(*this, M::kGetTableCount, NoParameters, ReadU32);
}

uint32_t ZC_Gen_Database::get_LinkCount() const
{
    return CallRemote<uint32_t>(*this, M::kGetLinkCount, NoParameters, ReadU32);
}

uint32_t ZC_Gen_Database::get_Error() const
{
    // The constant is produced here without asking the peer, so 0 says nothing about the state of
    // the remote database.
    return 0;
}

uint16_t ZC_Gen_Database::get_SchemaVersion() const
{
    return CallRemote<uint16_t>(*this, M::kGetSchemaVersion, NoParameters, ReadU16);
}

void ZC_Gen_Database::put_SchemaVersion(uint16_t version)
{
    // Nothing is returned, so an exception is the only sign that the peer did not accept the
    // version.
    CallRemoteNoResult(*this, M::kPutSchemaVersion, U16Parameter(version));
}

uint64_t ZC_Gen_Database::get_Size() const
{
    // Read with 64 bits, so a value above 4294967295 arrives whole. A failed call gives 0, which
    // looks the same as a real size of zero.
    return CallRemote<uint64_t>(*this, M::kGetSize, NoParameters, ReadU64);
}

uint32_t ZC_Gen_Database::get_IndexCount() const
{
    // Unlike get_TableCount and get_LinkCount, a failed call gives 0 here instead of an exception.
    return CallRemote<uint32_t>(*this, M::kGetIndexCount, NoParameters, ReadU32);
}

EDateFormat ZC_Gen_Database::get_DateFormat() const
{
    // The enum travels as a signed 16-bit number and is cast back without a range check. A number
    // that has no enumerator here still reaches the caller, so a switch over the result needs a
    // default branch.
    return CallRemote<EDateFormat>(*this, M::kGetDateFormat, NoParameters,
                                   [](I_PacketRcv& answer) { return static_cast<EDateFormat>(ReadI16(answer)); });
}

void ZC_Gen_Database::put_DateFormat(EDateFormat format)
{
    // The cast to 16 bits has to mirror get_DateFormat. An enumerator outside -32768 to 32767
    // would not survive the trip.
    CallRemoteNoResult(*this, M::kPutDateFormat, I16Parameter(static_cast<int16_t>(format)));
}

uint16_t ZC_Gen_Database::get_DateSep() const
{
    return CallRemote<uint16_t>(*this, M::kGetDateSep, NoParameters, ReadU16);
}

void ZC_Gen_Database::put_DateSep(uint16_t separator)
{
    CallRemoteNoResult(*this, M::kPutDateSep, U16Parameter(separator));
}

uint16_t ZC_Gen_Database::get_TimeSep() const
{
    return CallRemote<uint16_t>(*this, M::kGetTimeSep, NoParameters, ReadU16);
}

void ZC_Gen_Database::put_TimeSep(uint16_t separator)
{
    CallRemoteNoResult(*this, M::kPutTimeSep, U16Parameter(separator));
}

uint16_t ZC_Gen_Database::get_CenturyBound() const
{
    return CallRemote<uint16_t>(*this, M::kGetCenturyBound, NoParameters, ReadU16);
}

void ZC_Gen_Database::put_CenturyBound(uint16_t bound)
{
    // The bound is 16 bits wide, while the two century values below are 32 bits. Getter and setter
    // of one setting must keep the same width.
    CallRemoteNoResult(*this, M::kPutCenturyBound, U16Parameter(bound));
}

uint32_t ZC_Gen_Database::get_Century1() const
{
    return CallRemote<uint32_t>(*this, M::kGetCentury1, NoParameters, ReadU32);
}

void ZC_Gen_Database::put_Century1(uint32_t century)
{
    CallRemoteNoResult(*this, M::kPutCentury1, U32Parameter(century));
}

uint32_t ZC_Gen_Database::get_Century2() const
{
    return CallRemote<uint32_t>(*this, M::kGetCentury2, NoParameters, ReadU32);
}

void ZC_Gen_Database::put_Century2(uint32_t century)
{
    CallRemoteNoResult(*this, M::kPutCentury2, U32Parameter(century));
}

const DTFormat* ZC_Gen_Database::get_DTFormat() const
{
    // Callers must test for null before using the format. The single settings, such as
    // get_DateFormat and get_DateSep, are still fetched from the peer.
    return nullptr;
}

bool ZC_Gen_Database::get_BigEndian() const
{
    return CallRemote<bool>(*this, M::kGetBigEndian, NoParameters, ReadBool);
}

void ZC_Gen_Database::put_BigEndian(bool bigEndian)
{
    // Reading the flag back proves only one case. After put_BigEndian(true), a true from
    // get_BigEndian confirms the change, but after put_BigEndian(false) a false may also be the
    // default of a failed read.
    CallRemoteNoResult(*this, M::kPutBigEndian, BoolParameter(bigEndian));
}

bool ZC_Gen_Database::get_Exists() const
{
    // False covers both a database that does not exist and a call that failed. get_IsOpen and
    // get_IsReadOnly throw on failure, so their false is a real answer.
    return CallRemote<bool>(*this, M::kGetExists, NoParameters, ReadBool);
}

bool ZC_Gen_Database::get_IsOpen() const
{
    return CallRemote<bool>(*this, M::kGetIsOpen, NoParameters, ReadBool);
}

bool ZC_Gen_Database::get_IsReadOnly() const
{
    return CallRemote<bool>(*this, M::kGetIsReadOnly, NoParameters, ReadBool);
}

bool ZC_Gen_Database::get_IsRemote() const
{
    // The question goes to the peer, so the result is the peer's view of its database and is not
    // fixed to true because this object is a stub.
    return CallRemote<bool>(*this, M::kGetIsRemote, NoParameters, ReadBool);
}

smart_ptr<I_Location> ZC_Gen_Database::get_Location() const
{
    // Only the path crosses the connection, and a new Location is built around it on each
    // successful call. To move the database, use put_Location, as this result is not the peer's
    // own object. A failed call gives null.
    return CallRemote<smart_ptr<I_Location>>(*this, M::kGetLocation, NoParameters,
                                             [](I_PacketRcv& answer)
                                             {
                                                 String path;
                                                 answer.get_StringParam(path);
                                                 return smart_ptr<I_Location>(new Location(&path));
                                             });
}

void ZC_Gen_Database::put_Location(smart_ptr<I_Location> location)
{
    // The pointer is borrowed from location, whose by-value parameter keeps the object alive until
    // the request has been written. A null location and a location that returns a null path end up
    // the same.
    const String* path = location ? location->get_Path() : nullptr;
    CallRemoteNoResult(*this, M::kPutLocation,
                       [path](I_PacketSnd& request) { request.put_StringParam(path ? *path : String()); });
}

DbMode ZC_Gen_Database::get_Mode() const
{
    // A failed call gives the mode with the value 0, which callers cannot tell from a mode that
    // really has that value.
    return CallRemote<DbMode>(*this, M::kGetMode, NoParameters,
                              [](I_PacketRcv& answer) { return static_cast<DbMode>(ReadI16(answer)); });
}

void ZC_Gen_Database::put_Mode(DbMode mode)
{
    CallRemoteNoResult(*this, M::kPutMode, I16Parameter(static_cast<int16_t>(mode)));
}

uint32_t ZC_Gen_Database::get_SegmentSize() const
{
    return CallRemote<uint32_t>(*this, M::kGetSegmentSize, NoParameters, ReadU32);
}

void ZC_Gen_Database::put_SegmentSize(uint32_t size)
{
    // This setter throws on failure but its getter gives 0. Saving a size with get_SegmentSize and
    // restoring it later could therefore send 0 as a real request if the read had failed.
    CallRemoteNoResult(*this, M::kPutSegmentSize, U32Parameter(size));
}

void ZC_Gen_Database::Create()
{
    // The command carries no arguments and the answer no value, so a normal return is the only
    // sign of success. Open, Close, Flush and ThrowOut work the same way.
    CallRemoteNoResult(*this, M::kCreate);
}

void ZC_Gen_Database::Open()
{
    CallRemoteNoResult(*this, M::kOpen);
}

void ZC_Gen_Database::Close()
{
    // Only the command is sent. Nothing in this method releases the stub or the proxies it has
    // handed out.
    CallRemoteNoResult(*this, M::kClose);
}

void ZC_Gen_Database::Flush()
{
    CallRemoteNoResult(*this, M::kFlush);
}

void ZC_Gen_Database::ThrowOut()
{
    CallRemoteNoResult(*this, M::kThrowOut);
}

void ZC_Gen_Database::CloneDB(smart_ptr<I_Database> target, bool withData)
{
    // Only the id of the target is sent, so the copying happens on the peer and no database
    // content passes through here. The id must be written before the flag.
    CallRemoteNoResult(*this, M::kCloneDBToDatabase,
                       [&](I_PacketSnd& request)
                       {
                           request.put_ULongParam(ObjectArgumentID(target.get()));
                           request.put_BoolParam(withData);
                       });
}

void ZC_Gen_Database::CloneDB(smart_ptr<I_Location> target, bool withData)
{
    // Checking first spares the peer from producing a whole clone that could not be stored here.
    CheckFileLocation(target);
    // The target is not part of the request, since it names a place on this side. The peer
    // receives only withData and answers with the file's content.
    CallRemote<bool>(*this, M::kCloneDBToLocation, BoolParameter(withData),
                     [&target](I_PacketRcv& answer)
                     {
                         // The file is taken from the answer packet itself, so it has to be read
                         // inside this callback, while the packet is at hand.
                         GetFile(answer, target);
                         // A fixed value, needed only because the reader must return the bool that
                         // CallRemote was given as result type. It is dropped.
                         return true;
                     });
}

smart_ptr<I_Table> ZC_Gen_Database::get_Table(uint32_t index) const
{
    // The answer holds an id, not the table's content, and ReadObjectResult turns it into a proxy
    // belonging to this database. The three table lookups share this reader and differ only in
    // command and argument.
    return CallRemote<smart_ptr<I_Table>>(
        *this, M::kGetTableByIndex, U32Parameter(index),
        [this](I_PacketRcv& answer)
        { return ReadObjectResult(answer, *this, TableResult(), RefreshFailure::kKeepProxy); });
}

smart_ptr<I_Table> ZC_Gen_Database::get_Table(const String& name) const
{
    return CallRemote<smart_ptr<I_Table>>(
        *this, M::kGetTableByName, StringParameter(name),
        [this](I_PacketRcv& answer)
        { return ReadObjectResult(answer, *this, TableResult(), RefreshFailure::kKeepProxy); });
}

smart_ptr<I_Table> ZC_Gen_Database::GetTableByID(int32_t id) const
{
    // The id goes out as a plain signed number for the peer to look up. It is not sent through
    // IDParameter, which DropTable uses to name an object.
    return CallRemote<smart_ptr<I_Table>>(
        *this, M::kGetTableByID, I32Parameter(id),
        [this](I_PacketRcv& answer)
        { return ReadObjectResult(answer, *this, TableResult(), RefreshFailure::kKeepProxy); });
}

smart_ptr<I_Link> ZC_Gen_Database::get_Link(uint32_t index) const
{
    // LinkResult cannot be swapped for TableResult: a link answer carries a link kind behind the
    // id, and a table answer does not.
    return CallRemote<smart_ptr<I_Link>>(
        *this, M::kGetLinkByIndex, U32Parameter(index),
        [this](I_PacketRcv& answer)
        { return ReadObjectResult(answer, *this, LinkResult(), RefreshFailure::kKeepProxy); });
}

smart_ptr<I_Link> ZC_Gen_Database::get_Link(const String& name) const
{
    return CallRemote<smart_ptr<I_Link>>(
        *this, M::kGetLinkByName, StringParameter(name),
        [this](I_PacketRcv& answer)
        { return ReadObjectResult(answer, *this, LinkResult(), RefreshFailure::kKeepProxy); });
}

smart_ptr<I_Link> ZC_Gen_Database::GetLinkByID(int32_t id) const
{
    return CallRemote<smart_ptr<I_Link>>(
        *this, M::kGetLinkByID, I32Parameter(id),
        [this](I_PacketRcv& answer)
        { return ReadObjectResult(answer, *this, LinkResult(), RefreshFailure::kKeepProxy); });
}

smart_ptr<I_Value> ZC_Gen_Database::CreateValue(uint32_t, uint16_t, void*)
{
    // The arguments are ignored and no value is ever made, so callers must expect null.
    return nullptr;
}

smart_ptr<I_Table> ZC_Gen_Database::CreateTable(const String& name, ETableKind kind, EStorageType storage,
                                                uint32_t storageKind)
{
    // Creation reads its answer with ReadNewObjectResult instead of the lookup reader, and a
    // failed call throws where a lookup would give null.
    return CallRemote<smart_ptr<I_Table>>(
        *this, M::kCreateTable,
        [&](I_PacketSnd& request)
        {
            request.put_StringParam(name);
            // The fields have no labels, so their order is the contract. Kind and storage are both
            // 16-bit numbers: swapping the two lines would leave a well-formed packet with the
            // meanings exchanged.
            request.put_ShortParam(static_cast<int16_t>(kind));
            request.put_ShortParam(static_cast<int16_t>(storage));
            request.put_ULongParam(storageKind);
        },
        [this](I_PacketRcv& answer) { return ReadNewObjectResult(answer, *this, TableResult()); });
}

void ZC_Gen_Database::DropTable(smart_ptr<I_Table> table)
{
    // Only the table's id is sent. The caller's own pointers are left as they are and should not
    // be used for the table once it is dropped.
    CallRemoteNoResult(*this, M::kDropTable, IDParameter(table.get()));
}

smart_ptr<I_Link> ZC_Gen_Database::CreateLink(const String& name, ELinkKind kind,
                                              smart_ptr<const I_PropertyContainer> properties, bool temporary,
                                              bool addToTables)
{
    return CallRemote<smart_ptr<I_Link>>(
        *this, M::kCreateLink,
        [&](I_PacketSnd& request)
        {
            request.put_StringParam(name);
            request.put_ShortParam(static_cast<int16_t>(kind));
            // The properties sit between the kind and the two flags, so the peer has to read them
            // fully before it can find the flags.
            PutProperties(request, properties.get());
            // Two flags of the same type follow each other, and only their position tells
            // temporary from addToTables.
            request.put_BoolParam(temporary);
            request.put_BoolParam(addToTables);
        },
        [this](I_PacketRcv& answer) { return ReadNewObjectResult(answer, *this, LinkResult()); });
}

void ZC_Gen_Database::DropLink(smart_ptr<I_Link> link)
{
    CallRemoteNoResult(*this, M::kDropLink, IDParameter(link.get()));
}

uint32_t ZC_Gen_Database::GetNextIndStyleID(bool temporary)
{
    // A failed call gives 0, so test the result before using it as the id of a new style.
    return CallRemote<uint32_t>(*this, M::kGetNextIndStyleID, BoolParameter(temporary), ReadU32);
}

smart_ptr<I_IndexStyle> ZC_Gen_Database::get_IndexStyle_ByIndex(uint32_t index) const
{
    // Index and id are both uint32_t, so overloads could not tell them apart. This is why the
    // index lookup has its own method name.
    return CallRemote<smart_ptr<I_IndexStyle>>(
        *this, M::kGetIndexStyleByIndex, U32Parameter(index),
        [this](I_PacketRcv& answer)
        { return ReadObjectResult(answer, *this, IndexStyleResult(), RefreshFailure::kKeepProxy); });
}

smart_ptr<I_IndexStyle> ZC_Gen_Database::get_IndexStyle(uint32_t id) const
{
    // The request has the same shape as the one by index. With the wrong entry, the number 3 would
    // be looked up as a position instead of an id, and nothing in the packet would show it.
    return CallRemote<smart_ptr<I_IndexStyle>>(
        *this, M::kGetIndexStyleByID, U32Parameter(id),
        [this](I_PacketRcv& answer)
        { return ReadObjectResult(answer, *this, IndexStyleResult(), RefreshFailure::kKeepProxy); });
}

smart_ptr<I_IndexStyle> ZC_Gen_Database::get_IndexStyle(const String& name) const
{
    return CallRemote<smart_ptr<I_IndexStyle>>(
        *this, M::kGetIndexStyleByName, StringParameter(name),
        [this](I_PacketRcv& answer)
        { return ReadObjectResult(answer, *this, IndexStyleResult(), RefreshFailure::kKeepProxy); });
}

uint32_t ZC_Gen_Database::get_IndexStyleCount() const
{
    // A failed call gives 0, so a loop over the styles would simply not run. Such a loop also
    // makes one remote call per style, so the count may be out of date before it ends.
    return CallRemote<uint32_t>(*this, M::kGetIndexStyleCount, NoParameters, ReadU32);
}

smart_ptr<I_IndexStyle> ZC_Gen_Database::CreateIndexStyle(const String& name, bool temporary)
{
    // Like the other creating calls, this one reports failure by exception, so it needs no null
    // default for that case.
    return CallRemote<smart_ptr<I_IndexStyle>>(
        *this, M::kCreateIndexStyle,
        [&](I_PacketSnd& request)
        {
            request.put_StringParam(name);
            request.put_BoolParam(temporary);
        },
        [this](I_PacketRcv& answer) { return ReadNewObjectResult(answer, *this, IndexStyleResult()); });
}

void ZC_Gen_Database::DropIndexStyle(smart_ptr<I_IndexStyle> style)
{
    CallRemoteNoResult(*this, M::kDropIndexStyle, IDParameter(style.get()));
}

void ZC_Gen_Database::Compact()
{
    // Errors come back as exceptions, so the call has to wait for the peer's answer and may take
    // as long as the work does. Defragment and Repair behave alike.
    CallRemoteNoResult(*this, M::kCompact);
}

void ZC_Gen_Database::Defragment()
{
    CallRemoteNoResult(*this, M::kDefragment);
}

bool ZC_Gen_Database::Diagnose(smart_ptr<I_OStream>, EVerboseLevel)
{
    // The stream is not written to, and false is not a finding about the database.
    return false;
}

bool ZC_Gen_Database::Diagnose(smart_ptr<I_Location>, EVerboseLevel)
{
    // No report file is created at the location, and the level has no effect.
    return false;
}

void ZC_Gen_Database::Reindex()
{
    CallRemoteNoResult(*this, M::kReindex);
}

void ZC_Gen_Database::Repair()
{
    // Unlike Reindex, a failure here throws, so a normal return means that the peer reported no
    // error.
    CallRemoteNoResult(*this, M::kRepair);
}

void ZC_Gen_Database::SetMacTypes(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth)
{
    CallRemoteNoResult(*this, M::kSetMacTypes,
                       [&](I_PacketSnd& request)
                       {
                           // Four numbers of the same type are told apart only by position:
                           // SetMacTypes(1, 2, 3, 4) writes 1, 2, 3, 4, and reordering the lines
                           // would silently reassign them.
                           request.put_ULongParam(first);
                           request.put_ULongParam(second);
                           request.put_ULongParam(third);
                           request.put_ULongParam(fourth);
                       });
}

// Returns normally without contacting the peer or creating the target, so callers must not take
// the return as proof that a dump exists.
void ZC_Gen_Database::Dump(smart_ptr<I_Location>, uint8_t, EDumpData, bool, OS_Type, const char*) {}

// Neither location is read or changed, and no exception tells the caller so.
void ZC_Gen_Database::LoadDump(smart_ptr<I_Location>, smart_ptr<I_Location>, uint8_t, const char*) {}

uint32_t ZC_Gen_Database::get_LastInserted_RecID() const
{
    // Nothing is remembered on this side, so the value is whatever the peer holds when asked. A
    // failed call gives 0, so check for it before using the result as a record id.
    return CallRemote<uint32_t>(*this, M::kGetLastInsertedRecID, NoParameters, ReadU32);
}

} // namespace qmx
