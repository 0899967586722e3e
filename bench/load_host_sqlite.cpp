// The SQLite side of the library load: a host that links libsqlite3 and returns at
// once. The call that never runs keeps the link.
#include <sqlite3.h>

int main(int argc, char**)
{
    if (argc > 1)
        sqlite3_shutdown();
    return 0;
}
