
// GROUP BY: the GROUP node over the ROLLUP node, when WITH ROLLUP is written, and
// then one COLUMN_REFERENCE per grouping column in written order; BY, the commas and
// WITH leave no node. WITH followed by anything but ROLLUP ends the clause before
// WITH, which a view's WITH CHECK OPTION then reads.
group_by_clause!
    { bool rollup = false; }
    : g:"group" "by" columns:grouping_column_reference_list
      ( { LA(1) == LITERAL_with && LA(2) == LITERAL_rollup }? "with" r:"rollup" { rollup = true; }
      | { ExpectNext(kFollow_NoGroupBy) }?
      )
      {
          antlr::RefAST root = astFactory->create(g);
          if (rollup)
              root->addChild(astFactory->create(r));
          root->addChild(#columns);
          #group_by_clause = root;
      }
    ;

grouping_column_reference_list
    : grouping_column_reference ( options { greedy = true; } : COMMA! grouping_column_reference )*
    ;

// Only columns are grouped on: neither expressions nor select-list positions.
grouping_column_reference
    : column_reference
    ;
