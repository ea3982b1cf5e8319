#pragma once
// The emulated PC: every operation the program calls. One object owns all console state (screen,
// palette, text cursor and colours, pen and DRAW state, coordinate window, keyboard buffer, clock
// and timer event, tone queue, failure model, the one open file). The program's sections are
// written only against this class.
//
// Numbers arrive as the program's 32-bit floats; wherever an operation needs an integer (a
// colour, coordinate, row, column, frequency) it rounds to nearest, halves to even
// (roundHalfEven). Operations that can fail report the failure code to the failure model (see
// fail) and return false when they failed; the program's flow reads that return only where a
// handler resumes elsewhere (start-up's retry, the save handler's return to the main menu).
//
// Which file implements what: screen.cpp, text.cpp, draw.cpp, failure.cpp (screen, text, DRAW,
// failure model; the pixels of the drawing operations in raster.cpp), sound.cpp, clock.cpp,
// input.cpp (tone queue front end, clock and timer event, keyboard operations), file_input.cpp,
// file_output.cpp (the file operations, through the host). The host contract is host.h.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "console/host.h"
#include "console/numeric.h"
#include "console/screen.h"
#include "console/time.h"

namespace tonalvia {

// Failure codes of the run-time failures.
namespace failure {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kFileNotFound = 53;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIo = 57;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathAccess = 75;
}  // namespace failure

struct ScreenState;

class Console {
 public:
  // A console on `host`: the host is attached (Host::attach) before the constructor returns.
  explicit Console(Host& host);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // ---- Screen and text -------------------------------------------------------------------
  void setGraphicsMode();
  void clearScreen();
  void setColor(Number fg);
  void setColor(Number fg, Number bg);
  bool locate(Number row, Number col);
  void printText(std::string_view cp437);
  void printLine(std::string_view cp437 = {});
  void printZoneTab();
  void printNumber(Number v);
  void printUsing(std::string_view format, Number v);

  // ---- Drawing (coordinates are world coordinates while a window is set) ---------------
  void drawLine(Number x1, Number y1, Number x2, Number y2, Number colour);
  void drawBox(Number x1, Number y1, Number x2, Number y2, Number colour);
  void fillBox(Number x1, Number y1, Number x2, Number y2, Number colour);
  void setPixel(Number x, Number y);
  void resetPixel(Number x, Number y);
  void paint(Number x, Number y, Number fill, Number border);
  // tile: 4 bytes per pattern row (colour bits of value 1, 2, 4, 8; bit 7 = leftmost pixel).
  void paintTile(Number x, Number y, std::string_view tile, Number border);
  bool getImage(Number x1, Number y1, Number x2, Number y2, Image& buffer);
  bool putImage(Number x, Number y, const Image& buffer);  // exclusive-or
  void setPalette(Number index, Number displayColour);
  Number penX() const;
  Number penY() const;
  void drawCircle(Number x, Number y, Number radius, Number colour);
  void drawArc(Number x, Number y, Number radius, Number colour, double start, double end);
  bool setWindow(Number x1, Number y1, Number x2, Number y2);
  void resetWindow();

  // ---- DRAW command language --------------------------------------------------------------
  bool draw(std::string_view commands);
  // A turn-angle command whose number is a computed value (rounded, then range-checked).
  bool drawTurnAngle(Number degrees);

  // ---- Sound, timing and keyboard ------------------------------------------------------------
  bool sound(Number hz, Number ticks);
  void beep();
  bool delay(Number seconds);
  bool onTimer(Number seconds, std::function<void()> handler);
  void timerOn();
  void timerOff();
  std::string inKey();  // "", one character, or "\0" followed by the scan code
  bool keyWaiting();
  // inKey() until it returns "", and the auto-repeats of keys still held down then are not
  // taken for new presses: they are dropped until the key is released.
  void discardKeys();
  Number inputNumber(std::string_view promptCp437);

  // ---- The host's record of results --------------------------------------------------------
  // Hands a finished test to the host (Host::testFinished). No operation of the program's: it
  // takes no time, counts no step and cannot fail.
  void reportTestResult(const TestResult& result);

  // ---- Files: the one file number the program uses ------------------------------------------
  // Reads the whole file from where the host keeps files (Host::readWholeFile). Opening while
  // the file is open fails with 55; a missing file 53, no permission 70, a directory or other
  // unusable path 75.
  bool openForInput(std::string_view name);
  // The field reader's rules of the settings file (numbers read like a typed line, rounded to
  // 32 bits; quoted and unquoted texts). Past the end or at byte 26: 62. Too large: 6.
  bool inputNumberField(Number& value);
  bool inputTextField(std::string& text);
  // Whether the fields read of the open file ran past the first mebibyte of it: no file the
  // program wrote is that long, so it is refused as damaged (the fields read are meaningless).
  bool inputPastLimit() const;
  bool closeFile();
  // Replace a file with these bytes as a whole, where the host keeps files
  // (Host::replaceWholeFile: all of it or nothing). Failures: 70, 75, 57.
  bool replaceFile(std::string_view name, std::string_view bytes);

  // ---- Failure model ---------------------------------------------------------------------------
  // A handler gets the failure code and returns true when it resumed (failureActive cleared) or
  // false when it ran on without resuming (failureActive stays set).
  using FailureHandler = std::function<bool(int code)>;
  // Arming replaces the previous handler; nothing disarms it.
  void armFailureHandler(FailureHandler handler);
  bool failureActive() const;
  // Report a failure: runs the armed handler (and returns false), or, with no handler armed or a
  // failure already being handled, ends the program with the failure report.
  bool fail(int code);
  // End the program: status 0 after item 9; status 1 after a failure report or a refused
  // settings file. The text printed since the screen was last cleared also goes to standard
  // error when the status is not 0. Silences the tone queue. Throws ProgramEnd.
  [[noreturn]] void endProgram(int status);

  // The screen as it is now (read-only: only the operations above change it).
  const Screen& screen() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
  Host& host_;
  // What the host was handed: lives as long as the console.
  Host::Attachment attachment_;

  // The opening of every screen, text and DRAW operation: step, and count the operation for the
  // failure report's step number.
  ScreenState& screenStep();
  // Runs at every operation: counts clock ticks for the timer event and runs a due handler
  // (between two steps of the main flow, never nested in itself).
  void step();
};

}  // namespace tonalvia
