/* Grammar of the special-action files: keyframes of twenty joint angles in
 * degrees (whole or decimal) and a duration in whole milliseconds.
 *
 * POSINT is declared before FLOAT: that is the order of the "expecting" list
 * in the syntax error messages. No error recovery: the first error ends the
 * parse, and the keyframes completed before it stay in the action. */

%require "3.8"
%expect 0
%define api.prefix {act}
%define api.pure full
%define api.token.prefix {TK_}
%define parse.error custom
%lex-param {void* scanner}
%parse-param {SpecialAction& action} {void* scanner}

%code requires {
class SpecialAction;
}

%code {
#include <cstdio>

#include "modules/motion/SpecialAction.h"
#include "modules/motion/SpecialActionScanner.h"
#include "modules/motion/SpecialActionState.h"

// The grammar nests below 25 entries; the limit only bounds the error path.
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

static int actlex(ACTSTYPE* value, void* scanner)
{
  return actScan(value, scanner);
}

static void acterror(SpecialAction&, void*, const char* message)
{
  std::printf("Fehler: %s\n", message);
}
}

%union {
  int integer;
  float real;
}

%token <integer> POSINT
%token <real> FLOAT

%type <real> iod

%%

actions: %empty
       | actions action
       ;

action: iod iod iod iod iod iod iod iod iod iod iod iod iod iod iod iod iod iod iod iod POSINT
        {
          const float angles[SpecialActionState::numOfFileAngles] = {
            $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, $20};
          SpecialActionState state;
          state.setJoints(angles);
          state.setDuration(static_cast<float>($21));
          action.addState(state);
        }
      ;

iod: POSINT { $$ = static_cast<float>($1); }
   | FLOAT  { $$ = $1; }
   ;

%%

// The messages bison's verbose mode gives, with "$end" for the end of the file.
static int yyreport_syntax_error(const yypcontext_t* context, SpecialAction& action, void* scanner)
{
  enum { maxExpected = 4 };
  const yysymbol_kind_t unexpected = yypcontext_token(context);
  if(unexpected == YYSYMBOL_YYEMPTY)
  {
    acterror(action, scanner, "syntax error");
    return 0;
  }
  yysymbol_kind_t expected[maxExpected];
  const int count = yypcontext_expected_tokens(context, expected, maxExpected);

  auto name = [](yysymbol_kind_t kind) -> const char* {
    switch(kind)
    {
      case YYSYMBOL_YYEOF: return "$end";
      case YYSYMBOL_YYerror: return "error";
      case YYSYMBOL_YYUNDEF: return "$undefined";
      default: return yysymbol_name(kind);
    }
  };

  char message[128];
  std::size_t length = static_cast<std::size_t>(
    std::snprintf(message, sizeof(message), "syntax error, unexpected %s", name(unexpected)));
  for(int i = 0; i < count && length < sizeof(message); ++i)
    length += static_cast<std::size_t>(std::snprintf(message + length, sizeof(message) - length, "%s%s",
                                                     i == 0 ? ", expecting " : " or ", name(expected[i])));
  acterror(action, scanner, message);
  return 0;
}
