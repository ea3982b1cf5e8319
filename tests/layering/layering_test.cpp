// The layers hold: read from the tree itself, every include line and every link line of the
// build (CMakeLists.txt and cmake/Web.cmake, the browser edition's) points down the layers
// (sections -> core -> console; hosts -> console and media; the program above core and the
// sections), and no host reaches another: the window's, the replay tool's and the browser's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tonalvia::test {
namespace {

namespace fs = std::filesystem;

// The folders under src/ (a folder's includes name it first: "console/screen.h"), and what each
// may include besides itself.
struct Layer {
  std::string folder;
  std::set<std::string> mayInclude;
};
const std::set<std::string> kSections = {"sections/hearing_test", "sections/settings",
                                         "sections/generator", "sections/info"};

std::vector<Layer> layers() {
  std::vector<Layer> all = {
      {"console", {}},
      {"media", {"console"}},
      {"core", {"console"}},
      {"program",
       {"console", "core", "sections/hearing_test", "sections/settings", "sections/generator",
        "sections/info"}},
      {"host/replay", {"console", "media"}},
      {"host/sdl", {"console", "media"}},
      {"host/web", {"console", "media"}},
      // The programs' options, shared by the window and the replay tool: no layer's business but
      // the console's text helpers (what was typed, quoted in a message).
      {"command_line", {"console"}},
  };
  for (const std::string& s : kSections) all.push_back({s, {"console", "core"}});
  return all;
}

// The folder an include names: "host/sdl" for "host/sdl/keys.h", "sections/info" for
// "sections/info/x.h", "console" for "console/x.h".
std::string folderOf(const std::string& include) {
  const std::size_t slash = include.find('/');
  if (slash == std::string::npos) return "";
  std::string top = include.substr(0, slash);
  if (top == "host" || top == "sections") {
    const std::size_t second = include.find('/', slash + 1);
    return second == std::string::npos ? top : include.substr(0, second);
  }
  return top;
}

// The quoted includes of every source and header below `dir`, as (file, included name).
std::vector<std::pair<fs::path, std::string>> includesBelow(const fs::path& dir) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<std::pair<fs::path, std::string>> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(entry.path());
    std::smatch m;
    for (std::string line; std::getline(in, line);)
      if (std::regex_search(line, m, kInclude)) found.emplace_back(entry.path(), m[1]);
  }
  return found;
}

TEST(Layering, EveryIncludePointsDownTheLayers) {
  const fs::path src = sourceDir() / "src";
  for (const Layer& layer : layers()) {
    const auto includes = includesBelow(src / layer.folder);
    EXPECT_FALSE(includes.empty()) << layer.folder << ": no includes found (moved?)";
    for (const auto& [file, name] : includes) {
      const std::string folder = folderOf(name);
      const bool allowed = folder == layer.folder || layer.mayInclude.count(folder) != 0;
      EXPECT_TRUE(allowed) << fs::relative(file, src) << " includes \"" << name << "\"";
    }
  }
}

TEST(Layering, EachProgramSeesOneHost) {
  const auto includes = includesBelow(sourceDir() / "app");
  std::map<fs::path, std::set<std::string>> hostsOf;
  for (const auto& [file, name] : includes)
    if (name.rfind("host/", 0) == 0) hostsOf[file].insert(folderOf(name));
  EXPECT_FALSE(hostsOf.empty());
  for (const auto& [file, hosts] : hostsOf)
    EXPECT_EQ(hosts.size(), 1u) << file.filename() << " includes more than one host";
}

// The console's tests see the console, the virtual host with its synthesiser (the tone queue's
// consumer) and the test's files, nothing of the layers above, the replay tool's pictures or the
// spectra: their program links only those (tests/CMakeLists.txt, SUPPORT tonalvia_test_console).
TEST(Layering, ConsoleTestsIncludeTheConsoleAlone) {
  const std::set<std::string> support = {"support/fake_host.h", "support/files.h",
                                         "support/process.h", "media/synthesizer.h"};
  const auto includes = includesBelow(sourceDir() / "tests" / "console");
  EXPECT_FALSE(includes.empty());
  for (const auto& [file, name] : includes)
    EXPECT_TRUE(folderOf(name) == "console" || support.count(name) != 0)
        << file.filename() << " includes \"" << name << "\"";
}

// The tonalvia_ libraries each target of the build links, from its target_link_libraries calls.
std::map<std::string, std::set<std::string>> linkLines(const fs::path& cmakeLists) {
  std::ifstream in(cmakeLists);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  std::map<std::string, std::set<std::string>> links;
  static const std::string kCall = "target_link_libraries(";
  for (std::size_t at = s.find(kCall); at != std::string::npos; at = s.find(kCall, at + 1)) {
    const std::size_t end = s.find(')', at);
    std::istringstream args(s.substr(at + kCall.size(), end - at - kCall.size()));
    std::string target, word;
    args >> target;
    while (args >> word)
      if (word.rfind("tonalvia_", 0) == 0) links[target].insert(word);
  }
  return links;
}

TEST(Layering, EveryLinkPointsDownTheLayers) {
  const std::map<std::string, std::set<std::string>> allowed = {
      {"tonalvia_console", {}},
      {"tonalvia_media", {"tonalvia_console"}},
      {"tonalvia_core", {"tonalvia_console"}},
      {"tonalvia_sections", {"tonalvia_core", "tonalvia_console"}},
      {"tonalvia_program", {"tonalvia_sections", "tonalvia_core", "tonalvia_console"}},
      {"tonalvia_png", {"tonalvia_console"}},
      {"tonalvia_replay_host", {"tonalvia_console", "tonalvia_media", "tonalvia_png"}},
      {"tonalvia_sdl_host", {"tonalvia_console", "tonalvia_media", "tonalvia_png"}},
      {"tonalvia_web_parts", {"tonalvia_console", "tonalvia_media"}},
      {"tonalvia_web_host", {"tonalvia_web_parts", "tonalvia_console", "tonalvia_media"}},
      {"tonalvia_command_line", {"tonalvia_console"}},
  };
  auto links = linkLines(sourceDir() / "CMakeLists.txt");
  for (auto& [target, linked] : linkLines(sourceDir() / "cmake" / "Web.cmake"))
    links[target].insert(linked.begin(), linked.end());
  for (const auto& [target, linked] : links) {
    const auto rule = allowed.find(target);
    if (rule == allowed.end()) continue;  // the programs, which link what they run
    for (const std::string& lib : linked)
      EXPECT_TRUE(rule->second.count(lib) != 0) << target << " links " << lib;
  }
  // The reading found the build's links at all.
  ASSERT_TRUE(links.count("tonalvia_program"));
  EXPECT_TRUE(links.at("tonalvia_program").count("tonalvia_sections"));
  EXPECT_TRUE(links.at("tonalvia_replay_host").count("tonalvia_media"));
  ASSERT_TRUE(links.count("tonalvia_web_host"));
  EXPECT_TRUE(links.at("tonalvia_web_host").count("tonalvia_web_parts"));
}

// The sources of each library, from its tonalvia_library(...) and add_library(...) calls in
// CMakeLists.txt and cmake/Web.cmake, as paths below src/.
std::map<std::string, std::vector<std::string>> librarySources() {
  std::map<std::string, std::vector<std::string>> sources;
  for (const fs::path& file :
       {sourceDir() / "CMakeLists.txt", sourceDir() / "cmake" / "Web.cmake"}) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    for (const std::string call : {"tonalvia_library(", "add_library("}) {
      for (std::size_t at = s.find(call); at != std::string::npos; at = s.find(call, at + 1)) {
        std::istringstream args(s.substr(at + call.size(), s.find(')', at) - at - call.size()));
        std::string target, word;
        args >> target;
        std::string folder;
        if (call == "tonalvia_library(") args >> folder;
        while (args >> word)
          if (word.size() > 4 && word.substr(word.size() - 4) == ".cpp")
            sources[target].push_back(folder.empty() ? word : "src/" + folder + "/" + word);
      }
    }
  }
  return sources;
}

// Each source belongs to one library of the build, so that a source's build is said in one place:
// the browser host's parts that tests build natively are the browser edition's own, not a second
// list.
TEST(Layering, EverySourceIsListedOnce) {
  std::map<std::string, std::set<std::string>> listedIn;
  for (const auto& [target, files] : librarySources())
    for (const std::string& f : files) listedIn[f].insert(target);
  ASSERT_TRUE(listedIn.count("src/host/web/web_host.cpp")) << "cmake/Web.cmake was not read";
  ASSERT_TRUE(listedIn.count("src/host/web/png_stream.cpp"));
  for (const auto& [file, targets] : listedIn)
    EXPECT_EQ(targets.size(), 1u) << file << " is listed by " << targets.size() << " libraries";
}

}  // namespace
}  // namespace tonalvia::test
