// libtiff's functions that the TIFF decoder, encoder and memory stream call, opened on
// first use. tiffio.h is included for its types and macros only: its functions are
// reached through this table, never linked.
#pragma once

#include <tiffio.h>

#include "base/pictures/PictureLibrary.h"

namespace qmx
{

#define ZK_TIFF_FUNCTIONS(X)                                                                                           \
    X(TIFFOpenOptionsAlloc)                                                                                            \
    X(TIFFOpenOptionsFree)                                                                                             \
    X(TIFFOpenOptionsSetErrorHandlerExtR)                                                                              \
    X(TIFFOpenOptionsSetWarningHandlerExtR)                                                                            \
    X(TIFFClientOpenExt)                                                                                               \
    X(TIFFClose)                                                                                                       \
    X(TIFFRGBAImageOK)                                                                                                 \
    X(TIFFGetField)                                                                                                    \
    X(TIFFGetFieldDefaulted)                                                                                           \
    X(TIFFReadRGBAImageOriented)                                                                                       \
    X(TIFFSetField)                                                                                                    \
    X(TIFFDefaultStripSize)                                                                                            \
    X(TIFFWriteScanline)                                                                                               \
    X(TIFFWriteDirectory)

struct TiffFunctions
{
    ZK_TIFF_FUNCTIONS(ZK_PICTURE_FUNCTION_POINTER)
};

// The table, opened on the first call. Throws xExternalError ERR_EXTERNAL (0x54000)
// naming libtiff when it cannot be opened or lacks one of the functions.
const TiffFunctions& Tiff();

} // namespace qmx
