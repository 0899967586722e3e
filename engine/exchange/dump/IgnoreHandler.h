// qmx::IgnoreHandler: swallows one element and everything inside it. While it is
// active no start tag and no text is reported; the first end tag with the skipped
// element's name (nesting is not counted, so an inner element of the same name ends
// the skipping there) gives the events back to the previous handler and releases
// the reference that its creator added for it.
#pragma once

#include "base/text/String.h"
#include "engine/exchange/dump/Dumpable_XML.h"

namespace qmx
{

class IgnoreHandler : public Dumpable_XML
{
public:
    explicit IgnoreHandler(const UChar* name);

    void DumpStructure(smart_ptr<I_Dumper>) override {}
    void DumpData(smart_ptr<I_Dumper>) override {}
    void GetCallbacks(XmlCallbacks& callbacks) override;

private:
    static void OnEnd(void* self, const UChar* name);

    String mName;
    UChar mFirst = 0;
};

} // namespace qmx
