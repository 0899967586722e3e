// qmx::I_Dumper (id 454): the writer or loader of one dump of a database or a
// table. It owns the dump file, the output buffer and the nesting level that the
// element handlers (qmx::I_Dumpable) indent their elements by. Slot order after
// the five operations of I_Unknown is fixed as declared.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Dumpable;
class I_FileIterator;

class I_Dumper : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Dumper;

    virtual uint16_t get_Level() const = 0;
    virtual void put_Level(uint16_t level) = 0;
    // The file written or read.
    virtual smart_ptr<I_FileIterator> get_FileStorage() const = 0;
    // Writes the whole document with `handler` as its top-level element handler.
    virtual void DoDump(smart_ptr<I_Dumpable> handler) = 0;
    // Reads the whole document into `handler`; an empty handler reads nothing.
    virtual void LoadDump(smart_ptr<I_Dumpable> handler) = 0;
    virtual void LevelInc() = 0;
    virtual void LevelDec() = 0;
};

} // namespace qmx
