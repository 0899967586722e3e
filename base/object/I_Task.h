// Tasks: units of work listed by the engine's task manager, which runs them
// synchronously on the caller's thread. Slot orders fixed after the five
// operations of I_Unknown.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceTypes.h"
#include "base/object/smart_ptr.h"
#include "base/text/UChar.h"

namespace qmx
{

class I_Task : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Task;

    // A task that works record by record stops after the current record once its
    // state is finished or cancelled.
    enum EState : int32_t
    {
        kTaskCreated = 0,
        kTaskRunning = 1,
        kTaskFinished = 2,
        kTaskCancelled = 3
    };

    virtual const String& get_Name() const = 0;
    virtual void put_Name(const String& name) = 0;
    virtual EState get_State() const = 0;
    virtual void put_State(EState state) = 0;
    virtual int32_t get_Error() const = 0;
    virtual void put_Error(int32_t error) = 0;
    // The records that the task touched; null when it keeps none.
    virtual smart_ptr<Set> get_AffectedRecords() const = 0;
    virtual void put_AffectedRecords(smart_ptr<Set> records) = 0;
    // The part done, from 0 to 1.
    virtual double get_Completion() const = 0;
    virtual void Run() = 0;
    // Takes the task off the task manager's list.
    virtual void Destroy() = 0;
};

class I_TaskManager : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_TaskManager;

    virtual uint32_t get_TaskCount() const = 0;
    // The list keeps a reference until the task is removed.
    virtual void AppendTask(smart_ptr<I_Task> task) = 0;
    virtual void RemoveTask(smart_ptr<I_Task> task) = 0;
    // By 1-based position (null for 0 or beyond the count), or by UTF-16 name.
    virtual smart_ptr<I_Task> Task(uint32_t position) const = 0;
    virtual smart_ptr<I_Task> Task(const UChar* name) const = 0;
    virtual void CancelTask(smart_ptr<I_Task> task) const = 0;
};

// Declared with seven operations that no class implements and no code calls; they
// only fix the slot layout. No interface id: kIID 0 is never answered, so a holder
// converted to it by id stays empty.
class I_TaskStatistic : public I_Unknown
{
public:
    static constexpr uint32_t kIID = 0;

    virtual void Slot1() = 0;
    virtual void Slot2() = 0;
    virtual void Slot3() = 0;
    virtual void Slot4() = 0;
    virtual void Slot5() = 0;
    virtual void Slot6() = 0;
    virtual void Slot7() = 0;
};

} // namespace qmx
