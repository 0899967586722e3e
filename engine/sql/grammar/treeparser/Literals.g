
// Literal leaves into constant nodes. Integers saturate at 2^63 - 1 and a negative
// literal is the negation of its digits' value, so the smallest is -(2^63 - 1);
// floating-point texts read as strtod reads them in the "C" locale. Date and time
// texts are kept: their value depends on the date format of the database in which
// the expression is prepared, and a malformed one fails there.
general_literal returns [ ENodePtr node ]
    : s:CONST_STR { node = ENodePtr(new ENode_Str(s->getText().c_str(), false)); }
    | h:CONST_STR_HEX { node = ENodePtr(new ENode_Str(h->getText().c_str(), true)); }
    | d:CONST_DATE { node = ENodePtr(new ENode_Date(d->getText().c_str())); }
    | t:CONST_TIME { node = ENodePtr(new ENode_Time(t->getText().c_str())); }
    | dt:CONST_DATETIME { node = ENodePtr(new ENode_DateTime(dt->getText().c_str())); }
    | ts:CONST_TIMESTAMP { node = ENodePtr(new ENode_DateTime(ts->getText().c_str())); }
    ;

unsigned_numeric_literal returns [ ENodePtr node ]
    : u:CONST_UINT { node = ENodePtr(new ENode_Int(ReadSaturatedInteger(u->getText()))); }
    | f:CONST_DOUBLE { node = ENodePtr(new ENode_Double(ReadDecimalDouble(f->getText()))); }
    ;

unsigned_literal returns [ ENodePtr node ]
    : node=general_literal
    | node=unsigned_numeric_literal
    ;

signed_numeric_literal returns [ ENodePtr node ]
    : nu:CONST_NEG_UINT { node = ENodePtr(new ENode_Int(-ReadSaturatedInteger(nu->getText()))); }
    | nf:CONST_NEG_DOUBLE { node = ENodePtr(new ENode_Double(-ReadDecimalDouble(nf->getText()))); }
    | node=unsigned_numeric_literal
    ;

literal returns [ ENodePtr node ]
    : node=signed_numeric_literal
    | node=general_literal
    ;
