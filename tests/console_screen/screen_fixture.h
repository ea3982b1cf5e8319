#pragma once
// A console on the virtual-clock test host, in the graphics mode, with helpers to look at it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/cp437.h"
#include "support/fake_host.h"

namespace tonalvia::test {

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() : pc(host) { pc.setGraphicsMode(); }

  int at(int x, int y) const { return pc.screen().at(x, y); }

  int count(int colour) const {
    int n = 0;
    for (auto p : pc.screen().pixels) n += p == colour;
    return n;
  }
  int countNonZero() const { return kScreenWidth * kScreenHeight - count(0); }

  // Whether any pixel of the text cell (row, col) differs from colour 0.
  bool cellInked(int row, int col) const {
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x)
        if (at(8 * (col - 1) + x, 16 * (row - 1) + y) != 0) return true;
    return false;
  }

  // The text printed since the last clear, as the program's end writes it to standard error.
  std::string transcript() {
    ::testing::internal::CaptureStderr();
    try {
      pc.endProgram(1);
    } catch (const ProgramEnd&) {
    }
    return ::testing::internal::GetCapturedStderr();
  }

  // Arms a handler that records the code and resumes.
  void armRecorder() {
    pc.armFailureHandler([this](int code) {
      codes.push_back(code);
      return true;
    });
  }

  FakeHost host;
  Console pc;
  std::vector<int> codes;
};

}  // namespace tonalvia::test
