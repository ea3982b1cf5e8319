/*
 * Checks what happens when an operation fails, with and without an armed handler, and how the
 * program ends. A handler that returns true clears the failure flag and the program goes on; one
 * that returns false leaves it set. A failure that finds the flag set or no handler armed writes a
 * report and leaves through a ProgramEnd exception. Tests that compare the report capture stderr
 * just before the failing call.
 */
#include <string>

#include "console_screen/screen_fixture.h"

namespace tonalvia::test {
namespace {

using FailureTest = ScreenTest;

TEST_F(FailureTest, AResumingHandlerClearsTheFlag) {
  int seen = 0;
  bool activeInside = false;
  pc.armFailureHandler([&](int code) {
    seen = code;
    activeInside = pc.failureActive();
    return true;
  });
  // fail returns false even when the handler resumes, so an operation can pass it on as its own
  // result.
  EXPECT_FALSE(pc.fail(53));
  EXPECT_EQ(seen, 53);
  EXPECT_TRUE(activeInside);
  EXPECT_FALSE(pc.failureActive());
  EXPECT_FALSE(pc.locate(31, 1));  // operations report through the same model
  EXPECT_EQ(seen, 5);
  EXPECT_FALSE(pc.failureActive());
}

TEST_F(FailureTest, AHandlerThatRunsOnLeavesTheFlagAndTheNextFailureEndsTheProgram) {
  int calls = 0;
  pc.armFailureHandler([&](int) {
    ++calls;
    return false;
  });
  // These changes make the report's return to the default palette and border visible.
  pc.setPalette(0, 7);
  pc.setPalette(6, 0);
  pc.printLine("Fehler:  Möglicherweise fehlt Datei Tonalvia.dat"_cp);
  EXPECT_FALSE(pc.fail(53));
  EXPECT_TRUE(pc.failureActive());
  // Arming another handler does not clear it.
  pc.armFailureHandler([&](int) {
    ++calls;
    return true;
  });
  ::testing::internal::CaptureStderr();
  try {
    pc.fail(55);
    FAIL() << "the program should have ended";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 1);
    EXPECT_FALSE(end.stoppedByHost);
  }
  std::string err = ::testing::internal::GetCapturedStderr();
  // Neither the old handler nor the newly armed one runs for the second failure.
  EXPECT_EQ(calls, 1);
  // The report: default palette, a line end, then the text; the screen's text on stderr.
  EXPECT_EQ(pc.screen().palette[0], 0);
  EXPECT_EQ(pc.screen().palette[6], 20);
  EXPECT_EQ(pc.screen().border, 0);
  // rfind with position 0 tests for a prefix, so the operation number after it is left open here.
  EXPECT_EQ(
      err.rfind("Fehler:  Möglicherweise fehlt Datei Tonalvia.dat\n\nError 55 at pgm-ctr: ", 0), 0u)
      << err;
  EXPECT_EQ(err.back(), '\n');
  EXPECT_TRUE(cellInked(3, 1));  // "Error ..." in row 3 after the line end
  EXPECT_TRUE(host.toneQueue().silenced());
}

TEST_F(FailureTest, WithoutAHandlerTheFirstFailureEndsTheProgram) {
  ::testing::internal::CaptureStderr();
  try {
    pc.draw("ta 361");
    FAIL() << "the program should have ended";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 1);
  }
  std::string err = ::testing::internal::GetCapturedStderr();
  // Two operations ran: the mode set and the draw.
  EXPECT_EQ(err, "\nError 5 at pgm-ctr: 2\n");
}

TEST_F(FailureTest, TheReportNumberIsTheSameOnEveryRun) {
  auto run = [] {
    // A host and console of its own start the operation count afresh. The mode set, the clear, the
    // print and the failing put make 4.
    FakeHost h;
    Console c(h);
    c.setGraphicsMode();
    c.clearScreen();
    c.printLine("x");
    ::testing::internal::CaptureStderr();
    try {
      // 630 + 23 is beyond the 640 columns, so the put fails.
      c.putImage(630, 0, Image{23, 23, std::vector<std::uint8_t>(23 * 23)});
    } catch (const ProgramEnd&) {
    }
    return ::testing::internal::GetCapturedStderr();
  };
  std::string first = run();
  EXPECT_EQ(first, "x\n\nError 5 at pgm-ctr: 4\n");
  EXPECT_EQ(run(), first);
}

TEST_F(FailureTest, AHandlerMayReplaceItselfWhileItRuns) {
  int second = 0;
  pc.armFailureHandler([&](int) {
    // Arming happens while the outer handler is still running, so replacing it must not destroy it
    // before it returns.
    pc.armFailureHandler([&](int code) {
      second = code;
      return true;
    });
    return true;
  });
  EXPECT_FALSE(pc.fail(57));
  EXPECT_FALSE(pc.fail(70));
  EXPECT_EQ(second, 70);
}

TEST_F(FailureTest, AFailureInsideTheHandlerEndsTheProgram) {
  pc.armFailureHandler([&](int) {
    pc.locate(0, 0);  // fails while the first failure is being handled
    return true;
  });
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(pc.fail(53), ProgramEnd);
  // The report names the inner failure, 5, not the 53 being handled.
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Error 5 at pgm-ctr:"),
            std::string::npos);
}

TEST_F(FailureTest, EndingTheProgram) {
  pc.printLine("Datei tonalvia.dat fehlerhaft.");
  pc.printText("Programm wird abgebrochen. Hörtest"_cp);
  ::testing::internal::CaptureStderr();
  try {
    pc.endProgram(0);
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(host.toneQueue().silenced());
  // The last text was printed without a line end, but the transcript still closes its row with
  // one.
  EXPECT_EQ(transcript(), "Datei tonalvia.dat fehlerhaft.\nProgramm wird abgebrochen. Hörtest\n");
  pc.clearScreen();
  EXPECT_EQ(transcript(), "");
}

}  // namespace
}  // namespace tonalvia::test
