// qmx::zsql::Trigger: the SQL trigger object. The database owns it (its list and
// name map); its table or view registers it in the slots of its events and watches
// it as goods; it watches the tables and views its body uses and drops its compiled
// body when one of them changes.
//
// It is stored as a catalogue item of kind 14 (Trigger) under the database's item:
//   133 "ID"                   the ID
//   134 "IsEnable"             the stored enabled flag, 0 or 1
//   135 "IsForEachRow"         0 or 1
//   136 "Name"                 the name
//   137 "TriggeredTime"        0 none, 1 BEFORE, 2 AFTER, 3 INSTEAD OF
//   138 "TriggeredEvents"      the event mask
//   139 "TriggeringObjectType" 1 table, 2 view (absent for neither)
//   140 "TriggeringObject"     the ID of the table or view
//   141 "TriggerText"          the CREATE TRIGGER statement: in "Value" up to 503
//                              characters (UTF-16 units), else in "TextValue"
// Single values are written when they change and the ID is above 0; the session
// flag, the compiled body and the WHEN condition are never stored.
//
// The stored text is compiled when the trigger is created and, for a trigger read
// from the file, when it first fires; the compiled body lives in memory only.
//
// Interface table: 353 I_Consumer, 751 I_Goods, 1952 I_SchemaStorable, 608
// I_ForeignPlugin, 2057 I_Trigger.
#pragma once

#include <cstdint>
#include <memory>

#include "base/object/ForeignPlugin.h"
#include "base/text/String.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/interfaces/I_Trigger.h"
#include "engine/schema/Goods_Imp.h"
#include "engine/schema/I_SchemaStorable_Impl.h"

namespace qmx
{

class I_DatabaseEx;
class I_ENode;
class I_FieldEx;

namespace zsql
{

class I_SqlDatabaseEx;
class I_SqlNode;
class SqlEnvironment;

class Trigger : public I_Trigger,
                public Consumer_Imp,
                public Goods_Imp,
                public I_SchemaStorable_Impl,
                public ForeignPlugin_imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Disabled, row level off, no time, no events, no text, attached to nothing.
    Trigger(I_DatabaseEx* database, int32_t id, const String& name);
    // Unregisters from every goods it watched; it does not detach from its table or
    // view (dropping does).
    ~Trigger() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // ---- I_Trigger ----
    int32_t get_ID() const override { return mID; }
    bool get_Enabled() const override { return mEnabled && mSessionEnabled; }
    void put_Enabled(bool enabled) override;
    void put_CurrentSession_Enabled(bool enabled) override { mSessionEnabled = enabled; }
    bool get_ForEachRow() const override { return mForEachRow; }
    void put_ForEachRow(bool forEachRow) override;
    const String& get_Name() const override { return mName; }
    // A change of letter case alone is not applied; another trigger's name is
    // refused with ERR_TRIGGER_NAME_NOT_UNIQUE (0x91502). The database's name map
    // follows the new name.
    void put_Name(const String& name) override;
    const String& get_Text() const override { return mText; }
    void put_Text(const String& text) override;
    uint32_t get_TriggerTime() const override { return mTime; }
    void put_TriggerTime(ETriggerActionTime time) override;
    uint32_t get_TriggerEvents() const override { return mEvents; }
    void put_TriggerEvents(uint16_t events) override;
    uint32_t get_TriggeringObjectType() const override;
    smart_ptr<I_Table> get_TriggeringTable() const override;
    // The table's CheckTrigger may refuse (a taken slot, a time a table does not
    // take); a trigger attached elsewhere leaves the earlier table or view first.
    void put_TriggeringTable(smart_ptr<I_TableEx> table) override;
    smart_ptr<I_View> get_TriggeringView() const override;
    void put_TriggeringView(smart_ptr<I_View> view) override;
    void EraseTree() override;
    // Parses the stored text; its first statement must be a CREATE TRIGGER
    // (xFeatureError ERR_FEATURE_NOT_SUPPORTED 0xA000 "CREATE TRIGGER inside batch
    // statements" otherwise), whose body and WHEN condition are prepared in the
    // trigger's environment. The trigger then watches every table and view they use.
    void Preprocess() override;
    // Compiles first when there is no body; then nothing while disabled (stored or
    // for the session) or while the WHEN condition gives 0; otherwise the record's
    // RecID and OID are read (for a record other than 0) and the body runs. Counter
    // 0 counts the runs that completed. A run inside 32 runs of the same trigger is
    // refused with xTriggerError ERR_TRIGGER_ACTION (0x91505, the name).
    void Execute(uint32_t recId) override;
    Statistics* get_Statistics() override { return &mStatistics; }

    // ---- I_Consumer ----
    EConsumerKind get_ObjectKind() const override { return kConsumer_Trigger; }
    // "trigger '<name>'".
    String DescribeSelf() const override;

    // ---- Schema ----
    // A trigger has no child objects of its own: always null.
    smart_ptr<I_SchemaStorable> CreateElementInstance(SysItemKind kind, uint32_t itemId) override;
    void WriteProperties() override;
    // Everything but ID and name (which made the object); attaches to its table or
    // view without asking it. The text is not compiled here.
    void ReadProperties() override;

private:
    smart_ptr<I_SchemaStorable> Self();
    smart_ptr<I_Trigger> SelfTrigger();
    // The item, when the trigger has an ID above 0.
    void Store(SysItemKind kind, int32_t value);
    void StoreText();
    // Detached from the table or view it is attached to, if any; the items are
    // written only when `store`.
    void Detach(bool store);
    void AttachTable(I_TableEx* table);

    I_DatabaseEx* mDatabase;
    I_SqlDatabaseEx* mSqlDatabase;
    I_TableEx* mTable = nullptr;
    I_View* mView = nullptr;
    I_FieldEx* mRecIDField = nullptr;
    I_FieldEx* mOIDField = nullptr;
    int32_t mID;
    bool mEnabled = false;
    bool mSessionEnabled = true;
    bool mForEachRow = false;
    String mName;
    String mText;
    uint32_t mTime = kTriggerTime_None;
    uint16_t mEvents = 0;
    smart_ptr<I_SqlNode> mBody;
    smart_ptr<I_ENode> mWhen;
    // Made again for every compilation, so that nothing of an earlier body stays.
    std::unique_ptr<SqlEnvironment> mEnvironment;
    Trigger_Statistics mStatistics;
    // Runs of the body under way, the current one included.
    uint32_t mRunning = 0;
};

} // namespace zsql

// The trigger factory that the SQL database installs into pCreateTriggerFactory.
smart_ptr<I_Trigger> CreateTrigger(smart_ptr<I_DatabaseEx> database, int32_t id, const String& name);

} // namespace qmx
