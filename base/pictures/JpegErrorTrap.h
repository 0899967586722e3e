// libjpeg's error manager for the JPEG decoder and encoder. libjpeg ends a fatal error
// by calling error_exit, which must not return; this one keeps the library's message
// and jumps back to the setjmp of the function that drives libjpeg. That function
// holds no object with a destructor between its setjmp and the library calls, and the
// trap itself lives in its caller, so nothing is skipped by the jump. Warnings are not
// printed.
#pragma once

#include <csetjmp>

#include "base/pictures/JpegLibrary.h"

namespace qmx
{

struct JpegErrorTrap
{
    jpeg_error_mgr manager; // first: libjpeg hands the trap back as its error manager
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = "";
};

// Prepares the trap and returns the manager to store into the libjpeg object's err
// field before jpeg_CreateCompress or jpeg_CreateDecompress.
jpeg_error_mgr* InstallJpegErrorTrap(const JpegFunctions& lib, JpegErrorTrap& trap);

} // namespace qmx
