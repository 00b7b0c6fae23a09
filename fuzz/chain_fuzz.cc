// The chain operations on a healthy index, with a stop at any write: the
// promise that no drawing is lost. The input describes an index (how many
// records, and for each whether it is live, free, or on no chain, and where
// on its chain it stands, and whether the header names a wrong free head or
// tail), then up to eight operations, each with the write at which the run
// stops (or none; none at all in a run with a damaged header). An operation is one the commands make:
// delete a drawing (the record the search finds: ixochn, then idichn), add
// one (drmfih), set a flag (drmfid), or take back the entry that a failed
// copy had just added (returnFreshEntry). After every operation:
//   - every drawing that was live and was not chosen for deletion (and
//     every one added since) is still listed, with its name;
//   - no record comes to be reached both from the live and the free head;
//   - an operation that refuses with kIxBadLinks has written nothing;
//   - on a healthy index, an operation of the commands that no stop
//     interrupts succeeds and leaves the index healthy.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz.h"
#include "fuzz/ixview.h"
#include "store/drawing.h"
#include "store/index.h"

namespace {

const char kPath[] = "C:\\ZORVEN\\AB\\JOE00.XXX";
constexpr int16_t kLen = 22;

std::string drawingName(const char* prefix, int n) {
  char b[21];
  std::snprintf(b, sizeof b, "%s%-19d", prefix, n);
  return std::string(b, 20);
}

// One chain is whole: forward and back links agree from head to tail,
// every record lies below ixnext, none twice.
bool chainWhole(const std::string& ix, const IxHeader& h, int head, int tail, int& count,
                std::set<int>& seen) {
  count = 0;
  if ((head == 0) != (tail == 0)) return false;
  int prev = 0;
  IxEntry e{};
  for (int n = head; n != 0; n = e.idxfor) {
    if (n >= h.ixnext || !dgfuzz::ixRecordOf(ix, n, e) || !seen.insert(n).second) return false;
    if (e.idxbak != prev) return false;
    prev = n;
    ++count;
  }
  return prev == tail;
}

// A healthy index: both chains whole and apart, the live count right.
bool healthy(const std::string& ix) {
  if (ix.size() < kIxRecLen) return false;
  const IxHeader h = dgfuzz::ixHeaderOf(ix);
  if (h.ixnext < 1 || h.ixnext > kIxMaxRec + 1 || ix.size() < size_t(h.ixnext) * kIxRecLen) return false;
  std::set<int> seen;
  int live = 0, freed = 0;
  if (!chainWhole(ix, h, h.ixhead, h.ixtail, live, seen)) return false;
  if (!chainWhole(ix, h, h.idhead, h.idtail, freed, seen)) return false;
  return live == h.ixcont;
}

// The names the listing delivers, in order.
std::vector<std::string> listing() {
  std::vector<std::string> out;
  for (const auto& d : dgfuzz::ixListing(kPath)) out.push_back(d.first);
  return out;
}

std::string buildIndex(dgfuzz::Bytes& in, std::map<int, std::string>& live, bool& damaged) {
  const int nrec = in.u8() % 24 + 1;
  const int16_t usno = static_cast<int16_t>(in.u8() % 99 + 1);
  // A damaged header is the only fault of its run: no stop and no record
  // left over from a stopped run come on top of it.
  const uint8_t damage = in.u8();
  damaged = damage % 4 == 1 || damage % 4 == 2;
  struct Rec {
    int role, key, n;
  };
  std::vector<Rec> recs;
  for (int n = 1; n <= nrec; ++n) {
    const uint8_t b = in.u8();
    recs.push_back({b % 4, b >> 2, n});
  }
  std::vector<Rec> order = recs;
  std::stable_sort(order.begin(), order.end(), [](const Rec& a, const Rec& b) { return a.key < b.key; });
  std::vector<int> chain[2];
  for (const Rec& r : order) {
    if (r.role < 2) chain[r.role].push_back(r.n);
  }
  std::string ix(size_t(nrec + 1) * kIxRecLen, '\0');
  IxHeader h = newIndexHeader(usno);
  h.ixnext = static_cast<int16_t>(nrec + 1);
  h.ixcont = static_cast<int16_t>(chain[0].size());
  for (const Rec& r : recs) {
    IxEntry e{};
    std::memset(e.idxpfn, ' ', sizeof e.idxpfn);
    char dos[8];
    std::snprintf(dos, sizeof dos, "%02d%04d", usno % 100, r.n % 10000);
    std::memcpy(e.idxdos, dos, 6);
    std::memcpy(e.idxflg, "N1", 2);
    if (r.role == 3 && !damaged) {
      // Left over from a stopped run: on no chain, its old links kept.
      e.idxfor = static_cast<int16_t>(in.u8() % (nrec + 1));
      e.idxbak = static_cast<int16_t>(in.u8() % (nrec + 1));
    }
    std::memcpy(ix.data() + size_t(r.n) * kIxRecLen, &e, sizeof e);
  }
  for (int c = 0; c < 2; ++c) {
    const std::vector<int>& v = chain[c];
    for (size_t i = 0; i < v.size(); ++i) {
      IxEntry e{};
      std::memcpy(&e, ix.data() + size_t(v[i]) * kIxRecLen, sizeof e);
      e.idxfor = static_cast<int16_t>(i + 1 < v.size() ? v[i + 1] : 0);
      e.idxbak = static_cast<int16_t>(i > 0 ? v[i - 1] : 0);
      if (c == 0) {
        const std::string name = drawingName("D", v[i]);
        std::memcpy(e.idxpfn, name.data(), 20);
        std::memcpy(e.idxflg, "  ", 2);
        live[v[i]] = name;
      }
      std::memcpy(ix.data() + size_t(v[i]) * kIxRecLen, &e, sizeof e);
    }
    const int16_t head = static_cast<int16_t>(v.empty() ? 0 : v.front());
    const int16_t tail = static_cast<int16_t>(v.empty() ? 0 : v.back());
    (c == 0 ? h.ixhead : h.idhead) = head;
    (c == 0 ? h.ixtail : h.idtail) = tail;
  }
  // A damaged header: one end of the free chain names any record.
  if (damage % 4 == 1) h.idhead = static_cast<int16_t>(damage / 4 % (nrec + 1));
  if (damage % 4 == 2) h.idtail = static_cast<int16_t>(damage / 4 % (nrec + 1));
  std::memcpy(ix.data(), &h, sizeof h);
  return ix;
}

// The record of the k-th drawing of the model (k taken modulo their
// number), 0 if none.
int pick(const std::map<int, std::string>& live, int k) {
  if (live.empty()) return 0;
  auto it = live.begin();
  std::advance(it, k % static_cast<int>(live.size()));
  return it->first;
}

// The record a command's search finds for the drawing of record r: the
// first record after the header, in file order, with its name.
int find(const std::string& ix, int r) {
  IxEntry want{}, e{};
  if (r == 0 || !dgfuzz::ixRecordOf(ix, r, want)) return 0;
  for (int n = 1; dgfuzz::ixRecordOf(ix, n, e); ++n) {
    if (std::memcmp(e.idxpfn, want.idxpfn, sizeof e.idxpfn) == 0) return n;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dgfuzz::MemHost& h = dgfuzz::fresh();
  dgfuzz::Bytes in(data, size);
  std::map<int, std::string> live;  // the drawings that must stay listed
  std::string lastAdded;
  bool damaged = false;
  h.put(kPath, buildIndex(in, live, damaged));

  for (int op = 0; op < 8 && !in.empty(); ++op) {
    const uint8_t kind = in.u8() % 4;
    const uint8_t arg = in.u8();
    const uint8_t stop = damaged ? 0 : in.u8() % 10;
    const std::string before = h.get(kPath);
    std::string beforeLast = before;  // the file before the last routine called
    const bool wasHealthy = healthy(before);
    h.stopAfterWrites(stop == 0 ? -1 : stop - 1);
    int16_t st = 0;
    IxEntry got{};
    const std::string added = drawingName("N", op);
    switch (kind) {
      case 0: {  // delete a drawing: the record the search finds
        const int r = find(before, pick(live, arg));
        live.erase(pick(live, arg));
        if (r == 0) break;
        ixochn(kPath, kLen, static_cast<int16_t>(r), got, st);
        if (st == 0) {
          beforeLast = h.get(kPath);
          idichn(kPath, kLen, static_cast<int16_t>(r), st);
        }
        break;
      }
      case 1:  // add a drawing
        drmfih(kPath, kLen, added.data(), "  ", got, st);
        break;
      case 2: {  // set a drawing's flag
        const int r = find(before, pick(live, arg));
        if (r != 0) drmfid(kPath, kLen, static_cast<int16_t>(r), "N3", st);
        break;
      }
      default: {  // a copy that failed after adding takes its entry back
        if (lastAdded.empty()) break;
        for (auto it = live.begin(); it != live.end(); ++it) {
          if (it->second == lastAdded) {
            live.erase(it);
            break;
          }
        }
        char path[40];
        std::memcpy(path, kPath, sizeof kPath);
        returnFreshEntry(path, kLen, lastAdded.data());
        break;
      }
    }
    h.stopAfterWrites(-1);
    const std::string after = h.get(kPath);
    if (std::getenv("DG_FUZZ_TRACE")) {
      const IxHeader a = dgfuzz::ixHeaderOf(before), b = dgfuzz::ixHeaderOf(after);
      std::fprintf(stderr, "op %d arg %d stop %d -> %d; header %d %d %d %d %d %d -> %d %d %d %d %d %d\n",
                   kind, arg, stop, st, a.ixhead, a.ixtail, a.idhead, a.idtail, a.ixnext, a.ixcont,
                   b.ixhead, b.ixtail, b.idhead, b.idtail, b.ixnext, b.ixcont);
      for (size_t n = 1; n * kIxRecLen + kIxRecLen <= after.size(); ++n) {
        IxEntry x{}, y{};
        dgfuzz::ixRecordOf(before, int(n), x);
        dgfuzz::ixRecordOf(after, int(n), y);
        std::fprintf(stderr, "  %2zu: %3d %3d %.20s %.8s -> %3d %3d %.20s %.8s\n", n, x.idxfor, x.idxbak,
                     x.idxpfn, x.idxdos, y.idxfor, y.idxbak, y.idxpfn, y.idxdos);
      }
    }
    dgfuzz::expect(st != kIxBadLinks || after == beforeLast, "a refusal with kIxBadLinks writes nothing");
    if (st == 0 && kind == 1) {
      const int tail = dgfuzz::ixHeaderOf(after).ixtail;
      dgfuzz::expect(live.count(tail) == 0, "an added drawing takes no live record");
      live[tail] = added;
      lastAdded = added;
    }
    dgfuzz::expect(!wasHealthy || kind == 3 || stop != 0 || (st == 0 && healthy(after)),
                   "an operation on a healthy index succeeds and keeps it healthy");

    // Nothing lost: every drawing of the model listed under its name, and
    // at its record.
    const std::vector<std::string> names = listing();
    for (const auto& [r, name] : live) {
      IxEntry e{};
      dgfuzz::expect(dgfuzz::ixRecordOf(after, r, e) && std::string(e.idxpfn, 20) == name,
                     "every drawing keeps its record and its name");
      dgfuzz::expect(std::find(names.begin(), names.end(), name) != names.end(), "every drawing is listed");
    }
    // No record comes onto both chains (a damaged header may have put some
    // there before).
    dgfuzz::expectNoneOntoBothChains(before, after);
  }
  return 0;
}
