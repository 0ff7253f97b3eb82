/*
 * Writes the closing credits to the text console, one fixed line at a time. The two rules are
 * expanded from character runs at compile time and the rest are literals; each is passed to
 * ConsoleWrite, then EndLine moves down and checks the output.
 */
#include "program/driver/credits.h"

#include "platform/platform.h"

namespace {

// Code page 437: lower half block, bullet operator, identical to, black square.
constexpr char Block = '\xDC';

// A fixed line of text laid out at compile time from runs of one character.
template <int Length>
struct Line {
    char Text[Length + 1] = {};
};

struct Run {
    int Count;
    char Character;
};

// The counts must add up to Length: a larger sum fails to compile, a smaller one leaves zeros that
// end the text early.
template <int Length, int Runs>
constexpr Line<Length> FromRuns(const Run (&runs)[Runs]) {
    Line<Length> line;
    int at = 0;
    for (const Run& run : runs)
        for (int i = 0; i < run.Count; ++i) line.Text[at++] = run.Character;
    return line;
}

constexpr Line<80> TopRule = FromRuns<80>({{1, Block},
                                           {2, ' '},
                                           {2, Block},
                                           {2, ' '},
                                           {66, Block},
                                           {2, ' '},
                                           {2, Block},
                                           {2, ' '},
                                           {1, Block}});
constexpr Line<80> BottomRule = FromRuns<80>({{80, Block}});

constexpr const char Banner[] = "                    Copper Heron Is proudly presents a cube";
// A hex escape swallows every hex digit after it, so the letter following one must not be A to F.
constexpr const char CodeCredit[] =
    "                             Code\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9Quillon";
constexpr const char GroupLine[] = "                            -=\xF0 Copper Heron Is \xF0=-";
constexpr const char MemberList[] =
    "  Quillon/code \xFE Tinderbox/artist \xFE Gusto/sysop \xFE Zephyra/artist \xFE Corvex/code";

static_assert(sizeof Banner - 1 == 59 && sizeof CodeCredit - 1 == 50);
static_assert(sizeof GroupLine - 1 == 51 && sizeof MemberList - 1 == 78);

void EndLine() {
    ConsoleLineEnd();
    ConsoleCheck();
}

}  // namespace

void WriteCredits() {
    ConsoleWrite(TopRule.Text);
    // On an 80-column screen the full-width rule has already wrapped, so this one line end leaves
    // a blank row.
    EndLine();
    ConsoleWrite(Banner);
    EndLine();
    EndLine();
    ConsoleWrite(CodeCredit);
    EndLine();
    EndLine();
    ConsoleWrite(GroupLine);
    EndLine();
    EndLine();
    ConsoleWrite(MemberList);
    EndLine();
    EndLine();
    ConsoleWrite(BottomRule.Text);
    EndLine();
}
