// The editor's run on a host, and a new game made from the bordered template.
#include "authoring/editor_host.h"
#include "authoring/editor_session.h"
#include "core/file_names.h"
#include "core/rules.h"
#include "loop/turn_guard.h"

namespace qv {

namespace {

constexpr const char* kCaption = "Quorvelin editor";
constexpr int kTurnMs = 25;  // the player's pace, also during a play-test
constexpr int kTemplateRows = 10, kTemplateCols = 16;
// The files a new game takes from a sample game: its tileset and its effects.
constexpr const char* kTemplateFiles[] = {"tiles.png", "jump.wav", "stomp.wav", "clear.wav", "miss.wav"};

// Where the sample game whose files a new game copies lies: beside the
// program, in the source tree above a build folder, or where it is installed.
std::string TemplateFolder(const Platform& p) {
  std::string sound = p.host.BuiltinSoundPath();
  const std::string tail = "/system/select.wav";
  std::string files = sound.size() > tail.size() ? sound.substr(0, sound.size() - tail.size()) : p.host.ProgramFolder();
  if (p.files.Exists(p.host.SampleGamesFolder() + "/meadow/tiles.png")) return p.host.SampleGamesFolder() + "/meadow/";
  for (const std::string& base : {files, p.host.ProgramFolder(), p.host.ProgramFolder() + "/..",
                                  p.host.ProgramFolder() + "/../share/quorvelin"}) {
    std::string folder = base + "/games/meadow/";
    if (p.files.Exists(folder + "tiles.png")) return folder;
  }
  return {};
}

// A small walled room: the player on the floor at the left, the goal at the right.
std::string TemplateGame(const std::string& title) {
  std::string text = "\"" + title + "\",\"A new game\",\"tiles.png\"\r\n3000,4," + std::to_string(kTemplateRows) + "," +
                     std::to_string(kTemplateCols) + "\r\n\"jump.wav\",\"stomp.wav\",\"clear.wav\",\"miss.wav\",\"" +
                     kNoTuneName + "\"\r\n";
  for (int r = 0; r < kTemplateRows; ++r) {
    for (int c = 0; c < kTemplateCols; ++c) {
      bool wall = r == 0 || r >= kTemplateRows - 2 || c == 0 || c == kTemplateCols - 1;
      int code = wall ? 2 : (r == kTemplateRows - 3 && c == 2) ? 1 : (r == kTemplateRows - 3 && c == kTemplateCols - 3) ? 6 : 0;
      text += ' ';
      text += std::to_string(code);
    }
    text += "\r\n";
  }
  return text;
}

// `folder` and every folder above it that is missing, one level at a time.
bool MakeFolders(Files& files, const std::string& folder) {
  for (size_t cut = folder.find('/', 1); cut != std::string::npos; cut = folder.find('/', cut + 1))
    if (files.MakeFolder(folder.substr(0, cut)) != 0 && !files.IsFolder(folder.substr(0, cut))) return false;
  return files.MakeFolder(folder) == 0;
}

bool CreateNewGame(EditorHost& host, const std::string& path, std::string& error) {
  const size_t cut = path.rfind('/');
  const std::string folder = cut == std::string::npos ? "." : path.substr(0, cut);
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  if (name.size() < 5 || name.substr(name.size() - 4) != ".qvg") {
    error = "a new game's file name ends in .qvg: " + path;
    return false;
  }
  Files& files = host.platform().files;
  if (files.Exists(path)) {
    error = path + " already exists; open it with --edit alone";
    return false;
  }
  // Looked for first, so that a failure leaves no empty folder behind.
  const std::string from = TemplateFolder(host.platform());
  if (from.empty()) {
    error = "the sample games, whose tileset and effects a new game copies, are not installed";
    return false;
  }
  if (!MakeFolders(files, folder)) {
    error = "cannot make the folder " + folder;
    return false;
  }
  try {
    for (const char* file : kTemplateFiles) {
      std::string target = folder + "/" + file;
      if (files.Exists(target)) continue;  // an author's own file beside it stays
      std::string bytes;
      if (!ReadEditedFile(files, from + file, bytes)) {
        error = "cannot read " + from + file;
        return false;
      }
      WriteEditedFile(files, target, bytes);
    }
    // Titles are plain ASCII here; quotes could not stand in a quoted item.
    std::string title = name.substr(0, name.size() - 4);
    for (char& ch : title)
      if (ch == '"' || static_cast<unsigned char>(ch) < 0x20) ch = '_';
    WriteEditedFile(files, path, TemplateGame(title));
  } catch (const RuntimeFailure& f) {
    error = "cannot write into " + folder + ": " + f.description;
    return false;
  }
  return true;
}

// The recovered edits of `path`, when there are some and the user wants them.
std::optional<GameDocument> OfferRecovered(EditorHost& host, const std::string& path) {
  const std::string recovered = RecoveryPath(path);
  std::string bytes, error;
  if (!host.platform().files.Exists(recovered) || !ReadEditedFile(host.platform().files, recovered, bytes))
    return std::nullopt;
  std::optional<GameDocument> doc = GameDocument::Parse(bytes, error);
  if (!doc || !host.AskOpenRecovered(FileNameOf(path), FileNameOf(recovered))) return std::nullopt;
  return doc;
}

// The editor is ending by a fault of its own or a hang-up: unsaved edits go beside the file first.
void KeepUnsaved(EditorHost& host, const EditorSession& session) {
  if (!session.model().dirty()) return;
  try {
    WriteEditedFile(host.platform().files, RecoveryPath(session.path()), session.model().doc().Serialize());
  } catch (const RuntimeFailure& f) {
    host.platform().host.ReportProblem("the unsaved changes could not be kept in " + RecoveryPath(session.path()) +
                                       ": " + f.description);
  }
}

}  // namespace

namespace {

// One file's session; `next` is set to the game chosen with Open, if any.
int EditOne(EditorHost& host, const std::string& path, std::string& next) {
  std::string error, bytes;
  if (!ReadEditedFile(host.platform().files, path, bytes)) {
    host.platform().dialogs.ShowMessage("cannot read " + path, kCaption, MessageIcon::Warning);
    return 1;
  }
  std::optional<GameDocument> doc = GameDocument::Parse(bytes, error);
  if (!doc) {
    host.platform().dialogs.ShowMessage(path + " is not a game file the editor can open: " + error, kCaption,
                                        MessageIcon::Warning);
    return 1;
  }
  std::optional<GameDocument> recovered = OfferRecovered(host, path);
  EditorModel model(std::move(recovered ? *recovered : *doc));
  if (recovered) model.MarkUnsaved();
  EditorSession session(host, path, std::move(model));
  Platform p = host.platform();
  if (host.KeepsRecentGames()) RememberRecentGame(p, p.files.AbsolutePath(path));
  EditorInput input;
  try {
    while (host.NextTurn(input, session.playTesting())) {
      if (input.hungUp) {  // ends without asking, the edits kept as after a fault
        KeepUnsaved(host, session);
        return 0;
      }
      bool goOn = true;
      if (std::optional<RuntimeFailure> f = RunGuardedTurn([&] { goOn = session.Turn(input); }))
        RunGuardedTurn([&] { session.ShowFailure(*f); });
      if (session.drawn()) host.PresentWindow(session.window());
      host.AfterTurn(session);
      if (!goOn) break;
      host.platform().host.Sleep(kTurnMs);
    }
  } catch (...) {
    KeepUnsaved(host, session);
    throw;
  }
  // Taken in and saved: the kept copy has served.
  if (recovered && !session.model().dirty()) host.platform().files.RemoveFile(RecoveryPath(path));
  next = session.openNext();
  return 0;
}

}  // namespace

int RunEditor(EditorHost& host, const std::string& givenPath, bool makeNew) {
  std::string path = givenPath, error;
  // Started without a file, as the desktop's Edit action starts it: the user picks one.
  if (path.empty() && !makeNew) {
    Platform p = host.platform();
    path = p.dialogs.AskOpenFile("Open a Game to Edit", "Quorvelin games (*.qvg)", "*.qvg", p.host.SampleGamesFolder(),
                                 "", "");
    if (path.empty()) return 0;
  }
  if (makeNew && !CreateNewGame(host, path, error)) {
    host.platform().dialogs.ShowMessage(error, kCaption, MessageIcon::Warning);
    return 1;
  }
  std::string current = path, previous;
  for (;;) {
    std::string next;
    const int status = EditOne(host, current, next);
    // A game chosen with Open that cannot be read: its message was shown, the one before opens again.
    if (status != 0 && !previous.empty()) {
      current = previous;
      previous.clear();
      continue;
    }
    if (next.empty()) return status;
    previous = current;
    current = next;
  }
}

}  // namespace qv
