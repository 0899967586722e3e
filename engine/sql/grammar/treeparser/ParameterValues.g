
// Values that are neither computed nor read from a column: literals, bound
// parameters (BINDING, whose text is the parameter's number) and the words USER,
// CURRENT_USER, SESSION_USER, SYSTEM_USER and VALUE. No user or session is looked
// up: the word nodes evaluate to NULL. Parameter numbers are not checked here: one
// that names no bound value fails when the statement is prepared.
general_value_specification returns [ ENodePtr node ]
    : b:BINDING { node = ENodePtr(make_node_binding(ReadUIntNumber(b->getText()))); }
    | "user" { node = ENodePtr(new ENode_User()); }
    | "current_user" { node = ENodePtr(new ENode_Current_User()); }
    | "session_user" { node = ENodePtr(new ENode_Session_User()); }
    | "system_user" { node = ENodePtr(new ENode_System_User()); }
    | "value" { node = ENodePtr(new ENode_Value()); }
    ;

unsigned_value_specification returns [ ENodePtr node ]
    : node=unsigned_literal
    | node=general_value_specification
    ;
