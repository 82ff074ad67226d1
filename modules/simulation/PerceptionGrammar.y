/* Grammar of the perception messages of the 3D soccer simulation server.
 *
 * The token order below is the order of the "expecting" lists in syntax error
 * messages; do not reorder. The lists are right-recursive on purpose: every
 * action runs at the closing parenthesis of its perception, in message order,
 * and the parts of a seen robot reach the handler before the robot itself.
 *
 * Server forks add items of their own (a game state ending in "(k left)
 * (ti ((1 penalty_none 0.000)) ())", for one), so an item named by a word that
 * is no keyword is skipped with its balanced content wherever a perception, a
 * game-state item or a seen object may stand, and costs nothing else of the
 * message. The rest stays exact: the time and the game state open every
 * message, and the parts of a seen robot follow its team name, which must
 * survive in the word buffers until the robot's closing parenthesis.
 *
 * Two parsers are made of this grammar. The one with the prefix given here
 * reads a message token by token and reports its errors. The other one
 * (canonical LR, see CMakeLists.txt) reads the whole items the scanner makes
 * of the commonest items (the *_ITEM tokens) and stops at the first token
 * that cannot continue the message, before any reduction on it. So when it
 * fails, the callbacks it ran are the first ones the token-by-token parser
 * runs on the same text, and that parser takes over for the error report and
 * the rest (PerceptionReader). The whole items are alternatives of the rules
 * that hold them, never a change of them; the token-by-token parser never
 * reads one, and its reports leave them out of the "expecting" lists, so its
 * errors read as they always have. */

%require "3.8"
%expect 0
%define api.prefix {perception}
%define api.value.type {PerceptionValue}
%define api.pure full
%define api.token.prefix {TK_}
%define parse.error custom
%param {PerceptionReader& reader}

%code requires {
#include "modules/simulation/PerceptionScanner.h"
}

%code {
#include <cstdio>
#include <cstring>

#include "modules/simulation/PerceptionHandler.h"
#include "modules/simulation/PerceptionReader.h"
#include "modules/simulation/PerceptionScanner.h"

// 200 stack entries live on the call stack; deeper messages grow the stack
// on the heap, up to a hard limit that bounds the memory of a hostile message.
#define YYINITDEPTH 200
#define YYMAXDEPTH reader.stackLimit()

static int yylex(PerceptionValue* value, PerceptionReader& reader)
{
  return perceptionScan(value, reader.scanner());
}

static void yyerror(PerceptionReader& reader, const char* message)
{
  if(reader.reportsErrors())
    reader.reportError(message);
}
}

%token OBR CBR VISION NAME POL RLOWERARM LLOWERARM HEAD RFOOT LFOOT LINE TIME NOW
%token U_JOINT H_JOINT AXIS HEAR SELF GYRO ACC TOUCH_SENS VALUE ID TEAM PLAYER BALL
%token RATE MYSELF GAMESTATE SCORELEFT SCORERIGHT G_TIME GROUNDTRUTH UP Z FORWARD POSE
%token PLAYMODE FORCE_SENS FORCE CONTACT UNUM
%token <integer> _INT
%token SINT IINT
%token <real> _FLOAT
%token <word> STR
/* The whole items: declared last, so that the names of the tokens above stay
 * below YYSYMBOL_POLAR_ITEM (see yyreport_syntax_error). */
%token <polar> POLAR_ITEM
%token <hinge> HINGE_ITEM
%token <part> PART_ITEM
%token <line> LINE_ITEM
%token <player> PLAYER_ITEM ROBOT_ITEM
%token <vector> GYRO_ITEM ACC_ITEM

%type <real> iod

%%

full_msg: time_msg gamestate_msg perceptions
        ;

perceptions: %empty
           | hear_msg perceptions
           | gyro_msg perceptions
           | acc_msg perceptions
           | vision_msg perceptions
           | groundtruth_msg perceptions
           | joint perceptions
           | touch_msg perceptions
           | force_msg perceptions
           | unknown_item perceptions
           ;

time_msg: OBR TIME OBR NOW iod CBR CBR
          { reader.handler().timeMsg($5); }
        ;

gamestate_msg: OBR GAMESTATE gamestate_parts CBR
             ;

gamestate_parts: %empty
               | unumdata gamestate_parts
               | scores gamestate_parts
               | timeplaymode gamestate_parts
               | unknown_item gamestate_parts
               ;

unumdata: OBR UNUM _INT CBR OBR TEAM STR CBR
          { reader.handler().unumData($3, $7); }
        ;

scores: OBR SCORELEFT _INT CBR OBR SCORERIGHT _INT CBR
      ;

timeplaymode: OBR G_TIME iod CBR OBR PLAYMODE STR CBR
              { reader.handler().timePlayMode($3, $7); }
            ;

hear_msg: OBR HEAR iod iod STR CBR
          { reader.handler().hearMsg(nullptr, $3, $4, $5, false); }
        | OBR HEAR STR iod iod STR CBR
          { reader.handler().hearMsg($3, $4, $5, $6, false); }
        | OBR HEAR iod SELF STR CBR
          { reader.handler().hearMsg(nullptr, $3, 0.f, $5, true); }
        | OBR HEAR STR iod SELF STR CBR
          { reader.handler().hearMsg($3, $4, 0.f, $6, true); }
        | OBR HEAR iod iod error CBR
        ;

gyro_msg: OBR GYRO OBR NAME STR CBR OBR RATE iod iod iod CBR CBR
          { reader.handler().gyroMsg($9, $10, $11); }
        | GYRO_ITEM
          { reader.handler().gyroMsg($1.x, $1.y, $1.z); }
        ;

acc_msg: OBR ACC OBR NAME STR CBR OBR RATE iod iod iod CBR CBR
         { reader.handler().accMsg($9, $10, $11); }
       | ACC_ITEM
         { reader.handler().accMsg($1.x, $1.y, $1.z); }
       ;

groundtruth_msg: OBR GROUNDTRUTH groundtruth_data CBR
               ;

groundtruth_data: %empty
                | groundtruth_ball groundtruth_data
                | groundtruth_myself groundtruth_data
                | groundtruth_player groundtruth_data
                ;

groundtruth_ball: OBR BALL OBR iod iod iod CBR CBR
                  { reader.handler().groundtruthBall($4, $5, $6); }
                ;

groundtruth_myself: OBR MYSELF OBR POSE iod iod iod CBR CBR
                    { reader.handler().groundtruthMyself($5, $6, $7, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f); }
                  | OBR MYSELF OBR POSE iod iod iod CBR OBR UP iod iod iod CBR OBR Z iod CBR CBR
                    { reader.handler().groundtruthMyself($5, $6, $7, $11, $12, $13, $17, 0.f, 0.f, 0.f); }
                  | OBR MYSELF OBR POSE iod iod iod CBR OBR UP iod iod iod CBR OBR Z iod CBR
                    OBR FORWARD iod iod iod CBR CBR
                    { reader.handler().groundtruthMyself($5, $6, $7, $11, $12, $13, $17, $21, $22, $23); }
                  ;

groundtruth_player: OBR PLAYER OBR TEAM STR CBR OBR ID iod CBR OBR POSE iod iod iod CBR CBR
                    { reader.handler().groundtruthPlayer($5, $9, $13, $14, $15); }
                  ;

vision_msg: OBR VISION objects CBR
          ;

objects: %empty
       | static_obj objects
       | line_obj objects
       | player_obj objects
       | ball_obj objects
       | myself_obj objects
       | unknown_obj objects
       ;

static_obj: OBR STR OBR POL iod iod iod CBR CBR
            { reader.handler().staticObj($2, $5, $6, $7); }
          | OBR STR POLAR_ITEM CBR
            { reader.handler().staticObj($2, $3.distance, $3.horizontal, $3.vertical); }
          ;

line_obj: OBR LINE OBR POL iod iod iod CBR OBR POL iod iod iod CBR CBR
          { reader.handler().lineObj($5, $6, $7, $11, $12, $13); }
        | OBR LINE POLAR_ITEM POLAR_ITEM CBR
          { reader.handler().lineObj($3.distance, $3.horizontal, $3.vertical,
                                     $4.distance, $4.horizontal, $4.vertical); }
        | LINE_ITEM
          { reader.handler().lineObj($1.first.distance, $1.first.horizontal, $1.first.vertical,
                                     $1.second.distance, $1.second.horizontal, $1.second.vertical); }
        ;

player_obj: OBR PLAYER OBR TEAM STR CBR OBR ID iod CBR robot_part CBR
            { reader.handler().playerObj($5, $9); }
          | PLAYER_ITEM robot_part CBR
            { reader.handler().playerObj($1.team, $1.id); }
          | ROBOT_ITEM
            {
              for(int i = $1.partCount - 1; i >= 0; --i)
                reader.handler().robotPart($1.parts[i].kind, $1.parts[i].polar.distance,
                                           $1.parts[i].polar.horizontal, $1.parts[i].polar.vertical);
              reader.handler().playerObj($1.team, $1.id);
            }
          ;

robot_part: %empty
          | part_head
          | part_larm
          | part_rarm
          | part_lfoot
          | part_rfoot
          | part_whole
          ;

part_head: OBR HEAD OBR POL iod iod iod CBR CBR robot_part
           { reader.handler().robotPart(0, $5, $6, $7); }
         | OBR HEAD POLAR_ITEM CBR robot_part
           { reader.handler().robotPart(0, $3.distance, $3.horizontal, $3.vertical); }
         ;

part_larm: OBR LLOWERARM OBR POL iod iod iod CBR CBR robot_part
           { reader.handler().robotPart(2, $5, $6, $7); }
         | OBR LLOWERARM POLAR_ITEM CBR robot_part
           { reader.handler().robotPart(2, $3.distance, $3.horizontal, $3.vertical); }
         ;

part_rarm: OBR RLOWERARM OBR POL iod iod iod CBR CBR robot_part
           { reader.handler().robotPart(1, $5, $6, $7); }
         | OBR RLOWERARM POLAR_ITEM CBR robot_part
           { reader.handler().robotPart(1, $3.distance, $3.horizontal, $3.vertical); }
         ;

part_lfoot: OBR LFOOT OBR POL iod iod iod CBR CBR robot_part
            { reader.handler().robotPart(4, $5, $6, $7); }
          | OBR LFOOT POLAR_ITEM CBR robot_part
            { reader.handler().robotPart(4, $3.distance, $3.horizontal, $3.vertical); }
          ;

part_rfoot: OBR RFOOT OBR POL iod iod iod CBR CBR robot_part
            { reader.handler().robotPart(3, $5, $6, $7); }
          | OBR RFOOT POLAR_ITEM CBR robot_part
            { reader.handler().robotPart(3, $3.distance, $3.horizontal, $3.vertical); }
          ;

part_whole: PART_ITEM robot_part
            { reader.handler().robotPart($1.kind, $1.polar.distance, $1.polar.horizontal, $1.polar.vertical); }
          ;

ball_obj: OBR BALL OBR POL iod iod iod CBR CBR
          { reader.handler().ballObj($5, $6, $7); }
        | OBR BALL POLAR_ITEM CBR
          { reader.handler().ballObj($3.distance, $3.horizontal, $3.vertical); }
        ;

myself_obj: OBR MYSELF iod iod iod CBR
          ;

joint: hinge_joint
     | universal_joint
     ;

universal_joint: OBR U_JOINT OBR NAME STR CBR OBR AXIS iod CBR OBR AXIS iod CBR CBR
               ;

hinge_joint: OBR H_JOINT OBR NAME STR CBR OBR AXIS iod CBR CBR
             { reader.handler().hingeJoint($5, $9); }
           | HINGE_ITEM
             { reader.handler().hingeJoint($1.name, $1.angle); }
           ;

touch_msg: OBR TOUCH_SENS OBR NAME STR CBR OBR VALUE iod CBR CBR
         ;

force_msg: OBR FORCE_SENS OBR NAME STR CBR OBR CONTACT iod iod iod CBR OBR FORCE iod iod iod CBR CBR
           { reader.handler().forceMsg($5, $9, $10, $11, $15, $16, $17); }
         ;

/* The content of a skipped item is any balanced run of tokens. Its words pass
 * through the word buffers like any other, which is why no unknown item may
 * stand inside a rule whose action still needs a word. Unlike the lists
 * above, these are left-recursive: no action waits for their end, and so a
 * long item takes no more parser stack than a short one; each level of
 * nesting takes two entries. */
unknown_item: OBR STR skipped CBR
            ;

/* Among seen objects a word also names a landmark, "(F1L (pol D H V))": an
 * item whose content starts with "(pol" is one and must be well-formed. */
unknown_obj: OBR STR CBR
           | OBR STR atom skipped CBR
           | OBR STR OBR not_polar CBR skipped CBR
           ;

not_polar: %empty
         | atom_not_pol skipped
         | OBR skipped CBR skipped
         ;

skipped: %empty
       | skipped atom
       | skipped OBR skipped CBR
       | skipped POLAR_ITEM
       | skipped HINGE_ITEM
       | skipped PART_ITEM
       | skipped LINE_ITEM
       | skipped GYRO_ITEM
       | skipped ROBOT_ITEM
       | skipped ACC_ITEM
       ;

atom: POL
    | atom_not_pol
    ;

atom_not_pol: VISION | NAME | RLOWERARM | LLOWERARM | HEAD | RFOOT | LFOOT | LINE | TIME | NOW
            | U_JOINT | H_JOINT | AXIS | HEAR | SELF | GYRO | ACC | TOUCH_SENS | VALUE | ID | TEAM | PLAYER
            | BALL | RATE | MYSELF | GAMESTATE | SCORELEFT | SCORERIGHT | G_TIME | GROUNDTRUTH | UP | Z
            | FORWARD | POSE | PLAYMODE | FORCE_SENS | FORCE | CONTACT | UNUM | _INT | _FLOAT | STR
            ;

iod: _INT   { $$ = static_cast<float>($1); }
   | _FLOAT { $$ = $1; }
   ;

%%

// Builds the message the way the agent's logs have always shown it: token names
// as declared above, "$end" for the end of the text, and the expected tokens
// only when there are one to four of them. Whole items are never named: the
// parser that reports errors reads none.
static int yyreport_syntax_error(const yypcontext_t* context, PerceptionReader& reader)
{
  if(!reader.reportsErrors())
    return 2; // ends the parse at the first error, as if memory was exhausted
  enum { maxExpected = 4 };
  const yysymbol_kind_t unexpected = yypcontext_token(context);
  if(unexpected == YYSYMBOL_YYEMPTY)
  {
    reader.reportError("syntax error");
    return 0;
  }
  yysymbol_kind_t possible[YYNTOKENS];
  const int possibleCount = yypcontext_expected_tokens(context, possible, YYNTOKENS);
  yysymbol_kind_t expected[maxExpected];
  int count = 0;
  for(int i = 0; i < possibleCount; ++i)
  {
    if(possible[i] >= YYSYMBOL_POLAR_ITEM) // the whole items, declared last
      continue;
    if(count == maxExpected)
    {
      count = 0; // too many to list
      break;
    }
    expected[count++] = possible[i];
  }

  auto name = [](yysymbol_kind_t kind) -> const char* {
    switch(kind)
    {
      case YYSYMBOL_YYEOF: return "$end";
      case YYSYMBOL_YYerror: return "error";
      case YYSYMBOL_YYUNDEF: return "$undefined";
      default: return yysymbol_name(kind);
    }
  };

  char message[256];
  std::size_t length = static_cast<std::size_t>(
    std::snprintf(message, sizeof(message), "syntax error, unexpected %s", name(unexpected)));
  for(int i = 0; i < count && length < sizeof(message); ++i)
    length += static_cast<std::size_t>(std::snprintf(message + length, sizeof(message) - length, "%s%s",
                                                     i == 0 ? ", expecting " : " or ", name(expected[i])));
  reader.reportError(message);
  return 0;
}
