#include "platform/archive/zip_writer.h"

#ifdef _WIN32
#include "platform/windows/win32_api.h"  // before libarchive's headers, which bring <windows.h> in
#include "platform/windows/win32_text.h"
#endif
#include <archive.h>
#include <archive_entry.h>

namespace qv {

std::string WriteZip(Files& files, const std::string& zipPath,
                     const std::vector<std::pair<std::string, std::string>>& members) {
  std::string zip, problem;
  archive* a = archive_write_new();
  auto append = [](archive*, void* sink, const void* bytes, size_t n) -> la_ssize_t {
    static_cast<std::string*>(sink)->append(static_cast<const char*>(bytes), n);
    return static_cast<la_ssize_t>(n);
  };
  // Names go in as UTF-8 and are marked so, whatever the locale or the system's code page.
  if (archive_write_set_format_zip(a) != ARCHIVE_OK || archive_write_set_options(a, "zip:hdrcharset=UTF-8") != ARCHIVE_OK ||
      archive_write_open(a, &zip, nullptr, append, nullptr) != ARCHIVE_OK)
    problem = archive_error_string(a) ? archive_error_string(a) : "cannot write";
  for (size_t i = 0; problem.empty() && i < members.size(); ++i) {
    const auto& [name, bytes] = members[i];
    archive_entry* entry = archive_entry_new();
#ifdef _WIN32
    // Windows' libarchive converts names from wide characters; from UTF-8 it
    // goes through the C locale, which holds no more than Latin-1.
    archive_entry_copy_pathname_w(entry, WideFromUtf8(name).c_str());
#else
    archive_entry_set_pathname_utf8(entry, name.c_str());
#endif
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    if (archive_write_header(a, entry) != ARCHIVE_OK ||
        archive_write_data(a, bytes.data(), bytes.size()) != static_cast<la_ssize_t>(bytes.size()))
      problem = archive_error_string(a) ? archive_error_string(a) : "cannot write " + name;
    archive_entry_free(entry);
  }
  if (archive_write_close(a) != ARCHIVE_OK && problem.empty())
    problem = archive_error_string(a) ? archive_error_string(a) : "cannot finish the archive";
  archive_write_free(a);
  if (problem.empty())
    if (int failure = files.WriteFileAtomically(zipPath, zip)) problem = "error " + std::to_string(failure);
  return problem;
}

}  // namespace qv
