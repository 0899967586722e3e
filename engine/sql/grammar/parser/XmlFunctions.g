
// The XML value functions. XMLELEMENT and XMLFOREST are primaries, XMLAGG an
// aggregate. Every value inside them is a primary, so a value with an operator is
// written in parentheses. The parentheses and commas leave no node.

xml_value_function
    : xml_element
    | xml_forest
    ;

// #("xmlelement" name [#("xmlattributes" ...)] content...). The word before the
// element's name is "name", in lower case: it leaves no node.
xml_element
    : "xmlelement"^ LPAREN! word:IDENTIFIER!
      {
          if (inputState->guessing == 0 && word->getText() != "name")
              throw antlr::MismatchedTokenException(getTokenNames(), getNumTokens(), LT(1), IDENTIFIER, false,
                                                    getFilename());
      }
      identifier
      ( COMMA! xml_attributes )?
      ( COMMA! xml_element_content )*
      RPAREN!
    ;

xml_attributes
    : "xmlattributes"^ LPAREN! xml_attributes_list RPAREN!
    ;

xml_attributes_list
    : xml_attribute ( COMMA! xml_attribute )*
    ;

// The value's tree, then the name's leaf when AS names it.
xml_attribute
    : xml_attribute_value ( "as"! identifier )?
    ;

xml_attribute_value
    : primary
    ;

xml_element_content
    : primary
    ;

xml_forest
    : "xmlforest"^ LPAREN! forest_element_list RPAREN!
    ;

forest_element_list
    : forest_element ( COMMA! forest_element )*
    ;

forest_element
    : forest_element_value ( "as"! identifier )?
    ;

forest_element_value
    : primary
    ;

xml_value_expression
    : value_expression_primary
    | xml_value_function
    ;

// #("xmlagg" value ["order" "by" sort key...]).
xml_aggregate
    : "xmlagg"^ LPAREN! xml_value_expression ( "order" "by" sort_specification_list )? RPAREN!
    ;
