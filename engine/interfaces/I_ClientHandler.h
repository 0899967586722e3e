// A hosting server's hooks into the engine's databases.
#pragma once

#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Database;
class I_Encryptable;

// A hosting server's view of the databases it serves; nothing in the engine installs
// one. Slot order is the host's contract: the first operation hears of every change
// of a database's date and time format, the second of an encryption key check.
class I_ClientHandler
{
public:
    virtual void OnDateTimeFormatChanged(smart_ptr<I_Database> database) = 0;
    virtual void OnCheckEncryptionKey(smart_ptr<I_Encryptable> object) = 0;

protected:
    ~I_ClientHandler() = default;
};

extern I_ClientHandler* gpCurrentClientHandler;

} // namespace qmx
