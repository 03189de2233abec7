#include "platform/archive/zip_writer.h"

#include <archive.h>
#include <archive_entry.h>
#include <cstdio>
#include <unistd.h>

namespace qv {

std::string WriteZip(const std::string& zipPath, const std::vector<std::pair<std::string, std::string>>& members) {
  const std::string temporary = zipPath + ".part";
  archive* a = archive_write_new();
  std::string problem;
  if (archive_write_set_format_zip(a) != ARCHIVE_OK || archive_write_open_filename(a, temporary.c_str()) != ARCHIVE_OK)
    problem = archive_error_string(a) ? archive_error_string(a) : "cannot write";
  for (size_t i = 0; problem.empty() && i < members.size(); ++i) {
    const auto& [name, bytes] = members[i];
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname_utf8(entry, name.c_str());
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
  if (problem.empty() && std::rename(temporary.c_str(), zipPath.c_str()) != 0) problem = "cannot rename it into place";
  if (!problem.empty()) unlink(temporary.c_str());
  return problem;
}

}  // namespace qv
