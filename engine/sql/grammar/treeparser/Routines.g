
// The walks of routine bodies: one Node_Block per statement list, holding its
// statements in order and a plain back pointer to the block that holds the list's
// statement; BEGIN ... END makes its list's block a real one with the handler of its
// EXCEPTION section. Blocks are made before their statements are walked, so that
// the statements nested in a list get that list's block as their upper block.

// #(BEGIN statements... [EXCEPTION ...]). The handler's branches get `upper`, the
// block around this BEGIN ... END, not its own block. A node that is neither a
// statement nor EXCEPTION is no viable alternative.
compound_statement [ const smart_ptr<Node_Block>& upper ] returns [ smart_ptr<Node_Block> block ]
    { smart_ptr<Node_EcxeptionWhen> handler; }
    : #( "begin" block=statement_list[upper]
         { block->put_IsRealBlock(true); }
         ( handler=exception_statement[upper] { block->put_ExceptionWhen(handler); } )?
       )
    ;

// The statements from the current node on, up to the first node that begins none:
// a new block, never null, over the nodes that the statements' walks built (a
// statement that built none leaves no entry).
statement_list [ const smart_ptr<Node_Block>& upper ] returns [ smart_ptr<Node_Block> block ]
    {
        const StatementArrayPtr statements(new StatementArray(10, true));
        block = new Node_Block();
        SqlNodePtr statement;
    }
    : ( statement=statement_in_cs[statements, block]
        {
            if (statement)
                statements->AddItem(smart_ptr<I_SqlNode>(statement));
            statement = nullptr;
        }
      )*
      {
          block->put_ArrayOfStatements(statements);
          block->put_UpperBlock(upper);
      }
    ;

// One statement of a list by its node type. `statements` is the array of the block
// being built (declarations append their nodes to it themselves), `block` that block.
statement_in_cs [ const StatementArrayPtr& statements, const smart_ptr<Node_Block>& block ] returns [ SqlNodePtr node ]
    {
        smart_ptr<Node_Block> inner;
    }
    : node=routine_statement
    | node=control_statement[block]
    | inner=compound_statement[block] { node = inner; }
    | node=raising_error
    | node=local_declaration[statements]
    ;

routine_statement returns [ SqlNodePtr node ]
    : node=sql_statement
    | node=cursor_open
    | node=cursor_cloase
    | node=cursor_fetch
    ;

control_statement [ const smart_ptr<Node_Block>& block ] returns [ SqlNodePtr node ]
    : node=flow_control_statement[block]
    | node=return_statement
    ;

flow_control_statement [ const smart_ptr<Node_Block>& block ] returns [ SqlNodePtr node ]
    : node=case_statement[block]
    | node=if_statement[block]
    | node=while_statement[block]
    | node=repeat_statement[block]
    | node=loop_statement[block]
    | node=iterate_statement
    | node=leave_statement
    ;

// One Node_If of all branches, in written order: the condition and the block of
// each IF and ELSEIF, then the ELSE block under a condition that always holds. The
// blocks hang under `upper`, the block that holds the IF.
if_statement [ const smart_ptr<Node_Block>& upper ] returns [ SqlNodePtr node ]
    {
        const smart_ptr<Node_If> branches(new Node_If());
        node = branches;
        PredPtr condition;
        smart_ptr<Node_Block> body;
    }
    : #( "if" condition=search_condition body=statement_list[upper]
         { branches->AddBranch(ENodePtr(condition), smart_ptr<I_SqlNode>(body)); }
         ( "elseif" condition=search_condition body=statement_list[upper]
           { branches->AddBranch(ENodePtr(condition), smart_ptr<I_SqlNode>(body)); }
         )*
         ( else_branch[upper, branches] )?
       )
    ;

// Both forms make one Node_If with one branch per WHEN. A simple CASE compares its
// operand with each value (o = v): the operand is walked once and its node shared by
// every comparison, in one left row; each WHEN has a right row of its own.
case_statement [ const smart_ptr<Node_Block>& upper ] returns [ SqlNodePtr node ]
    {
        const smart_ptr<Node_If> branches(new Node_If());
        node = branches;
        ENodePtr operand, value;
        PredicateRow left;
        PredPtr condition;
        smart_ptr<Node_Block> body;
    }
    : #( CASE_SIMPLE operand=expr[nullptr, nullptr]
         {
             left = new ENodeArray(10, true);
             left->AddItem(operand);
         }
         ( "when" value=expr[nullptr, nullptr] body=statement_list[upper]
           {
               const PredicateRow right(new ENodeArray(10, true));
               right->AddItem(value);
               branches->AddBranch(ENodePtr(make_enode_pred_cmp(left, right, kPred_Equal)),
                                   smart_ptr<I_SqlNode>(body));
           }
         )+
         ( else_branch[upper, branches] )?
       )
    | #( CASE_SEARCHED
         ( "when" condition=search_condition body=statement_list[upper]
           { branches->AddBranch(ENodePtr(condition), smart_ptr<I_SqlNode>(body)); }
         )+
         ( else_branch[upper, branches] )?
       )
    ;

// ELSE of IF and CASE: the last branch, under the predicate over the constant 1. It
// ends its statement's children.
else_branch [ const smart_ptr<Node_Block>& upper, const smart_ptr<Node_If>& branches ]
    { smart_ptr<Node_Block> body; }
    : "else" body=statement_list[upper]
      {
          RequireLastChild(_t);
          branches->AddBranch(make_enode_pred_expr(ENodePtr(new ENode_Int(1))), smart_ptr<I_SqlNode>(body));
      }
    ;

// The loops over their body blocks, which hang under `upper`. A body statement that
// the walk does not take is no viable alternative, as in every other list.
loop_statement [ const smart_ptr<Node_Block>& upper ] returns [ SqlNodePtr node ]
    { smart_ptr<Node_Block> body; }
    : #( "loop" body=statement_list[upper] { RequireLastChild(_t); } )
      { node = new Node_Loop(SqlNodePtr(body)); }
    ;

while_statement [ const smart_ptr<Node_Block>& upper ] returns [ SqlNodePtr node ]
    {
        PredPtr condition;
        smart_ptr<Node_Block> body;
    }
    : #( "while" condition=search_condition body=statement_list[upper] { RequireLastChild(_t); } )
      { node = new Node_While(condition, SqlNodePtr(body)); }
    ;

// The condition ends the children: a body statement that the walk does not take
// stands where the condition is expected.
repeat_statement [ const smart_ptr<Node_Block>& upper ] returns [ SqlNodePtr node ]
    {
        PredPtr condition;
        smart_ptr<Node_Block> body;
    }
    : #( "repeat" body=statement_list[upper] condition=search_condition )
      { node = new Node_Repeat(SqlNodePtr(body), condition); }
    ;

iterate_statement returns [ SqlNodePtr node ]
    { std::string label; }
    : #( "iterate" ( name:IDENTIFIER { label = name->getText(); } )? )
      { node = new Node_Iterate(label); }
    ;

leave_statement returns [ SqlNodePtr node ]
    { std::string label; }
    : #( "leave" ( name:IDENTIFIER { label = name->getText(); } )? )
      { node = new Node_Leave(label); }
    ;

// #(EXCEPTION WHEN codes... statements... ... [OTHERS statements...]): one branch per
// WHEN with its code texts as names and the block of its statements; the OTHERS
// statements become the OTHERS block. The blocks get `upper`, the block around the
// BEGIN ... END that owns the section.
exception_statement [ const smart_ptr<Node_Block>& upper ] returns [ smart_ptr<Node_EcxeptionWhen> handler ]
    {
        handler = new Node_EcxeptionWhen();
        smart_ptr<ErrorCodeName_List> codes;
        smart_ptr<Node_Block> statements;
    }
    : #( "exception"
         ( "when" { codes = new ErrorCodeName_List(); }
           ( code:EXCEPTION_ERRORCODE { codes->Add(code->getText()); } )+
           statements=statement_list[upper]
           { handler->AddBranch(codes, smart_ptr<I_SqlNode>(statements)); }
         )*
         ( "others" statements=statement_list[upper]
           {
               RequireLastChild(_t);
               handler->put_OthersStatement(smart_ptr<I_SqlNode>(statements));
           }
         )?
       )
    ;

// #(RAISE_ERROR code [message]).
raising_error returns [ SqlNodePtr node ]
    { std::string message; }
    : #( RAISE_ERROR code:EXCEPTION_ERRORCODE ( text:CONST_STR { message = text->getText(); } )? )
      { node = make_raise_error(code->getText(), message); }
    ;
