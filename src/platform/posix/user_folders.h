// Where the program's files are: its own files beside it (or under share/ when
// it is installed), and the folder its configuration and saves are written to.
#pragma once

#include <string>

namespace qv {

struct ProgramFolders {
  std::string programFolder;  // where the configuration and the saves go
  std::string filesFolder;    // where the program's own files (system/select.wav) lie
  bool inUserData = false;    // the program folder is the user's data folder
};

// Beside the program, as it always was, unless the program is installed or its
// folder is not writable: then the user's own data folder (made when missing)
// takes the files it writes.
ProgramFolders FindProgramFolders();

// The configuration shipped beside an installed program, which a user's program
// folder starts from until it has its own; empty when the folders are one.
std::string ConfigBesideProgram(const ProgramFolders& folders);

// $HOME, or the user's home folder from the password file when it is unset or relative.
std::string HomeFolder();

// The program file itself, from /proc/self/exe; empty when it cannot be told.
std::string ExecutablePath();

}  // namespace qv
