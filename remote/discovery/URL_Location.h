// qmx::URL_Location: the location of a database that lives on a server: host,
// port and database name. Its path is the database name; it has no children and
// no parent, and it is always "empty" (nothing of it is on the local disk).
//
// Interface table: 1003 I_Location.
#pragma once

#include <cstdint>

#include "base/io/I_Location.h"
#include "base/text/String.h"

namespace qmx
{

class URL_Location : public I_Location
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // An empty host becomes "localhost".
    URL_Location(const String& host, const String& dbName, uint16_t port);

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // ---- I_Location ----
    // The same host, database name and port.
    smart_ptr<I_Location> Clone() const override;
    const String* get_Path() const override { return &mDbName; }
    // The path of a server's database is its name: these change nothing.
    void put_Path(const UChar*) override {}
    void put_Path(const String&) override {}
    // Host and database name empty and port 0.
    bool get_IsUndefined() const override;
    smart_ptr<I_Location> get_ChildLocation(const char*) const override { return nullptr; }
    smart_ptr<I_Location> get_ChildLocation(const UChar*) const override { return nullptr; }
    smart_ptr<I_Location> get_ChildLocation(const String&) const override { return nullptr; }
    smart_ptr<I_Location> get_ParentDirectory() const override { return nullptr; }

    // ---- its own ----
    bool get_IsEmpty() const { return true; }
    const String& get_HostAddress() const { return mHost; }
    uint16_t get_Port() const { return mPort; }
    void put_Port(uint16_t port) { mPort = port; }
    const String& get_DbName() const { return mDbName; }
    void put_DbName(const char* name) { mDbName = String(name); }
    void put_DbName(const UChar* name) { mDbName = String(name); }
    void put_DbName(const String& name) { mDbName = name; }

private:
    String mHost;
    String mDbName;
    uint16_t mPort;
};

// A new location without a reference yet (the caller takes the first). 8-bit texts
// are read with the default converter.
URL_Location* CreateLocation_URL(const String& host, const String& dbName, uint16_t port);
URL_Location* CreateLocation_URL(const char* host, const char* dbName, uint16_t port);
URL_Location* CreateLocation_URL(const UChar* host, const UChar* dbName, uint16_t port);

} // namespace qmx
