
// Table references. A named table or a derived table is a NON_JOIN_TABLE over the
// name, or over the query's QUERY_EXPRESSION, and the alias when written. Joins and
// PIVOTs chain to the left: each JOIN node is the root over the reference read so
// far, the right operand, the ON or USING tree when written, and then the NATURAL
// node and the join type's node when written (though they stand before JOIN in the
// text); each PIVOT node is the root over the reference so far, the aggregate, the
// FOR column, the IN list and the alias. OUTER, AS, FOR, IN and the parentheses
// leave no node. CROSS is no keyword: in a CROSS JOIN b it is the alias of a.
//
// With `primary` (the reference stands where a query may stand) a reference that is
// neither a join nor begins with a derived table is refused at the token after it,
// in trial parses too: so the subquery trial of (price) fails and the text is the
// parenthesised column. Returns whether a PIVOT was read (never while guessing).
table_reference [ bool primary ] returns [ bool pivot = false ]
    {
        bool derived = false;
        [[maybe_unused]] bool rightDerived = false;
        bool joined = false;
        bool natural = false;
        antlr::RefAST joinType;
        ChainLinks links(*this);
    }
    : derived=non_join_table
      ( options { greedy = true; } :
        ( n:"natural"! { natural = true; } )?
        ( t:join_type! { joinType = #t; } | /* a join without type */ )
        "join"^ { links.Add() }? rightDerived=non_join_table
        ( join_specification | { ExpectNext(kFollow_JoinOperand) }? )
        { Note(joined) }?
        {
            if (natural)
                currentAST.root->addChild(astFactory->create(n));
            if (joinType)
                currentAST.root->addChild(joinType);
            currentAST.advanceChildToEnd();
            natural = false;
            joinType = nullptr;
        }
      | "pivot"^ { links.Add() }? pivot_clause "as"! table_alias { pivot = true; }
      )*
      { !primary || joined || derived || ExpectNext(kFollow_Nothing) }?
    ;

// Returns true for a derived table, also while guessing. Without an alias the next
// token must be one that may follow a join operand, ON or USING.
non_join_table returns [ bool derived = false ]
    : ( table_name ( ( "as"! )? table_alias | { ExpectNext(kFollow_TableName) }? )
      | subquery { Note(derived) }? ( ( "as"! )? correlation_name | { ExpectNext(kFollow_TableName) }? )
      )
      { #non_join_table = #(#[NON_JOIN_TABLE, "NON_JOIN_TABLE"], #non_join_table); }
    ;

// LEFT, RIGHT or FULL with an optional OUTER (no node), or INNER; JOIN must follow.
join_type
    : ( "left" | "right" | "full" ) ( "outer"! | /* JOIN follows */ )
    | "inner"
    ;

// ON over a link name or a SEARCH_CONDITION, or USING over a COLUMN_NAME_LIST. After
// ON, a single name followed by a token that may follow a join operand is always a
// link name.
join_specification
    : "on"^
      ( { (LA(1) == IDENTIFIER || LA(1) == DELIMITED) && IsJoinEnd(LA(2)) }? link_name
      | search_condition
      )
    | "using"^ LPAREN! column_name_list RPAREN!
    ;

// The parenthesised part of a PIVOT: the aggregate call, the FOR column and the IN
// list, as siblings.
pivot_clause
    : LPAREN! general_set_function "for"! column_name "in"! LPAREN! reference_column_list RPAREN! RPAREN!
    ;

// The IN list of a PIVOT and the referencing and referenced columns of a foreign
// key: the same tree as a column-name list.
reference_column_list
    : column_name_list
    ;
