// The hostile archives of the tables, as bytes: each with the member read
// through it, the failure and the words of its refusal. The archive tests read
// them as folders; tests/hostile/uploads gives them to the page.
#pragma once

#ifdef _WIN32
#include "platform/windows/win32_api.h"  // before libarchive's headers, which bring <windows.h> in
#endif
#include <archive.h>
#include <archive_entry.h>

#include <string>
#include <utility>
#include <vector>

#include "archive/archive_maker.h"

namespace archivetest {

struct HostileArchive {
  const char* what;
  std::string bytes;
  std::string member;  // read through the archive
  int failure;
  const char* reason;
};

inline std::vector<HostileArchive> HostileArchives() {
  // The decompressed size a ZIP declares, in each local header (at 22) and the central directory (at 24).
  auto declare = [](std::string zip, uint32_t value) {
    for (auto [signature, offset] : {std::pair<const char*, int>{"PK\x03\x04", 22}, {"PK\x01\x02", 24}})
      for (size_t at = zip.find(signature); at != std::string::npos; at = zip.find(signature, at + 4))
        for (int i = 0; i < 4; ++i) zip[at + offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return zip;
  };
  auto manyMembers = [] {
    std::vector<Member> members;
    for (int i = 0; i <= 10000; ++i) members.push_back({"f" + std::to_string(i), ""});
    return ZipBytes(members);
  };
  // Each member claims 60 MB, 300 MB in all.
  auto lyingTotal = [&] {
    return declare(ZipBytes({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}}, Names::Unmarked,
                            Method::Store),
                   60u << 20);
  };
  std::string zeros65(65u << 20, '\0');
  auto deepName = [](int folders) {
    std::string name;
    for (int i = 0; i < folders; ++i) name += "a/";
    return name + "x.txt";
  };
  // 4,500 members 120 folders deep, each name 1 KB.
  auto manyDeepNames = [&] {
    std::vector<Member> members;
    for (int i = 0; i < 4500; ++i) members.push_back({std::string(784, 'b') + std::to_string(i) + "/" + deepName(120), ""});
    return ZipBytes(members, Names::Unmarked, Method::Store);
  };
  // What a ZIP is when its writer was cut off, or read as a stream: the members with no list after them.
  auto cutBeforeList = [] {
    std::string zip = ZipBytes({{"x.txt", "hello"}, {"y.txt", "world"}});
    return zip.substr(0, zip.find("PK\x01\x02"));
  };
  // An end record that counts two members where the list holds one.
  auto claimMore = [] {
    std::string zip = ZipBytes({{"x.txt", "hello"}});
    size_t end = zip.rfind("PK\x05\x06");
    zip[end + 8] = zip[end + 10] = 2;
    return zip;
  };

  const Method store = Method::Store;
  return {
      {"a name that climbs", ZipBytes({{"ok.txt", "x"}, {"a\\..\\..\\evil.txt", "x"}}), "ok.txt", 75, "leads outside the archive"},
      {"an absolute name", ZipBytes({{"/etc/evil", "x"}}), "etc/evil", 75, "leads outside the archive"},
      {"a drive name", ZipBytes({{"C:\\evil.txt", "x"}}), "evil.txt", 75, "leads outside the archive"},
      {"a symbolic link", ZipBytes({{"ok.txt", "x"}, {"link", "", Member::Symlink, "/etc/passwd"}}), "ok.txt", 75,
       "is a link"},
      {"an LZH name that climbs", LzhBytes({{"..\\evil.txt", "x"}}), "evil.txt", 75, "leads outside"},
      {"not an archive", "just some text, no archive at all", "x.txt", 75, "cannot be read as a ZIP or LZH archive"},
      {"a broken central directory", ZipBytes({{"x.txt", "hello"}}, Names::Unmarked, store).substr(0, 40) +
                                          std::string("PK\x05\x06\0\0\0\0\x01\0\x01\0\x30\0\0\0\xff\xff\0\0\0\0", 22),
       "x.txt", 75, "cannot be read"},
      {"too many members", manyMembers(), "f1", 7, "more than 10000 members"},
      {"declared sizes past the whole limit", lyingTotal(), "a", 7, "more than 256 MB"},
      {"a size that claims less", declare(ZipBytes({{"x.txt", "hello world"}}, Names::Unmarked, store), 5),
       "x.txt", 57, "wrong size"},
      {"a size that claims more", declare(ZipBytes({{"x.txt", "hello world"}}, Names::Unmarked, Method::Deflate), 500),
       "x.txt", 57, "wrong size"},
      {"a member 200 folders deep", ZipBytes({{deepName(200), "x"}}), "a/x.txt", 75, "more than 128 folders deep"},
      {"deep names past the names' limit", manyDeepNames(), "a/x.txt", 7, "names take more than 4 MB"},
      {"a ZIP cut before its member list", cutBeforeList(), "x.txt", 75, "missing or cut short"},
      {"a member list that claims more members", claimMore(), "x.txt", 75, "cut short"},
      {"a member past 64 MB", ZipBytes({{"big.bmp", zeros65}}), "big.bmp", 7, "larger than 64 MB"},
      {"an encrypted member", ZipBytes({{"x.txt", "secret"}}, Names::Unmarked, Method::Deflate, "pw"),
       "x.txt", 70, "is encrypted"},
      {"an archive inside the archive", ZipBytes({{"inner.zip", ZipBytes({{"game.qvg", "x"}})}}), "inner.zip/game.qvg", 76,
       "archive inside the archive"},
  };
}

// One member 32,760 folders deep, in 131 KB.
inline std::string DeepZip() {
  std::string deepName;
  for (int i = 0; i < 32760; ++i) deepName += "a/";
  return ZipBytes({{deepName + "x.qvg", "x"}});
}

// A ZIP at `path` of a game (`game`, with `tiles` as tiles.bmp) behind 150 MB of
// another member, written piece by piece so that this process holds little of it.
inline bool WriteGameBehindPadding(const std::string& path, const std::string& game, const std::string& tiles) {
  archive* zip = archive_write_new();
  archive_write_set_format_zip(zip);
  archive_write_set_options(zip, "zip:compression=store");
  if (archive_write_open_filename(zip, path.c_str()) != ARCHIVE_OK) {
    archive_write_free(zip);
    return false;
  }
  const std::string piece(1u << 20, '\0');
  for (const auto& [name, size] : {std::pair<std::string, size_t>{"pad.bin", 150}, {"big.qvg", 0}, {"tiles.bmp", 0}}) {
    const std::string& bytes = name == "big.qvg" ? game : name == "tiles.bmp" ? tiles : std::string();
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(size ? size * piece.size() : bytes.size()));
    archive_write_header(zip, entry);
    for (size_t i = 0; i < size; ++i) archive_write_data(zip, piece.data(), piece.size());
    if (!bytes.empty()) archive_write_data(zip, bytes.data(), bytes.size());
    archive_entry_free(entry);
  }
  const bool written = archive_write_close(zip) == ARCHIVE_OK;
  archive_write_free(zip);
  return written;
}

}  // namespace archivetest
