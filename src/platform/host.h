// What the program knows of where and how it runs: its folders, command
// line, the other instance, the passing of time, and its diagnostics.
#pragma once

#include <string>

#include "core/values.h"

namespace qv {

class Host {
 public:
  virtual ~Host() = default;
  virtual std::string ProgramFolder() = 0;  // full path, no trailing separator
  // The same folder as the host keeps it, for paths built in every frame:
  // no copy per call where the host overrides it.
  virtual const std::string& ProgramFolderRef() {
    programFolderCopy_ = ProgramFolder();
    return programFolderCopy_;
  }
  // Where the sample games that come with the program are.
  virtual std::string SampleGamesFolder() { return ProgramFolder() + "/games"; }
  // The menu sound played while no game is loaded.
  virtual std::string BuiltinSoundPath() { return ProgramFolder() + "/system/select.wav"; }
  // The configuration to start from while the program folder holds none: the
  // one beside the program when the program's own files are kept elsewhere; else empty.
  virtual std::string ConfigBesideProgram() { return {}; }
  virtual std::string CommandLine() = 0;      // the arguments as one text
  virtual bool AnotherInstanceRunning() = 0;  // takes the instance lock when free
  virtual void Sleep(int ms) = 0;             // wait about that long

  // --- diagnostics (no effect on the game) ---
  virtual void SetDevelopMode(bool on) { (void)on; }
  virtual void ReportFrameFailure(const char* routine, const RuntimeFailure& f) { (void)routine; (void)f; }
  virtual void NoteFile(const char* op, const std::string& path) { (void)op; (void)path; }  // "write", "delete"
  // A setting that could not be used, told to the user (standard error on the desktop).
  virtual void ReportProblem(const std::string& text) { (void)text; }

 private:
  std::string programFolderCopy_;  // backs the default ProgramFolderRef
};

}  // namespace qv
