// qmx::Dumper: what every dumper keeps, whatever its format: the dump file, the
// output buffer of UTF-16 text not yet written, the nesting level that element
// writers indent by, the line-end choice (qmx::OS_Type) and, while loading, the
// handler being loaded. Writing and loading are left to the format's classes.
#pragma once

#include <cstdint>

#include "base/object/InterfaceTypes.h"
#include "base/text/String.h"
#include "engine/exchange/dump/I_Dumpable.h"
#include "engine/exchange/dump/I_Dumper.h"
#include "engine/storage/files/I_FileIterator.h"

namespace qmx
{

class Dumper : public I_Dumper
{
    QMX_IMPLEMENT_UNKNOWN

public:
    Dumper(smart_ptr<I_FileIterator> file, OS_Type osType);
    ~Dumper() override;

    // 454 I_Dumper.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    uint16_t get_Level() const override { return mLevel; }
    void put_Level(uint16_t level) override { mLevel = level; }
    smart_ptr<I_FileIterator> get_FileStorage() const override { return mFile; }
    void LevelInc() override { ++mLevel; }
    // Never below 0.
    void LevelDec() override
    {
        if (mLevel > 0)
            --mLevel;
    }

    OS_Type get_OSType() const { return mOSType; }
    // The handler given to LoadDump; empty while writing.
    smart_ptr<I_Dumpable> get_Dumpable() const { return mDumpable; }

protected:
    smart_ptr<I_Dumpable> mDumpable;
    smart_ptr<I_FileIterator> mFile;
    String mBuffer;
    uint16_t mLevel = 0;
    OS_Type mOSType;
};

} // namespace qmx
