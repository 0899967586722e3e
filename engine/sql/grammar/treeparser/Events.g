
// The walks of the scheduled-event statements into their nodes. A flag whose clause
// is absent hands its default: NOT PRESERVE true, ENABLED true.

zelkova_extensions_events returns [ SqlNodePtr node ]
    : node=drop_event_statement
    | node=alter_event_statement
    | node=event_definition_statement
    ;

event_definition_statement returns [ SqlNodePtr node ]
    {
        bool ifNotExists = false;
        bool notPreserve = true;
        bool enabled = true;
        std::string comment;
        SqlNodePtr schedule;
        SqlNodePtr body;
    }
    : #( EVENT_CREATE
         ( "exists" { ifNotExists = true; } )?
         event:IDENTIFIER database:IDENTIFIER
         schedule=schedule_definition
         ( "completion" { notPreserve = false; } ( "not" { notPreserve = true; } )? )?
         ( "enabled" | "disabled" { enabled = false; } )?
         ( "comment" text:CONST_STR { comment = text->getText(); } )?
         body=sql_statement
       )
      {
          node = make_event_create(event->getText(), database->getText(), schedule, ifNotExists, notPreserve, enabled,
                                   comment, body);
      }
    ;

// The flags of a clause that is not written are handed as not given, so that the
// stored values stay as they are.
alter_event_statement returns [ SqlNodePtr node ]
    {
        std::string newName;
        bool notPreserve = true;
        bool completionGiven = false;
        bool enabled = true;
        bool enabledGiven = false;
        std::string comment;
        SqlNodePtr schedule;
        SqlNodePtr body;
    }
    : #( EVENT_ALTER event:IDENTIFIER
         ( schedule=schedule_definition )?
         ( "rename" renamed:IDENTIFIER { newName = renamed->getText(); } )?
         ( "completion" { notPreserve = false; completionGiven = true; } ( "not" { notPreserve = true; } )? )?
         ( "comment" text:CONST_STR { comment = text->getText(); } )?
         ( "enabled" { enabledGiven = true; } | "disabled" { enabled = false; enabledGiven = true; } )?
         ( body=sql_statement )?
       )
      {
          node = make_event_alter(event->getText(), newName, schedule, notPreserve, enabled, comment, body,
                                  completionGiven, enabledGiven);
      }
    ;

drop_event_statement returns [ SqlNodePtr node ]
    { bool ifExists = false; }
    : #( EVENT_DROP ( "exists" { ifExists = true; } )? event:IDENTIFIER )
      { node = make_event_drop(event->getText(), ifExists); }
    ;

schedule_definition returns [ SqlNodePtr node ]
    {
        smart_ptr<ENode_Const> stamp;
        smart_ptr<ENode_Const> ends;
        smart_ptr<ENode_TimeInterval> interval;
    }
    : stamp=timestamp ( PLUS interval=interval_value )?
      { node = make_schedule_at(stamp, interval); }
    | "every" interval=interval_value ( "starts" stamp=timestamp )? ( "ends" ends=timestamp )?
      { node = make_schedule_every(interval, stamp, ends); }
    ;

// A TIMESTAMP literal is converted with the database's date format when its
// statement is prepared.
timestamp returns [ smart_ptr<ENode_Const> node ]
    { ENodePtr current; }
    : text:CONST_TIMESTAMP { node = smart_ptr<ENode_Const>(new ENode_DateTime(text->getText().c_str())); }
    | current=datetime_value_function { node = smart_ptr<ENode_Const>(dynamic_cast<ENode_Const*>(current.get())); }
    ;

interval_value returns [ smart_ptr<ENode_TimeInterval> node ]
    { ETimeIntervalType unit = kInterval_Year; }
    : number:UINT unit=time_keyword
      { node = smart_ptr<ENode_TimeInterval>(new ENode_TimeInterval(IntervalCount(number->getText()), unit)); }
    ;

// One of the seven unit words in any letter case; any other name is no viable
// alternative at its node.
time_keyword returns [ ETimeIntervalType unit = kInterval_Year ]
    : word:IDENTIFIER { unit = IntervalUnit(word); }
    ;

// SHOW EVENTS FROM db: #(EVENT_SHOW db).
show_events returns [ QueryPtr query ]
    : #( EVENT_SHOW database:IDENTIFIER ) { query = make_events_show(database->getText()); }
    ;
