// A host of the client library that returns at once: what a process pays to load
// libzremote and libzbase. The call that never runs keeps the link to libzremote.
#include "remote/core/ClientStartup.h"

int main(int argc, char**)
{
    if (argc > 1)
        qmx::ZelkovaShutDownC();
    return 0;
}
