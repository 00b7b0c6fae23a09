// The store checker (store/check.h).
//
// One group at a time: the group control file, then each user's index with
// its two chains and its drawings' data files, then the group directory's
// other files. A repair pass works from what the check found and is followed
// by a second check; a problem counts as repaired when the second check no
// longer finds it.
//
// Repairs, each with its one safe answer:
// - an index whose live (or free) chain can be followed cleanly one way from
//   ixhead to ixtail, or whose listing runs cleanly past ixtail, gets the
//   other way's links and the header fields (ixhead, ixtail, ixcont, ixnext,
//   idhead, idtail) written to match that chain; the records first, the
//   header last, as the chain routines write;
// - a record below ixnext on neither chain whose data file does not exist
//   goes onto the free chain (idichn); one that still holds a drawing's name
//   (a removal stopped after unlinking it) is first put back on the live
//   chain and taken off as the delete does (ixichn, ixochn);
// - a live entry whose data file is missing holds nothing that could still
//   be listed, copied or deleted: it is taken off (ixochn, idichn). Two
//   stopped runs leave one: an add (the entry is made before the temporary
//   file is renamed into the data file; then it is the live tail and the
//   temporary file holds a drawing of its PN,FN, and removing that file
//   afterwards gives the state before the add) and a delete (the data file
//   is removed before the entry);
// - an index with no drawing at all (an add stopped right after the user was
//   registered) is removed with the user's slot, as the delete command
//   removes a user whose last drawing went;
// - a slot whose user has no index is freed (drmsdl), as the delete command
//   frees it right after removing the index of the user's last drawing;
// - gcucnt is recounted (drmuar); a leftover temporary drawing file, and a
//   new index or control file (.NEW) that was never renamed into place, are
//   removed.
// Everything else is reported and left as it is.
#include "store/check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "host/codepage.h"
#include "host/host.h"
#include "store/dosfile.h"
#include "store/index.h"
#include "store/names.h"
#include "store/records.h"
#include "store/registry.h"
#include "store/storepath.h"

namespace {

// The names of the entries of the directory dir (a DOS path), as the host
// lists them; false when it cannot be listed.
bool lister(const std::string& dir, std::vector<std::string>& names) {
  return host::current().listDir(dir.c_str(), names) == 0;
}

// --- paths of the store (the one place the checker builds them) ---

std::string storeRootPath(char drive) { return std::string(1, drive) + ":\\" + kStoreRootName; }
std::string groupPath(char drive, const std::string& g) { return storeRootPath(drive) + "\\" + g; }
std::string inGrp(char drive, const std::string& g, const std::string& file) {
  return groupPath(drive, g) + "\\" + file;
}
std::string ixName(const std::string& user) { return user + kIndexNameEnd; }
std::string datName(const char* dos) {
  return kDataNameStart + std::string(dos, 6) + kStoreExtension;
}
constexpr const char* kCtlName = kControlFileName;
constexpr const char* kTmpName = kTempFileName;

// A path as the file services take it: a buffer with room for the NUL.
struct Dpath {
  explicit Dpath(const std::string& s) : b(s.begin(), s.end()) { b.push_back('\0'); }
  char* p() { return b.data(); }
  int16_t n() const { return static_cast<int16_t>(b.size() - 1); }
  std::vector<char> b;
};

// --- reading store files (only ever opened for reading here) ---

// The whole file into bytes, in chunks small enough for a 16-bit short-read
// status; at most limit bytes. 0, or the DOS status of the open or a read.
int16_t readWholeFile(const std::string& path, std::string& bytes, size_t limit) {
  Dpath d(path);
  int16_t h = d.n(), st = 0;
  bytes.clear();
  openReadOnly(d.p(), h, st);
  if (st != 0) return st;
  constexpr int16_t kChunk = 16384;
  char buf[kChunk];
  int16_t rst = 0;
  while (bytes.size() < limit) {
    dmufir(h, buf, kChunk, rst);
    if (rst == 0) {
      bytes.append(buf, kChunk);
      continue;
    }
    if (rst >= 100) {
      bytes.append(buf, static_cast<size_t>(rst - 100));
      rst = 0;
    }
    break;
  }
  dmufic(h, st);
  if (bytes.size() > limit) bytes.resize(limit);
  return rst;
}

// Whether a file exists: 0 yes, 2 (or 3) no, another DOS error when that
// cannot be told.
int16_t there(const std::string& path) {
  Dpath d(path);
  int16_t attr = 0, st = 0;
  dmuchm(d.p(), d.n(), kAttrGet, attr, st);
  return st;
}
bool isDir(const std::string& path) {
  Dpath d(path);
  int16_t attr = 0, st = 0;
  dmuchm(d.p(), d.n(), kAttrGet, attr, st);
  return st == 0 && (attr & 0x10) != 0;
}

// The first bytes (up to n) and the length of a data file. 0, or the DOS
// status of the open.
int16_t readFileHead(const std::string& path, std::string& head, size_t n, int32_t& length) {
  Dpath d(path);
  int16_t h = d.n(), st = 0;
  head.assign(n, '\0');
  length = -1;
  openReadOnly(d.p(), h, st);
  if (st != 0) return st;
  dmufir(h, head.data(), static_cast<int16_t>(n), st);
  if (st >= 100) head.resize(static_cast<size_t>(st - 100));
  else if (st != 0) head.clear();
  int16_t sst = 0;
  dmulsk(h, kSeekEnd, 0, length, sst);
  dmufic(h, sst);
  return 0;
}

// The length of a drawing record whose first bytes are head: the header,
// then the body of 4 * (A + B) bytes, A and B its first two words (unsigned
// 16-bit) - what the restore reads; -1 when head ends before them.
int64_t bodyEnd(const std::string& head) {
  if (head.size() < size_t{kHeaderSize} + 4) return -1;
  const auto cnt = [&](size_t off) {
    return static_cast<uint32_t>(static_cast<unsigned char>(head[off]) |
                                 (static_cast<unsigned char>(head[off + 1]) << 8));
  };
  return kHeaderSize + 4 * int64_t(cnt(kHeaderSize) + cnt(kHeaderSize + 2));
}

std::string upper(std::string s) { return host::codepage::upcased(s); }
std::string trimmed(const char* s, size_t n) {
  std::string t(s, n);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
  return t;
}
std::string shown(const char* name20) { return "\"" + trimmed(name20, 20) + "\""; }

// --- the index of one user ---

bool freedEntry(const IxEntry& e) {
  for (char c : e.idxpfn) {
    if (c != ' ') return false;
  }
  return e.idxflg[0] == 'N' && e.idxflg[1] == '1';
}

struct Index {
  std::string path, user;
  int slot = 0;
  IxHeader h{};
  std::vector<IxEntry> r;  // r[0] unused; records 1 .. nrec of the file
  int nrec = 0;
  bool empty = false;  // an index without a drawing or a record holding one
  int listed = 0;      // drawings the listing hands out
  bool valid(int n) const { return n >= 1 && n < h.ixnext && n <= nrec && n <= kIxMaxRec; }
};

// One way along a chain: the records met, and why the walk ended.
struct Walk {
  enum End { kZero, kBadLink, kCycle, kFreed, kBusy } end = kZero;
  std::vector<int16_t> recs;
  int16_t stop = 0;  // the link that ended it (kBadLink, kCycle, kFreed, kBusy)
  bool backOk = true;  // every record's other link names its neighbour on the walk
};

// Walks a chain from start forward (or backward). live: a freed entry ends
// the walk (kFreed); free chain: an entry holding a drawing ends it (kBusy).
Walk walk(const Index& x, int16_t start, bool fwd, bool live) {
  Walk w;
  std::set<int16_t> seen;
  int16_t prev = 0;
  for (int16_t n = start; n != 0;) {
    if (!x.valid(n)) {
      w.end = Walk::kBadLink;
      w.stop = n;
      return w;
    }
    if (!seen.insert(n).second) {
      w.end = Walk::kCycle;
      w.stop = n;
      return w;
    }
    const IxEntry& e = x.r[static_cast<size_t>(n)];
    if (live == freedEntry(e)) {
      w.end = live ? Walk::kFreed : Walk::kBusy;
      w.stop = n;
      return w;
    }
    if ((fwd ? e.idxbak : e.idxfor) != prev) w.backOk = false;
    w.recs.push_back(n);
    prev = n;
    n = fwd ? e.idxfor : e.idxbak;
  }
  return w;
}

// A chain's records in order from head to tail that can be trusted, and
// whether there is one: see the rules in the file comment.
struct Chain {
  bool sure = false;
  std::vector<int16_t> order;
};

Chain trust(const Index& x, bool live) {
  const int16_t head = live ? x.h.ixhead : x.h.idhead;
  const int16_t tail = live ? x.h.ixtail : x.h.idtail;
  Chain c;
  if (head == 0 && tail == 0) {
    c.sure = true;
    return c;
  }
  const Walk f = walk(x, head, true, live);
  const Walk b = walk(x, tail, false, live);
  // A freed entry at an end of the live chain is an entry whose removal
  // stopped before the header was written: it is no part of the chain.
  const bool headFreed = f.end == Walk::kFreed && f.recs.empty();
  const bool tailFreed = b.end == Walk::kFreed && b.recs.empty();
  const bool fclean = f.end == Walk::kZero;
  const bool bclean = b.end == Walk::kZero && !b.recs.empty() && (b.recs.back() == head || headFreed);
  auto has = [](const std::vector<int16_t>& v, int16_t n) {
    return std::find(v.begin(), v.end(), n) != v.end();
  };
  auto take = [&](std::vector<int16_t> order) {
    c.sure = true;
    c.order = std::move(order);
  };
  if (fclean && !f.recs.empty() && f.recs.back() == tail) {
    take(f.recs);
  } else if (tailFreed && (fclean || (f.end == Walk::kFreed && f.stop == tail))) {
    take(f.recs);
  } else if (bclean && std::all_of(f.recs.begin(), f.recs.end(),
                                   [&](int16_t n) { return has(b.recs, n); })) {
    take(std::vector<int16_t>(b.recs.rbegin(), b.recs.rend()));
  } else if (fclean && has(f.recs, tail)) {
    // The chain runs on past ixtail: an append whose header was not written.
    take(f.recs);
  } else if ((f.end == Walk::kFreed || f.end == Walk::kBadLink || f.end == Walk::kBusy) &&
             !f.recs.empty() && f.recs.back() == tail) {
    // The last record links on to a record that is not part of the chain.
    take(f.recs);
  } else if (live && f.end == Walk::kFreed && b.end == Walk::kFreed && f.stop == b.stop &&
             std::none_of(f.recs.begin(), f.recs.end(), [&](int16_t n) { return has(b.recs, n); })) {
    // Both ways meet the same freed entry: a removal that freed the record
    // and stopped before its neighbours were linked past it.
    std::vector<int16_t> order = f.recs;
    order.insert(order.end(), b.recs.rbegin(), b.recs.rend());
    take(order);
  }
  return c;
}

// --- collecting problems ---

struct Found {
  std::vector<ChkProblem>& out;
  void add(const std::string& file, int rec, ChkKind k, const std::string& text) {
    out.push_back(ChkProblem{file, rec, k, text, false});
  }
};

std::string num(long v) { return std::to_string(v); }

struct UserSlot {
  int slot;
  std::string name;
};

// What the checker found out about a group that its repair needs.
struct GroupState {
  std::vector<Index> ixs;
  std::set<std::string> liveDos;   // DOS names of the listed drawings
  std::set<std::string> namedDos;  // DOS names of every entry that holds a drawing
  std::vector<UserSlot> noIndex;  // used slots whose user has no index
  bool tmpThere = false;
  std::string tmpName;  // PN,FN in the temporary file's header, upper case
  std::set<std::string> newFiles;  // new indexes or control files never renamed into place
};

// The checks of one chain; the trusted order (if any) in c.
void chainProblems(const Index& x, bool live, Found& f, const Chain& c) {
  const char* which = live ? "live" : "free";
  const int16_t head = live ? x.h.ixhead : x.h.idhead;
  const int16_t tail = live ? x.h.ixtail : x.h.idtail;
  const std::string hn = live ? "ixhead" : "idhead";
  const std::string tn = live ? "ixtail" : "idtail";
  if ((head == 0) != (tail == 0)) {
    f.add(x.path, 0, ChkKind::kHeader,
          hn + " is " + num(head) + " but " + tn + " is " + num(tail) + ": both or neither must be 0");
  }
  if (head == 0 && tail == 0) return;
  const Walk fw = walk(x, head, true, live);
  const Walk bw = walk(x, tail, false, live);
  const int16_t flast = fw.recs.empty() ? 0 : fw.recs.back();
  switch (fw.end) {
    case Walk::kBadLink:
      f.add(x.path, flast, ChkKind::kChain,
            (flast == 0 ? hn : "record " + num(flast)) + " names record " + num(fw.stop) +
                " of the " + which + " chain, which is not a record of the index");
      break;
    case Walk::kCycle:
      f.add(x.path, fw.stop, ChkKind::kChain,
            std::string("the ") + which + " chain runs in a cycle at record " + num(fw.stop));
      break;
    case Walk::kFreed:
      f.add(x.path, fw.stop, ChkKind::kChain,
            "record " + num(fw.stop) + " on the live chain is a freed entry");
      break;
    case Walk::kBusy:
      f.add(x.path, fw.stop, ChkKind::kChain,
            "record " + num(fw.stop) + " on the free chain holds drawing " +
                shown(x.r[static_cast<size_t>(fw.stop)].idxpfn));
      break;
    case Walk::kZero:
      if (flast != tail) {
        f.add(x.path, 0, ChkKind::kHeader,
              std::string("the ") + which + " chain's forward links end at record " + num(flast) +
                  ", " + tn + " names record " + num(tail));
      }
      break;
  }
  if (!fw.backOk) {
    f.add(x.path, flast, ChkKind::kChain,
          std::string("the back links of the ") + which +
              " chain do not match its forward links");
  }
  if (bw.end == Walk::kBadLink || bw.end == Walk::kCycle ||
      (bw.end == Walk::kZero && (bw.recs.empty() || bw.recs.back() != head)) ||
      bw.recs.size() != fw.recs.size()) {
    f.add(x.path, tail, ChkKind::kChain,
          std::string("the back links of the ") + which + " chain reach " + num(long(bw.recs.size())) +
              " records from " + tn + ", the forward links " + num(long(fw.recs.size())) +
              " from " + hn);
  }
  if (live && fw.end == Walk::kZero && fw.recs.size() != static_cast<size_t>(x.h.ixcont)) {
    f.add(x.path, 0, ChkKind::kHeader,
          "ixcont is " + num(x.h.ixcont) + ", the live chain holds " +
              num(long(fw.recs.size())) + " entries");
  }
  (void)c;
}

// Reads and checks one user's index; x receives it. false when it could
// not be read.
bool checkIndex(char drive, const std::string& g, Index& x, Found& f, GroupState& gs) {
  std::string bytes;
  const int16_t st = readWholeFile(x.path, bytes, size_t{kIxRecLen} * (kIxMaxRec + 2));
  if (st == kDosNoFile) return false;  // reported by the caller (a slot without index)
  if (st != 0) {
    f.add(x.path, -1, ChkKind::kRead, "the index cannot be read (DOS status " + num(st) + ")");
    return false;
  }
  if (bytes.size() < sizeof(IxHeader)) {
    // Nothing of it can name a drawing (a creation that stopped part-way).
    f.add(x.path, 0, ChkKind::kHeader,
          "the index holds " + num(long(bytes.size())) + " bytes, less than its header");
    x.empty = true;
    return true;
  }
  std::memcpy(&x.h, bytes.data(), sizeof x.h);
  x.nrec = static_cast<int>(bytes.size() / kIxRecLen) - 1;
  if (bytes.size() % kIxRecLen != 0) {
    f.add(x.path, x.nrec + 1, ChkKind::kHeader,
          "the file ends inside record " + num(x.nrec + 1));
  }
  if (x.nrec > kIxMaxRec) {
    f.add(x.path, kIxMaxRec + 1, ChkKind::kHeader, "the file holds records past 1023");
    x.nrec = kIxMaxRec;
  }
  x.r.assign(static_cast<size_t>(x.nrec) + 1, IxEntry{});
  for (int n = 1; n <= x.nrec; ++n) {
    std::memcpy(&x.r[static_cast<size_t>(n)], bytes.data() + size_t(n) * kIxRecLen, kIxRecLen);
  }
  const IxHeader& h = x.h;
  if (h.ixnext < 1 || h.ixnext - 1 > x.nrec) {
    f.add(x.path, 0, ChkKind::kHeader,
          "ixnext is " + num(h.ixnext) + " but the file holds " + num(x.nrec) + " records");
  }
  if (h.ixusno != x.slot) {
    f.add(x.path, 0, ChkKind::kControl,
          "ixusno is " + num(h.ixusno) + " but user " + x.user + " has slot " + num(x.slot) +
              " in " + kCtlName);
  }
  const Chain live = trust(x, true);
  const Chain free = trust(x, false);
  chainProblems(x, true, f, live);
  chainProblems(x, false, f, free);

  std::set<int16_t> onLive, onFree;
  for (bool lv : {true, false}) {
    const int16_t hd = lv ? h.ixhead : h.idhead, tl = lv ? h.ixtail : h.idtail;
    for (const Walk& w : {walk(x, hd, true, lv), walk(x, tl, false, lv)}) {
      for (int16_t n : w.recs) (lv ? onLive : onFree).insert(n);
    }
  }
  for (int16_t n : onLive) {
    if (onFree.count(n) != 0) {
      f.add(x.path, n, ChkKind::kChain, "record " + num(n) + " is on both chains");
    }
  }
  const int top = std::min<int>(h.ixnext - 1, x.nrec);
  for (int n = 1; n <= top; ++n) {
    if (onLive.count(int16_t(n)) != 0 || onFree.count(int16_t(n)) != 0) continue;
    const IxEntry& e = x.r[static_cast<size_t>(n)];
    f.add(x.path, n, ChkKind::kLoose,
          "record " + num(n) + " is on neither chain" +
              (freedEntry(e) ? std::string(" (a freed entry)") : " and holds drawing " + shown(e.idxpfn)));
  }
  // DOS names: every record below ixnext gives its name to a path one day.
  for (int n = 1; n <= top; ++n) {
    const IxEntry& e = x.r[static_cast<size_t>(n)];
    if (!isDosName(e.idxdos, 6)) {
      f.add(x.path, n, ChkKind::kName,
            "record " + num(n) + " has the DOS name \"" + std::string(e.idxdos, 6) +
                "\", which is no DOS name");
    }
  }

  // The drawings: the listing's records, as far as the listing gets.
  const Walk listed = walk(x, h.ixhead, true, true);
  x.listed = static_cast<int>(listed.recs.size());
  for (int16_t n : listed.recs) {
    const IxEntry& e = x.r[static_cast<size_t>(n)];
    if (!isDosName(e.idxdos, 6)) continue;
    const std::string dos(e.idxdos, 6);
    const std::string dp = inGrp(drive, g, datName(e.idxdos));
    if (!gs.liveDos.insert(dos).second) {
      f.add(x.path, n, ChkKind::kData,
            "drawing " + shown(e.idxpfn) + " names data file " + datName(e.idxdos) +
                ", which another drawing of the group names too");
    }
    std::string head;
    int32_t length = -1;
    const int16_t rs = readFileHead(dp, head, kHeaderSize + 8, length);
    if (rs == 2 || rs == 3) {
      // Say what left it: an add makes the entry first and renames the
      // temporary file into the data file last; a delete removes the data
      // file first and the entry after it.
      const bool add = n == h.ixtail && gs.tmpThere && upper(std::string(e.idxpfn, 20)) == gs.tmpName;
      f.add(x.path, n, ChkKind::kData,
            "the data file " + datName(e.idxdos) + " of drawing " + shown(e.idxpfn) + " is missing" +
                (add ? "; the temporary drawing file holds it: an add stopped before its rename"
                     : "; the entry is all that is left of it (a delete removes the data file first)"));
      continue;
    }
    if (rs != 0) {
      f.add(dp, -1, ChkKind::kRead, "the data file cannot be read (DOS status " + num(rs) + ")");
      continue;
    }
    if (head.size() < size_t{kHeaderSize}) {
      f.add(dp, -1, ChkKind::kData,
            "the data file of drawing " + shown(e.idxpfn) + " holds " + num(length) +
                " bytes, less than its header");
      continue;
    }
    if (head.size() < size_t{kHeaderSize} + 8) {
      f.add(dp, -1, ChkKind::kLength,
            "the data file of drawing " + shown(e.idxpfn) + " ends before the counts of its body");
    }
    DrmcmRec hdr{};
    std::memcpy(&hdr, head.data(), kHeaderSize);
    const int64_t want = bodyEnd(head);
    if (want >= 0 && length != want) {
      f.add(dp, -1, ChkKind::kLength,
            "the data file of drawing " + shown(e.idxpfn) + " holds " + num(length) +
                " bytes; the counts of its body make " + num(long(want)));
    }
    if (std::memcmp(hdr.idxdos, e.idxdos, 6) != 0) {
      f.add(dp, -1, ChkKind::kData,
            "the header of the data file names the DOS name \"" + std::string(hdr.idxdos, 6) +
                "\", its index entry " + dos);
    }
  }
  // Data files under the DOS names of freed records. A drawing's entry
  // names its data file also when the chains have lost it (reported above).
  for (int n = 1; n <= top; ++n) {
    const IxEntry& e = x.r[static_cast<size_t>(n)];
    if (!isDosName(e.idxdos, 6)) continue;
    if (onLive.count(int16_t(n)) != 0 || !freedEntry(e)) {
      gs.namedDos.insert(std::string(e.idxdos, 6));
      continue;
    }
    if (there(inGrp(drive, g, datName(e.idxdos))) == 0 &&
        gs.namedDos.count(std::string(e.idxdos, 6)) == 0) {
      f.add(inGrp(drive, g, datName(e.idxdos)), -1, ChkKind::kStray,
            "the data file of record " + num(n) + " of " + ixName(x.user) +
                ", which holds no live drawing, is there");
    }
  }
  // No record of the file names a drawing, whatever the header says (an
  // add to a new index writes the header before record 1).
  bool names = false;
  for (int n = 1; n <= x.nrec; ++n) names = names || !freedEntry(x.r[static_cast<size_t>(n)]);
  if (!names) {
    x.empty = true;
    f.add(x.path, 0, ChkKind::kHeader,
          "the index holds no drawing; an index exists only while its user has drawings");
  }
  return true;
}

// --- repairs of one index ---

// Writes whole records and the header of an index in place, records first.
bool writeIndexRecords(const std::string& path, const std::map<int16_t, IxEntry>& recs,
                       const IxHeader* h) {
  Dpath d(path);
  int16_t hd = d.n(), st = 0;
  dmufio(d.p(), hd, st);
  if (st != 0) return false;
  bool ok = true;
  auto put = [&](int16_t n, const void* rec) {
    int32_t pos = -1;
    dmulsk(hd, kSeekStart, recordOffset(n), pos, st);
    if (st != 0 || pos != recordOffset(n)) return false;
    dmufiw(hd, rec, kIxRecLen, st);
    return st == 0;
  };
  for (const auto& [n, e] : recs) ok = ok && put(n, &e);
  if (ok && h != nullptr) ok = put(0, h);
  int16_t cst = 0;
  dmufic(hd, cst);
  return ok && cst == 0;
}

// Makes the links of a trusted chain and the header agree with it.
void fixChains(Index& x) {
  const Chain live = trust(x, true);
  const Chain free = trust(x, false);
  std::map<int16_t, IxEntry> recs;
  IxHeader h = x.h;
  bool headerChanged = false;
  auto apply = [&](const Chain& c, bool lv) {
    if (!c.sure) return;
    for (size_t i = 0; i < c.order.size(); ++i) {
      const int16_t n = c.order[i];
      IxEntry e = recs.count(n) ? recs[n] : x.r[static_cast<size_t>(n)];
      const int16_t bak = i == 0 ? 0 : c.order[i - 1];
      const int16_t fwd = i + 1 == c.order.size() ? 0 : c.order[i + 1];
      if (e.idxbak != bak || e.idxfor != fwd) {
        e.idxbak = bak;
        e.idxfor = fwd;
        recs[n] = e;
      }
    }
    const int16_t hd = c.order.empty() ? 0 : c.order.front();
    const int16_t tl = c.order.empty() ? 0 : c.order.back();
    int16_t& H = lv ? h.ixhead : h.idhead;
    int16_t& T = lv ? h.ixtail : h.idtail;
    if (H != hd || T != tl) {
      H = hd;
      T = tl;
      headerChanged = true;
    }
    if (lv && h.ixcont != static_cast<int16_t>(c.order.size())) {
      h.ixcont = static_cast<int16_t>(c.order.size());
      headerChanged = true;
    }
  };
  apply(live, true);
  apply(free, false);
  if (recs.empty() && !headerChanged) return;
  // A record past the end of a chain may not be used twice: the two chains
  // must not meet.
  if (live.sure && free.sure) {
    for (int16_t n : live.order) {
      if (std::find(free.order.begin(), free.order.end(), n) != free.order.end()) return;
    }
  }
  writeIndexRecords(x.path, recs, headerChanged ? &h : nullptr);
}

// One user's repairs after fixChains, given the index read afresh: freed
// records on neither chain go onto the free chain; a drawing whose data file
// is gone is taken off the live chain and freed, as the delete command would
// have done.
void fixRecords(char drive, const std::string& g, const Index& x) {
  Dpath p(x.path);
  int16_t st = 0;
  std::set<int16_t> on;
  for (bool lv : {true, false}) {
    for (int16_t n : walk(x, lv ? x.h.ixhead : x.h.idhead, true, lv).recs) on.insert(n);
  }
  const int top = std::min<int>(x.h.ixnext - 1, x.nrec);
  for (int n = 1; n <= top; ++n) {
    const IxEntry& e = x.r[static_cast<size_t>(n)];
    if (on.count(int16_t(n)) != 0 || !isDosName(e.idxdos, 6)) continue;
    if (there(inGrp(drive, g, datName(e.idxdos))) != 2) continue;
    // Links left from the chain it was on (a move that stopped before the
    // header named it): cleared, so that the chain routines take it.
    if (e.idxfor != 0 || e.idxbak != 0) {
      IxEntry z = e;
      z.idxfor = 0;
      z.idxbak = 0;
      if (!writeIndexRecords(x.path, {{int16_t(n), z}}, nullptr)) continue;
    }
    if (!freedEntry(e)) {
      // A drawing whose entry a stopped removal unlinked before freeing it,
      // after its data file went: freed the way the delete frees an entry,
      // through the live chain.
      IxEntry old{};
      ixichn(p.p(), p.n(), int16_t(n), e, st);
      if (st != 0) continue;
      ixochn(p.p(), p.n(), int16_t(n), old, st);
      if (st != 0) continue;
    }
    idichn(p.p(), p.n(), int16_t(n), st);
  }
  // Only a chain that the listing reads to its end: the records are taken
  // off one by one with the chain routines, which follow its links.
  const Walk listed = walk(x, x.h.ixhead, true, true);
  if (listed.end != Walk::kZero || !listed.backOk || listed.recs.empty() ||
      listed.recs.back() != x.h.ixtail) {
    return;
  }
  for (int16_t n : listed.recs) {
    const IxEntry& e = x.r[static_cast<size_t>(n)];
    if (!isDosName(e.idxdos, 6) || there(inGrp(drive, g, datName(e.idxdos))) != 2) continue;
    IxEntry old{};
    ixochn(p.p(), p.n(), n, old, st);
    if (st != 0) return;
    idichn(p.p(), p.n(), n, st);
    if (st != 0) return;
  }
}

// --- the group ---

// The group's exclusive lock, which the commands hold while they change a
// group, held for a repair: a repair waits for a command working on the
// group (saying once on the screen what it waits for) and does not start
// when the wait runs out; the group's problems are then left as found.
class RepairLock {
 public:
  RepairLock(char drive, const std::string& g) {
    const auto waiting = [&] {
      const std::string line = "dgcheck: waiting for another run on group " + g + "\n";
      screenWrite(line.data(), static_cast<int>(line.size()), false);
    };
    held_ = host::current().lockGroup(letterDrive(drive), g.c_str(), waiting) == 0;
  }
  ~RepairLock() {
    if (held_) host::current().unlockGroups();
  }
  RepairLock(const RepairLock&) = delete;
  RepairLock& operator=(const RepairLock&) = delete;
  bool held() const { return held_; }

 private:
  bool held_ = false;
};

// Checks group g (and only user, when not empty); gs receives what the
// repair needs.
void checkGroup(char drive, const std::string& g, const std::string& user, Found& f,
                GroupState& gs, ChkRun& run) {
  // A group that a repair removed has nothing left to check.
  if (!isDir(groupPath(drive, g))) return;
  ++run.groups;
  const std::string ctl = inGrp(drive, g, kCtlName);
  std::vector<UserSlot> users;
  std::set<std::string> registered;  // every user with a slot, upper case
  std::string bytes;
  const int16_t st = readWholeFile(ctl, bytes, kGcHdrLen + size_t{kGcSlotLen} * 32767);
  bool haveCtl = false;
  if (st == kDosNoFile) {
    f.add(ctl, -1, ChkKind::kControl, "the group has no control file");
  } else if (st != 0) {
    f.add(ctl, -1, ChkKind::kRead, "the control file cannot be read (DOS status " + num(st) + ")");
  } else if (bytes.size() < kGcHdrLen) {
    f.add(ctl, 0, ChkKind::kControl, "the control file holds " + num(long(bytes.size())) +
                                         " bytes, less than its header");
  } else {
    haveCtl = true;
    GcHeader hd{};
    std::memcpy(&hd, bytes.data(), sizeof hd);
    const size_t slots = (bytes.size() - kGcHdrLen) / kGcSlotLen;
    if ((bytes.size() - kGcHdrLen) % kGcSlotLen != 0) {
      f.add(ctl, int(slots) + 1, ChkKind::kControl, "the file ends inside slot " + num(long(slots) + 1));
    }
    std::set<std::string>& seen = registered;
    int used = 0;
    for (size_t k = 1; k <= slots; ++k) {
      GcUsed s{};
      std::memcpy(&s, bytes.data() + kGcHdrLen + (k - 1) * kGcSlotLen, sizeof s);
      if (s.gcmark != kGcUsed) continue;
      ++used;
      const std::string name = trimmed(s.gcuser, sizeof s.gcuser);
      if (!isUserName(name.data(), int(name.size()))) {
        f.add(ctl, int(k), ChkKind::kName,
              "slot " + num(long(k)) + " names the user \"" + name + "\", which is no user name");
        continue;
      }
      if (k > size_t{kGcMaxUser}) {
        f.add(ctl, int(k), ChkKind::kControl,
              "slot " + num(long(k)) + ": user " + name + " has a number above 99");
      }
      if (!seen.insert(upper(name)).second) {
        f.add(ctl, int(k), ChkKind::kControl,
              "slot " + num(long(k)) + ": user " + name + " has a slot already");
        continue;
      }
      if (user.empty() || upper(name) == user) users.push_back({int(k), name});
    }
    if (hd.gcucnt != used) {
      f.add(ctl, 0, ChkKind::kControl,
            "gcucnt is " + num(hd.gcucnt) + ", the file has " + num(used) + " used slots");
    }
  }

  const std::string tmp = inGrp(drive, g, kTmpName);
  if (there(tmp) == 0) {
    gs.tmpThere = true;
    std::string head;
    int32_t length = -1;
    if (readFileHead(tmp, head, kHeaderSize, length) == 0 && head.size() >= kHeaderSize) {
      DrmcmRec hdr{};
      std::memcpy(&hdr, head.data(), kHeaderSize);
      gs.tmpName = upper(std::string(hdr.idxpfn, 20));
    }
    f.add(tmp, -1, ChkKind::kTemp, "a temporary drawing file is left over");
  }

  for (const UserSlot& u : users) {
    Index x;
    x.user = u.name;
    x.slot = u.slot;
    x.path = inGrp(drive, g, ixName(u.name));
    ++run.users;
    if (!checkIndex(drive, g, x, f, gs)) {
      if (there(x.path) == 2) {
        gs.noIndex.push_back(u);
        f.add(ctl, u.slot, ChkKind::kControl,
              "slot " + num(u.slot) + ": user " + u.name + " has no index " + ixName(u.name));
      }
      continue;
    }
    run.drawings += x.listed;
    gs.ixs.push_back(std::move(x));
  }

  // A new index or control file is written under the name with .NEW and
  // renamed into place: one that is still there was never finished, and
  // the next run that needs it writes it again.
  const auto leftNew = [&](const std::string& file) {
    const std::string np = inGrp(drive, g, file.substr(0, file.size() - 4) + kNewFileExtension);
    if (gs.newFiles.count(np) != 0 || there(np) != 0) return;
    gs.newFiles.insert(np);
    f.add(np, -1, ChkKind::kTemp, "a new file that was never renamed into place is left over");
  };
  leftNew(kCtlName);
  for (const UserSlot& u : users) leftNew(ixName(u.name));

  // With a listing of the directory: indexes without a slot, data files
  // that no live drawing names, new files left over.
  std::vector<std::string> names;
  if (lister(groupPath(drive, g), names)) {
    const auto isRegistered = [&](std::string_view name) { return registered.count(std::string(name)) != 0; };
    for (const std::string& nm : names) {
      const std::string u = upper(nm);
      switch (storeFileKind(nm, isRegistered)) {
        case StoreFileKind::kNewFile:
          leftNew(u.substr(0, u.size() - 4) + kStoreExtension);
          break;
        case StoreFileKind::kUnregisteredIndex:
          if (user.empty() && haveCtl) {
            f.add(inGrp(drive, g, nm), -1, ChkKind::kControl,
                  "the index " + nm + " has no slot in " + kCtlName);
          }
          if (!isUserName(u.data(), int(u.size()) - 6)) {
            f.add(inGrp(drive, g, nm), -1, ChkKind::kName,
                  "the index " + nm + " is named for no user name");
          }
          break;
        case StoreFileKind::kData:
          if (user.empty() && gs.namedDos.count(u.substr(2, 6)) == 0) {
            const std::string dp = inGrp(drive, g, nm);
            bool known = false;
            for (const ChkProblem& p : f.out) known = known || (p.kind == ChkKind::kStray && p.file == dp);
            if (!known) f.add(dp, -1, ChkKind::kStray, "no index entry names the data file " + nm);
          }
          break;
        default:
          break;
      }
    }
  }
}

// The index of x read and checked afresh into y, after the repairs before:
// what the check finds goes to problems. false when it cannot be read.
bool checkAfresh(char drive, const std::string& g, const Index& x, Index& y,
                 std::vector<ChkProblem>& problems) {
  Found f{problems};
  GroupState again;
  y.user = x.user;
  y.slot = x.slot;
  y.path = x.path;
  return checkIndex(drive, g, y, f, again);
}

// The repairs of one group, from what checkGroup found.
void repairGroup(char drive, const std::string& g, GroupState& gs) {
  RepairLock lock(drive, g);
  if (!lock.held()) return;
  for (Index& x : gs.ixs) fixChains(x);
  // The chains afresh, for the record repairs.
  for (Index& x : gs.ixs) {
    std::vector<ChkProblem> scratch;
    Index y;
    if (!checkAfresh(drive, g, x, y, scratch)) continue;
    fixRecords(drive, g, y);
  }
  // The leftovers of stopped writes, now that no entry waits for its data:
  // so that a group the removals below empty can go with its directory.
  if (gs.tmpThere) {
    Dpath tp(inGrp(drive, g, kTmpName));
    int16_t st = 0;
    dmufdl(tp.p(), tp.n(), st);
  }
  for (const std::string& np : gs.newFiles) {
    Dpath tp(np);
    int16_t st = 0;
    dmufdl(tp.p(), tp.n(), st);
  }
  const std::string ctl = inGrp(drive, g, kCtlName);
  // Users left without a drawing: index first, then the slot (as delete).
  for (Index& x : gs.ixs) {
    std::vector<ChkProblem> scratch;
    Index y;
    if (!checkAfresh(drive, g, x, y, scratch)) continue;
    if (!y.empty || std::any_of(scratch.begin(), scratch.end(),
                                [](const ChkProblem& p) { return p.kind == ChkKind::kStray; })) {
      continue;
    }
    Dpath ip(y.path);
    int16_t st = 0;
    dmufdl(ip.p(), ip.n(), st);
    if (st != 0) continue;
    Dpath gd(groupPath(drive, g)), cp(ctl);
    drmsdl(gd.n(), gd.p(), int16_t(y.slot), cp.p(), y.user.data(), int16_t(y.user.size()), cp.n(), st);
  }
  // Slots whose index is gone (a delete stopped between the two): the user
  // has no drawing the commands could reach; the slot goes as the delete
  // would have removed it.
  for (const UserSlot& u : gs.noIndex) {
    if (there(inGrp(drive, g, ixName(u.name))) != 2) continue;
    Dpath gd(groupPath(drive, g)), cp(ctl);
    int16_t st = 0;
    drmsdl(gd.n(), gd.p(), int16_t(u.slot), cp.p(), u.name.data(), int16_t(u.name.size()), cp.n(), st);
  }
  if (there(ctl) == 0) {
    Dpath cp(ctl);
    int16_t st = 0;
    drmuar(cp.p(), cp.n(), st);
  }
  // A group without a control file whose directory holds nothing else (a
  // new group whose control file was never renamed into place) goes as the
  // delete removes a group; a directory that still holds a file stays.
  if (there(ctl) == kDosNoFile) {
    Dpath gd(groupPath(drive, g));
    int16_t st = 0;
    dmurmd(gd.p(), gd.n(), st);
  }
}

// The groups to look at: the one named, else every directory of the store.
bool groupsOf(char drive, const std::string& group, std::vector<std::string>& out,
              std::string& why) {
  if (!group.empty()) {
    out.push_back(group);
    return true;
  }
  std::vector<std::string> names;
  if (!lister(storeRootPath(drive), names)) {
    why = "the groups of " + storeRootPath(drive) + " cannot be listed; name a group (L:GROUP)";
    return false;
  }
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    if (isDir(storeRootPath(drive) + "\\" + n)) out.push_back(n);
  }
  return true;
}

// Whether drive has a store (its ZORVEN directory); why says what is not
// there when it has none. A check asked for where there is no store has
// not run: a drive mapped to the wrong directory must not pass as healthy.
bool storeThere(char drive, std::string& why) {
  Dpath d(storeRootPath(drive));
  int16_t attr = 0, st = 0;
  dmuchm(d.p(), d.n(), kAttrGet, attr, st);
  if (st == 0 && (attr & 0x10) != 0) return true;
  if (st == 0 || isMissingFile(st)) {
    why = std::string("no store on drive ") + drive + ": (the directory " + storeRootPath(drive) +
          " does not exist)";
  } else {
    why = "the directory " + storeRootPath(drive) + " cannot be read (DOS status " + num(st) + ")";
  }
  return false;
}

void checkAll(char drive, const std::vector<std::string>& groups, const std::string& user,
              ChkRun& run, std::vector<GroupState>* states) {
  Found f{run.problems};
  for (const std::string& g : groups) {
    if (!isGroupName(g.data(), int(g.size()))) {
      f.add(groupPath(drive, g), -1, ChkKind::kName,
            "the directory " + g + " is named for no group name");
      continue;
    }
    GroupState gs;
    checkGroup(drive, g, user, f, gs, run);
    if (states != nullptr) states->push_back(std::move(gs));
  }
}

bool sameProblem(const ChkProblem& a, const ChkProblem& b) {
  return a.file == b.file && a.record == b.record && a.kind == b.kind;
}

}  // namespace

const char* problemName(ChkKind k) {
  switch (k) {
    case ChkKind::kHeader: return "header";
    case ChkKind::kChain: return "chain";
    case ChkKind::kLoose: return "loose";
    case ChkKind::kData: return "data";
    case ChkKind::kLength: return "length";
    case ChkKind::kStray: return "stray";
    case ChkKind::kTemp: return "temp";
    case ChkKind::kControl: return "control";
    case ChkKind::kName: return "name";
    case ChkKind::kRead: return "read";
  }
  return "?";
}


long long drawingRecordLength(const char* head, size_t n) { return bodyEnd(std::string(head, n)); }

ChkRun checkStore(char drive, const std::string& group, const std::string& user, bool repair) {
  const DrmcmRec savedCm = DRMCM;
  const DrmdkRec savedDk = DRMDK;
  ChkRun run;
  drive = static_cast<char>(drive >= 'a' && drive <= 'z' ? drive - 'a' + 'A' : drive);
  const std::string g = upper(group), u = upper(user);
  int16_t spc = -1, avail = 0, bps = 0, total = 0;
  if (drive >= 'A' && drive <= 'Z') dmugds(int16_t(drive - 'A' + 1), spc, avail, bps, total);
  std::vector<std::string> groups;
  if (spc == -1) {
    run.why = std::string("drive ") + drive + ": does not exist";
  } else if (!storeThere(drive, run.why)) {
  } else if (!g.empty() && !isGroupName(g.data(), int(g.size()))) {
    run.why = "\"" + group + "\" is no group name";
  } else if (!u.empty() && !isUserName(u.data(), int(u.size()))) {
    run.why = "\"" + user + "\" is no user name";
  } else if (!g.empty() && !isDir(groupPath(drive, g))) {
    run.why = "the group " + groupPath(drive, g) + " does not exist";
  } else if (groupsOf(drive, g, groups, run.why)) {
    run.ran = true;
    std::vector<GroupState> states;
    checkAll(drive, groups, u, run, repair ? &states : nullptr);
    if (repair && !run.problems.empty()) {
      for (size_t i = 0; i < groups.size() && i < states.size(); ++i) {
        repairGroup(drive, groups[i], states[i]);
      }
      ChkRun again;
      checkAll(drive, groups, u, again, nullptr);
      for (ChkProblem& p : run.problems) {
        p.repaired = std::none_of(again.problems.begin(), again.problems.end(),
                                  [&](const ChkProblem& q) { return sameProblem(p, q); });
      }
      // What the repair left in a new form is reported as it is now.
      for (const ChkProblem& q : again.problems) {
        if (std::none_of(run.problems.begin(), run.problems.end(),
                         [&](const ChkProblem& p) { return sameProblem(p, q); })) {
          run.problems.push_back(q);
        }
      }
    }
  }
  DRMCM = savedCm;
  DRMDK = savedDk;
  return run;
}

int checkExitStatus(const ChkRun& r) {
  if (!r.ran) return 8;
  if (r.problems.empty()) return 0;
  for (const ChkProblem& p : r.problems) {
    if (!p.repaired) return 4;
  }
  return 1;
}
