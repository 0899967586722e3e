
// Procedure cursors: each statement becomes its node, which names the cursor; the
// cursor is looked up when the statement runs.

cursor_def returns [ SqlNodePtr node ]
    { SqlNodePtr query; }
    : #( DECLARE_CURSOR name:IDENTIFIER query=direct_select_statement_multiple_rows )
      { node = SqlNodePtr(new Node_CursorDef(name->getText(), query)); }
    ;

cursor_open returns [ SqlNodePtr node ]
    : #( "open" name:IDENTIFIER )
      { node = SqlNodePtr(new Node_CursorOpen(name->getText())); }
    ;

cursor_cloase returns [ SqlNodePtr node ]
    : #( "close" name:IDENTIFIER )
      { node = SqlNodePtr(new Node_CursorClose(name->getText())); }
    ;

// Without a direction the cursor stays where it is (direction 0, count -1).
cursor_fetch returns [ SqlNodePtr node ]
    {
        ECursor_FetchDirection direction = kFetchCurrent;
        int32_t count = -1;
        smart_ptr<VariableName_List> names;
    }
    : #( "fetch" ( direction=fetch_direction[count] )? name:IDENTIFIER names=variable_name_list )
      { node = SqlNodePtr(new Node_CursorFetch(name->getText(), direction, count, names)); }
    ;

// The direction of its keyword; ABSOLUTE and RELATIVE also set the count from
// their number, read in decimal, a number above 2147483647 taken as 2147483647.
fetch_direction [ int32_t& count ] returns [ ECursor_FetchDirection direction ]
    { direction = kFetchCurrent; }
    : "next" { direction = kFetchNext; }
    | "prior" { direction = kFetchPrior; }
    | "first" { direction = kFetchFirst; }
    | "last" { direction = kFetchLast; }
    | "absolute" a:UINT { direction = kFetchAbsolute; count = static_cast<int32_t>(ReadUIntNumber(a->getText())); }
    | "relative" r:UINT { direction = kFetchRelative; count = static_cast<int32_t>(ReadUIntNumber(r->getText())); }
    | "forward" { direction = kFetchForward; }
    | "backward" { direction = kFetchBackward; }
    ;
