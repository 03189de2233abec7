// The save look-up of the menus asks the file system directly on every call,
// without the heap: it must answer as an exact listing of the system folder would.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "alloc/frame_world.h"
#include "alloc/heap_counter.h"
#include "data/save_file.h"

namespace fs = std::filesystem;
using namespace qv;

namespace {

// A fresh program folder with an empty system/ in it. The folder is declared before the session,
// so it exists when the session is built on it.
struct Lookup {
  Lookup() : folder(frameworld::MakeTempFolder()), s(folder) { fs::create_directory(system()); }
  ~Lookup() { frameworld::RemoveTree(folder); }
  std::string system() const { return folder + "/system"; }
  bool Exists(const std::string& title) {
    // The title is set directly; no game file has to be loaded for the look-up.
    s.g().gameTitle = title;
    return SaveFileExists(*s.game);
  }
  std::string folder;
  frameworld::Session s;
};

struct Case {
  const char* what;
  const char* title;
  const char* entry;  // made in system/ before asking
  enum Kind { File, Folder, LinkToFile, DanglingLink } kind;
  bool exists;
};

// ASCII titles are answered by stat; titles beyond ASCII by the listing.
const Case kCases[] = {
    {"exact file", "Castle", "Castle.sav", Case::File, true},
    {"other letter case", "Castle", "castle.sav", Case::File, false},
    {"extension in capitals", "Castle", "Castle.SAV", Case::File, false},
    {"a folder of that name", "Castle", "Castle.sav", Case::Folder, false},
    {"link to a file", "Castle", "Castle.sav", Case::LinkToFile, true},
    {"dangling link", "Castle", "Castle.sav", Case::DanglingLink, false},
    {"no letters in the title", "1234", "1234.sav", Case::File, true},
    {"title beyond ASCII", "お城", "お城.sav", Case::File, true},
    {"beyond ASCII, other case of the extension", "お城", "お城.Sav", Case::File, false},
    {"beyond ASCII, a folder", "お城", "お城.sav", Case::Folder, false},
    {"beyond ASCII, link to a file", "お城", "お城.sav", Case::LinkToFile, true},
};

// Each case gets its own folder, so an entry from one cannot answer another. The letter-case rows
// need a case-sensitive file system under the temp folder.
TEST(SaveLookup, AnswersAsAnExactListing) {
  for (const Case& c : kCases) {
    Lookup l;
    const std::string entry = l.system() + "/" + c.entry;
    switch (c.kind) {
      case Case::File: frameworld::WriteBytes(entry, "x"); break;
      case Case::Folder: fs::create_directory(entry); break;
      case Case::LinkToFile:
        // The target lies outside system/, so the link is the sole entry there.
        frameworld::WriteBytes(l.folder + "/target", "x");
        fs::create_symlink(l.folder + "/target", entry);
        break;
      // A link can be made without its target; nothing creates this one.
      case Case::DanglingLink: fs::create_symlink(l.folder + "/nowhere", entry); break;
    }
    EXPECT_EQ(l.Exists(c.title), c.exists) << c.what;
  }
}

TEST(SaveLookup, NoSystemFolderOrAnOverlongNameIsNoSave) {
  Lookup l;
  fs::remove(l.system());
  EXPECT_FALSE(l.Exists("Castle"));
  fs::create_directory(l.system());
  // With the extension the name has 304 characters, past the usual limit of 255 bytes for one
  // name, so no such file can exist and the answer must be a plain no.
  EXPECT_FALSE(l.Exists(std::string(300, 'a')));
  frameworld::WriteBytes(l.system() + "/Castle.sav", "x");
  EXPECT_TRUE(l.Exists("Castle"));
  fs::remove(l.system() + "/Castle.sav");
  EXPECT_FALSE(l.Exists("Castle")) << "every call looks again";
}

// One title takes each path. Since new goes through the counted malloc, mallocCalls alone covers
// both allocators.
TEST(SaveLookup, TakesNothingFromTheHeapOnEitherPath) {
  if (!heapcount::Available()) GTEST_SKIP() << "the sanitizer owns the allocator in this build";
  Lookup l;
  for (const char* title : {"Castle", "お城"}) {
    frameworld::WriteBytes(l.system() + "/" + title + ".sav", "x");
    // Set outside the measured span, because assigning a string may allocate.
    l.s.g().gameTitle = title;
    SaveFileExists(*l.s.game);  // the platform makes its folder text once
    heapcount::Snapshot before = heapcount::Now();
    // The result is kept and checked after the second snapshot, as the test macros may allocate
    // too.
    bool found = SaveFileExists(*l.s.game);
    heapcount::Snapshot after = heapcount::Now();
    EXPECT_TRUE(found) << title;
    EXPECT_EQ(after.mallocCalls - before.mallocCalls, 0) << title;
  }
}

}  // namespace
