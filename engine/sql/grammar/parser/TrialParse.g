
// Trial parses. Where the statement grammar needs more than two tokens to decide, it
// tries an alternative with the guessing depth raised, and every rule must then
// consume its tokens as usual but build no tree and run no action. The generator
// emits those guards only into a grammar that holds a syntactic predicate; this rule,
// which nothing invokes, holds one, so that every rule is guarded before the
// statement rules bring predicates of their own.
trial_parse_guard
    : ( identifier ) => identifier
    | literal
    ;
