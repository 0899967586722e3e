// qmx::StubRegistration: where a proxy entered its connection's stub registry, so
// that the proxy takes out exactly its own entry when it is destroyed.
//
// The key and the connection are those of the registration, whatever the proxy's
// remote id and connection became since; the entry goes only when it still names
// the registered part. So a second proxy of an id already taken leaves the first
// one's entry alone, a proxy destroyed after its connection was opened again does
// not take out a newer proxy's entry of the new registry, and a proxy whose id was
// changed after registration leaves no entry that names it behind.
#pragma once

#include <cstdint>

#include "base/object/I_Connectable.h"
#include "base/object/I_Connection.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class StubRegistration
{
public:
    StubRegistration() = default;
    ~StubRegistration() { Leave(); }
    StubRegistration(const StubRegistration&) = delete;
    StubRegistration& operator=(const StubRegistration&) = delete;

    // Enters `part` under its remote id into the connection's current registry by
    // the registry's rule (nothing for id 0 or an id already taken) and remembers
    // key, part and connection. A connection without a registry (never opened)
    // enters nothing. Raises nothing.
    void Enter(I_Connectable& part, const smart_ptr<I_Connection>& connection);
    // Takes the remembered entry out of the remembered connection's current
    // registry when it names the remembered part, and forgets all three. Raises
    // nothing; a second call does nothing.
    void Leave() noexcept;

private:
    uint32_t mKey = 0;
    I_Connectable* mPart = nullptr;
    smart_ptr<I_Connection> mConnection;
};

} // namespace qmx
