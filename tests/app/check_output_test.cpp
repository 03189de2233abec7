// What `quorvelin --check` prints for a game whose names carry terminal controls.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/test_support.h"

TEST(CheckOutput, NamesFromTheFileReachTheTerminalEscaped) {
  const std::string folder = qvtest::MakeTempDir();
  const std::string game = folder + "/e.qvg";
  // The title holds a sequence that sets a terminal's window title, the tileset name one that
  // clears the screen, and the jump sound U+009B, a one-character form of ESC [, in UTF-8. The
  // temporary stream closes at the end of the statement, before the program reads the file.
  std::ofstream(game, std::ios::binary)
      << "\"T\x1b]0;owned\x07\",\"a\",\"no\x1b[2J.bmp\",600,4,3,7,\"j\xc2\x9b.wav\",\"s.wav\",\"c.wav\",\"m.wav\",\"n.mid\"\r\n"
         "00000000000000\r\n00000001000000\r\n02020202020202\r\n";
  std::string out;
  // popen reads standard output only, so standard error is joined to it.
  std::FILE* pipe = popen((std::string(QV_BINARY_DIR "/quorvelin --check ") + game + " 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  EXPECT_NE(pclose(pipe), 0);  // the tileset is missing: an error
  EXPECT_NE(out.find("no\\u001b[2J.bmp"), std::string::npos) << out;
  for (char c : out) EXPECT_FALSE(c == '\x1b' || c == '\x07') << out;
  EXPECT_EQ(out.find("\xc2\x9b"), std::string::npos) << out;
}
