#include "tests/support/crashfix.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "tests/support/support.h"

namespace fs = std::filesystem;

namespace dgt {

// --- the host that stops ---

int CrashHost::onCall(const Call& c) {
  switch (c.op) {
    // What the machine is, not what it does: not counted, never failed.
    case kDefaultDrive:
    case kDriveExists:
    case kCountry:
    case kTraceOn:
    case kScreen:
    case kReadWord:
    case kLockGroup:
    case kUnlockGroups:
      return 0;
    default:
      break;
  }
  ++calls;
  if (keepLog) log.push_back(c.text());
  if (stopAt <= 0 || calls < stopAt) return 0;
  return c.op == kCrtRemove ? 13 : 31;
}

// Neither screen output nor prompts are counted, so a change in the texts does not move the call
// at which a run stops.
void CrashHost::screen(const char* b, size_t n, bool) { screenBytes.append(b, n); }

host::WordRead CrashHost::readWord(char* b, size_t cap) {
  if (cap > 0) b[0] = '\0';
  return host::WordRead::kEnd;
}

// --- trees ---

Tree snap(const std::string& dir) {
  Tree t;
  std::error_code ec;
  // With the error code the walk ends at an error instead of throwing: a missing directory gives
  // an empty tree, and an error midway gives the files met so far.
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file()) t[fs::relative(it->path(), dir).generic_string()] = readFile(it->path());
  }
  return t;
}

void lay(const std::string& dir, const Tree& t) {
  for (const auto& [rel, bytes] : t) writeFile(dir + "/" + rel, bytes);
}

// --- the check ---

const char* faultName(Fault f) {
  switch (f) {
    case Fault::kIndex: return "index";
    case Fault::kNoData: return "no data";
    case Fault::kBadData: return "bad data";
    case Fault::kFlag: return "flag";
    case Fault::kEntry: return "entry";
    case Fault::kChanged: return "changed";
    case Fault::kLost: return "lost";
    case Fault::kLinks: return "links";
  }
  return "?";
}

std::string baseOf(const std::string& p) {
  size_t s = p.rfind('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}
std::string dirOf(const std::string& p) {
  size_t s = p.rfind('/');
  return s == std::string::npos ? "" : p.substr(0, s + 1);
}

namespace {

// The temporary drawing file, and the new index or group control file
// under the name it is written as before it is renamed into place.
bool isTmp(const std::string& p) {
  const std::string b = baseOf(p);
  return b == "QXTMPDRW.XXX" || (b.size() > 4 && b.compare(b.size() - 4, 4, ".NEW") == 0);
}
bool isData(const std::string& p) {
  const std::string b = baseOf(p);
  return b.size() == 12 && b.compare(0, 2, "QX") == 0 && b.compare(8, 4, ".XXX") == 0;
}
bool isIx(const std::string& p) {
  const std::string b = baseOf(p);
  return !isData(p) && b.size() > 6 && b.compare(b.size() - 6, 6, "00.XXX") == 0;
}

// Past the end this gives 0, which a chain walk would take for a proper end. The walks therefore
// test that a record lies within the file before they read its links.
int at16(const std::string& f, size_t off) { return f.size() >= off + 2 ? get16(f, off) : 0; }

// A chain from head as far as it walks: records of 1 .. ixnext - 1 within
// the file, each met once, each naming its predecessor. why is left empty
// when the walk ends cleanly at tail.
std::vector<int> walk(const std::string& ix, int head, int tail, std::string& why) {
  std::vector<int> out;
  why.clear();
  const int next = at16(ix, 8);
  std::set<int> seen;
  int prev = 0;
  for (int r = head; r != 0;) {
    // Record r ends at byte (r + 1) * 32, so record 2 needs a file of at least 96 bytes. The range
    // is tested first, so a negative link never reaches the size sum.
    if (r < 1 || r >= next || static_cast<size_t>(r + 1) * 32 > ix.size()) {
      why = "link " + std::to_string(prev) + " -> " + std::to_string(r) + " outside the index";
      return out;
    }
    if (!seen.insert(r).second) {
      why = "record " + std::to_string(r) + " met twice";
      return out;
    }
    // The first record has to link back to 0, the starting value of prev.
    if (at16(ix, static_cast<size_t>(r) * 32 + 2) != prev) {
      why = "record " + std::to_string(r) + " links back to " +
            std::to_string(at16(ix, static_cast<size_t>(r) * 32 + 2)) + ", not " + std::to_string(prev);
      return out;
    }
    out.push_back(r);
    prev = r;
    r = at16(ix, static_cast<size_t>(r) * 32);
  }
  // For an empty chain prev is still 0, so the tail must be 0 as well.
  if (prev != tail) why = "walk ends at " + std::to_string(prev) + ", tail says " + std::to_string(tail);
  return out;
}

struct Ent {
  std::string dos, flag;
};

// The live entries as the listing of the commands hands them out: nothing
// when the header counts no entry or has no tail; else from ixhead along
// the forward links, each link naming 0 or a record below ixnext, no more
// entries than records in use. why is left empty when the listing reaches
// the end of the chain, else it says where the listing fails.
std::vector<int> listed(const std::string& ix, std::string& why) {
  std::vector<int> out;
  why.clear();
  if (ix.size() < 32) {
    why = "header cut off";
    return out;
  }
  // An empty listing is not a failure here. If the header still has a head, ixCheck finds the
  // disagreement through walk and the ixcont comparison.
  if (at16(ix, 10) == 0 || at16(ix, 2) == 0) return out;
  // Both the highest record allowed and the limit on entries: ixnext 4 gives 3, and ixnext 1 gives
  // 0, which leaves only an empty chain valid.
  const int most = std::min(std::max(at16(ix, 8) - 1, 0), 1023);
  const int head = at16(ix, 0);
  if (head < 0 || head > most) {
    why = "ixhead " + std::to_string(head) + " outside the records in use";
    return out;
  }
  // An entry is handed out only when its forward link is sound too.
  for (int r = head; r != 0;) {
    // This is what ends a ring, as no record is remembered here. With ixnext 4 and records 1 and 2
    // linking to each other, the result is 1, 2, 1 and then the failure, so the result can hold a
    // record twice.
    if (static_cast<int>(out.size()) >= most) {
      why = "more entries than records in use";
      return out;
    }
    if (static_cast<size_t>(r + 1) * 32 > ix.size()) {
      why = "record " + std::to_string(r) + " cut off";
      return out;
    }
    const int next = at16(ix, static_cast<size_t>(r) * 32);
    // The test comes before the push: if 1 links to 2 and 2 links outside, only 1 is listed.
    if (next < 0 || next > most) {
      why = "link " + std::to_string(r) + " -> " + std::to_string(next) + " outside the records in use";
      return out;
    }
    out.push_back(r);
    r = next;
  }
  return out;
}

// Live entries as far as the listing reaches: name -> DOS name and flag.
std::map<std::string, Ent> liveOf(const std::string& ix) {
  // The reason for a short listing is dropped, since ixCheck reports it for the same image. A name
  // listed twice keeps its last entry. The substr calls stay in range because listed returns only
  // records that lie wholly in the file.
  std::map<std::string, Ent> out;
  std::string why;
  for (int r : listed(ix, why)) {
    const size_t o = static_cast<size_t>(r) * 32;
    out[ix.substr(o + 4, 20)] = {ix.substr(o + 24, 6), ix.substr(o + 30, 2)};
  }
  return out;
}

const std::string* in(const Tree& t, const std::string& p) {
  auto it = t.find(p);
  return it != t.end() ? &it->second : nullptr;
}

// Two missing files are the same; a missing file and an empty one are not.
bool same(const std::string* a, const std::string* b) {
  return a == nullptr ? b == nullptr : b != nullptr && *a == *b;
}

}  // namespace

std::vector<int> listedRecords(const std::string& ix, std::string& why) { return listed(ix, why); }

// Faults that spoil the listing or the next add come out as kIndex, those in the bookkeeping alone
// as kLinks; one damaged link can give both. A short header or an ixnext outside 1 to 1024 ends
// the check at once, because the later steps use ixnext as their bound.
std::vector<Found> ixCheck(const std::string& ix) {
  std::vector<Found> out;
  auto bad = [&](Fault f, const std::string& why) { out.push_back({f, why, ""}); };
  if (ix.size() < 32) {
    bad(Fault::kIndex, "shorter than its header");
    return out;
  }
  const int next = at16(ix, 8);
  if (next < 1 || next > 1024) {
    bad(Fault::kIndex, "ixnext " + std::to_string(next));
    return out;
  }
  std::string why;
  const std::vector<int> seen = listed(ix, why);
  if (!why.empty()) bad(Fault::kIndex, "listing: " + why);
  // The free chain as the next drawing added takes from it: forward from
  // idhead. A record that is on it and listed too would be given to a new
  // drawing while it still holds an old one.
  std::set<int> on(seen.begin(), seen.end());
  std::set<int> spare;
  // Looser than walk: back links and idtail are ignored, and the insert ends a ring.
  for (int r = at16(ix, 4); r >= 1 && r < next && spare.insert(r).second;) {
    if (on.count(r)) bad(Fault::kIndex, "record " + std::to_string(r) + " listed and free");
    if (static_cast<size_t>(r + 1) * 32 > ix.size()) break;
    r = at16(ix, static_cast<size_t>(r) * 32);
  }

  // Bookkeeping that the listing does not read.
  if (ix.size() < static_cast<size_t>(next) * 32) bad(Fault::kLinks, "records below ixnext cut off");
  // walk stops at the first bad back link, so one fault can bring a second. If the last of three
  // records links back wrongly, the live chain counts 2 against an ixcont of 3.
  const std::vector<int> live = walk(ix, at16(ix, 0), at16(ix, 2), why);
  if (!why.empty()) bad(Fault::kLinks, "live chain: " + why);
  const std::vector<int> freed = walk(ix, at16(ix, 4), at16(ix, 6), why);
  if (!why.empty()) bad(Fault::kLinks, "free chain: " + why);
  if (static_cast<int>(live.size()) != at16(ix, 10)) {
    bad(Fault::kLinks, "ixcont " + std::to_string(at16(ix, 10)) + ", live chain " + std::to_string(live.size()));
  }
  std::set<int> chained(live.begin(), live.end());
  chained.insert(freed.begin(), freed.end());
  for (int r = 1; r < next; ++r) {
    // The looser walks count too. Otherwise a single bad back link would report the records behind
    // it as being on no chain.
    if (!chained.count(r) && !on.count(r) && !spare.count(r)) {
      bad(Fault::kLinks, "record " + std::to_string(r) + " on no chain");
    }
  }
  // Only records that walk accepted are looked at, so they lie within the file and substr cannot
  // throw.
  for (int r : freed) {
    const size_t o = static_cast<size_t>(r) * 32;
    if (ix.substr(o + 4, 20) != std::string(20, ' ') || ix.substr(o + 30, 2) != "N1") {
      bad(Fault::kLinks, "free record " + std::to_string(r) + " still names a drawing");
    }
  }
  return out;
}

// Goes through the paths of all three trees, so files that vanished and files that appeared are
// both seen. An index may mix old and new entries, provided each entry fits one of the two states
// together with its data file; other files must match one state as a whole.
std::vector<Found> crashCheck(const Tree& before, const Tree& after, const Tree& got) {
  std::vector<Found> out;
  std::set<std::string> paths;
  for (const Tree* t : {&before, &after, &got}) {
    for (const auto& [p, b] : *t) paths.insert(p);
  }
  for (const std::string& p : paths) {
    if (isTmp(p)) continue;
    const std::string* b = in(before, p);
    const std::string* a = in(after, p);
    const std::string* g = in(got, p);
    const bool existed = b != nullptr;
    auto bad = [&](Fault f, const std::string& text, bool kept = false) {
      out.push_back({f, text, p, existed, kept});
    };
    // Empty for anything but an index, so the loop over bl below does nothing for other files.
    const auto bl = b && isIx(p) ? liveOf(*b) : std::map<std::string, Ent>{};
    const auto al = a && isIx(p) ? liveOf(*a) : std::map<std::string, Ent>{};
    // Listed before and after under one DOS name: the run keeps the drawing.
    auto kept = [&](const std::string& name, const std::string& dos) {
      auto bi = bl.find(name);
      auto ai = al.find(name);
      return bi != bl.end() && ai != al.end() && bi->second.dos == dos && ai->second.dos == dos;
    };
    const auto gl = g && isIx(p) ? liveOf(*g) : std::map<std::string, Ent>{};
    for (const auto& [name, e] : bl) {
      auto gi = gl.find(name);
      // A kept drawing listed under another DOS name is lost as well, and the entry loop further
      // down then reports that new pairing as kEntry. If the index itself is gone, its kept
      // drawings are reported here and the file as missing below.
      if (kept(name, e.dos) && (gi == gl.end() || gi->second.dos != e.dos)) {
        bad(Fault::kLost, p + " \"" + name + "\" QX" + e.dos + " not listed", true);
      }
    }
    if (!isIx(p) || g == nullptr) {
      // Whole files only: as before or as after the run.
      if (!same(g, b) && !same(g, a)) {
        bad(Fault::kChanged, p + (g == nullptr ? " missing" : b == nullptr && a == nullptr
                                                               ? " appeared"
                                                               : " neither old nor new"));
      }
      continue;
    }
    if (b == nullptr && a == nullptr) bad(Fault::kChanged, p + " appeared");
    for (const Found& f : ixCheck(*g)) bad(f.kind, p + ": " + f.text);
    for (const auto& [name, e] : gl) {
      const std::string what = p + " \"" + name + "\" QX" + e.dos;
      auto bi = bl.find(name);
      auto ai = al.find(name);
      // Name and DOS name must both agree; a known name pointing at another data file belongs to
      // neither state.
      const bool inB = bi != bl.end() && bi->second.dos == e.dos;
      const bool inA = ai != al.end() && ai->second.dos == e.dos;
      const bool keep = inB && inA;
      if (!inB && !inA) {
        bad(Fault::kEntry, what);
        continue;
      }
      const std::string data = dirOf(p) + "QX" + e.dos + ".XXX";
      const std::string* gd = in(got, data);
      if (gd == nullptr) {
        bad(Fault::kNoData, what, keep);
        continue;
      }
      // Entry and data must come from the same state. An entry that only the finished run lists
      // does not pass with the bytes its data file had before. gd is not null here, so a state
      // without the file cannot match.
      const bool okB = inB && same(gd, in(before, data));
      const bool okA = inA && same(gd, in(after, data));
      if (!okB && !okA) {
        bad(Fault::kBadData, what, keep);
      } else if (!(okB && e.flag == bi->second.flag) && !(okA && e.flag == ai->second.flag)) {
        bad(Fault::kFlag, what + " flag \"" + e.flag + "\" with its " + (okB ? "old" : "new") + " data",
            keep);
      }
    }
  }
  return out;
}

}  // namespace dgt
