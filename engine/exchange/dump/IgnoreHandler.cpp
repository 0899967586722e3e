/*
 * Skips an element by asking for end tags alone and restoring the previous handler at the one that
 * bears the stored name.
 */
#include "engine/exchange/dump/IgnoreHandler.h"

#include "engine/exchange/dump/Dumper_XML.h"

namespace qmx
{

IgnoreHandler::IgnoreHandler(const UChar* name) : mName(name)
{
    if (!mName.isEmpty())
        mFirst = mName.charAt(0);
}

void IgnoreHandler::GetCallbacks(XmlCallbacks& callbacks)
{
    callbacks.start = nullptr;
    callbacks.end = &IgnoreHandler::OnEnd;
    callbacks.text = nullptr;
}

void IgnoreHandler::OnEnd(void* self, const UChar* name)
{
    IgnoreHandler* handler = static_cast<IgnoreHandler*>(self);
    if (name[0] != handler->mFirst || handler->mName != name)
        return;
    // This may release the handler, so nothing may touch it afterwards.
    handler->mDumper->RestorePreviousHandler();
}

} // namespace qmx
