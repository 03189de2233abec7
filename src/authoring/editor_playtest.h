// The files a play-test sees: the game file as the editor holds it, and
// every write kept in memory, so a quick save or anything else the stage
// writes lasts as long as the play-test and touches nothing on disk.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/files.h"
#include "platform/host.h"

namespace qv {

class PlayTestFiles : public Files {
 public:
  // `gamePath` reads as `gameBytes`; every other read goes to `disk` unless the play-test wrote it.
  PlayTestFiles(Files& disk, std::string gamePath, std::string gameBytes);

  using Files::ReadFile;
  int ReadFile(const std::string& path, size_t maxBytes, std::string& out, const PieceSink& onPiece) override;
  int WriteFileAtomically(const std::string& path, const std::string& bytes) override;
  bool HasFileNamed(std::string_view folder, std::string_view name) override;
  std::string NonFileKind(const std::string& path) override;
  std::string RefusalReason(const std::string& path) override { return disk_.RefusalReason(path); }
  bool Exists(const std::string& path) override;
  bool IsFolder(const std::string& path) override;
  bool ListFolder(const std::string& folder, std::vector<std::string>& names) override;
  int MakeFolder(const std::string& path) override;
  int RemoveFile(const std::string& path) override;
  void RemoveLeftovers(const std::string&) override {}
  std::string AbsolutePath(const std::string& path) override { return disk_.AbsolutePath(path); }

  // What the play-test wrote, by path (for a test to look at).
  const std::map<std::string, std::string>& written() const { return written_; }

 private:
  Files& disk_;
  std::map<std::string, std::string> written_;
  std::set<std::string> removed_;  // files the play-test removed: gone for it, kept on disk
  std::set<std::string> folders_;
};

// The host a play-test sees: the editor's own, and a frame's failure kept so
// the editor can show it (the frame loop's guard catches it before the editor could).
class PlayTestHost : public Host {
 public:
  explicit PlayTestHost(Host& host) : host_(host) {}
  std::string ProgramFolder() override { return host_.ProgramFolder(); }
  const std::string& ProgramFolderRef() override { return host_.ProgramFolderRef(); }
  std::string SampleGamesFolder() override { return host_.SampleGamesFolder(); }
  std::string BuiltinSoundPath() override { return host_.BuiltinSoundPath(); }
  std::string ConfigBesideProgram() override { return host_.ConfigBesideProgram(); }
  std::string CommandLine() override { return host_.CommandLine(); }
  bool AnotherInstanceRunning() override { return false; }  // the editor is the instance
  void Sleep(int ms) override { host_.Sleep(ms); }
  void SetDevelopMode(bool on) override { host_.SetDevelopMode(on); }
  void ReportFrameFailure(const char* routine, const RuntimeFailure& f) override;
  void NoteFile(const char* op, const std::string& path) override { (void)op, (void)path; }  // nothing reaches the disk
  void ReportProblem(const std::string& text) override { host_.ReportProblem(text); }

  // The failure of the last frame, taken once: empty when it ran through.
  std::string TakeFailure();

 private:
  Host& host_;
  std::string failure_;
};

}  // namespace qv
