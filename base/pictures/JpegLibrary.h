// libjpeg's functions that the JPEG decoder and encoder call, opened on first use.
// jpeglib.h is included for its types and macros only: its functions are reached
// through this table, never linked. jpeg_create_compress and jpeg_create_decompress
// are macros of jpeg_CreateCompress and jpeg_CreateDecompress, which the table holds.
#pragma once

#include <cstdio>

#include <jpeglib.h>

#include "base/pictures/PictureLibrary.h"

namespace qmx
{

#define ZK_JPEG_FUNCTIONS(X)                                                                                           \
    X(jpeg_std_error)                                                                                                  \
    X(jpeg_CreateCompress)                                                                                             \
    X(jpeg_CreateDecompress)                                                                                           \
    X(jpeg_destroy_compress)                                                                                           \
    X(jpeg_destroy_decompress)                                                                                         \
    X(jpeg_mem_src)                                                                                                    \
    X(jpeg_mem_dest)                                                                                                   \
    X(jpeg_read_header)                                                                                                \
    X(jpeg_start_decompress)                                                                                           \
    X(jpeg_read_scanlines)                                                                                             \
    X(jpeg_finish_decompress)                                                                                          \
    X(jpeg_set_defaults)                                                                                               \
    X(jpeg_set_quality)                                                                                                \
    X(jpeg_start_compress)                                                                                             \
    X(jpeg_write_scanlines)                                                                                            \
    X(jpeg_finish_compress)

struct JpegFunctions
{
    ZK_JPEG_FUNCTIONS(ZK_PICTURE_FUNCTION_POINTER)
};

// The table, opened on the first call. Throws xExternalError ERR_EXTERNAL (0x54000)
// naming libjpeg when it cannot be opened or lacks one of the functions.
const JpegFunctions& Jpeg();

} // namespace qmx
