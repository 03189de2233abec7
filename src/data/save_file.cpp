#include "data/save_file.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "data/item_text.h"
#include "data/program_files.h"
#include "data/save_integrity.h"

namespace qv {

namespace {

constexpr size_t kMaxStringBytes = 0xFFFF;  // a String slot's length field is 2 bytes

std::string SystemFolder(Game& game) { return game.platform.host.ProgramFolder() + "/" + kSystemFolderName; }

bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// ---- the file form of one slot ----

template <class T>
void PutLittle(std::string& out, T v) {
  unsigned char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));  // the machines we build for are little-endian
  out.append(reinterpret_cast<const char*>(b), sizeof(T));
}

template <class T>
bool TakeLittle(const std::string& in, size_t& pos, T& v) {
  if (in.size() - pos < sizeof(T)) return false;
  std::memcpy(&v, in.data() + pos, sizeof(T));
  pos += sizeof(T);
  return true;
}

void PutVariant(std::string& out, const Variant& v) {
  PutLittle<uint16_t>(out, v.type);
  switch (v.type) {
    case Variant::Empty: break;
    case Variant::Int: PutLittle<int16_t>(out, static_cast<int16_t>(v.number)); break;
    case Variant::Lng: PutLittle<int32_t>(out, static_cast<int32_t>(v.number)); break;
    case Variant::Sng: PutLittle<float>(out, static_cast<float>(v.number)); break;
    case Variant::Dbl: PutLittle<double>(out, v.number); break;
    case Variant::Str:
      if (v.text.size() > kMaxStringBytes) Fail(kErrOverflow);
      PutLittle<uint16_t>(out, static_cast<uint16_t>(v.text.size()));
      out += v.text;
      break;
    case Variant::Bool: PutLittle<uint16_t>(out, v.number != 0 ? 0xFFFF : 0x0000); break;
    case Variant::Byt: PutLittle<uint8_t>(out, static_cast<uint8_t>(v.number)); break;
  }
}

bool TakeVariant(const std::string& in, size_t& pos, Variant& v) {
  uint16_t type;
  if (!TakeLittle(in, pos, type)) return false;
  v = Variant{};
  switch (type) {
    case Variant::Empty: return true;
    case Variant::Int: { int16_t x; if (!TakeLittle(in, pos, x)) return false; v = Variant::OfInteger(x); return true; }
    case Variant::Lng: { int32_t x; if (!TakeLittle(in, pos, x)) return false; v = Variant::OfLong(x); return true; }
    case Variant::Sng: { float x; if (!TakeLittle(in, pos, x)) return false; v = Variant::OfSingle(x); return true; }
    case Variant::Dbl: { double x; if (!TakeLittle(in, pos, x)) return false; v = Variant::OfDouble(x); return true; }
    case Variant::Str: {
      uint16_t n;
      if (!TakeLittle(in, pos, n) || in.size() - pos < n) return false;
      v = Variant::OfString(in.substr(pos, n));
      pos += n;
      return true;
    }
    case Variant::Bool: {
      uint16_t x;
      if (!TakeLittle(in, pos, x)) return false;
      v = Variant::OfBoolean(Boolean(x != 0));
      return true;
    }
    case Variant::Byt: { uint8_t x; if (!TakeLittle(in, pos, x)) return false; v = Variant::OfByte(x); return true; }
    default: return false;  // types the writer never makes are refused
  }
}

// ---- conversions of a restored slot into its field ----

double NumberOf(const Variant& v) {
  if (v.type == Variant::Str) Fail(kErrTypeMismatch);
  return v.number;  // Empty counts as 0
}

// The check row: drawn from the band between the top margin and the last
// row less (span reduction - top margin).
Integer NewCheckRow(Game& game) {
  const Variant& lastRow = game.g.mapLastRow;
  float q = game.random.Next();
  // An Integer times a Single is a Single; wider row counts multiply in double.
  double product = lastRow.type == Variant::Int
                       ? static_cast<double>(static_cast<float>(lastRow.number - kSpanReduction) * q)
                       : (lastRow.number - kSpanReduction) * static_cast<double>(q);
  Integer band = product;
  return Integer(band + kTopMargin);
}

}  // namespace

// Runs in every menu frame: it builds its folder and name on the stack and asks
// the files afresh at every call, with no heap. A file that differs in letter
// case is no save of this title.
bool SaveFileExists(Game& game) {
  const std::string& title = game.g.gameTitle;
  if (!IsUsableSaveTitle(title)) return false;
  const std::string& program = game.platform.host.ProgramFolderRef();
  char folder[kPathRoom], name[kPathRoom];
  if (!JoinPath(folder, {program, "/", kSystemFolderName}) || !JoinPath(name, {title, kSaveExtension})) return false;
  return game.platform.files.HasFileNamed(folder, name);
}

void EnsureSystemFolder(Game& game) {
  if (int failure = game.platform.files.MakeFolder(SystemFolder(game))) Fail(failure);
}

// Every code yields bytes: the result is only stored and compared, never
// shown, so a code that is no character of the code page (a control
// character below the offset, a lead byte left alone, a bad trail byte) is
// written as its one or two bytes. Writer and reader always agree, and the
// scramble never fails.
std::string ScrambleText(Game& game, const std::string& utf8) {
  (void)game;
  std::string text = Utf8ToCp932Lossy(utf8);
  std::string out;
  out.reserve(text.size() + 4);
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    uint16_t code = b;
    if (IsLeadByte(b) && i + 1 < text.size()) code = static_cast<uint16_t>(b * 256 + static_cast<unsigned char>(text[++i]));
    uint16_t scrambled = static_cast<uint16_t>(code - kScrambleOffset);  // 16-bit two's complement
    if (scrambled > 0xFF) out += static_cast<char>(scrambled >> 8);
    out += static_cast<char>(scrambled & 0xFF);
  }
  return out;
}

std::string SaveDigest(Game& game, long long row, long long sum) {
  const GameGlobals& g = game.g;
  std::string text;
  for (long long col = 0; col <= g.mapLastCol; ++col) {
    Integer code = g.tileMap(row, col);
    if (code > kDigestThreshold) text += NumberText(code);
  }
  text += NumberText(sum);
  return ScrambleText(game, text);
}

std::string EncodeSaveRecord(const FixedArray<Variant, kSaveSlots>& slots) {
  std::string out;
  for (const Variant& v : slots) PutVariant(out, v);
  return out;
}

bool DecodeSaveRecord(const std::string& bytes, FixedArray<Variant, kSaveSlots>& slots) {
  size_t pos = 0;
  for (Variant& v : slots)
    if (!TakeVariant(bytes, pos, v)) return false;
  return true;  // whatever follows slot 9 is not looked at
}

void WriteSaveFile(Game& game) {
  GameGlobals& g = game.g;
  auto& slot = g.saveRecord;
  slot[0] = Variant::OfString(ScrambleText(game, g.gameTitle));
  slot[1] = Variant::OfInteger(g.playerX);
  slot[2] = Variant::OfInteger(g.playerY);
  slot[3] = Variant::OfInteger(g.timeLeft);
  slot[4] = Variant::OfBoolean(g.airborne);
  slot[5] = Variant::OfByte(g.facing);
  slot[6] = Variant::OfInteger(g.mapLastCol);
  slot[7] = g.mapLastRow;
  slot[8] = Variant::OfInteger(NewCheckRow(game));
  // Differs #13: wide, so a save at the far right or bottom of a large map is written
  Long sum = g.playerX + g.playerY;
  slot[9] = Variant::OfString(SaveDigest(game, static_cast<long long>(slot[8].number), sum));

  EnsureSystemFolder(game);
  // A title that would leave the system folder is refused like one the file system refuses.
  if (!IsUsableSaveTitle(g.gameTitle)) Fail(kErrPathFileAccess);
  std::string path = SaveFilePath(game);
  if (int failure = game.platform.files.WriteFileAtomically(path, EncodeSaveRecord(slot))) Fail(failure);
  game.platform.host.NoteFile("write", path);
}

bool RestoreFromSave(Game& game) {
  GameGlobals& g = game.g;
  if (!IsUsableSaveTitle(g.gameTitle)) return false;
  std::string bytes;
  const std::string path = SaveFilePath(game);
  if (int failure = game.platform.files.ReadFile(path, kMaxSaveFileBytes, bytes)) {
    ReportUnreadFile(game, path, failure, kMaxSaveFileBytes, "a save file", "it is not loaded");
    return false;
  }
  FixedArray<Variant, kSaveSlots> slot;
  if (!DecodeSaveRecord(bytes, slot)) return false;
  g.saveRecord = slot;

  try {
    if (slot[0].type != Variant::Str || slot[0].text != ScrambleText(game, g.gameTitle)) return false;
    if (!slot[6].IsNumeric() || slot[6].number != g.mapLastCol) return false;
    if (!slot[7].IsNumeric() || slot[7].number != g.mapLastRow.number) return false;
    Long row = NumberOf(slot[8]);
    double sum = NumberOf(slot[1]) + NumberOf(slot[2]);
    if (sum != std::trunc(sum)) return false;  // no writer makes a fractional position
    Long wholeSum = sum;                        // a sum beyond every whole-number field fails here
    if (slot[9].type != Variant::Str || slot[9].text != SaveDigest(game, row, wholeSum)) return false;

    // Stored in this order; a value that does not fit stops here, keeping the fields before it.
    g.playerX = NumberOf(slot[1]);
    g.playerY = NumberOf(slot[2]);
    g.timeLeft = NumberOf(slot[3]);
    g.airborne = Boolean(NumberOf(slot[4]) != 0);
    g.facing = NumberOf(slot[5]);
  } catch (const RuntimeFailure&) {
    return false;
  }
  return true;
}

void DeleteSaveFile(Game& game) {
  if (!SaveFileExists(game)) return;
  std::string path = SaveFilePath(game);
  if (int failure = game.platform.files.RemoveFile(path)) Fail(failure);
  game.platform.host.NoteFile("delete", path);
}

}  // namespace qv
