// qmx::I_Dumpable (id 453): the element handler of one schema object in a dump. It
// writes the object's structure and data elements through a dumper and, while a
// dump is loaded, receives the parser's events of those elements. Slot order after
// the five operations of I_Unknown is fixed as declared.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Dumper;

class I_Dumpable : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Dumpable;

    // The dumper writing or reading this handler's elements; empty when none.
    virtual smart_ptr<I_Dumper> get_Dumper() const = 0;
    virtual void DumpStructure(smart_ptr<I_Dumper> dumper) = 0;
    virtual void DumpData(smart_ptr<I_Dumper> dumper) = 0;
};

} // namespace qmx
