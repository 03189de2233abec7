// The newcomers' map and the compatibility notes against the code: each
// deliberate difference and kept quirk is marked where it is made, the layers
// are those the layers test enforces, and the map's example commands run and
// print what the map says they print.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/layers.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The lines of the section `heading` ("## ..."), up to the next heading of that level.
std::vector<std::string> Section(const std::string& markdown, const std::string& heading) {
  std::vector<std::string> out;
  bool inside = false;
  for (const std::string& line : Lines(markdown)) {
    if (line.rfind("## ", 0) == 0) inside = line == heading;
    else if (inside) out.push_back(line);
  }
  return out;
}

struct Marks {
  std::map<int, std::vector<std::string>> differs;  // row number -> where it is marked
  std::vector<std::string> kept;                     // where each "// Kept:" is
};

Marks MarksIn(const fs::path& src) {
  static const std::regex differs(R"(// Differs #([0-9]+):)");
  Marks marks;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const std::string where = entry.path().lexically_relative(src).string();
    const std::vector<std::string> lines = Lines(qvtest::ReadFile(entry.path().string()));
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string at = where + ":" + std::to_string(i + 1);
      for (std::sregex_iterator m(lines[i].begin(), lines[i].end(), differs), end; m != end; ++m)
        marks.differs[std::stoi((*m)[1])].push_back(at);
      if (lines[i].find("// Kept:") != std::string::npos) marks.kept.push_back(at);
    }
  }
  return marks;
}

// What disagrees between the notes' tables and the marks in `src`.
std::vector<std::string> MarkProblems(const std::string& notes, const fs::path& src) {
  static const std::regex row(R"(^\| ([0-9]+) \|)");
  std::set<int> rows;
  for (const std::string& line : Section(notes, "## Deliberate differences")) {
    std::smatch m;
    if (std::regex_search(line, m, row)) rows.insert(std::stoi(m[1]));
  }
  size_t quirks = 0;
  for (const std::string& line : Section(notes, "## Kept on purpose"))
    if (line.rfind("- ", 0) == 0) ++quirks;

  const Marks marks = MarksIn(src);
  std::vector<std::string> out;
  for (int n : rows)
    if (!marks.differs.count(n)) out.push_back("difference " + std::to_string(n) + " is marked nowhere");
  for (const auto& [n, where] : marks.differs)
    if (!rows.count(n)) out.push_back(where.front() + ": \"Differs #" + std::to_string(n) + "\" is no row of the notes");
  if (marks.kept.size() != quirks)
    out.push_back(std::to_string(quirks) + " quirks kept on purpose, " + std::to_string(marks.kept.size()) +
                  " \"// Kept:\" marks");
  return out;
}

struct Example {
  std::string command;
  std::vector<std::string> expected;  // patterns the output must match, in any order
  int status = 0;
};

// The example commands of a document: fenced blocks opened by "```sh example",
// "$ COMMAND" lines, each followed by the patterns its output must match and an
// optional "(exit N)".
std::vector<Example> ExamplesIn(const std::string& markdown) {
  std::vector<Example> out;
  bool inside = false;
  for (const std::string& line : Lines(markdown)) {
    if (!inside) {
      inside = line == "```sh example";
      continue;
    }
    if (line.rfind("```", 0) == 0) inside = false;
    else if (line.rfind("$ ", 0) == 0) out.push_back({line.substr(2), {}, 0});
    else if (!out.empty() && line.rfind("(exit ", 0) == 0) out.back().status = std::stoi(line.substr(6));
    else if (!out.empty() && !line.empty()) out.back().expected.push_back(line);
  }
  return out;
}

// Runs the examples one after the other in `folder`; what did not come out as the document says.
std::vector<std::string> ExampleProblems(const std::vector<Example>& examples, const fs::path& folder) {
  std::vector<std::string> out;
  for (const Example& e : examples) {
    const std::string shell = "cd '" + folder.string() + "' && { " + e.command + "; } 2>&1; echo \"[status $?]\"";
    std::string output;
    if (FILE* p = popen(shell.c_str(), "r")) {
      char buffer[4096];
      for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) output.append(buffer, n);
      pclose(p);
    }
    const std::string status = "[status " + std::to_string(e.status) + "]";
    if (output.find(status) == std::string::npos)
      out.push_back(e.command + ": not " + status + ": " + output.substr(0, 2000));
    for (const std::string& pattern : e.expected)
      if (!std::regex_search(output, std::regex(pattern)))
        out.push_back(e.command + ": no match for " + pattern + " in: " + output.substr(0, 2000));
  }
  return out;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

std::string Hacking() { return qvtest::ReadFile(qvtest::SourceDir() + "/docs/hacking.md"); }

}  // namespace

TEST(Docs, EachDifferenceAndKeptQuirkIsMarkedWhereItIsMade) {
  const std::string notes = qvtest::ReadFile(qvtest::SourceDir() + "/docs/compatibility.md");
  ASSERT_FALSE(Section(notes, "## Deliberate differences").empty());
  std::vector<std::string> problems = MarkProblems(notes, qvtest::SourceDir() + "/src");
  EXPECT_TRUE(problems.empty()) << Joined(problems);
}

TEST(Docs, TheMapStatesTheLayersTheLayersTestEnforces) {
  const std::string map = Hacking();
  static const std::regex sentence(R"(The logic folders are layers, lowest first:([^.]*)\.)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(map, m, sentence));
  const std::string list = m[1];
  std::vector<std::string> stated;
  static const std::regex folder("`([a-z]+)/`");
  for (std::sregex_iterator f(list.begin(), list.end(), folder), end; f != end; ++f) stated.push_back((*f)[1]);
  EXPECT_EQ(stated, qvtest::kLayers);
  for (const std::string& header : qvtest::kServiceHeaders)
    EXPECT_NE(map.find("`" + fs::path(header).filename().string() + "`"), std::string::npos) << header;
}

TEST(Docs, TheMapsExampleCommandsRunAndPrintWhatItSays) {
  const std::vector<Example> examples = ExamplesIn(Hacking());
  ASSERT_FALSE(examples.empty()) << "no ```sh example block in docs/hacking.md";
  // A fresh folder that looks like the repository: the build, and copies of
  // what the commands read, so nothing they write lands in the tree.
  const fs::path work = qvtest::MakeTempDir();
  fs::create_directory_symlink(QV_BINARY_DIR, work / "build");
  fs::copy(qvtest::SourceDir() + "/games", work / "games", fs::copy_options::recursive);
  fs::create_directories(work / "tests");
  fs::copy(qvtest::FixturesDir(), work / "tests/fixtures", fs::copy_options::recursive);
  std::vector<std::string> problems = ExampleProblems(examples, work);
  EXPECT_TRUE(problems.empty()) << Joined(problems);
}

// The checks themselves, on small made-up notes, code and examples.
TEST(Docs, TheChecksNameWhatDisagrees) {
  const fs::path root = qvtest::MakeTempDir();
  fs::create_directories(root / "src/core");
  qvtest::WriteFile((root / "src/core/a.cpp").string(),
                    "// Differs #1: marked\n// Differs #9: no such row\n// Kept: one\n");
  const std::string notes =
      "## Deliberate differences\n\n| # | Difference | Why |\n|---|---|---|\n| 1 | a | b |\n| 2 | c | d |\n\n"
      "## Kept on purpose\n\n- one\n- two\n\n## Other\n\n| 3 | not a difference | |\n";
  EXPECT_EQ(MarkProblems(notes, root / "src"),
            (std::vector<std::string>{"difference 2 is marked nowhere",
                                      "core/a.cpp:2: \"Differs #9\" is no row of the notes",
                                      "2 quirks kept on purpose, 1 \"// Kept:\" marks"}));

  const std::vector<Example> examples = ExamplesIn(
      "```sh\n$ not an example\n```\n```sh example\n$ echo hello\nhel+o\n$ echo bye\nhello\n$ false\n(exit 1)\n"
      "$ true\n(exit 3)\n```\n");
  ASSERT_EQ(examples.size(), 4u);
  std::vector<std::string> problems = ExampleProblems(examples, root);
  ASSERT_EQ(problems.size(), 2u) << Joined(problems);
  EXPECT_EQ(problems[0].rfind("echo bye: no match for hello", 0), 0u) << problems[0];
  EXPECT_EQ(problems[1].rfind("true: not [status 3]", 0), 0u) << problems[1];
}
