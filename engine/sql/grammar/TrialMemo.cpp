// ZSQL_Parser::TrialMemo: the failures of trial parses, remembered by rule and token.
#include "engine/sql/grammar/ZSQL_Parser.hpp"

#include <antlr/NoViableAltException.hpp>

#include <exception>

namespace qmx
{
namespace zsql
{

ZSQL_Parser::TrialMemo::TrialMemo(ZSQL_Parser& parser, ETrialRule rule) : mParser(parser)
{
    if (mParser.inputState->guessing == 0)
        return;
    mKey = mParser.mPosition * kTrialRules + rule;
    if (mParser.mFailedTrials.count(mKey) != 0)
        throw antlr::NoViableAltException(mParser.LT(1), mParser.getFilename());
    mExceptions = std::uncaught_exceptions();
    mActive = true;
}

ZSQL_Parser::TrialMemo::~TrialMemo()
{
    if (mActive && std::uncaught_exceptions() > mExceptions)
        mParser.mFailedTrials.insert(mKey);
}

} // namespace zsql
} // namespace qmx
