
// Query expressions. INTERSECT binds tighter than UNION and EXCEPT, which bind alike;
// all three group from the left, and each operator's node is the root over the left
// operand, its ALL node when written, and the right operand. The whole expression
// stands under one QUERY_EXPRESSION node.
query_expression
    { ChainLinks links(*this); }
    : query_term
      ( options { greedy = true; } :
        ( "union"^ | "except"^ ) { links.Add() }? ( "all" )? query_term
      )*
      { #query_expression = #(#[QUERY_EXPRESSION, "QUERY_EXPRESSION"], #query_expression); }
    ;

query_term
    { ChainLinks links(*this); }
    : query_primary
      ( options { greedy = true; } : "intersect"^ { links.Add() }? ( "all" )? query_primary )*
    ;

// A table reference stands as a primary only when it is a join or begins with a
// parenthesised query (table_reference's flag); a whole table is TABLE name.
//
// SELECT's node is the root over [ALL | DISTINCT], SELECT_LIST, [INTO and
// VARIABLE_NAME_LIST as two children], [FROM, WHERE, GROUP, HAVING] and, last, a
// PIVOT_FLAG node when a FROM item holds a PIVOT. INTO stands before FROM; ORDER BY
// and LIMIT belong to the statement, not to the query.
query_primary
    { bool pivot = false; }
    : pivot=table_reference[true]
    | "values"^ table_value_constructor_list
    | "table"^ table_name
    | "select"^ ( set_quantifier )? select_list
      ( options { greedy = true; } : "into" variable_name_list )?
      { ExpectNext(kFollow_SelectList) }?
      ( options { greedy = true; } :
        pivot=table_expression
        {
            if (pivot)
                currentAST.root->addChild(astFactory->create(PIVOT_FLAG, "PIVOT_FLAG"));
        }
      )?
    | show_statement
    ;

// The parentheses leave no node.
subquery
    { TrialMemo memo(*this, kTrial_Subquery); NestingGuard nesting(*this); }
    : LPAREN! query_expression RPAREN!
    ;

// The rows of VALUES, each a ROW_EXPR, under one TABLE_VALUE_CONSTRUCTOR node.
table_value_constructor_list
    : row_expr ( options { greedy = true; } : COMMA! row_expr )*
      {
          #table_value_constructor_list =
              #(#[TABLE_VALUE_CONSTRUCTOR, "TABLE_VALUE_CONSTRUCTOR"], #table_value_constructor_list);
      }
    ;

// The defining query of a common table expression.
cte_query_definition
    : query_expression
    ;

// The tokens that may follow a query expression wherever the grammar embeds one (a
// statement, a subquery, a view's WITH CHECK OPTION). Nothing invokes this rule: it
// gives the generator the follow set from which the end tests of the query rules are
// computed, whatever rules embed a query; CHECK after WITH gives the second token.
query_expression_end_set
    : query_expression ( EOF | SEMI | RPAREN | "with" "check" | "order" | "limit" )
    ;
