// Archives the tests make themselves: ZIP through libarchive's writer, LZH
// (which it cannot write) by hand from the stored-method header layout.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text_codec.h"

namespace archivetest {

struct Member {
  enum Kind { File, Folder, Symlink, Hardlink };
  Member(std::string n, std::string d = {}, Kind k = File, std::string t = {})
      : name(std::move(n)), data(std::move(d)), kind(k), target(std::move(t)) {}
  std::string name;  // the bytes as the archive stores them
  std::string data;
  Kind kind;
  std::string target;  // of a link
};

enum class Names { Unmarked, MarkedUtf8 };

// A ZIP of `members`. Unmarked names go in as their bytes with no UTF-8 flag
// (as on Japanese Windows); marked ones carry the flag. `options` are the
// writer's ("zip:compression=store", "zip:encryption=zipcrypt").
inline std::string ZipBytes(const std::vector<Member>& members, Names names = Names::Unmarked,
                            const std::string& options = {}, const char* passphrase = nullptr) {
  // The writer marks names by the locale: UTF-8 marks them, "C" leaves them as bytes.
  locale_t locale = newlocale(LC_CTYPE_MASK, names == Names::MarkedUtf8 ? "C.UTF-8" : "C", static_cast<locale_t>(nullptr));
  locale_t old = uselocale(locale);
  std::vector<char> buffer(1 << 20);
  std::string out;
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  if (!options.empty()) archive_write_set_options(a, options.c_str());
  if (passphrase) archive_write_set_passphrase(a, passphrase);
  archive_write_open(
      a, &out, nullptr,
      [](archive*, void* sink, const void* bytes, size_t n) -> la_ssize_t {
        static_cast<std::string*>(sink)->append(static_cast<const char*>(bytes), n);
        return static_cast<la_ssize_t>(n);
      },
      nullptr);
  for (const Member& m : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.name.c_str());
    archive_entry_set_perm(e, 0644);
    archive_entry_set_mtime(e, 1000000000, 0);
    switch (m.kind) {
      case Member::File:
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_size(e, static_cast<la_int64_t>(m.data.size()));
        break;
      case Member::Folder: archive_entry_set_filetype(e, AE_IFDIR); break;
      case Member::Symlink:
        archive_entry_set_filetype(e, AE_IFLNK);
        archive_entry_set_symlink(e, m.target.c_str());
        break;
      case Member::Hardlink:
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_hardlink(e, m.target.c_str());
        break;
    }
    archive_write_header(a, e);
    if (m.kind == Member::File && !m.data.empty()) archive_write_data(a, m.data.data(), m.data.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  uselocale(old);
  freelocale(locale);
  return out;
}

// CRC-16 as LZH archives check their members with.
inline uint16_t LzhCrc(const std::string& data) {
  uint16_t crc = 0;
  for (unsigned char b : data) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

// An LZH of stored (-lh0-) members with level-0 headers, names as given
// (code page 932 bytes, '\' between folders, as MS-DOS tools wrote them).
inline std::string LzhBytes(const std::vector<Member>& members) {
  std::string out;
  auto le32 = [](std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  for (const Member& m : members) {
    std::string h = "-lh0-";
    le32(h, static_cast<uint32_t>(m.data.size()));  // stored size
    le32(h, static_cast<uint32_t>(m.data.size()));  // original size
    le32(h, 0x5A210000);                            // an MS-DOS time and date
    h += '\x20';                                    // attribute: archive
    h += '\x00';                                    // header level 0
    h += static_cast<char>(m.name.size());
    h += m.name;
    uint16_t crc = LzhCrc(m.data);
    h += static_cast<char>(crc & 0xFF);
    h += static_cast<char>(crc >> 8);
    unsigned char sum = 0;
    for (unsigned char b : h) sum = static_cast<unsigned char>(sum + b);
    out += static_cast<char>(h.size());
    out += static_cast<char>(sum);
    out += h;
    out += m.data;
  }
  out += '\0';  // the end of the archive
  return out;
}

// Code page 932 bytes of UTF-8 text.
inline std::string Cp932(const std::string& utf8) {
  std::string out;
  qv::Utf8ToCp932(utf8, out);
  return out;
}

}  // namespace archivetest
