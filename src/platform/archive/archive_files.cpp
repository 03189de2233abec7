#include "platform/archive/archive_files.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <algorithm>
#include <memory>

#include "core/values.h"
#include "platform/text_codec.h"

namespace qv {

namespace {

constexpr int kErrDeviceIo = 57;
constexpr size_t kPiece = 64 * 1024;

// libarchive decodes member names by the thread's locale. Under UTF-8 it
// hands back names marked UTF-8 and the LZH names (told to be code page 932)
// as UTF-8, and unmarked ZIP names as their own bytes, whatever the
// program's locale is.
#ifdef _WIN32
// Without iconv, libarchive on Windows converts names through the code pages
// itself, and the C run time has no UTF-8 locale to offer it.
class Utf8Locale {
 public:
  Utf8Locale() {}
};
#else
class Utf8Locale {
 public:
  Utf8Locale() {
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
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

struct ReaderFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
using Reader = std::unique_ptr<archive, ReaderFree>;

// A reader of `bytes` knowing only ZIP and LZH, no outer compression.
Reader OpenReader(const std::string& bytes, std::string& error) {
  Reader a(archive_read_new());
  archive_read_support_format_zip(a.get());
  archive_read_support_format_lha(a.get());
  archive_read_set_format_option(a.get(), "lha", "hdrcharset", "CP932");
#ifdef _WIN32
  // Windows' libarchive hands back no raw bytes: unmarked ZIP names are told
  // to be code page 932, as Japanese Windows writes them, and read as UTF-8.
  archive_read_set_format_option(a.get(), "zip", "hdrcharset", "CP932");
#endif
  if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    const char* why = archive_error_string(a.get());
    error = why ? why : "not a ZIP or LZH archive";
    return nullptr;
  }
  return a;
}

std::string ErrorOf(archive* a, const char* fallback) {
  const char* why = archive_error_string(a);
  return why && *why ? why : fallback;
}

// The components of `name`, "." and empty components dropped. In a member's
// name '/' and '\' both separate, and climbing with ".." or an absolute name
// is refused; a path asked for is '/'-separated as everywhere.
bool SplitName(const std::string& name, std::vector<std::string>& parts, bool memberName) {
  parts.clear();
  if (memberName) {
    if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return false;
    if (name.size() >= 2 && name[1] == ':' && ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z')) return false;
  }
  size_t start = 0;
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

std::string Join(const std::vector<std::string>& parts, size_t count) {
  std::string key;
  for (size_t i = 0; i < count; ++i) {
    if (i) key += '/';
    key += parts[i];
  }
  return key;
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

std::unique_ptr<ArchiveFiles> ArchiveFiles::Open(std::string bytes, int& failure, std::string& problem) {
  Utf8Locale utf8;
  failure = 0;
  problem.clear();
  auto refuse = [&](int number, std::string why) {
    failure = number;
    problem = std::move(why);
    return nullptr;
  };
  if (bytes.size() > ArchiveLimits::kArchiveBytes)
    return refuse(kErrOutOfMemory, "the archive is larger than " + std::to_string(ArchiveLimits::kArchiveBytes >> 20) + " MB");
  std::unique_ptr<ArchiveFiles> files(new ArchiveFiles());
  files->bytes_ = std::move(bytes);
  std::string error;
  Reader a = OpenReader(files->bytes_, error);
  if (!a) return refuse(kErrPathFileAccess, "cannot be read as a ZIP or LZH archive: " + error);

  Member& root = files->members_[""];
  root.folder = true;
  std::vector<std::pair<int64_t, Member*>> positions;
  uint64_t declaredTotal = 0;
  std::vector<std::string> parts;
  for (long ordinal = 0;; ++ordinal) {
    archive_entry* entry = nullptr;
    int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN)
      return refuse(kErrPathFileAccess, "cannot be read as a ZIP or LZH archive: " + ErrorOf(a.get(), "a damaged member list"));
    if (static_cast<size_t>(ordinal) >= ArchiveLimits::kMembers)
      return refuse(kErrOutOfMemory, "holds more than " + std::to_string(ArchiveLimits::kMembers) + " members");
#ifdef _WIN32
    const char* rawName = archive_entry_pathname_utf8(entry);
#else
    const char* rawName = archive_entry_pathname(entry);
#endif
    if (!rawName || !*rawName)
      return refuse(kErrPathFileAccess, "member " + std::to_string(ordinal + 1) + " has a name that cannot be read");
    std::string name = rawName;
    if (!IsUtf8(name)) name = Cp932ToUtf8(name);  // unmarked names are code page 932
    if (!SplitName(name, parts, true)) return refuse(kErrPathFileAccess, "the member " + Quoted(name) + " leads outside the archive");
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
        return refuse(kErrOutOfMemory, "its members hold more than " + std::to_string(ArchiveLimits::kTotalBytes >> 20) +
                                           " MB decompressed");
    }
    if (parts.empty()) continue;  // the root itself

    // The folders on the way, made as needed.
    Member* parent = &files->members_[""];
    for (size_t i = 0; i < parts.size(); ++i) {
      std::string key = Join(parts, i + 1);
      bool last = i + 1 == parts.size();
      auto [it, added] = files->members_.try_emplace(key);
      Member& m = it->second;
      if (added) {
        m.name = parts[i];
        m.folder = !last || folder;
        parent->children.push_back(parts[i]);
      } else if (!m.folder) {
        if (!last) return refuse(kErrPathFileAccess, "the member " + Quoted(name) + " lies inside a file");
        break;  // the same name twice: the first one counts
      } else if (last && !folder) {
        return refuse(kErrPathFileAccess, "the member " + Quoted(name) + " is both a file and a folder");
      }
      if (last && added) {
        m.ordinal = ordinal;
        m.size = folder ? -1 : size;
        m.encrypted = archive_entry_is_encrypted(entry) != 0;
        positions.emplace_back(archive_read_header_position(a.get()), &m);
      }
      parent = &m;
    }
  }
  // What each member takes in the archive: up to where the next one starts.
  std::sort(positions.begin(), positions.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  for (size_t i = 0; i < positions.size(); ++i) {
    int64_t end = i + 1 < positions.size() ? positions[i + 1].first : static_cast<int64_t>(files->bytes_.size());
    positions[i].second->stored = static_cast<uint64_t>(std::max<int64_t>(end - positions[i].first, 1));
  }
  return files;
}

int ArchiveFiles::Refuse(int failure, std::string why) {
  problem_ = std::move(why);
  return failure;
}

const ArchiveFiles::Member* ArchiveFiles::Find(const std::string& path) const {
  std::vector<std::string> parts;
  if (!SplitName(path, parts, false)) return nullptr;
  auto it = members_.find(Join(parts, parts.size()));
  return it == members_.end() ? nullptr : &it->second;
}

bool ArchiveFiles::ParentExists(const std::string& path) const {
  std::vector<std::string> parts;
  if (!SplitName(path, parts, false) || parts.empty()) return false;
  auto it = members_.find(Join(parts, parts.size() - 1));
  return it != members_.end() && it->second.folder;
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
  if (m->size > static_cast<int64_t>(ArchiveLimits::kMemberBytes))
    return Refuse(kErrOutOfMemory, "the member " + name + " is larger than " +
                                       std::to_string(ArchiveLimits::kMemberBytes >> 20) + " MB decompressed");
  if (m->size >= 0 && static_cast<uint64_t>(m->size) > maxBytes) return kErrOutOfMemory;
  auto tooDense = [&](uint64_t size) {
    return size > ArchiveLimits::kRatioFloor && size > ArchiveLimits::kRatio * m->stored;
  };
  const std::string denseWhy = "the member " + name + " is compressed more than " + std::to_string(ArchiveLimits::kRatio) +
                               " to 1, as archive bombs are";
  if (m->size >= 0 && tooDense(static_cast<uint64_t>(m->size))) return Refuse(kErrOutOfMemory, denseWhy);

  std::string error;
  Reader a = OpenReader(bytes_, error);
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
    if (tooDense(total)) {
      out.clear();
      return Refuse(kErrOutOfMemory, denseWhy);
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

int ArchiveFiles::MakeFolder(const std::string& path) { return IsFolder(path) ? 0 : kErrPermissionDenied; }

int ArchiveFiles::RemoveFile(const std::string& path) { return Exists(path) ? kErrPermissionDenied : 0; }

bool ArchiveFiles::HasFileNamed(std::string_view folder, std::string_view name) {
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
  names = m->children;
  return true;
}

}  // namespace qv
