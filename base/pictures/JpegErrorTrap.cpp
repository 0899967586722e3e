/*
 * Sends fatal libjpeg errors back to the caller's setjmp, which sees 1, with the formatted text
 * left in the trap.
 */
#include "base/pictures/JpegErrorTrap.h"

namespace qmx
{

namespace
{

void LeaveOnError(j_common_ptr info)
{
    JpegErrorTrap* trap = reinterpret_cast<JpegErrorTrap*>(info->err);
    (*info->err->format_message)(info, trap->message);
    std::longjmp(trap->jump, 1);
}

void IgnoreMessage(j_common_ptr) {}

} // namespace

jpeg_error_mgr* InstallJpegErrorTrap(const JpegFunctions& lib, JpegErrorTrap& trap)
{
    // Goes first: jpeg_std_error fills in the callbacks, so later it would overwrite these two.
    lib.jpeg_std_error(&trap.manager);
    trap.manager.error_exit = LeaveOnError;
    trap.manager.output_message = IgnoreMessage;
    return &trap.manager;
}

} // namespace qmx
