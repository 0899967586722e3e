
// CREATE TRIGGER into its statement node. While the condition and the body are
// walked, column qualifiers that are the REFERENCING aliases name the NEW or OLD
// row; the flag and the aliases are cleared however the walk ends.
trigger_definition returns [ smart_ptr<Node_Trigger_Def> node ]
    {
        struct TriggerScope
        {
            ZSQL_TreeParser& walker;
            ~TriggerScope() { walker.BeginStatement(); }
        } scope{*this};
        bool orReplace = false;
        bool ifNotExists = false;
        ETriggerActionTime time = kTriggerTime_None;
        const smart_ptr<TriggerEventArray> events(new TriggerEventArray(10, true));
        bool forEachRow = false;
        PredPtr when;
        smart_ptr<Node_Block> body;
    }
    : #( CREATE_TRIGGER ( "replace" { orReplace = true; } )? ( "exists" { ifNotExists = true; } )?
         { mInTrigger = true; }
         name:IDENTIFIER time=trigger_action_time trigger_event_list[events] table:IDENTIFIER
         ( "referencing" transition_table_list )?
         "for" ( "row" { forEachRow = true; } ( when=search_condition )? )?
         body=triggered_SQL_statement )
      {
          node = make_trigger_create(name->getText(), orReplace, ifNotExists, time, events, table->getText(),
                                     forEachRow, when, body);
      }
    ;

trigger_action_time returns [ ETriggerActionTime time = kTriggerTime_None ]
    : "before" { time = kTriggerTime_Before; }
    | "after" { time = kTriggerTime_After; }
    | "instead" { time = kTriggerTime_InsteadOf; }
    ;

trigger_event_list [ const smart_ptr<TriggerEventArray>& events ]
    { smart_ptr<Node_Trigger_Event> event; }
    : ( event=trigger_event { events->AddItem(event); } )+
    ;

trigger_event returns [ smart_ptr<Node_Trigger_Event> event ]
    { smart_ptr<ColumnName_List> columns; }
    : "insert" { event = new Node_Trigger_Event(kTriggerEvent_Insert); }
    | "delete" { event = new Node_Trigger_Event(kTriggerEvent_Delete); }
    | "update" { event = new Node_Trigger_Event(kTriggerEvent_Update); }
      ( columns=column_name_list { event->put_FieldsForUpdate(columns); } )?
    ;

transition_table_list
    : ( transition_table )+
    ;

// A later alias of the same kind replaces an earlier one.
transition_table
    : "new" n:IDENTIFIER { mNewAlias = LowerAscii(n->getText()); }
    | "old" o:IDENTIFIER { mOldAlias = LowerAscii(o->getText()); }
    ;

// The body's block has no upper block.
triggered_SQL_statement returns [ smart_ptr<Node_Block> body ]
    : body=compound_statement[smart_ptr<Node_Block>()]
    ;

drop_trigger_statement returns [ smart_ptr<Node_TriggerDropDef> node ]
    { bool ifExists = false; }
    : #( DROP_TRIGGER ( "exists" { ifExists = true; } )? name:IDENTIFIER )
      { node = make_trigger_drop(name->getText(), ifExists); }
    ;

alter_trigger_statement returns [ smart_ptr<Node_TriggerAlterDef> node ]
    { bool enable = false; }
    : #( ALTER_TRIGGER name:IDENTIFIER ( "enable" { enable = true; } | "disable" ) )
      { node = make_trigger_alter(name->getText(), enable); }
    ;
