// Archives on disk read as folders: their names decoded, paths through them
// served from memory, hostile ones refused with a reason and nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "archive/archive_maker.h"
#include "archive/hostile_archives.h"
#include "core/file_names.h"
#include "platform/archive/mounted_files.h"
#include "platform/disk_files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using archivetest::Cp932;
using archivetest::Member;

namespace {

struct Mount {
  qv::DiskFiles disk;
  qv::MountedFiles files{disk};
  std::vector<std::string> problems;
  std::string dir = qvtest::MakeTempDir();
  Mount() {
    files.SetProblemSink([this](const std::string& text) { problems.push_back(text); });
  }
  std::string Put(const std::string& name, const std::string& bytes) {
    qvtest::WriteFile(dir + "/" + name, bytes);
    return dir + "/" + name;
  }
  std::string Read(const std::string& path, int* failure = nullptr) {
    std::string out;
    int r = files.ReadFile(path, qv::kAnyLength, out);
    if (failure) *failure = r;
    return out;
  }
};

// Every file below `root`, with its size and time, to see that nothing changed.
std::set<std::string> Snapshot(const std::string& root) {
  // Each entry becomes "path size time", so an entry added, removed, resized or rewritten changes
  // the set. Folders count with size 0, as a file size is not portably defined for them.
  std::set<std::string> seen;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    auto time = fs::last_write_time(e.path()).time_since_epoch().count();
    seen.insert(e.path().string() + " " + std::to_string(e.is_regular_file() ? e.file_size() : 0) + " " +
                std::to_string(time));
  }
  return seen;
}

// What the game lookup makes of `written`: exactly `expected` on Linux. Windows
// finds names on the disk in any letter case itself and keeps each as UTF-16
// (a name given as code page 932 bytes is the same file), so there the path
// keeps its disk names as written, and it must read what `expected` reads.
void ExpectResolves(qv::Files& files, const std::string& written, const std::string& expected) {
  const std::string found = qv::ResolveGamePath(files, written);
#ifdef _WIN32
  std::string got, want;
  EXPECT_EQ(files.ReadFile(found, qv::kAnyLength, got), 0) << found;
  EXPECT_EQ(files.ReadFile(expected, qv::kAnyLength, want), 0) << expected;
  EXPECT_EQ(got, want) << found;
#else
  EXPECT_EQ(found, expected);
#endif
}

// The same tree, as each kind of archive from Japanese Windows or elsewhere holds it.
struct Kind {
  const char* what;
  const char* fileName;
  // Called once to write the archive and again to compare it afterwards, so it has to give the
  // same bytes each time.
  std::function<std::string()> make;
};

// The archives are made from two files and no folder entries, so folders have to be derived from
// member names. The capitals in PACK.ZIP also ask that the extension be known in either case.
std::vector<Kind> Kinds() {
  return {
      {"ZIP with code page 932 names and '\\'", "pack.zip",
       [] {
         return archivetest::ZipBytes({{Cp932("マップ\\タイル.bmp"), "tiles"}, {Cp932("ソ\\ジャンプ.wav"), "jump"}});
       }},
      {"ZIP marked UTF-8", "PACK.ZIP",
       [] {
         return archivetest::ZipBytes({{"マップ/タイル.bmp", "tiles"}, {"ソ/ジャンプ.wav", "jump"}},
                                      archivetest::Names::MarkedUtf8);
       }},
      {"LZH with code page 932 names", "pack.lzh",
       [] { return archivetest::LzhBytes({{Cp932("マップ\\タイル.bmp"), "tiles"}, {Cp932("ソ\\ジャンプ.wav"), "jump"}}); }},
  };
}

}  // namespace

// In code page 932 ソ is 0x83 0x5C, and 0x5C alone is the backslash: splitting before decoding
// would cut that name in two.
TEST(ArchiveFolders, NamesAreDecodedAndBothSeparatorsSplitFolders) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.what);
    Mount m;
    std::string archive = m.Put(kind.fileName, kind.make());
    EXPECT_TRUE(m.files.IsFolder(archive));
    std::vector<std::string> names;
    ASSERT_TRUE(m.files.ListFolder(archive, names));
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), (std::set<std::string>{"マップ", "ソ"}));
    EXPECT_TRUE(m.files.IsFolder(archive + "/マップ"));
    EXPECT_TRUE(m.files.HasFileNamed(archive + "/ソ", "ジャンプ.wav"));  // ソ's second byte is '\' in code page 932
    EXPECT_EQ(m.Read(archive + "/マップ/タイル.bmp"), "tiles");
    EXPECT_EQ(m.Read(archive + "/ソ/./ジャンプ.wav"), "jump");
    int failure = 0;
    // A missing file in a known folder gives 53, a missing folder gives 76, and reading a folder
    // as a file gives 75.
    m.Read(archive + "/マップ/none.bmp", &failure);
    EXPECT_EQ(failure, 53);
    m.Read(archive + "/none/none.bmp", &failure);
    EXPECT_EQ(failure, 76);
    m.Read(archive + "/マップ", &failure);
    EXPECT_EQ(failure, 75);
    // Read-only: nothing goes in, and the archive file is as it was.
    EXPECT_EQ(m.files.WriteFileAtomically(archive + "/マップ/new.txt", "x"), 70);
    EXPECT_EQ(m.files.RemoveFile(archive + "/マップ/タイル.bmp"), 70);
    EXPECT_EQ(m.files.MakeFolder(archive + "/new"), 70);
    EXPECT_EQ(qvtest::ReadFile(archive), kind.make());
    // Failed look-ups and refused writes are ordinary answers, not problems with the archive, so
    // the sink stays silent.
    EXPECT_TRUE(m.problems.empty());
  }
}

TEST(ArchiveFolders, TheGameLookupFindsNamesInAnyLetterCaseInsideTheArchive) {
  Mount m;
  std::string archive = m.Put("Pack.zip", archivetest::ZipBytes({{"ｍａｐ\\tiles.bmp", "tiles"}, {"Ωmega.wav", "w"}, {"Café.wav", "c"}},
                                                                 archivetest::Names::MarkedUtf8));
  // The archive's own name on disk, folders and files inside, full-width and Greek letters.
  ExpectResolves(m.files, m.dir + "/PACK.ZIP\\ＭＡＰ\\TILES.BMP", archive + "/ｍａｐ/tiles.bmp");
  ExpectResolves(m.files, m.dir + "/pack.zip/ωMEGA.WAV", archive + "/Ωmega.wav");
  ExpectResolves(m.files, m.dir + "/pack.zip/CAFÉ.WAV", archive + "/Café.wav");  // a marked name all within Latin-1
  EXPECT_EQ(m.Read(archive + "/Café.wav"), "c");
}

TEST(ArchiveFolders, AChangedArchiveIsReadAgainAndAFolderNamedLikeOneIsAFolder) {
  Mount m;
  std::string archive = m.Put("a.zip", archivetest::ZipBytes({{"x.txt", "one"}}));
  EXPECT_EQ(m.Read(archive + "/x.txt"), "one");
  fs::last_write_time(archive, fs::last_write_time(archive) - std::chrono::seconds(5));
  m.Put("a.zip", archivetest::ZipBytes({{"x.txt", "second"}}));
  EXPECT_EQ(m.Read(archive + "/x.txt"), "second");

  // The ending alone does not make an archive: a real folder with that name is still read as a
  // folder.
  m.Put("folder.zip/inside.txt", "plain");
  EXPECT_EQ(m.Read(m.dir + "/folder.zip/inside.txt"), "plain");
}

// Each hostile archive fails with its reason, and nothing anywhere is written.
TEST(ArchiveFolders, HostileArchivesAreRefusedWithTheirReason) {
  for (const archivetest::HostileArchive& c : archivetest::HostileArchives()) {
    SCOPED_TRACE(c.what);
    Mount m;
    std::string archive = m.Put("hostile.zip", c.bytes);
    // The current folder is a fresh one, where a careless extraction would land.
    std::string here = qvtest::MakeTempDir();
    fs::path cwd = fs::current_path();
    fs::current_path(here);
    std::set<std::string> before = Snapshot(m.dir);
    int failure = 0;
    std::string bytes = m.Read(archive + "/" + c.member, &failure);
    EXPECT_EQ(failure, c.failure);
    EXPECT_TRUE(bytes.empty());
    ASSERT_EQ(m.problems.size(), 1u);
    EXPECT_NE(m.problems[0].find(c.reason), std::string::npos) << m.problems[0];
    EXPECT_EQ(m.problems[0].rfind(archive + ": ", 0), 0u) << m.problems[0];
    EXPECT_EQ(Snapshot(m.dir), before);
    EXPECT_TRUE(fs::is_empty(here));
    fs::current_path(cwd);
  }
}

// An 18 MB picture with a flat background compresses far better than 200 to
// 1; within the limits it declares, it is read as any member.
TEST(ArchiveFolders, ALargeFlatPictureIsNoBomb) {
  std::string flat(18u << 20, '\x7f');
  for (size_t at = 0; at < flat.size(); at += 1 << 20) flat[at] = 'x';
  Mount m;
  std::string archive = m.Put("flat.zip", archivetest::ZipBytes({{"tiles.bmp", flat}}));
  ASSERT_LT(qvtest::ReadFile(archive).size() * 200, flat.size());
  int failure = -1;
  EXPECT_EQ(m.Read(archive + "/tiles.bmp", &failure), flat);
  EXPECT_EQ(failure, 0);
  EXPECT_TRUE(m.problems.empty());
}

// A member name that is no valid code page 932 is read as a ZIP reads it,
// and the other members of the LZH stay readable.
TEST(ArchiveFolders, AnLzhNameOutsideCodePage932DoesNotRefuseTheArchive) {
  for (const std::string& bad : {std::string("\x81\x20odd.txt"), std::string("\xff\xfe.txt")}) {
    Mount m;
    std::string archive = m.Put("odd.lzh", archivetest::LzhBytes({{bad, "odd"}, {Cp932("表\\能.txt"), "fine"}}));
    EXPECT_EQ(m.Read(archive + "/表/能.txt"), "fine");
    std::vector<std::string> names;
    ASSERT_TRUE(m.files.ListFolder(archive, names));
    EXPECT_EQ(names.size(), 2u);
    EXPECT_TRUE(m.problems.empty());
  }
}

// A folder extracted with raw code page 932 names still plays: the names the
// game file gives in UTF-8 find their byte forms.
TEST(ExtractedFolders, RawCodePage932NamesAreFoundInAnyLetterCase) {
  qv::DiskFiles disk;
  std::string dir = qvtest::MakeTempDir();
  qvtest::WriteFile(dir + "/" + Cp932("マップ") + "/" + Cp932("タイル.bmp"), "t");
  qvtest::WriteFile(dir + "/" + Cp932("ｔｉｌｅｓ.bmp"), "f");
  qvtest::WriteFile(dir + "/" + Cp932("ДОМ.wav"), "c");
  ExpectResolves(disk, dir + "/マップ\\タイル.bmp", dir + "/" + Cp932("マップ") + "/" + Cp932("タイル.bmp"));
  ExpectResolves(disk, dir + "/ＴＩＬＥＳ.BMP", dir + "/" + Cp932("ｔｉｌｅｓ.bmp"));
  ExpectResolves(disk, dir + "/дом.WAV", dir + "/" + Cp932("ДОМ.wav"));
}

// Only a '\\' that stands as a whole character separates: in code page 932
// it is also the second byte of ソ 表 能 十 予, on disk and in archives.
TEST(ExtractedFolders, NamesAreSplitByTheCharactersOfTheirEncoding) {
  struct Case {
    const char* folder;  // a raw code page 932 folder on disk
    const char* inside;  // a folder below it, or inside an archive there
  };
  for (const Case& c : std::vector<Case>{{"はらっぱ表ソフト", "画像"}, {"能力", "十予"}, {"ソ", "表"}, {"abc", "予定表"}}) {
    SCOPED_TRACE(c.folder);
    Mount m;
    const std::string raw = m.dir + "/" + Cp932(c.folder);
    qvtest::WriteFile(raw + "/" + Cp932(c.inside) + "/" + Cp932("タイル.bmp"), "disk");
    ExpectResolves(m.files, raw + "/" + c.inside + "\\タイル.bmp", raw + "/" + Cp932(c.inside) + "/" + Cp932("タイル.bmp"));
    EXPECT_EQ(qv::FileNameOf(raw), Cp932(c.folder));
    for (const auto& [kind, bytes] :
         std::vector<std::pair<std::string, std::string>>{
             {"pack.zip", archivetest::ZipBytes({{Cp932(std::string(c.inside) + "\\Tiles.bmp"), "zip"}})},
             {"pack.lzh", archivetest::LzhBytes({{Cp932(std::string(c.inside) + "\\Tiles.bmp"), "lzh"}})}}) {
      SCOPED_TRACE(kind);
      qvtest::WriteFile(raw + "/" + kind, bytes);
      std::string found = qv::ResolveGamePath(m.files, raw + "/" + kind + "\\" + c.inside + "\\TILES.BMP");
      EXPECT_EQ(found, raw + "/" + kind + "/" + c.inside + "/Tiles.bmp");
      EXPECT_EQ(m.Read(found), kind == "pack.zip" ? "zip" : "lzh");
    }
  }
}

TEST(ExtractedFolders, LettersFoldAsWindowsFileNamesCompareThem) {
  struct Case {
    const char* name;
    const char* folded;
  };
  // Adding one fixed offset is not enough. Ö and Ø move by 0x20, but × at 0xD7 lies between them
  // and would become ÷; Ÿ at 0x178 goes back to ÿ at 0xFF; Ж moves by 0x20 and Ё by 0x50. Katakana
  // have no case and stay.
  for (const Case& c : std::vector<Case>{{"ABCxyz", "abcxyz"},
                                         {"ÀÉÖØÞ×", "àéöøþ×"},
                                         {"ĀĹŸ", "āĺÿ"},
                                         {"ΑΩΆΏ", "αωάώ"},
                                         {"ЖЯЁЂ", "жяёђ"},
                                         {"ＡＺａ", "ａｚａ"},
                                         {"Ⅻ", "ⅻ"},
                                         {"マップ", "マップ"}}) {
    EXPECT_EQ(qv::FoldLetterCase(c.name), c.folded) << c.name;
  }
}
