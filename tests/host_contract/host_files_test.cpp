// The settings file goes through the host: a host that keeps files elsewhere (a browser's
// storage) serves the reads, takes every save whole, and its failure codes reach the program's
// failure handler as the file system's would.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/console.h"
#include "support/fake_host.h"

namespace tonalvia {
namespace {

// An in-memory host stands in for the file system, so the tests can see what the console asks of
// it and what it does with the answers. Each test builds its own rig, puts contents into the
// host's map, then opens or replaces a file through the console. Codes the host returns come back
// through the armed failure handler, which collects them for comparison.
class StorageHost : public test::FakeHost {
 public:
  int readWholeFile(std::string_view name, std::string& bytes) override {
    const auto file = files.find(std::string(name));
    if (file == files.end()) return failure::kFileNotFound;
    bytes = file->second;
    return 0;
  }
  // The name is recorded before the refusal check, so refused attempts count too, while the stored
  // contents stay as they were.
  int replaceWholeFile(std::string_view name, std::string_view bytes) override {
    saves.push_back(std::string(name));
    if (refuseWith != 0) return refuseWith;
    files[std::string(name)] = bytes;
    return 0;
  }

  std::map<std::string, std::string> files;
  std::vector<std::string> saves;
  int refuseWith = 0;
};

struct Rig {
  StorageHost host;
  Console pc{host};
  std::vector<int> codes;
  Rig() {
    // The handler captures this, so a Rig must not be copied or moved once built.
    pc.armFailureHandler([this](int code) {
      codes.push_back(code);
      return true;
    });
  }
};

TEST(HostFiles, ReadsComeFromTheHost) {
  Rig r;
  // The number field yields 12, and the text field yields ab without its quotes.
  r.host.files["Tonalvia.dat"] = "12,\"ab\"";
  ASSERT_TRUE(r.pc.openForInput("Tonalvia.dat"));
  Number n = 0;
  std::string text;
  EXPECT_TRUE(r.pc.inputNumberField(n));
  EXPECT_TRUE(r.pc.inputTextField(text));
  EXPECT_EQ(n, 12);
  EXPECT_EQ(text, "ab");
  EXPECT_TRUE(r.pc.closeFile());
  EXPECT_FALSE(r.pc.openForInput("Other.dat"));
  // Exactly one code: the successful open, reads and close before it reported none.
  EXPECT_EQ(r.codes, std::vector<int>{failure::kFileNotFound});
}

TEST(HostFiles, SavesGoWholeToTheHostAndItsFailuresToTheHandler) {
  struct Case {
    int refuseWith;
    std::vector<int> codes;
    std::string kept;
  };
  const Case cases[] = {
      {0, {}, "new"},
      {failure::kPermissionDenied, {failure::kPermissionDenied}, "old"},
      {failure::kDeviceIo, {failure::kDeviceIo}, "old"},
  };
  for (const Case& c : cases) {
    Rig r;
    r.host.files["Tonalvia.dat"] = "old";
    r.host.refuseWith = c.refuseWith;
    EXPECT_EQ(r.pc.replaceFile("Tonalvia.dat", "new"), c.refuseWith == 0);
    // One entry even when refused: a failed save is not tried again.
    EXPECT_EQ(r.host.saves, std::vector<std::string>{"Tonalvia.dat"});
    EXPECT_EQ(r.codes, c.codes);
    EXPECT_EQ(r.host.files["Tonalvia.dat"], c.kept);
  }
}

}  // namespace
}  // namespace tonalvia
