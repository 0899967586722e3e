// CREATE TRIGGER (with one node per triggering event), DROP TRIGGER and ALTER
// TRIGGER, and the factories of the tree walk that make them.
//
// A trigger stores the text of its own CREATE TRIGGER statement, never the rest of
// the batch it came in, so that compiling the stored text gives this trigger's body
// whatever statements stood around it. None of the statements returns a cursor or
// sets an affected count; each sets bit 1 of the query flags when it succeeds.
#pragma once

#include <cstdint>
#include <string>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/interfaces/I_Trigger.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{

class ColumnName_List;
class ENode_Pred;
class I_TableEx;
class I_View;

namespace zsql
{

class Node_Block;

class Node_Trigger_Event : public SqlNode
{
public:
    explicit Node_Trigger_Event(ETriggerEvent event);
    ~Node_Trigger_Event() override;

    ETriggerEvent get_Event() const { return mEvent; }
    // The UPDATE OF columns, replacing any earlier list; only the dump reads them.
    void put_FieldsForUpdate(smart_ptr<ColumnName_List> columns);
    const smart_ptr<ColumnName_List>& get_FieldsForUpdate() const { return mColumns; }

    // "TriggerEvent", then one level deeper the event code and the column list.
    void Dump(I_OStream& stream) override;

private:
    const ETriggerEvent mEvent;
    smart_ptr<ColumnName_List> mColumns;
};

using TriggerEventArray = ArrayOfSmartPtrs<smart_ptr<Node_Trigger_Event>>;

class Node_Trigger_Def : public SqlNode
{
public:
    // Names are the statement's UTF-8 text.
    Node_Trigger_Def(std::string name, bool orReplace, bool ifNotExists, ETriggerActionTime time,
                     smart_ptr<TriggerEventArray> events, std::string tableName, bool forEachRow,
                     smart_ptr<ENode_Pred> when, smart_ptr<Node_Block> body);
    ~Node_Trigger_Def() override;

    // The name after ON becomes the view of that name, else the table of that name
    // (xTableError ERR_TABLE_NOT_FOUND 0x70503 with the name when neither exists);
    // the events' codes are ORed into the event mask.
    void PreprocessSql(SqlEnvironment& environment) override;
    // OR REPLACE drops a trigger of the name first; IF NOT EXISTS alone does nothing
    // when there is one. Then the database creates the trigger (enabled) on the view
    // or the table with the statement's text; its checks and its compilation of the
    // text may refuse it.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "TriggerCreate", then one level deeper the name, the two flags, the action
    // time, the events, the table name, the FOR EACH ROW flag, the condition and the
    // body.
    void Dump(I_OStream& stream) override;

    const smart_ptr<ENode_Pred>& get_When() const { return mWhen; }
    const smart_ptr<Node_Block>& get_Body() const { return mBody; }
    uint16_t get_EventMask() const { return mEventMask; }

private:
    const std::string mName;
    const bool mOrReplace;
    const bool mIfNotExists;
    const ETriggerActionTime mTime;
    const smart_ptr<TriggerEventArray> mEvents;
    const std::string mTableName;
    const bool mForEachRow;
    const smart_ptr<ENode_Pred> mWhen;
    const smart_ptr<Node_Block> mBody;
    uint16_t mEventMask = 0;
    smart_ptr<I_TableEx> mTable;
    smart_ptr<I_View> mView;
};

class Node_TriggerDropDef : public SqlNode
{
public:
    Node_TriggerDropDef(std::string name, bool ifExists);
    ~Node_TriggerDropDef() override;

    // The database drops the trigger of the name; without one, xTriggerError
    // ERR_TRIGGER_NOT_FOUND (0x91501, the name) unless IF EXISTS was written.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "TriggerDrop", then one level deeper the name and "IfExists = 1" when set.
    void Dump(I_OStream& stream) override;

private:
    const std::string mName;
    const bool mIfExists;
};

class Node_TriggerAlterDef : public SqlNode
{
public:
    Node_TriggerAlterDef(std::string name, bool enable);
    ~Node_TriggerAlterDef() override;

    // The stored enabled flag of the trigger of the name (xTriggerError
    // ERR_TRIGGER_NOT_FOUND 0x91501 with the name when there is none); the flag of
    // the current session is left alone.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "TriggerAlter", then one level deeper the name and "IfEnabled = 1" for ENABLE.
    void Dump(I_OStream& stream) override;

private:
    const std::string mName;
    const bool mEnable;
};

smart_ptr<Node_Trigger_Def> make_trigger_create(const std::string& name, bool orReplace, bool ifNotExists,
                                                ETriggerActionTime time, const smart_ptr<TriggerEventArray>& events,
                                                const std::string& tableName, bool forEachRow,
                                                const smart_ptr<ENode_Pred>& when, const smart_ptr<Node_Block>& body);
smart_ptr<Node_TriggerDropDef> make_trigger_drop(const std::string& name, bool ifExists);
smart_ptr<Node_TriggerAlterDef> make_trigger_alter(const std::string& name, bool enable);

} // namespace zsql
} // namespace qmx
