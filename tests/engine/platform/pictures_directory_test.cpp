// Where a saved picture goes, and the names the game gives it.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/platform/pictures_directory.h"
#include "tests/engine/platform/temp_dir.h"

namespace eng {
namespace {

TEST(PicturesDirectory, FromTheEnvironmentThenUserDirsThenHome) {
  struct Case {
    const char* what;
    const char* env;
    const char* userDirs;
    const char* home;
    const char* expected;
  };
  // A null env or home stands for a variable that is not set. A source that is rejected, such as a
  // relative path, an unclosed quote or a commented line, is passed over. The result then is the
  // home directory itself, or an empty path when there is no home.
  const Case cases[] = {
      {"the environment wins", "/data/pics", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/a",
       "/data/pics"},
      {"user-dirs under home", nullptr,
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       "/home/a", "/home/a/Bilder"},
      {"user-dirs absolute, escaped quote", nullptr, "XDG_PICTURES_DIR=\"/srv/my \\\"pics\\\"\"",
       "/home/a", "/srv/my \"pics\""},
      {"the last line counts", nullptr,
       "XDG_PICTURES_DIR=\"$HOME/Old\"\nXDG_PICTURES_DIR=\"$HOME/New\"\n", "/home/a",
       "/home/a/New"},
      {"a relative environment value is ignored", "Pictures", "", "/home/a", "/home/a"},
      {"$HOME/ alone means none", nullptr, "XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/a", "/home/a"},
      {"a relative user-dirs value is ignored", nullptr, "XDG_PICTURES_DIR=\"Pictures\"\n",
       "/home/a", "/home/a"},
      {"an unclosed quote is ignored", nullptr, "XDG_PICTURES_DIR=\"$HOME/Pics\n", "/home/a",
       "/home/a"},
      {"$HOMEX is not $HOME", nullptr, "XDG_PICTURES_DIR=\"$HOMEX/p\"\n", "/home/a", "/home/a"},
      {"a commented line is not read", nullptr, "# XDG_PICTURES_DIR=\"/x\"\n", "/home/a",
       "/home/a"},
      {"$HOME with no home set", "$HOME/Pictures", "", nullptr, ""},
      {"nothing set", nullptr, "", nullptr, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(resolvePicturesDirectory(c.env, c.userDirs, c.home).string(), c.expected) << c.what;
}

TEST(PicturesDirectory, FileNamesHoldNoPathPieces) {
  // Each byte that is not allowed becomes one dash, with no merging of runs: "../../" gives six,
  // and the two bytes of the accented letter, a space, a backslash and a space give five. An empty
  // stem becomes "file".
  const std::pair<const char*, const char*> names[] = {
      {"bonecrux-reel-level-12", "bonecrux-reel-level-12.webp"},
      {"../../etc/passwd", "------etc-passwd.webp"},
      {"/abs/olute", "-abs-olute.webp"},
      {"", "file.webp"},
      {"caf\xc3\xa9 \\ name", "caf-----name.webp"},
  };
  for (const auto& [stem, expected] : names) EXPECT_EQ(safeFileName(stem, "webp"), expected);
  EXPECT_EQ(safeFileName("a", "../x"), "a.---x");
  // The stem is cut to 80 characters, and ".webp" adds 5.
  EXPECT_EQ(safeFileName(std::string(200, 'a'), "webp").size(), 85u);

  test::TempDir dir;
  EXPECT_EQ(freshFileIn(dir.path(), "reel", "webp"), dir / "reel.webp");
  // The temporary stream closes at the end of the statement, so the file exists before the next
  // lookup. The plain name counts as the first, so numbering starts at 2, and with both taken the
  // next free one is 3.
  std::ofstream(dir / "reel.webp") << "x";
  std::ofstream(dir / "reel-2.webp") << "x";
  EXPECT_EQ(freshFileIn(dir.path(), "reel", "webp"), dir / "reel-3.webp");
}

}  // namespace
}  // namespace eng
