// libpng's functions that the PNG decoder calls, opened on first use. png.h is
// included for its types and macros only: its functions are reached through this
// table, never linked. png.h's png_jmpbuf macro calls png_set_longjmp_fn by its
// linked name, so the decoder takes the jump buffer from PngJumpBuffer instead.
#pragma once

#include <csetjmp>

#include <png.h>

#include "base/pictures/PictureLibrary.h"

namespace qmx
{

#define ZK_PNG_FUNCTIONS(X)                                                                                            \
    X(png_create_read_struct)                                                                                          \
    X(png_create_info_struct)                                                                                          \
    X(png_destroy_read_struct)                                                                                         \
    X(png_set_longjmp_fn)                                                                                              \
    X(png_longjmp)                                                                                                     \
    X(png_error)                                                                                                       \
    X(png_get_error_ptr)                                                                                               \
    X(png_get_io_ptr)                                                                                                  \
    X(png_set_read_fn)                                                                                                 \
    X(png_read_info)                                                                                                   \
    X(png_get_IHDR)                                                                                                    \
    X(png_set_strip_16)                                                                                                \
    X(png_set_expand_gray_1_2_4_to_8)                                                                                  \
    X(png_set_packing)                                                                                                 \
    X(png_set_gray_to_rgb)                                                                                             \
    X(png_set_bgr)                                                                                                     \
    X(png_set_interlace_handling)                                                                                      \
    X(png_read_update_info)                                                                                            \
    X(png_get_rowbytes)                                                                                                \
    X(png_get_PLTE)                                                                                                    \
    X(png_read_image)

struct PngFunctions
{
    ZK_PNG_FUNCTIONS(ZK_PICTURE_FUNCTION_POINTER)
};

// The table, opened on the first call. Throws xExternalError ERR_EXTERNAL (0x54000)
// naming libpng when it cannot be opened or lacks one of the functions.
const PngFunctions& Png();

// What png_jmpbuf(png) gives: the buffer that png_longjmp jumps to, with longjmp as
// the jump.
inline std::jmp_buf& PngJumpBuffer(const PngFunctions& functions, png_structp png)
{
    return *functions.png_set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf));
}

} // namespace qmx
