/*
 * Turns the text of a job file into a checked JobSpec, and reads the binary files that a job
 * names. LoadJob reads the file and hands it to ParseJob, which parses the JSON while FieldPaths
 * tracks the current field, then passes each section to its own Parse function to fill the shared
 * JobSpec. The small typed readers, such as Unsigned and Range, carry the field's path along, so a
 * JobError can name the exact place. The order of sections matters: the abort check looks at the
 * operations, and the expectations look at the sockets.
 */
#include "tools/nandjob/Job.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace nandjob {

using nlohmann::json;

namespace {

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// The top level has an empty parent, so its keys come out without a leading dot: "" and "image"
// give "image", while "image" and "blocks" give "image.blocks".
std::string Join(const std::string& parent, const std::string& key) {
  return parent.empty() ? key : parent + "." + key;
}
// A key as a field name: quoted unless it is a plain word ("settings."Verify Level"").
std::string Member(const std::string& parent, const std::string& key) {
  // The cast matters for names with bytes above 0x7F, as in UTF-8 text: isalnum is undefined for a
  // negative char.
  const bool plain = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
  return Join(parent, plain ? key : Quote(key));
}
std::string Index(const std::string& parent, size_t i) { return parent + "[" + std::to_string(i) + "]"; }

std::string TypeName(const json& v) {
  if (v.is_null()) return "null";
  if (v.is_boolean()) return "true/false";
  if (v.is_number()) return "a number";
  if (v.is_string()) return "text";
  if (v.is_array()) return "a list";
  return "an object";
}

// Being noreturn lets value-returning readers such as Unsigned end in a Fail without a return
// statement after it.
[[noreturn]] void Fail(const std::string& field, const std::string& text) { throw JobError(field, text); }

// Refuses misspelt keys instead of ignoring them. A new key has to be added to the list at the
// call as well as to the code that reads it, or jobs that use it are turned away here.
void OnlyKeys(const json& obj, const std::string& field, std::initializer_list<const char*> allowed) {
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    bool ok = false;
    for (const char* a : allowed) ok = ok || it.key() == a;
    if (!ok) {
      std::string list;
      for (const char* a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
      Fail(Join(field, it.key()), "unknown key (expected one of: " + list + ")");
    }
  }
}

// Hands back the same reference, so the check and the use fit in one expression; the result lives
// only as long as the caller's JSON value.
const json& Object(const json& v, const std::string& field) {
  if (!v.is_object()) Fail(field, "expected an object, found " + TypeName(v));
  return v;
}

const json& List(const json& v, const std::string& field) {
  if (!v.is_array()) Fail(field, "expected a list, found " + TypeName(v));
  return v;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "0x" followed by hex digits only; a value above 32 bits is an error, not text.
bool HexNumber(const std::string& s, uint32_t* out, const std::string& field) {
  // A bare "0x" is too short to count as a number. Returning false means "not hexadecimal", which
  // lets the callers try the text as a range or as plain text.
  if (s.size() < 3 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return false;
  uint64_t v = 0;
  for (size_t i = 2; i < s.size(); ++i) {
    const int d = HexDigit(s[i]);
    if (d < 0) return false;
    v = v << 4 | static_cast<uint64_t>(d);
    // Tested after each digit, so v never grows past 36 bits and a long string cannot wrap round
    // to a small value. "0x1FFFFFFFF" is refused at its ninth digit, while leading zeros do no
    // harm.
    if (v > 0xFFFFFFFFull) Fail(field, "hexadecimal value " + s + " does not fit in 32 bits");
  }
  *out = static_cast<uint32_t>(v);
  return true;
}

// A whole number in 0..max, as a JSON number or "0x..." text.
uint32_t Unsigned(const json& v, const std::string& field, uint64_t max, const char* what = "a whole number") {
  uint32_t out = 0;
  // Accepts integers of either stored sign as long as they are not negative. -1 and 1.0 both fall
  // through to the message at the end: the first is negative, the second is held as a
  // floating-point number.
  if (v.is_number_unsigned() || (v.is_number_integer() && v.get<int64_t>() >= 0)) {
    const uint64_t n = v.get<uint64_t>();
    if (n > max) Fail(field, std::to_string(n) + " is out of range (0 to " + std::to_string(max) + ")");
    // The narrowing loses nothing as long as the caller's max fits in 32 bits, which is so for the
    // limits passed in this file.
    return static_cast<uint32_t>(n);
  }
  if (v.is_string() && HexNumber(v.get<std::string>(), &out, field)) {
    if (out > max) Fail(field, v.get<std::string>() + " is out of range (0 to " + std::to_string(max) + ")");
    return out;
  }
  if (v.is_number()) Fail(field, "expected " + std::string(what) + ", found " + v.dump());
  Fail(field, "expected " + std::string(what) + ", found " + TypeName(v));
}

bool Bool(const json& v, const std::string& field) {
  if (!v.is_boolean()) Fail(field, "expected true or false, found " + TypeName(v));
  return v.get<bool>();
}

std::string Text(const json& v, const std::string& field) {
  if (!v.is_string()) Fail(field, "expected text, found " + TypeName(v));
  return v.get<std::string>();
}

// Relative names are taken from the job file's directory, so "img.bin" with base "jobs" becomes
// "jobs/img.bin". An empty name stays empty; callers that need a file refuse it beforehand.
std::string Resolve(const std::string& baseDir, const std::string& path) {
  if (path.empty() || path[0] == '/' || baseDir.empty()) return path;
  return baseDir + "/" + path;
}

// Block numbers and "A:B" ranges, expanded, each below `limit`.
std::vector<uint32_t> Blocks(const json& v, const std::string& field, uint32_t limit) {
  std::vector<uint32_t> out;
  const json& list = List(v, field);
  for (size_t i = 0; i < list.size(); ++i) {
    const json& e = list[i];
    const std::string f = Index(field, i);
    uint32_t hex = 0;
    // Text is tried as hexadecimal first, so "0x10" is the single block 16. Other text goes to
    // ParseBlockRange, which takes "16" as well as "16:20". A hexadecimal value over 32 bits fails
    // inside HexNumber and never gets that far.
    if (e.is_string() && !HexNumber(e.get<std::string>(), &hex, f)) {
      BlockRange r;
      std::string why;
      if (!ParseBlockRange(e.get<std::string>(), limit, &r, &why)) Fail(f, why);
      // The loop can end on <= because ParseBlockRange keeps last below the limit, so b cannot
      // wrap. "3:5" adds 3, 4 and 5; blocks named twice in the list are also added twice.
      for (uint32_t b = r.first; b <= r.last; ++b) out.push_back(b);
    } else {
      out.push_back(Unsigned(e, f, limit - 1, "a block number"));
    }
  }
  return out;
}

// A number or an "A:B" range, below `limit`.
BlockRange Range(const json& v, const std::string& field, uint32_t limit, const char* what) {
  BlockRange r;
  uint32_t hex = 0;
  if (v.is_string() && !HexNumber(v.get<std::string>(), &hex, field)) {
    std::string why;
    if (!ParseBlockRange(v.get<std::string>(), limit, &r, &why)) Fail(field, why);
  } else {
    // A single number becomes a range of one, with first and last equal, so users of the range
    // need no special case.
    r.first = r.last = Unsigned(v, field, limit - 1, what);
  }
  return r;
}

// Unlike Blocks, this keeps each range whole instead of expanding it. Order and overlaps stay as
// written, and an empty list gives an empty result.
std::vector<BlockRange> Ranges(const json& v, const std::string& field, uint32_t limit) {
  std::vector<BlockRange> out;
  const json& list = List(v, field);
  for (size_t i = 0; i < list.size(); ++i)
    out.push_back(Range(list[i], Index(field, i), limit, "a block number or \"A:B\""));
  return out;
}

std::vector<uint8_t> Bytes(const json& v, const std::string& field, size_t maxCount) {
  const json& list = List(v, field);
  if (list.size() > maxCount) Fail(field, "at most " + std::to_string(maxCount) + " bytes");
  std::vector<uint8_t> out;
  for (size_t i = 0; i < list.size(); ++i)
    out.push_back(static_cast<uint8_t>(Unsigned(list[i], Index(field, i), 0xFF, "a byte")));
  return out;
}

// A list of bytes, or hexadecimal text ("42 42 54 30").
std::vector<uint8_t> ByteString(const json& v, const std::string& field, size_t maxCount) {
  if (!v.is_string()) return Bytes(v, field, maxCount);
  std::vector<uint8_t> out;
  // Holds the first digit of a pair until the second arrives, or -1 between bytes. For "42 4F" the
  // 4 is kept, the 2 completes 0x42, the space is skipped and 4F gives 0x4F. Spaces are optional
  // between bytes but not inside one, so "424F" is fine and "4 2" is refused.
  int high = -1;
  for (char c : v.get<std::string>()) {
    if (c == ' ') {
      if (high >= 0) Fail(field, "hexadecimal bytes come in pairs of digits");
      continue;
    }
    const int d = HexDigit(c);
    if (d < 0) Fail(field, "expected hexadecimal bytes (\"42 42 54 30\"), found " + Quote(std::string(1, c)));
    if (high < 0) {
      high = d;
    } else {
      out.push_back(static_cast<uint8_t>(high << 4 | d));
      high = -1;
    }
  }
  // A digit still waiting at the end means an odd count, as in "42 4"; without this test the last
  // digit would be dropped silently.
  if (high >= 0) Fail(field, "hexadecimal bytes come in pairs of digits");
  if (out.size() > maxCount) Fail(field, "at most " + std::to_string(maxCount) + " bytes");
  return out;
}

void ParseRaw(const json& v, const std::string& field, SocketSpec* s) {
  const json& list = List(v, field);
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string fi = Index(field, i);
    const json& e = Object(list[i], fi);
    OnlyKeys(e, fi, {"block", "page", "offset", "spare", "bytes"});
    if (!e.contains("block")) Fail(Join(fi, "block"), "missing");
    if (!e.contains("bytes")) Fail(Join(fi, "bytes"), "missing");
    // Both keys set the same r.offset, so with both given the later one would quietly win.
    if (e.contains("offset") && e.contains("spare")) Fail(fi, "give \"offset\" or \"spare\", not both");
    RawBytes r;
    r.blocks = Range(e["block"], Join(fi, "block"), kBlocks, "a block number or \"A:B\"");
    if (e.contains("page")) r.pages = Range(e["page"], Join(fi, "page"), kPagesPerBlock, "a page number or \"A:B\"");
    if (e.contains("offset"))
      r.offset = Unsigned(e["offset"], Join(fi, "offset"), kPageBytes - 1, "a byte offset in the page");
    // A spare offset counts from the end of the main bytes. With 2048 of those, "spare": 5 is
    // stored as page offset 2053, and from here on there is only one kind of offset.
    if (e.contains("spare"))
      r.offset = kMainBytes + Unsigned(e["spare"], Join(fi, "spare"), kSpareBytes - 1, "a byte offset in the spare");
    const std::string fb = Join(fi, "bytes");
    r.bytes = ByteString(e["bytes"], fb, kPageBytes);
    if (r.bytes.empty()) Fail(fb, "give at least one byte");
    // The bytes must stay inside the page and do not run on into the next. On a 2112-byte page, 4
    // bytes from offset 2108 just fit, while from 2110 they would end at 2114 and are refused.
    if (r.offset + r.bytes.size() > kPageBytes)
      Fail(fb, std::to_string(r.bytes.size()) + " bytes from offset " + std::to_string(r.offset) + " run past the " +
                   std::to_string(kPageBytes) + "-byte page");
    s->raw.push_back(r);
  }
}

void ParseSettings(const json& v, JobSpec* job) {
  const json& obj = Object(v, "settings");
  // The default nlohmann object keeps its keys sorted, so the settings land in job->settings by
  // name and not in the order of the file.
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    const std::string f = Member("settings", it.key());
    if (it.key().empty()) Fail("settings", "a setting needs a display name");
    Setting s;
    s.name = it.key();
    const json& val = it.value();
    uint32_t hex = 0;
    if (val.is_string()) {
      // Text that reads as a hexadecimal number is stored as a number: "0x20" gives the value 32.
      // Decimal digits in quotes, such as "32", stay text.
      if (HexNumber(val.get<std::string>(), &hex, f)) {
        s.value = hex;
      } else {
        s.isText = true;
        s.text = val.get<std::string>();
      }
    } else {
      s.value = Unsigned(val, f, 0xFFFFFFFFull, "a number, \"0x...\" number or text");
    }
    job->settings.push_back(s);
  }
}

// A pattern's keys besides its blocks.
void ParsePattern(const json& obj, const std::string& field, ImageRegion* r) {
  // The callers test for "pattern" first. That is required, because operator[] on a const JSON
  // object must not be used with a key that is absent.
  const std::string pattern = Text(obj["pattern"], Join(field, "pattern"));
  if (pattern == "random") {
    // The allowed keys depend on the pattern, so a "seed" on a fill or a "value" on a random
    // pattern is an error instead of having no effect.
    OnlyKeys(obj, field, {"pattern", "blocks", "seed", "erased_spare"});
    r->kind = ImageRegion::Kind::kRandom;
    if (obj.contains("seed")) r->seed = Unsigned(obj["seed"], Join(field, "seed"), 0xFFFFFFFFull);
  } else if (pattern == "fill") {
    OnlyKeys(obj, field, {"pattern", "blocks", "value", "erased_spare"});
    r->kind = ImageRegion::Kind::kFill;
    if (obj.contains("value"))
      r->value = static_cast<uint8_t>(Unsigned(obj["value"], Join(field, "value"), 0xFF, "a byte"));
  } else {
    Fail(Join(field, "pattern"), "unknown pattern " + Quote(pattern) + " (expected \"random\" or \"fill\")");
  }
  if (obj.contains("erased_spare")) {
    const std::string f = Join(field, "erased_spare");
    const json& list = List(obj["erased_spare"], f);
    for (size_t i = 0; i < list.size(); ++i)
      r->erasedSpare.push_back(Unsigned(list[i], Index(f, i), kSpareBytes - 1, "a spare byte offset"));
  }
}

ImageRegion FileRegion(const std::string& path, const std::string& field, const std::string& baseDir) {
  if (path.empty()) Fail(field, "empty file name");
  ImageRegion r;
  r.kind = ImageRegion::Kind::kFile;
  r.path = Resolve(baseDir, path);
  // Both names start out the same. Callers that parse a region list then set field to the region,
  // such as "image.regions[2]", while fileField goes on naming the key that holds the file.
  // LoadImage uses the first for overlaps and the second for trouble with the file itself.
  r.field = r.fileField = field;
  return r;
}

void ParseRegions(const json& obj, JobSpec* job) {
  ImageSpec& img = job->image;
  OnlyKeys(obj, "image", {"blocks", "regions"});
  img.sparse = true;
  if (obj.contains("blocks")) {
    img.blocks = Unsigned(obj["blocks"], "image.blocks", kBlocks);
    // Zero is refused because LoadImage reads an img.blocks of 0 as "not given" and takes the size
    // from the end of the last region.
    if (img.blocks == 0) Fail("image.blocks", "must be at least 1");
  }
  const json& list = List(obj["regions"], "image.regions");
  if (list.empty()) Fail("image.regions", "list at least one region (the other blocks are erased)");
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string f = Index("image.regions", i);
    const json& e = Object(list[i], f);
    // This has to come before the plain file case: a one-page region has a "file" key too, and
    // there its "one_page" would be refused as unknown.
    if (e.contains("one_page")) {
      // A block the host hands over as one page (a chip-ID block): the file is that page.
      OnlyKeys(e, f, {"one_page", "file"});
      if (!e.contains("file")) Fail(Join(f, "file"), "missing (the one page of the block, 2,112 bytes)");
      ImageRegion r = FileRegion(Text(e["file"], Join(f, "file")), Join(f, "file"), job->baseDir);
      r.field = f;
      r.onePage = true;
      r.blocks.first = r.blocks.last = Unsigned(e["one_page"], Join(f, "one_page"), kBlocks - 1, "a block number");
      img.regions.push_back(r);
      continue;
    }
    if (e.contains("file")) {
      OnlyKeys(e, f, {"file", "first_block"});
      ImageRegion r = FileRegion(Text(e["file"], Join(f, "file")), Join(f, "file"), job->baseDir);
      r.field = f;
      if (e.contains("first_block"))
        r.blocks.first = Unsigned(e["first_block"], Join(f, "first_block"), kBlocks - 1, "a block number");
      // The last block is not known yet. LoadImage works it out from the file's size: a file of
      // two and a half blocks placed at block 10 ends at block 12, padded with erased bytes.
      img.regions.push_back(r);
      continue;
    }
    if (!e.contains("pattern"))
      Fail(f, "give {\"blocks\": ..., \"pattern\": ...}, {\"file\": ...} or {\"one_page\": ..., \"file\": ...}");
    if (!e.contains("blocks")) Fail(Join(f, "blocks"), "missing (the blocks the pattern fills, \"A:B\")");
    ImageRegion r;
    r.field = f;
    r.blocks = Range(e["blocks"], Join(f, "blocks"), kBlocks, "a block number or \"A:B\"");
    ParsePattern(e, f, &r);
    img.regions.push_back(r);
  }
}

// The image comes in four forms: a bare file name, an object with a file, a list of regions, or
// one pattern from block 0. Each ends up as entries in img.regions, so LoadImage handles them
// alike.
void ParseImage(const json& v, JobSpec* job) {
  ImageSpec& img = job->image;
  img.given = true;
  if (v.is_string()) {
    img.regions.push_back(FileRegion(v.get<std::string>(), "image", job->baseDir));
    return;
  }
  const json& obj = Object(v, "image");
  if (obj.contains("file")) {
    OnlyKeys(obj, "image", {"file"});
    img.regions.push_back(FileRegion(Text(obj["file"], "image.file"), "image", job->baseDir));
    return;
  }
  if (obj.contains("regions")) return ParseRegions(obj, job);
  if (!obj.contains("pattern"))
    Fail("image", "give a file name, {\"file\": ...}, {\"pattern\": ...} or {\"regions\": ...}");
  ImageRegion r;
  r.field = "image";
  if (!obj.contains("blocks")) Fail("image.blocks", "missing (how many blocks the pattern fills)");
  const uint32_t blocks = Unsigned(obj["blocks"], "image.blocks", kBlocks);
  if (blocks == 0) Fail("image.blocks", "must be at least 1");
  // A count becomes an inclusive range: 64 blocks are 0 to 63. The zero test above must come
  // first, or blocks - 1 would wrap round to the largest 32-bit number.
  r.blocks = BlockRange{0, blocks - 1};
  ParsePattern(obj, "image", &r);
  img.regions.push_back(r);
}

void ParseFpga(const json& v, JobSpec* job) {
  struct Class {
    const char* name;
    sim::BoardConfig board;
  };
  static const Class kClasses[] = {
      {"accelerated", {0xF116, 1, 3}},          // state machine, bit-error records
      {"accelerated-nibbles", {0xF110, 3, 3}},  // state machine, nibble bit-error sums
      {"streamed", {0xF117, 1, 3}},             // state machine and host image stream
      {"standard", {0x0010, 0, 3}},             // processor-driven paths only
  };
  const std::string name = Text(v, "fpga");
  for (const Class& c : kClasses) {
    if (name == c.name) {
      // Name and board come from the same row, so the class printed for the run always matches the
      // configuration it uses.
      job->fpgaName = c.name;
      job->board = c.board;
      return;
    }
  }
  Fail("fpga", "unknown FPGA class " + Quote(name) +
                   " (expected \"accelerated\", \"accelerated-nibbles\", \"streamed\" or \"standard\")");
}

void ParseFaults(const json& v, const std::string& field, SocketSpec* s) {
  const json& obj = Object(v, field);
  OnlyKeys(obj, field, {"program_fail", "erase_fail", "read_flips", "stuck_busy", "write_protect", "id"});
  if (obj.contains("program_fail")) {
    const std::string f = Join(field, "program_fail");
    const json& list = List(obj["program_fail"], f);
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string fi = Index(f, i);
      ProgramFault pf;
      // An entry is either a bare block number or an object that may narrow the fault to one page.
      // Without "page", pf.page keeps the default of ProgramFault.
      if (list[i].is_object()) {
        OnlyKeys(list[i], fi, {"block", "page"});
        if (!list[i].contains("block")) Fail(fi, "missing \"block\"");
        pf.block = Unsigned(list[i]["block"], Join(fi, "block"), kBlocks - 1, "a block number");
        if (list[i].contains("page"))
          pf.page = static_cast<int>(Unsigned(list[i]["page"], Join(fi, "page"), kPagesPerBlock - 1, "a page number"));
      } else {
        pf.block = Unsigned(list[i], fi, kBlocks - 1, "a block number or {\"block\", \"page\"}");
      }
      s->programFail.push_back(pf);
    }
  }
  if (obj.contains("erase_fail")) s->eraseFail = Blocks(obj["erase_fail"], Join(field, "erase_fail"), kBlocks);
  if (obj.contains("read_flips")) {
    const std::string f = Join(field, "read_flips");
    const json& list = List(obj["read_flips"], f);
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string fi = Index(f, i);
      const json& e = Object(list[i], fi);
      OnlyKeys(e, fi, {"block", "page", "bits"});
      if (!e.contains("block") || !e.contains("page") || !e.contains("bits"))
        Fail(fi, "needs \"block\", \"page\" and \"bits\"");
      FlipFault ff;
      ff.block = Unsigned(e["block"], Join(fi, "block"), kBlocks - 1, "a block number");
      ff.page = Unsigned(e["page"], Join(fi, "page"), kPagesPerBlock - 1, "a page number");
      // Bit positions run through the whole page, spare included: bit 3 of byte 2 is 2 * 8 + 3 =
      // 19, and on a 2112-byte page the last position is 16895.
      const std::string fb = Join(fi, "bits");
      const json& bits = List(e["bits"], fb);
      if (bits.empty()) Fail(fb, "list at least one bit position (byte * 8 + bit)");
      for (size_t k = 0; k < bits.size(); ++k)
        ff.bits.push_back(Unsigned(bits[k], Index(fb, k), kPageBytes * 8 - 1, "a bit position (byte * 8 + bit)"));
      s->readFlips.push_back(ff);
    }
  }
  if (obj.contains("stuck_busy")) s->stuckBusy = Bool(obj["stuck_busy"], Join(field, "stuck_busy"));
  if (obj.contains("write_protect")) s->writeProtect = Bool(obj["write_protect"], Join(field, "write_protect"));
  if (obj.contains("id")) {
    // A separate flag, because an empty list is accepted as an ID and has to stay distinct from no
    // "id" at all.
    s->idGiven = true;
    s->id = Bytes(obj["id"], Join(field, "id"), 16);
  }
}

void ParseSocket(const json& v, unsigned n, JobSpec* job) {
  const std::string field = "sockets." + std::to_string(n);
  SocketSpec& s = job->sockets[n - 1];
  // Returning before populated is set makes "2": null the same as leaving socket 2 out. An empty
  // object, in contrast, is a part with default properties.
  if (v.is_null()) return;  // empty socket
  const json& obj = Object(v, field);
  OnlyKeys(obj, field, {"factory_bad_blocks", "faults", "extra_id", "array", "raw", "on_chip_ecc"});
  s.populated = true;
  if (obj.contains("factory_bad_blocks"))
    s.factoryBad = Blocks(obj["factory_bad_blocks"], Join(field, "factory_bad_blocks"), kBlocks);
  if (obj.contains("faults")) ParseFaults(obj["faults"], Join(field, "faults"), &s);
  if (obj.contains("extra_id")) s.extraId = Bytes(obj["extra_id"], Join(field, "extra_id"), 10);
  if (obj.contains("array")) {
    const std::string f = Join(field, "array");
    const json& a = obj["array"];
    std::string p;
    if (a.is_string()) {
      p = a.get<std::string>();
    } else {
      // Called for its type check alone; the contents are read from a, which is the same value.
      Object(a, f);
      OnlyKeys(a, f, {"file", "first_block"});
      if (!a.contains("file")) Fail(f, "missing \"file\"");
      p = Text(a["file"], Join(f, "file"));
      if (a.contains("first_block"))
        s.arrayFirstBlock = Unsigned(a["first_block"], Join(f, "first_block"), kBlocks - 1, "a block number");
    }
    if (p.empty()) Fail(f, "empty file name");
    s.arrayPath = Resolve(job->baseDir, p);
  }
  if (obj.contains("raw")) ParseRaw(obj["raw"], Join(field, "raw"), &s);
  if (obj.contains("on_chip_ecc")) s.onChipEcc = Blocks(obj["on_chip_ecc"], Join(field, "on_chip_ecc"), kBlocks);
}

void ParseHost(const json& v, JobSpec* job) {
  const json& obj = Object(v, "host");
  OnlyKeys(obj, "host", {"work_space", "memory"});
  if (obj.contains("work_space")) {
    // The flag tells a given size of 0 from a size that was left out, which the number alone could
    // not.
    job->host.workSpaceGiven = true;
    job->host.workSpace = Unsigned(obj["work_space"], "host.work_space", 0xFFFFFFFFu, "a size in bytes");
  }
  if (obj.contains("memory")) {
    job->host.memoryGiven = true;
    job->host.memory = Unsigned(obj["memory"], "host.memory", 0xFFFFFFFFu, "a size in bytes");
  }
}

void ParseSockets(const json& v, JobSpec* job) {
  const json& obj = Object(v, "sockets");
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    const std::string& k = it.key();
    // Accepts exactly one digit from 1 to 4, so "01" and "10" are refused. ParseSocket depends on
    // this, as it uses the number less one as an array index without a further test.
    if (k.size() != 1 || k[0] < '1' || k[0] > '4')
      Fail("sockets." + k, "sockets are numbered 1 to 4, as on the programmer");
    ParseSocket(it.value(), static_cast<unsigned>(k[0] - '0'), job);
  }
}

// Matches against OpName instead of a second list of spellings, so names read and names printed
// cannot drift apart. A new operation must be added to kOps as well as to OpName to be accepted in
// a job.
bool OpByName(const std::string& name, Op* op) {
  static const Op kOps[] = {Op::kErase, Op::kBlankCheck, Op::kProgram, Op::kVerify, Op::kRead, Op::kIdCheck};
  for (Op o : kOps) {
    if (name == OpName(o)) {
      *op = o;
      return true;
    }
  }
  return false;
}

void ParseOps(const json& v, JobSpec* job) {
  const json& list = List(v, "operations");
  if (list.empty()) Fail("operations", "list at least one operation");
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string f = Index("operations", i);
    const std::string name = Text(list[i], f);
    Op op;
    if (!OpByName(name, &op))
      Fail(f, "unknown operation " + Quote(name) + " (expected erase, blank_check, program, verify, read or id_check)");
    // Operations are kept in the order given, and one that is listed twice is stored twice.
    job->ops.push_back(op);
  }
}

void ParseAbort(const json& v, JobSpec* job) {
  const json& obj = Object(v, "abort");
  OnlyKeys(obj, "abort", {"operation", "block"});
  if (!obj.contains("operation")) Fail("abort.operation", "missing (the operation the abort comes in)");
  if (!obj.contains("block")) Fail("abort.block", "missing (the block the operation works on when it comes)");
  const std::string name = Text(obj["operation"], "abort.operation");
  Op op;
  if (!OpByName(name, &op)) Fail("abort.operation", "unknown operation " + Quote(name));
  // Needs job->ops to be filled already, which is why ParseJob parses the operations before the
  // abort.
  if (!job->Has(op)) Fail("abort.operation", "the job runs no " + name);
  if (op == Op::kIdCheck) Fail("abort.operation", "id_check works on no block");
  job->abort.op = op;
  job->abort.block = Unsigned(obj["block"], "abort.block", kBlocks - 1, "a block number");
  // Set last, once operation and block have both passed their checks.
  job->abort.given = true;
}

void ParsePolicy(const json& v, JobSpec* job) {
  const std::string p = Text(v, "failure_policy");
  if (p == "switch_off")
    job->policy = Policy::kSwitchOff;
  else if (p == "continue")
    job->policy = Policy::kContinue;
  else if (p == "stop")
    job->policy = Policy::kStop;
  else
    Fail("failure_policy", "unknown policy " + Quote(p) + " (expected \"switch_off\", \"continue\" or \"stop\")");
}

void ParseMaps(const json& v, JobSpec* job) {
  const json& obj = Object(v, "maps");
  OnlyKeys(obj, "maps", {"program", "erase"});
  if (obj.contains("program")) {
    // The flag is set even for an empty list, which keeps "a map with no blocks" distinct from "no
    // map".
    job->programMapGiven = true;
    job->programMap = Ranges(obj["program"], "maps.program", kBlocks);
  }
  if (obj.contains("erase")) {
    job->eraseMapGiven = true;
    job->eraseMap = Ranges(obj["erase"], "maps.erase", kBlocks);
  }
}

void ParseSocketExpect(const json& v, const std::string& field, SocketExpect* e) {
  e->given = true;
  // Shared by the short form, "1": "pass", and the long form with its "result" key. The field is a
  // parameter so that a wrong word is reported at the place where it stands.
  auto result = [&](const json& r, const std::string& f) {
    const std::string t = Text(r, f);
    if (t != "pass" && t != "fail") Fail(f, "expected \"pass\" or \"fail\", found " + Quote(t));
    e->pass = t == "pass";
  };
  if (v.is_string()) {
    result(v, field);
    return;
  }
  const json& obj = Object(v, field);
  OnlyKeys(obj, field, {"result", "step", "report", "address"});
  if (!obj.contains("result")) Fail(field, "missing \"result\" (\"pass\" or \"fail\")");
  result(obj["result"], Join(field, "result"));
  // OnlyKeys has limited the keys and "result" is known to be there, so a second key must be one
  // that describes a failure.
  if (e->pass && obj.size() > 1) Fail(field, "\"step\", \"report\" and \"address\" describe a failure, not a pass");
  if (obj.contains("step")) {
    e->stepGiven = true;
    e->step = Text(obj["step"], Join(field, "step"));
  }
  if (obj.contains("report")) {
    e->reportGiven = true;
    e->report = Text(obj["report"], Join(field, "report"));
  }
  if (obj.contains("address")) {
    e->addressGiven = true;
    e->address = Unsigned(obj["address"], Join(field, "address"), 0xFFFFFFFFull, "an address");
  }
}

void ParseExpect(const json& v, JobSpec* job) {
  ExpectSpec& e = job->expect;
  const json& obj = Object(v, "expect");
  OnlyKeys(obj, "expect", {"exit", "host_error", "sockets"});
  e.given = true;
  if (!obj.contains("exit")) Fail("expect.exit", "missing (the exit status the job ends with)");
  e.exit = static_cast<int>(Unsigned(obj["exit"], "expect.exit", 3, "an exit status"));
  // Unsigned has already limited the value to 0 to 3, which leaves 0, 1 and 3 as statuses a run
  // can be expected to end with.
  if (e.exit == 2) Fail("expect.exit", "2 is a refused job file, which never runs");
  // An explicit null means the same as leaving the key out: no host error is expected. Code 0 is
  // refused below so that there is no second spelling for it.
  if (obj.contains("host_error") && !obj["host_error"].is_null()) {
    e.hostError = Unsigned(obj["host_error"], "expect.host_error", 0xFFFFFFFFull, "a host error code");
    if (e.hostError == 0) Fail("expect.host_error", "give the code of the error, or null for none");
  }
  // Without "sockets" there is no per-socket expectation, and the completeness check at the end is
  // skipped too.
  if (!obj.contains("sockets")) return;
  const json& skts = Object(obj["sockets"], "expect.sockets");
  for (auto it = skts.begin(); it != skts.end(); ++it) {
    const std::string& k = it.key();
    const std::string f = "expect.sockets." + k;
    if (k.size() != 1 || k[0] < '1' || k[0] > '4') Fail(f, "sockets are numbered 1 to 4, as on the programmer");
    const unsigned n = static_cast<unsigned>(k[0] - '0');
    // Relies on ParseSockets having run before; otherwise each socket would still look empty here.
    if (!job->sockets[n - 1].populated) Fail(f, "socket " + k + " holds no part");
    ParseSocketExpect(it.value(), f, &e.sockets[n - 1]);
  }
  // Once "sockets" is given it has to cover each populated socket, so a part added to a job later
  // cannot go unchecked.
  for (unsigned n = 1; n <= kSockets; ++n)
    if (job->sockets[n - 1].populated && !e.sockets[n - 1].given)
      Fail("expect.sockets", "socket " + std::to_string(n) + " holds a part but has no expected result");
}

// Follows the parse to name fields by their full path: nlohmann keeps the
// last of two equal keys silently (a repeated key is almost always an editing
// slip, so it is refused), and a number beyond the double range stops the
// parse before the value reaches the job.
class FieldPaths {
 public:
  bool operator()(int /*depth*/, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        // Counted before the new frame is pushed, because an object or list inside a list is
        // itself an element of that outer list.
        Element();
        // The index starts at -1 so that the first element brings it to 0.
        m_frames.push_back(Frame{event == json::parse_event_t::array_start, "", -1, {}});
        break;
      case json::parse_event_t::key: {
        Frame& f = m_frames.back();
        f.key = parsed.get<std::string>();
        // insert reports false for a key this object has already had. Only the first such path is
        // kept: {"a": [{"b": 1, "b": 2}]} gives "a[0].b". The set belongs to the frame, so the
        // same key in two different objects is no duplicate.
        if (!f.keys.insert(f.key).second && m_duplicate.empty()) m_duplicate = Path(false);
        break;
      }
      case json::parse_event_t::value: Element(); break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end: m_frames.pop_back(); break;
    }
    // Returning true keeps the parsed value; false would make nlohmann leave it out of the
    // document.
    return true;
  }
  // The field being parsed; `pending` counts the list element not yet
  // reported (the parse stopped inside it).
  std::string Path(bool pending) const {
    std::string p;
    for (size_t i = 0; i < m_frames.size(); ++i) {
      const Frame& f = m_frames[i];
      if (f.array) {
        // In "x": [1, 1e400] the parser throws before it reports the second number, so the index
        // is still 0 and pending makes the path "x[1]". Only the innermost list gets the extra
        // one, as outer lists counted their element when it opened.
        p += "[" + std::to_string(f.index + (pending && i + 1 == m_frames.size() ? 1 : 0)) + "]";
      } else {
        p = Member(p, f.key);
      }
    }
    return p;
  }
  std::string m_duplicate;

 private:
  struct Frame {
    bool array;
    std::string key;  // objects: the member being parsed
    long index;       // lists: the element being parsed
    std::set<std::string> keys;
  };
  void Element() {
    // Values in an object need nothing here, since the key event has already named them.
    if (!m_frames.empty() && m_frames.back().array) ++m_frames.back().index;
  }
  std::vector<Frame> m_frames;
};

std::string LineCol(const std::string& text, size_t byte) {
  size_t line = 1, col = 1;
  for (size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

std::string ReadFile(const std::string& path, const std::string& field) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(field, "cannot open " + path + ": " + std::strerror(errno));
  std::ostringstream s;
  s << in.rdbuf();
  // An empty file passes this test and returns empty text, which ParseJob then reports as invalid
  // JSON.
  if (in.bad()) Fail(field, "cannot read " + path);
  return s.str();
}

// Opens a binary file of at most maxBytes (`room` says where the limit comes
// from, for the message); *size is its size.
std::ifstream OpenBinary(const std::string& path, const std::string& field, uint64_t maxBytes, const std::string& room,
                         uint64_t* size) {
  // Opened at the end, so that tellg gives the size before anything is read.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) Fail(field, "cannot open " + path + ": " + std::strerror(errno));
  const std::streamoff end = in.tellg();
  // Has to precede the cast below, which would turn tellg's -1 into a huge size and give a
  // misleading message.
  if (end < 0) Fail(field, "cannot read " + path);
  if (static_cast<uint64_t>(end) > maxBytes)
    Fail(field,
         path + " holds " + std::to_string(end) + " bytes, more than the " + std::to_string(maxBytes) + " of " + room);
  // Back to the start, since the callers read from the stream as it is handed to them.
  in.seekg(0);
  *size = static_cast<uint64_t>(end);
  return in;
}

std::ifstream OpenArray(const SocketSpec& socket, unsigned socketNo, uint64_t* size) {
  const std::string field = "sockets." + std::to_string(socketNo) + ".array";
  // ParseSocket keeps arrayFirstBlock below kBlocks, so the subtraction cannot wrap and there is
  // room for at least one block.
  const uint64_t room = uint64_t{kBlocks - socket.arrayFirstBlock} * kBlockBytes;
  std::ifstream in =
      OpenBinary(socket.arrayPath, field, room,
                 "blocks " + std::to_string(socket.arrayFirstBlock) + " to " + std::to_string(kBlocks - 1), size);
  // Whole pages are enough; the file may end in the middle of a block.
  if (*size % kPageBytes != 0)
    Fail(field, socket.arrayPath + " holds " + std::to_string(*size) + " bytes, not whole " +
                    std::to_string(kPageBytes) + "-byte pages");
  return in;
}

}  // namespace

std::vector<uint8_t> ReadBinaryFile(const std::string& path, const std::string& field, uint64_t maxBytes,
                                    const std::string& room) {
  uint64_t size = 0;
  std::ifstream in = OpenBinary(path, field, maxBytes, room, &size);
  std::vector<uint8_t> data(static_cast<size_t>(size));
  // An empty file gives an empty vector and no error, so a caller that needs contents has to test
  // for it, as LoadImage does.
  if (size > 0 && !in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size)))
    Fail(field, "cannot read " + path);
  return data;
}

bool ParseBlockRange(const std::string& text, uint32_t limit, BlockRange* out, std::string* why) {
  auto number = [](const std::string& s, uint32_t* v) {
    // Ten digits are enough for 4294967295 and keep n below 10^10, far from overflowing 64 bits.
    // Larger ten-digit numbers are caught after the loop. Longer text is refused even if it is
    // only padded with zeros.
    if (s.empty() || s.size() > 10) return false;
    uint64_t n = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    if (n > 0xFFFFFFFFull) return false;
    *v = static_cast<uint32_t>(n);
    return true;
  };
  // Splits at the first colon: "7" gives 7 to 7 and "3:9" gives 3 to 9. In "1:2:3" the second part
  // is "2:3", which fails as a number, and so does the empty part of ":5".
  const size_t colon = text.find(':');
  BlockRange r;
  const bool ok = colon == std::string::npos
                      ? number(text, &r.first) && (r.last = r.first, true)
                      : number(text.substr(0, colon), &r.first) && number(text.substr(colon + 1), &r.last);
  if (!ok) {
    *why = "expected a block range \"A:B\" (first and last block), found " + Quote(text);
    return false;
  }
  if (r.first > r.last) {
    *why = "range " + Quote(text) + " ends before it starts";
    return false;
  }
  // Testing last is enough, because first is known not to be greater. With a limit of 100, "98:99"
  // passes and "98:100" does not.
  if (r.last >= limit) {
    *why = "range " + Quote(text) + " goes beyond block " + std::to_string(limit - 1);
    return false;
  }
  *out = r;
  // The output is written only on success; after a failure *out is unchanged and *why holds the
  // reason.
  return true;
}

const char* OpName(Op op) {
  switch (op) {
    case Op::kErase: return "erase";
    case Op::kBlankCheck: return "blank_check";
    case Op::kProgram: return "program";
    case Op::kVerify: return "verify";
    case Op::kRead: return "read";
    case Op::kIdCheck: return "id_check";
  }
  return "?";
}

// ParsePolicy has these spellings written out on its own, so a changed name must be changed in
// both places.
const char* PolicyName(Policy p) {
  switch (p) {
    case Policy::kSwitchOff: return "switch_off";
    case Policy::kContinue: return "continue";
    case Policy::kStop: return "stop";
  }
  return "?";
}

bool JobSpec::Has(Op op) const {
  for (Op o : ops)
    if (o == op) return true;
  return false;
}

uint8_t JobSpec::PopulatedDutMask() const {
  // Socket 1 takes the highest of the kSockets bits and the last socket takes bit 0. With four
  // sockets, 1 and 3 give 0x08 | 0x02 = 0x0A. The mask is 0 when no socket is populated, which
  // ParseJob uses as its test.
  uint8_t m = 0;
  for (unsigned n = 1; n <= kSockets; ++n)
    if (sockets[n - 1].populated) m = static_cast<uint8_t>(m | 1u << (kSockets - n));
  return m;
}

JobSpec ParseJob(const std::string& jsonText, const std::string& baseDir) {
  FieldPaths paths;
  json doc;
  try {
    // Passed by reference because the parser keeps its callback in a std::function, which would
    // copy the object; the paths read below would then stay empty.
    doc = json::parse(jsonText, std::ref(paths));
  } catch (const json::out_of_range& e) {
    // The one range error of the parser: a number no double holds (1e400).
    std::string what = e.what();
    const size_t q = what.find('\'');
    // Takes what stands between the quotes at the end of the library's message: the length leaves
    // out the opening quote and everything before it, and the closing quote as the last character.
    const std::string number = q == std::string::npos ? "the number" : what.substr(q + 1, what.size() - q - 2);
    Fail(paths.Path(true), number + " is beyond the range of numbers (about -1.8e308 to 1.8e308)");
  } catch (const json::parse_error& e) {
    // e.what() carries the library's own prefix; the position is what helps.
    std::string what = e.what();
    const size_t p = what.find("syntax error");
    // The library counts bytes from 1 and LineCol from 0, hence the step back; a position of 0 is
    // left alone, as it would wrap.
    Fail("", "not valid JSON at " + LineCol(jsonText, e.byte == 0 ? 0 : e.byte - 1) +
                 (p != std::string::npos ? " (" + what.substr(p) + ")" : ""));
  }
  // Checked before any section is read, since by now the document holds only the last of the two
  // values.
  if (!paths.m_duplicate.empty()) Fail(paths.m_duplicate, "given twice");
  if (!doc.is_object()) Fail("", "a job file is a JSON object, found " + TypeName(doc));
  OnlyKeys(doc, "",
           {"settings", "image", "fpga", "sockets", "host", "operations", "failure_policy", "maps", "abort", "expect"});

  JobSpec job;
  // Set before the sections are parsed, because the image and socket parsers resolve file names
  // against it as they go.
  job.baseDir = baseDir;
  if (doc.contains("settings")) ParseSettings(doc["settings"], &job);
  if (doc.contains("image")) ParseImage(doc["image"], &job);
  if (doc.contains("fpga")) ParseFpga(doc["fpga"], &job);
  if (!doc.contains("sockets")) Fail("sockets", "missing (which sockets hold a part)");
  ParseSockets(doc["sockets"], &job);
  if (job.PopulatedDutMask() == 0) Fail("sockets", "no socket holds a part");
  if (doc.contains("host")) ParseHost(doc["host"], &job);
  if (!doc.contains("operations")) Fail("operations", "missing (what the job does)");
  ParseOps(doc["operations"], &job);
  if (doc.contains("failure_policy")) ParsePolicy(doc["failure_policy"], &job);
  if (doc.contains("maps")) ParseMaps(doc["maps"], &job);
  if (doc.contains("abort")) ParseAbort(doc["abort"], &job);
  if (doc.contains("expect")) ParseExpect(doc["expect"], &job);

  // Checked at the end, when both the operations and the image are known. Jobs that only erase,
  // check for blank, read or check the ID may go without an image.
  if ((job.Has(Op::kProgram) || job.Has(Op::kVerify)) && !job.image.given)
    Fail("image", "missing (program and verify need an image)");
  return job;
}

JobSpec LoadJob(const std::string& path) {
  const std::string text = ReadFile(path, "");
  const size_t slash = path.find_last_of('/');
  // File names in the job are relative to the job's own directory: "jobs/a.json" gives the base
  // "jobs", while plain "a.json" gives an empty base and leaves them relative to the working
  // directory.
  JobSpec job = ParseJob(text, slash == std::string::npos ? "" : path.substr(0, slash));
  job.path = path;
  return job;
}

// Makes the same checks as ReadArrayPages, on opening, size and whole pages, but reads no
// contents. A bad file throws JobError.
uint64_t CheckArray(const SocketSpec& socket, unsigned socketNo) {
  uint64_t size = 0;
  OpenArray(socket, socketNo, &size);
  return size;
}

void ReadArrayPages(const SocketSpec& socket, unsigned socketNo,
                    const std::function<void(uint32_t block, uint32_t page, const uint8_t* bytes)>& page) {
  uint64_t size = 0;
  std::ifstream in = OpenArray(socket, socketNo, &size);
  // One buffer serves each page in turn, so the bytes passed to the callback hold only until it
  // returns; a callback that needs them longer has to copy them.
  uint8_t buf[kPageBytes];
  for (uint64_t row = 0; row < size / kPageBytes; ++row) {
    if (!in.read(reinterpret_cast<char*>(buf), kPageBytes))
      Fail("sockets." + std::to_string(socketNo) + ".array", "cannot read " + socket.arrayPath);
    // Erased pages are left out so the part's storage stays sparse.
    if (std::all_of(buf, buf + kPageBytes, [](uint8_t b) { return b == 0xFF; })) continue;
    // Rows count pages from the start of the file: row 0 is page 0 of arrayFirstBlock, and row
    // kPagesPerBlock + 2 is page 2 of the block after it.
    page(socket.arrayFirstBlock + static_cast<uint32_t>(row / kPagesPerBlock),
         static_cast<uint32_t>(row % kPagesPerBlock), buf);
  }
}

}  // namespace nandjob
