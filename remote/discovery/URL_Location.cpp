/*
 * Builds and copies the location of a server's database from host, name and port. The
 * CreateLocation_URL overloads turn their texts into String and share one constructor, which
 * replaces an empty host.
 */
#include "remote/discovery/URL_Location.h"

namespace qmx
{

URL_Location::URL_Location(const String& host, const String& dbName, uint16_t port)
    : mHost(host.isEmpty() ? String("localhost") : host), mDbName(dbName), mPort(port)
{
}

const INTERFACE_ITEM* URL_Location::GetInterfaceTable() const
{
    // Built once, on the first call, and shared by all objects of the class; the row of zeros ends
    // it.
    static const INTERFACE_ITEM table[] = {{IID_I_Location, OffsetOf<I_Location>(this)}, {0, 0}};
    return table;
}

smart_ptr<I_Location> URL_Location::Clone() const
{
    return smart_ptr<I_Location>(new URL_Location(mHost, mDbName, mPort));
}

bool URL_Location::get_IsUndefined() const
{
    return mHost.isEmpty() && mDbName.isEmpty() && mPort == 0;
}

URL_Location* CreateLocation_URL(const String& host, const String& dbName, uint16_t port)
{
    return new URL_Location(host, dbName, port);
}

URL_Location* CreateLocation_URL(const char* host, const char* dbName, uint16_t port)
{
    return new URL_Location(String(host), String(dbName), port);
}

URL_Location* CreateLocation_URL(const UChar* host, const UChar* dbName, uint16_t port)
{
    return new URL_Location(String(host), String(dbName), port);
}

} // namespace qmx
