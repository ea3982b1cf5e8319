#pragma once
// The end of a hearing test: the evaluation's screens and the two-item result menu that follows
// each of them.
#include "core/program_state.h"
#include "sections/hearing_test/evaluation.h"

namespace tonalvia {

enum class ResultChoice { NewTest, MainMenu };

// Clears the screen, judges the five frequencies, shows resultScreen or spreadTooLargeScreen and
// hands the test's record to the host.
void evaluateTest(Program& p, const PassFrequencies& passFrequency);
// The three outcomes. Each only draws its screen; resultMenu follows every one of them.
void resultScreen(Program& p, Number meanFrequency);
void spreadTooLargeScreen(Program& p, Number populationDeviation);
void missedToneScreen(Program& p);

// The test's screens' double frame: a raised edge (80, 30)-(551, 284) and within it a second one
// whose lines stop short of the corners (the left one two pixels above the bottom edge), as the
// screens always showed it. The instruction screen's inner bottom and right edges run one pixel
// further than the result menu's: from x = 80 and up to y = 30 instead of 81 and 31.
void drawTestFrame(Console& pc, Number innerBottomFromX, Number innerRightToY);
// The frame, result box, the two buttons and their key squares, drawn over the menu's texts.
void drawResultFrame(Program& p);
// Shows the menu with the shared cursor and waits for the user's choice.
ResultChoice resultMenu(Program& p);

// inKey() until it returns "". A key still held down then answers nothing more: its
// auto-repeats are dropped until it is released.
void discardPendingKeys(Console& pc);

}  // namespace tonalvia
