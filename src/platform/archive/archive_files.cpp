#include "platform/archive/archive_files.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#ifdef _WIN32
#include "platform/windows/win32_api.h"
#include "platform/windows/win32_text.h"
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "core/values.h"
#include "platform/text_codec.h"

namespace qv {

namespace {

constexpr int kErrDeviceIo = 57;
constexpr size_t kPiece = 64 * 1024;

// libarchive decodes member names by the thread's locale. Under UTF-8 it
// hands back names marked UTF-8 as UTF-8 and unmarked ZIP and LZH names as
// their own bytes, whatever the program's locale is.
#ifdef _WIN32
// Windows' C run time has no UTF-8 locale; there the names are taken as wide characters (below).
class Utf8Locale {
 public:
  Utf8Locale() {}
};
#else
class Utf8Locale {
 public:
  Utf8Locale() {
    // Created once and kept for the life of the program. If the system lacks this locale, old_
    // stays null and the thread's locale is left alone.
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    // uselocale affects the calling thread alone, so the object must be destroyed on the thread
    // that made it.
    if (utf8) old_ = uselocale(utf8);
  }
  ~Utf8Locale() {
    if (old_) uselocale(old_);
  }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

 private:
  locale_t old_ = nullptr;
};
#endif

class MemorySource : public ArchiveSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  uint64_t Size() const override { return bytes_.size(); }
  long ReadAt(void* out, size_t n, uint64_t offset) override {
    if (offset >= bytes_.size()) return 0;
    size_t count = std::min<uint64_t>(n, bytes_.size() - offset);
    std::memcpy(out, bytes_.data() + offset, count);
    return static_cast<long>(count);
  }

 private:
  std::string bytes_;
};

#ifdef _WIN32
// An archive on the disk, read where the reader asks, through a Win32 handle.
class FileSource : public ArchiveSource {
 public:
  FileSource(HANDLE file, uint64_t size) : file_(file), size_(size) {}
  ~FileSource() override { CloseHandle(file_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  uint64_t Size() const override { return size_; }
  long ReadAt(void* out, size_t n, uint64_t offset) override {
    if (offset >= size_) return 0;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<uint64_t>({n, size_ - offset, 1u << 30}));
    if (!::ReadFile(file_, out, want, &got, &at)) return -1;
    return static_cast<long>(got);
  }

 private:
  HANDLE file_;
  uint64_t size_;
};
#else
class FileSource : public ArchiveSource {
 public:
  FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~FileSource() override { ::close(fd_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  uint64_t Size() const override { return size_; }
  long ReadAt(void* out, size_t n, uint64_t offset) override {
    if (offset >= size_) return 0;
    for (;;) {
      ssize_t got = ::pread(fd_, out, std::min<uint64_t>(n, size_ - offset), static_cast<off_t>(offset));
      if (got >= 0 || errno != EINTR) return static_cast<long>(got);
    }
  }

 private:
  int fd_;
  uint64_t size_;
};
#endif

// Exactly `n` bytes at `offset`, or false.
bool ReadExactly(ArchiveSource& source, void* out, size_t n, uint64_t offset) {
  auto* at = static_cast<char*>(out);
  while (n > 0) {
    long got = source.ReadAt(at, n, offset);
    if (got <= 0) return false;
    at += got;
    n -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

uint64_t Le(const unsigned char* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// One libarchive reader over a source, with its own position in it.
struct ReaderState {
  ArchiveSource* source = nullptr;
  uint64_t at = 0;
  std::unique_ptr<char[]> piece{new char[kPiece]};
};

struct ReaderFree {
  void operator()(archive* a) const { archive_read_free(a); }
};

struct Reader {
  std::unique_ptr<ReaderState> state;
  std::unique_ptr<archive, ReaderFree> a;  // freed before its state
  archive* get() const { return a.get(); }
  explicit operator bool() const { return a != nullptr; }
};

la_ssize_t ReadPiece(archive* a, void* data, const void** buffer) {
  auto* s = static_cast<ReaderState*>(data);
  long n = s->source->ReadAt(s->piece.get(), kPiece, s->at);
  if (n < 0) {
    archive_set_error(a, EIO, "the archive file cannot be read");
    return -1;
  }
  s->at += static_cast<uint64_t>(n);
  *buffer = s->piece.get();
  return n;
}

la_int64_t SeekTo(archive*, void* data, la_int64_t offset, int whence) {
  auto* s = static_cast<ReaderState*>(data);
  const auto size = static_cast<la_int64_t>(s->source->Size());
  la_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<la_int64_t>(s->at) : size;
  if ((offset < 0 && -offset > base) || (offset > 0 && offset > size - base)) return ARCHIVE_FATAL;
  s->at = static_cast<uint64_t>(base + offset);
  return static_cast<la_int64_t>(s->at);
}

la_int64_t SkipOver(archive*, void* data, la_int64_t request) {
  auto* s = static_cast<ReaderState*>(data);
  if (request <= 0) return 0;
  uint64_t skip = std::min<uint64_t>(static_cast<uint64_t>(request), s->source->Size() - std::min(s->at, s->source->Size()));
  s->at += skip;
  return static_cast<la_int64_t>(skip);
}

// Differs #29: a reader of one format: ZIPs only through their member list at the end
// (never inflated front to back), LZH header by header; no outer compression.
Reader OpenReader(ArchiveSource& source, bool zip, std::string& error) {
  Reader r;
  r.state = std::make_unique<ReaderState>();
  r.state->source = &source;
  r.a.reset(archive_read_new());
  if (zip) {
    archive_read_support_format_zip_seekable(r.get());
#ifdef _WIN32
    // Windows' libarchive hands back no raw bytes: unmarked names come through
    // as Latin-1, byte for byte, as the LZH names do.
    archive_read_set_format_option(r.get(), "zip", "hdrcharset", "ISO-8859-1");
#endif
  } else {
    archive_read_support_format_lha(r.get());
    // Names come through as Latin-1, byte for byte, so a name that is no
    // valid code page 932 is read as a ZIP's is, not refused with the archive.
    archive_read_set_format_option(r.get(), "lha", "hdrcharset", "ISO-8859-1");
  }
  archive_read_set_callback_data(r.get(), r.state.get());
  archive_read_set_read_callback(r.get(), ReadPiece);
  archive_read_set_seek_callback(r.get(), SeekTo);
  archive_read_set_skip_callback(r.get(), SkipOver);
  if (archive_read_open1(r.get()) != ARCHIVE_OK) {
    const char* why = archive_error_string(r.get());
    error = why && *why ? why : "not a ZIP or LZH archive";
    r.a.reset();
  }
  return r;
}

std::string ErrorOf(archive* a, const char* fallback) {
  const char* why = archive_error_string(a);
  return why && *why ? why : fallback;
}

// The components of `name`, "." and empty components dropped. In a member's
// name '/' and '\' both separate (it is UTF-8 here, so a '\' is always a
// whole character), and climbing with ".." or an absolute name is refused; a
// path asked for is '/'-separated as everywhere.
bool SplitName(const std::string& name, std::vector<std::string>& parts, bool memberName) {
  // As a member name, "a\.\b//c" gives a, b, c. As a requested path, "a/../b" gives b, while
  // "../b" fails because nothing is left to pop.
  parts.clear();
  if (memberName) {
    if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return false;
    // Refuses drive prefixes such as "C:". Setting bit 0x20 folds upper case to lower, so 'C' is
    // tested as 'c'.
    if (name.size() >= 2 && name[1] == ':' && ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z')) return false;
  }
  size_t start = 0;
  // The bound includes name.size() so that the last component is taken; after a trailing separator
  // that component is empty and is dropped.
  while (start <= name.size()) {
    size_t cut = memberName ? name.find_first_of("/\\", start) : name.find('/', start);
    if (cut == std::string::npos) cut = name.size();
    std::string part = name.substr(start, cut - start);
    start = cut + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (memberName || parts.empty()) return false;
      parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }
  return true;
}

// A member's name as the user is shown it: quoted, and cut short when long.
std::string Quoted(const std::string& name) {
  constexpr size_t kShown = 120;
  if (name.size() <= kShown) return "\"" + name + "\"";
  size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // a whole character
  return "\"" + name.substr(0, cut) + "…\"";
}

// The bytes of an LZH member's name, read as Latin-1. The reader turned each
// 0x5C byte into '/', also where it is the second byte of a code page 932
// character (ソ, 表): there it is put back, since a '/' is never such a byte.
std::string LzhNameBytes(const std::string& latin1) {
  std::string bytes;
  for (size_t i = 0; i < latin1.size(); ++i) {
    auto c = static_cast<unsigned char>(latin1[i]);
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < latin1.size()) {
      bytes += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(latin1[++i]) & 0x3F));
    } else {
      return latin1;  // a name the archive gave in Unicode itself
    }
  }
  if (IsUtf8(bytes)) return bytes;
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      if (bytes[i + 1] == '/') bytes[i + 1] = '\\';
      ++i;
    }
  }
  return bytes;
}

const std::string kUnreadable = "the archive cannot be read as a ZIP or LZH archive: ";

bool LooksLikeLzh(ArchiveSource& source) {
  unsigned char h[7];
  return ReadExactly(source, h, sizeof h, 0) && h[2] == '-' && h[3] == 'l' && (h[4] == 'h' || h[4] == 'z') && h[6] == '-';
}

// Finds a ZIP's end record and walks its member list once without keeping
// anything, so a list that is cut short, lies about its count or holds more
// than the limits is refused before any of it is taken into memory. 0, or a
// failure number with `problem`; `found` tells whether there is an end record.
// `marked`, when given, gets the names the list marks as UTF-8.
int CheckZipList(ArchiveSource& source, bool& found, std::string& problem, std::unordered_set<std::string>* marked) {
  found = false;
  const uint64_t size = source.Size();
  if (size < 22) return 0;
  const uint64_t tail = std::min<uint64_t>(size, 22 + 0xFFFF);
  std::vector<unsigned char> end(tail);
  if (!ReadExactly(source, end.data(), tail, size - tail)) {
    problem = kUnreadable + "the archive file cannot be read";
    return kErrDeviceIo;
  }
  uint64_t entries = 0, listSize = 0, listAt = 0, listEnd = 0;
  // The end record nearest the end whose fields hold together, as the reader picks it.
  for (uint64_t i = tail - 22 + 1; i-- > 0;) {
    const unsigned char* p = end.data() + i;
    if (std::memcmp(p, "PK\x05\x06", 4) != 0) continue;
    const uint64_t at = size - tail + i;
    if (Le(p + 4, 2) != 0 || Le(p + 6, 2) != 0 || Le(p + 8, 2) != Le(p + 10, 2)) continue;
    entries = Le(p + 10, 2);
    listSize = Le(p + 12, 4);
    listAt = Le(p + 16, 4);
    listEnd = at;
    unsigned char locator[20];
    if (at >= 20 && ReadExactly(source, locator, 20, at - 20) && std::memcmp(locator, "PK\x06\x07", 4) == 0) {
      const uint64_t recordAt = Le(locator + 8, 8);
      unsigned char record[56];
      if (recordAt > at - 20 || !ReadExactly(source, record, 56, recordAt) || std::memcmp(record, "PK\x06\x06", 4) != 0) {
        problem = kUnreadable + "its member list is damaged";
        return kErrPathFileAccess;
      }
      entries = Le(record + 32, 8);
      listSize = Le(record + 40, 8);
      listAt = Le(record + 48, 8);
      listEnd = recordAt;
    }
    if (listSize > listEnd || listAt != listEnd - listSize) continue;
    found = true;
    break;
  }
  if (!found) {
    unsigned char head[4];
    if (ReadExactly(source, head, 4, 0) && std::memcmp(head, "PK", 2) == 0) {
      problem = kUnreadable + "its member list at the end is missing or cut short";
      return kErrPathFileAccess;
    }
    return 0;  // no ZIP: it may be an LZH
  }
  if (entries > ArchiveLimits::kMembers) {
    problem = "the archive holds more than " + std::to_string(ArchiveLimits::kMembers) + " members";
    return kErrOutOfMemory;
  }
  uint64_t count = 0, nameBytes = 0;
  for (uint64_t at = listAt; at < listEnd;) {
    unsigned char h[46];
    if (listEnd - at < sizeof h || !ReadExactly(source, h, sizeof h, at) || std::memcmp(h, "PK\x01\x02", 4) != 0) {
      problem = kUnreadable + "its member list is damaged";
      return kErrPathFileAccess;
    }
    const uint64_t name = Le(h + 28, 2), length = sizeof h + name + Le(h + 30, 2) + Le(h + 32, 2);
    if (length > listEnd - at) {
      problem = kUnreadable + "its member list is cut short";
      return kErrPathFileAccess;
    }
    if (++count > ArchiveLimits::kMembers) {
      problem = "the archive holds more than " + std::to_string(ArchiveLimits::kMembers) + " members";
      return kErrOutOfMemory;
    }
    nameBytes += name;
    if (marked && (Le(h + 8, 2) & 0x800) && nameBytes <= ArchiveLimits::kNameBytes) {
      std::string bytes(name, '\0');
      if (!ReadExactly(source, bytes.data(), name, at + sizeof h)) {
        problem = kUnreadable + "the archive file cannot be read";
        return kErrDeviceIo;
      }
      marked->insert(std::move(bytes));
    }
    at += length;
  }
  if (count != entries) {
    problem = kUnreadable + "its member list is cut short";
    return kErrPathFileAccess;
  }
  if (nameBytes > ArchiveLimits::kNameBytes) {
    problem = "the archive's member names take more than " + std::to_string(ArchiveLimits::kNameBytes >>20) + " MB";
    return kErrOutOfMemory;
  }
  return 0;
}

}  // namespace

#ifdef _WIN32
std::unique_ptr<ArchiveFiles> ArchiveFiles::OpenFile(const std::string& path, int& failure, std::string& problem) {
  HANDLE file = CreateFileW(Win32Path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    failure = error == ERROR_ACCESS_DENIED ? kErrPermissionDenied
              : error == ERROR_FILE_NOT_FOUND ? kErrFileNotFound : kErrPathFileAccess;
    problem = "the archive cannot be opened (error " + std::to_string(error) + ")";
    return nullptr;
  }
  LARGE_INTEGER size{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
    CloseHandle(file);
    failure = kErrPathFileAccess;
    problem = "the archive is not a plain file";
    return nullptr;
  }
  return Read(std::make_unique<FileSource>(file, static_cast<uint64_t>(size.QuadPart)), failure, problem);
}
#else
std::unique_ptr<ArchiveFiles> ArchiveFiles::OpenFile(const std::string& path, int& failure, std::string& problem) {
  // Never blocks on what is no regular file, and never follows a link out of it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    failure = errno == EACCES ? kErrPermissionDenied : errno == ENOENT ? kErrFileNotFound : kErrPathFileAccess;
    problem = "the archive cannot be opened: " + std::string(std::strerror(errno));
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    failure = kErrPathFileAccess;
    problem = "the archive is not a plain file";
    return nullptr;
  }
  return Read(std::make_unique<FileSource>(fd, static_cast<uint64_t>(st.st_size)), failure, problem);
}
#endif

std::unique_ptr<ArchiveFiles> ArchiveFiles::Open(std::string bytes, int& failure, std::string& problem) {
  return Read(std::make_unique<MemorySource>(std::move(bytes)), failure, problem);
}

std::unique_ptr<ArchiveFiles> ArchiveFiles::Read(std::unique_ptr<ArchiveSource> source, int& failure,
                                                 std::string& problem) {
  Utf8Locale utf8;
  failure = 0;
  problem.clear();
  auto refuse = [&](int number, std::string why) {
    failure = number;
    problem = std::move(why);
    return nullptr;
  };
  if (source->Size() > ArchiveLimits::kArchiveBytes)
    return refuse(kErrOutOfMemory, "the archive is larger than " + std::to_string(ArchiveLimits::kArchiveBytes >> 20) + " MB");
  std::unique_ptr<ArchiveFiles> files(new ArchiveFiles());
  bool zip = false;
  std::unordered_set<std::string> marked;  // on Windows: names the member list marks as UTF-8
  if (!LooksLikeLzh(*source)) {
    std::string why;
#ifdef _WIN32
    if (int number = CheckZipList(*source, zip, why, &marked)) return refuse(number, why);
#else
    if (int number = CheckZipList(*source, zip, why, nullptr)) return refuse(number, why);
#endif
  }
  files->zip_ = zip;
  files->source_ = std::move(source);
  std::string error;
  Reader a = OpenReader(*files->source_, zip, error);
  if (!a) return refuse(kErrPathFileAccess, kUnreadable + error);

  std::vector<Member>& members = files->members_;
  members.emplace_back().folder = true;  // the root
  // Each folder's entries by name while the list is read, as member numbers: no name is copied.
  auto hash = [&members](uint32_t i) { return std::hash<std::string>()(members[i].name) * 31 + members[i].parent; };
  auto same = [&members](uint32_t x, uint32_t y) {
    return members[x].parent == members[y].parent && members[x].name == members[y].name;
  };
  std::unordered_set<uint32_t, decltype(hash), decltype(same)> index(64, hash, same);
  uint64_t declaredTotal = 0, nameBytes = 0;
  std::vector<std::string> parts;
  for (long ordinal = 0;; ++ordinal) {
    archive_entry* entry = nullptr;
    int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) return refuse(kErrPathFileAccess, kUnreadable + ErrorOf(a.get(), "a damaged member list"));
    if (static_cast<size_t>(ordinal) >= ArchiveLimits::kMembers)
      return refuse(kErrOutOfMemory, "the archive holds more than " + std::to_string(ArchiveLimits::kMembers) + " members");
#ifdef _WIN32
    // Windows' libarchive keeps names as wide characters only (its UTF-8 form
    // goes through the C locale, which holds no more than Latin-1): marked
    // ones decoded from UTF-8, the others from Latin-1, as asked for above.
    const wchar_t* wideName = archive_entry_pathname_w(entry);
    const std::string readName = wideName ? Utf8FromWide(wideName) : std::string();
    const char* rawName = readName.c_str();
#else
    const char* rawName = archive_entry_pathname(entry);
#endif
    if (!rawName || !*rawName)
      return refuse(kErrPathFileAccess, "the archive's member " + std::to_string(ordinal + 1) + " has a name that cannot be read");
#ifdef _WIN32
    std::string name = marked.count(readName) ? readName : LzhNameBytes(readName);
#else
    std::string name = zip ? std::string(rawName) : LzhNameBytes(rawName);
#endif
    nameBytes += name.size();
    if (nameBytes > ArchiveLimits::kNameBytes)
      return refuse(kErrOutOfMemory, "the archive's member names take more than " +
                                         std::to_string(ArchiveLimits::kNameBytes >> 20) + " MB");
    if (!IsUtf8(name)) name = Cp932ToUtf8(name);  // unmarked names are code page 932
    if (!SplitName(name, parts, true)) return refuse(kErrPathFileAccess, "the member " + Quoted(name) + " leads outside the archive");
    if (parts.size() > ArchiveLimits::kDepth + 1)
      return refuse(kErrPathFileAccess, "the member " + Quoted(name) + " lies more than " +
                                            std::to_string(ArchiveLimits::kDepth) + " folders deep");
    if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) || archive_entry_filetype(entry) == AE_IFLNK)
      return refuse(kErrPathFileAccess, "the member " + Quoted(name) + " is a link; archives with links are not opened");
    mode_t type = archive_entry_filetype(entry);
    bool folder = type == AE_IFDIR || (!name.empty() && (name.back() == '/' || name.back() == '\\'));
    if (!folder && type != AE_IFREG && type != 0)
      return refuse(kErrPathFileAccess, "the member " + Quoted(name) + " is not a file or a folder");
    int64_t size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
    if (!folder) {
      declaredTotal += size >= 0 ? static_cast<uint64_t>(size) : ArchiveLimits::kMemberBytes;
      if (declaredTotal > ArchiveLimits::kTotalBytes)
        return refuse(kErrOutOfMemory, "the archive's members hold more than " +
                                           std::to_string(ArchiveLimits::kTotalBytes >> 20) + " MB decompressed");
    }

    // The folders on the way, made as needed.
    uint32_t parent = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
      const bool last = i + 1 == parts.size();
      // The entry is made, and taken back when the folder has it already.
      const auto number = static_cast<uint32_t>(members.size());
      members.emplace_back().name = std::move(parts[i]);
      members.back().parent = parent;
      auto [it, added] = index.insert(number);
      if (!added) members.pop_back();
      const uint32_t at = *it;
      if (added) {
        Member& m = members.back();
        m.folder = !last || folder;
        if (last && !folder) {
          m.ordinal = ordinal;
          m.size = size;
          m.encrypted = archive_entry_is_encrypted(entry) != 0;
          if (IsArchiveName(m.name)) files->innerArchives_ = true;
        }
        members[parent].children.push_back(at);
      } else if (!members[at].folder) {
        if (!last) return refuse(kErrPathFileAccess, "the member " + Quoted(name) + " lies inside a file");
        break;  // the same name twice: the first one counts
      } else if (last && !folder) {
        return refuse(kErrPathFileAccess, "the member " + Quoted(name) + " is both a file and a folder");
      }
      parent = at;
    }
  }
  index.clear();
  index.rehash(0);
  for (Member& m : members) {
    std::sort(m.children.begin(), m.children.end(),
              [&members](uint32_t x, uint32_t y) { return members[x].name < members[y].name; });
  }
  return files;
}

// Pairs an error number with its explanation. Numbers returned without this call leave problem_
// empty, as ReadFile clears it at the start.
int ArchiveFiles::Refuse(int failure, std::string why) {
  problem_ = std::move(why);
  return failure;
}

uint32_t ArchiveFiles::Child(uint32_t folder, std::string_view name) const {
  const std::vector<uint32_t>& children = members_[folder].children;
  auto it = std::lower_bound(children.begin(), children.end(), name,
                             [this](uint32_t x, std::string_view n) { return members_[x].name < n; });
  return it != children.end() && members_[*it].name == name ? *it : kNone;
}

const ArchiveFiles::Member* ArchiveFiles::Find(const std::string& path) const {
  std::vector<std::string> parts;
  if (!SplitName(path, parts, false)) return nullptr;
  uint32_t at = 0;
  for (const std::string& part : parts) {
    if (!members_[at].folder || (at = Child(at, part)) == kNone) return nullptr;
  }
  return &members_[at];
}

bool ArchiveFiles::LeadsThroughInnerArchive(const std::string& path) const {
  if (!innerArchives_) return false;
  std::vector<std::string> parts;
  if (!SplitName(path, parts, false)) return false;
  uint32_t at = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    if ((at = Child(at, parts[i])) == kNone) return false;
    if (!members_[at].folder) return i + 1 < parts.size() && IsArchiveName(members_[at].name);
  }
  return false;
}

bool ArchiveFiles::ParentExists(const std::string& path) const {
  size_t cut = path.find_last_of('/');
  const Member* m = Find(cut == std::string::npos ? std::string() : path.substr(0, cut));
  return m && m->folder;
}

int ArchiveFiles::ReadFile(const std::string& path, size_t maxBytes, std::string& out, const PieceSink& onPiece) {
  Utf8Locale utf8;
  out.clear();
  problem_.clear();
  const Member* m = Find(path);
  if (!m) return ParentExists(path) ? kErrFileNotFound : kErrPathNotFound;
  if (m->folder) return kErrPathFileAccess;
  const std::string name = Quoted(path);
  if (m->encrypted) return Refuse(kErrPermissionDenied, "the member " + name + " is encrypted; encrypted members are not read");
  // A bomb is judged by what the member declares: more than the limit is
  // refused here, and more bytes than declared are refused as they come.
  if (m->size > static_cast<int64_t>(ArchiveLimits::kMemberBytes))
    return Refuse(kErrOutOfMemory, "the member " + name + " is larger than " +
                                       std::to_string(ArchiveLimits::kMemberBytes >> 20) + " MB decompressed");
  if (m->size >= 0 && static_cast<uint64_t>(m->size) > maxBytes) return kErrOutOfMemory;

  std::string error;
  Reader a = OpenReader(*source_, zip_, error);
  if (!a) return Refuse(kErrDeviceIo, "the archive cannot be read again: " + error);
  archive_entry* entry = nullptr;
  for (long i = 0; i <= m->ordinal; ++i) {
    if (archive_read_next_header(a.get(), &entry) < ARCHIVE_WARN)
      return Refuse(kErrDeviceIo, "the member " + name + " cannot be read: " + ErrorOf(a.get(), "a damaged archive"));
  }
  const uint64_t limit = std::min<uint64_t>(maxBytes, ArchiveLimits::kMemberBytes);
  std::unique_ptr<char[]> piece(new char[kPiece]);
  for (;;) {
    la_ssize_t n = archive_read_data(a.get(), piece.get(), kPiece);
    if (n < 0) {
      out.clear();
      return Refuse(kErrDeviceIo, "the member " + name + " cannot be read: " + ErrorOf(a.get(), "damaged data"));
    }
    if (n == 0) break;
    uint64_t total = out.size() + static_cast<uint64_t>(n);
    // A declared size is held to: more bytes than it says is a lie, not a longer file.
    if (m->size >= 0 && total > static_cast<uint64_t>(m->size)) {
      out.clear();
      return Refuse(kErrDeviceIo, "the member " + name + " holds more bytes than the archive declares");
    }
    if (total > limit) {
      out.clear();
      if (limit == maxBytes && maxBytes < ArchiveLimits::kMemberBytes) return kErrOutOfMemory;
      return Refuse(kErrOutOfMemory, "the member " + name + " is larger than " +
                                         std::to_string(ArchiveLimits::kMemberBytes >> 20) + " MB decompressed");
    }
    if (onPiece) onPiece(piece.get(), static_cast<size_t>(n));
    out.append(piece.get(), static_cast<size_t>(n));
  }
  if (m->size >= 0 && out.size() != static_cast<uint64_t>(m->size)) {
    out.clear();
    return Refuse(kErrDeviceIo, "the member " + name + " holds fewer bytes than the archive declares");
  }
  return 0;
}

// Read-only: nothing in an archive is ever written, made or removed.
int ArchiveFiles::WriteFileAtomically(const std::string&, const std::string&) { return kErrPermissionDenied; }

// Asking for a folder that already exists succeeds, since nothing has to be written.
int ArchiveFiles::MakeFolder(const std::string& path) { return IsFolder(path) ? 0 : kErrPermissionDenied; }

// Removing something absent counts as done.
int ArchiveFiles::RemoveFile(const std::string& path) { return Exists(path) ? kErrPermissionDenied : 0; }

bool ArchiveFiles::HasFileNamed(std::string_view folder, std::string_view name) {
  // The name must be a single plain component; otherwise Find would resolve separators or ".." and
  // answer for another folder.
  if (name.empty() || name.find_first_of("/\\") != std::string_view::npos || name == "." || name == "..") return false;
  const Member* m = Find(std::string(folder) + "/" + std::string(name));
  return m && !m->folder;
}

bool ArchiveFiles::Exists(const std::string& path) { return Find(path) != nullptr; }

bool ArchiveFiles::IsFolder(const std::string& path) {
  const Member* m = Find(path);
  return m && m->folder;
}

bool ArchiveFiles::ListFolder(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  const Member* m = Find(folder);
  if (!m || !m->folder) return false;
  for (uint32_t child : m->children) names.push_back(members_[child].name);
  return true;
}

}  // namespace qv
