// Example host: links libzbase only and binds an engine library at run time.
#include <cstdio>

#include "base/object/I_Unknown.h"

int main()
{
    std::printf("zelkova host example\n");
    return 0;
}
