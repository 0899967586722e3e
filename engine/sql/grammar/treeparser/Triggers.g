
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
