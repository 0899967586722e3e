// A host of the engine that returns at once: what a process pays to load libzcore
// and libzbase (the loader's relocations and the libraries' static initialisers).
// The call that never runs keeps the link to libzcore.
#include "engine/startup/ZelkovaInit.h"

int main(int argc, char**)
{
    if (argc > 1)
        qmx::ZelkovaShutDown();
    return 0;
}
