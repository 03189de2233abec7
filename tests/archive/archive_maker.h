// Archives the tests make themselves, byte by byte from the formats' header
// layouts, so that the same archive comes out on every platform: ZIP (stored
// or deflated through zlib, optionally with the traditional encryption) and
// LZH (stored).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/text_codec.h"

namespace archivetest {

struct Member {
  enum Kind { File, Folder, Symlink };
  Member(std::string n, std::string d = {}, Kind k = File, std::string t = {})
      : name(std::move(n)), data(std::move(d)), kind(k), target(std::move(t)) {}
  std::string name;  // the bytes as the archive stores them
  std::string data;
  Kind kind;
  std::string target;  // of a link
};

enum class Names { Unmarked, MarkedUtf8 };
enum class Method { Deflate, Store };

inline void PutLe(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Raw deflate, as ZIP members hold it.
inline std::string Deflated(const std::string& data) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

// The traditional ZIP encryption of `data` under `passphrase`, its 12-byte header first.
inline std::string ZipCrypted(const std::string& data, const std::string& passphrase, uint32_t crc) {
  uint32_t keys[3] = {0x12345678, 0x23456789, 0x34567890};
  auto crcByte = [](uint32_t k, unsigned char c) {
    return static_cast<uint32_t>(crc32(k ^ 0xFFFFFFFFu, &c, 1) ^ 0xFFFFFFFFu);
  };
  auto update = [&](unsigned char c) {
    keys[0] = crcByte(keys[0], c);
    keys[1] = (keys[1] + (keys[0] & 0xFF)) * 134775813u + 1;
    keys[2] = crcByte(keys[2], static_cast<unsigned char>(keys[1] >> 24));
  };
  for (unsigned char c : passphrase) update(c);
  std::string plain(11, '\x5a');
  plain += static_cast<char>(crc >> 24);  // the check byte
  plain += data;
  std::string out;
  for (unsigned char p : plain) {
    const uint32_t t = (keys[2] | 2) & 0xFFFF;
    out += static_cast<char>(p ^ (((t * (t ^ 1)) >> 8) & 0xFF));
    update(p);
  }
  return out;
}

// A ZIP of `members`. Unmarked names go in as their bytes with no UTF-8 flag
// (as on Japanese Windows); marked ones carry the flag (bit 11). Links carry
// their Unix mode in the member list, as archivers on Unix write them.
inline std::string ZipBytes(const std::vector<Member>& members, Names names = Names::Unmarked,
                            Method method = Method::Deflate, const char* passphrase = nullptr) {
  constexpr uint32_t kTime = 0x0000, kDate = 0x5A21;  // an MS-DOS date
  std::string out, list;
  for (const Member& m : members) {
    const std::string name = m.kind == Member::Folder && m.name.back() != '/' ? m.name + "/" : m.name;
    const std::string& data = m.kind == Member::Symlink ? m.target : m.data;
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    const bool deflate = method == Method::Deflate && m.kind == Member::File;
    std::string stored = deflate ? Deflated(data) : data;
    uint32_t flags = names == Names::MarkedUtf8 ? 0x800 : 0;
    if (passphrase && m.kind == Member::File) {
      stored = ZipCrypted(stored, passphrase, crc);
      flags |= 1;
    }
    const uint32_t mode = m.kind == Member::Folder ? 040755 : m.kind == Member::Symlink ? 0120777 : 0100644;
    // What the local header and the member list share, from the version needed on.
    std::string common;
    PutLe(common, 20, 2);
    PutLe(common, flags, 2);
    PutLe(common, deflate ? 8 : 0, 2);
    PutLe(common, kTime, 2);
    PutLe(common, kDate, 2);
    PutLe(common, crc, 4);
    PutLe(common, static_cast<uint32_t>(stored.size()), 4);
    PutLe(common, static_cast<uint32_t>(data.size()), 4);
    PutLe(common, static_cast<uint32_t>(name.size()), 2);
    PutLe(common, 0, 2);  // no extra field
    PutLe(list, 0x02014b50, 4);
    PutLe(list, (3u << 8) | 20, 2);  // made on Unix
    list += common;
    PutLe(list, 0, 2);  // no comment
    PutLe(list, 0, 2);  // disk 0
    PutLe(list, 0, 2);  // internal attributes
    PutLe(list, (mode << 16) | (m.kind == Member::Folder ? 0x10 : 0), 4);
    PutLe(list, static_cast<uint32_t>(out.size()), 4);
    list += name;
    PutLe(out, 0x04034b50, 4);
    out += common;
    out += name;
    out += stored;
  }
  const uint32_t listAt = static_cast<uint32_t>(out.size());
  out += list;
  PutLe(out, 0x06054b50, 4);
  PutLe(out, 0, 4);  // this disk, the list's disk
  PutLe(out, static_cast<uint32_t>(members.size()), 2);
  PutLe(out, static_cast<uint32_t>(members.size()), 2);
  PutLe(out, static_cast<uint32_t>(list.size()), 4);
  PutLe(out, listAt, 4);
  PutLe(out, 0, 2);  // no comment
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
  for (const Member& m : members) {
    std::string h = "-lh0-";
    PutLe(h, static_cast<uint32_t>(m.data.size()), 4);  // stored size
    PutLe(h, static_cast<uint32_t>(m.data.size()), 4);  // original size
    PutLe(h, 0x5A210000, 4);  // an MS-DOS time and date
    h += '\x20';  // attribute: archive
    h += '\x00';  // header level 0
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
