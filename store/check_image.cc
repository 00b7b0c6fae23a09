// The store checker's pure part (store/check_image.h).
//
// Which order of a chain a repair may write: the checker walks the chain
// both ways, forward from its head and backward from its tail. Where a way
// of it runs cleanly to its end (a link 0) and holds every record that the
// other way reaches, it is the chain: it never keeps a shorter chain than
// the other way shows, so a wrong head, a wrong tail or one wrong link
// loses no record. Then the states that a chain routine stopped half-way
// leaves are taken as the routine would have finished them; anything else
// has no order a repair could justify and is left as it is.
#include "store/check_image.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "store/check_pass.h"
#include "store/dosfile.h"
#include "store/layout.h"
#include "store/names.h"

namespace chk {

std::string upper(std::string s) {
  upcaseText(s.data(), s.size());
  return s;
}

std::string shown(const char* name20) {
  std::string s(1, '"');
  s.append(unpadded(name20, 20)).push_back('"');
  return s;
}

std::string num(long v) { return std::to_string(v); }

}  // namespace chk

namespace {

using chk::num;
using chk::shown;

bool has(const std::vector<int16_t>& v, int16_t n) { return std::find(v.begin(), v.end(), n) != v.end(); }
// Every record of a is one of b.
bool within(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  return std::all_of(a.begin(), a.end(), [&](int16_t n) { return has(b, n); });
}

// The problems of one chain.
void chainFindings(const IxImage& x, bool live, std::vector<ChkFinding>& out) {
  const char* which = live ? "live" : "free";
  const int16_t head = live ? x.h.ixhead : x.h.idhead;
  const int16_t tail = live ? x.h.ixtail : x.h.idtail;
  const std::string hn = live ? "ixhead" : "idhead";
  const std::string tn = live ? "ixtail" : "idtail";
  if ((head == 0) != (tail == 0)) {
    out.push_back({ChkCode::kChainEndZero, 0,
                   hn + " is " + num(head) + " but " + tn + " is " + num(tail) +
                       ": both or neither must be 0"});
  }
  if (head == 0 && tail == 0) return;
  const Walk fw = walk(x, head, true, live);
  const Walk bw = walk(x, tail, false, live);
  const int16_t flast = fw.recs.empty() ? 0 : fw.recs.back();
  switch (fw.end) {
    case Walk::kBadLink:
      out.push_back({ChkCode::kChainBadLink, flast,
                     (flast == 0 ? hn : "record " + num(flast)) + " names record " + num(fw.stop) +
                         " of the " + which + " chain, which is not a record of the index"});
      break;
    case Walk::kCycle:
      out.push_back({ChkCode::kChainCycle, fw.stop,
                     std::string("the ") + which + " chain runs in a cycle at record " + num(fw.stop)});
      break;
    case Walk::kFreed:
      out.push_back({ChkCode::kLiveFreed, fw.stop,
                     "record " + num(fw.stop) + " on the live chain is a freed entry"});
      break;
    case Walk::kBusy:
      out.push_back({ChkCode::kFreeBusy, fw.stop,
                     "record " + num(fw.stop) + " on the free chain holds drawing " +
                         shown(x.at(fw.stop).idxpfn)});
      break;
    case Walk::kZero:
      if (flast != tail) {
        out.push_back({ChkCode::kChainTailOff, 0,
                       std::string("the ") + which + " chain's forward links end at record " +
                           num(flast) + ", " + tn + " names record " + num(tail)});
      }
      break;
  }
  if (!fw.backOk) {
    out.push_back({ChkCode::kBackLinks, flast,
                   std::string("the back links of the ") + which +
                       " chain do not match its forward links"});
  }
  if (bw.end == Walk::kBadLink || bw.end == Walk::kCycle ||
      (bw.end == Walk::kZero && (bw.recs.empty() || bw.recs.back() != head)) ||
      bw.recs.size() != fw.recs.size()) {
    out.push_back({ChkCode::kBackReach, tail,
                   std::string("the back links of the ") + which + " chain reach " +
                       num(long(bw.recs.size())) + " records from " + tn + ", the forward links " +
                       num(long(fw.recs.size())) + " from " + hn});
  }
  if (live && fw.end == Walk::kZero && fw.recs.size() != static_cast<size_t>(x.h.ixcont)) {
    out.push_back({ChkCode::kIxcontOff, 0,
                   "ixcont is " + num(x.h.ixcont) + ", the live chain holds " +
                       num(long(fw.recs.size())) + " entries"});
  }
}

// The records either way of either chain reaches.
void onChains(const IxImage& x, std::set<int16_t>& onLive, std::set<int16_t>& onFree) {
  for (bool lv : {true, false}) {
    const int16_t hd = lv ? x.h.ixhead : x.h.idhead, tl = lv ? x.h.ixtail : x.h.idtail;
    for (const Walk& w : {walk(x, hd, true, lv), walk(x, tl, false, lv)}) {
      for (int16_t n : w.recs) (lv ? onLive : onFree).insert(n);
    }
  }
}

}  // namespace

int IxImage::top() const { return std::min<int>(h.ixnext - 1, nrec); }

IxImage indexImage(const std::string& bytes, std::vector<ChkFinding>& found, bool& short_) {
  IxImage x;
  short_ = bytes.size() < sizeof(IxHeader);
  if (short_) {
    // Nothing of it can name a drawing (a creation that stopped part-way).
    found.push_back({ChkCode::kIndexShort, 0,
                     "the index holds " + num(long(bytes.size())) + " bytes, less than its header"});
    return x;
  }
  std::memcpy(&x.h, bytes.data(), sizeof x.h);
  x.nrec = static_cast<int>(bytes.size() / kIxRecLen) - 1;
  if (bytes.size() % kIxRecLen != 0) {
    found.push_back({ChkCode::kIndexPartialRecord, x.nrec + 1,
                     "the file ends inside record " + num(x.nrec + 1)});
  }
  if (x.nrec > kIxMaxRec) {
    found.push_back({ChkCode::kIndexTooLong, kIxMaxRec + 1, "the file holds records past 1023"});
    x.nrec = kIxMaxRec;
  }
  x.r.assign(static_cast<size_t>(x.nrec) + 1, IxEntry{});
  for (int n = 1; n <= x.nrec; ++n) {
    std::memcpy(&x.r[static_cast<size_t>(n)], bytes.data() + size_t(n) * kIxRecLen, kIxRecLen);
  }
  return x;
}

bool freedEntry(const IxEntry& e) {
  for (char c : e.idxpfn) {
    if (c != ' ') return false;
  }
  return e.idxflg[0] == 'N' && e.idxflg[1] == '1';
}

Walk walk(const IxImage& x, int16_t start, bool fwd, bool live) {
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
    const IxEntry& e = x.at(n);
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

Walk listedWalk(const IxImage& x) { return walk(x, x.h.ixhead, true, true); }

Chain trustedChain(const IxImage& x, bool live) {
  const int16_t head = live ? x.h.ixhead : x.h.idhead;
  const int16_t tail = live ? x.h.ixtail : x.h.idtail;
  Chain c;
  if (head == 0 && tail == 0) {
    c.sure = true;
    return c;
  }
  const Walk f = walk(x, head, true, live);
  const Walk b = walk(x, tail, false, live);
  const std::vector<int16_t> backward(b.recs.rbegin(), b.recs.rend());
  auto take = [&](std::vector<int16_t> order) {
    c.sure = true;
    c.order = std::move(order);
    return c;
  };
  // A way that runs cleanly to its end and holds all that the other way
  // reaches: the longer one where both do.
  const bool fWhole = f.end == Walk::kZero && !f.recs.empty();
  const bool bWhole = b.end == Walk::kZero && !b.recs.empty();
  const bool fHoldsB = within(b.recs, f.recs), bHoldsF = within(f.recs, b.recs);
  if (fWhole && bWhole && fHoldsB && bHoldsF) {
    if (f.recs == backward) return take(f.recs);
  } else if (fWhole && fHoldsB) {
    return take(f.recs);
  } else if (bWhole && bHoldsF) {
    return take(backward);
  }
  // A freed entry at an end of the live chain is an entry whose removal
  // stopped before the header was written: it is no part of the chain.
  const bool tailFreed = b.end == Walk::kFreed && b.recs.empty();
  const bool fclean = f.end == Walk::kZero;
  if (fclean && !f.recs.empty() && f.recs.back() == tail) return take(f.recs);
  if (tailFreed && (fclean || (f.end == Walk::kFreed && f.stop == tail))) return take(f.recs);
  if (fclean && has(f.recs, tail)) {
    // The chain runs on past its tail: an append whose header was not written.
    return take(f.recs);
  }
  if ((f.end == Walk::kFreed || f.end == Walk::kBadLink || f.end == Walk::kBusy) && !f.recs.empty() &&
      f.recs.back() == tail) {
    // The last record links on to a record that is not part of the chain.
    return take(f.recs);
  }
  if (live && f.end == Walk::kFreed && b.end == Walk::kFreed && f.stop == b.stop &&
      std::none_of(f.recs.begin(), f.recs.end(), [&](int16_t n) { return has(b.recs, n); })) {
    // Both ways meet the same freed entry: a removal that freed the record
    // and stopped before its neighbours were linked past it.
    std::vector<int16_t> order = f.recs;
    order.insert(order.end(), backward.begin(), backward.end());
    return take(order);
  }
  return c;
}

void indexFindings(const IxImage& x, std::vector<ChkFinding>& out) {
  const IxHeader& h = x.h;
  if (h.ixnext < 1 || h.ixnext - 1 > x.nrec) {
    out.push_back({ChkCode::kIxnextOff, 0,
                   "ixnext is " + num(h.ixnext) + " but the file holds " + num(x.nrec) + " records"});
  }
  chainFindings(x, true, out);
  chainFindings(x, false, out);
  std::set<int16_t> onLive, onFree;
  onChains(x, onLive, onFree);
  for (int16_t n : onLive) {
    if (onFree.count(n) != 0) out.push_back({ChkCode::kBothChains, n, "record " + num(n) + " is on both chains"});
  }
  const int top = x.top();
  for (int n = 1; n <= top; ++n) {
    if (onLive.count(int16_t(n)) != 0 || onFree.count(int16_t(n)) != 0) continue;
    const IxEntry& e = x.at(n);
    if (freedEntry(e)) {
      out.push_back({ChkCode::kLooseFreed, n, "record " + num(n) + " is on neither chain (a freed entry)"});
    } else {
      out.push_back({ChkCode::kLooseDrawing, n,
                     "record " + num(n) + " is on neither chain and holds drawing " + shown(e.idxpfn)});
    }
  }
  // DOS names: every record below ixnext gives its name to a path one day.
  for (int n = 1; n <= top; ++n) {
    const IxEntry& e = x.at(n);
    if (!isDosName(e.idxdos, 6)) {
      out.push_back({ChkCode::kDosNameBad, n,
                     "record " + num(n) + " has the DOS name \"" + std::string(e.idxdos, 6) +
                         "\", which is no DOS name"});
    }
  }
}

bool holdsNoDrawing(const IxImage& x) {
  // Whatever the header says: an add to a new index writes the header
  // before record 1.
  for (int n = 1; n <= x.nrec; ++n) {
    if (!freedEntry(x.at(n))) return false;
  }
  return true;
}

IxWrites planRelink(const IxImage& x) {
  const Chain live = trustedChain(x, true);
  const Chain free = trustedChain(x, false);
  IxWrites w;
  w.h = x.h;
  auto apply = [&](const Chain& c, bool lv) {
    if (!c.sure) return;
    for (size_t i = 0; i < c.order.size(); ++i) {
      const int16_t n = c.order[i];
      IxEntry e = w.recs.count(n) ? w.recs[n] : x.at(n);
      const int16_t bak = i == 0 ? 0 : c.order[i - 1];
      const int16_t fwd = i + 1 == c.order.size() ? 0 : c.order[i + 1];
      if (e.idxbak != bak || e.idxfor != fwd) {
        e.idxbak = bak;
        e.idxfor = fwd;
        w.recs[n] = e;
      }
    }
    const int16_t hd = c.order.empty() ? 0 : c.order.front();
    const int16_t tl = c.order.empty() ? 0 : c.order.back();
    // The header is a packed record: its fields are read and written by
    // value, never through a reference that may be misaligned.
    const int16_t H = lv ? w.h.ixhead : w.h.idhead;
    const int16_t T = lv ? w.h.ixtail : w.h.idtail;
    if (H != hd || T != tl) {
      if (lv) {
        w.h.ixhead = hd;
        w.h.ixtail = tl;
      } else {
        w.h.idhead = hd;
        w.h.idtail = tl;
      }
      w.header = true;
    }
    if (lv && w.h.ixcont != static_cast<int16_t>(c.order.size())) {
      w.h.ixcont = static_cast<int16_t>(c.order.size());
      w.header = true;
    }
  };
  apply(live, true);
  apply(free, false);
  // A record may not be on both chains: two trusted chains that meet are
  // written neither.
  if (live.sure && free.sure && std::any_of(live.order.begin(), live.order.end(),
                                            [&](int16_t n) { return has(free.order, n); })) {
    return IxWrites{};
  }
  return w;
}

void applyWrites(IxImage& x, const IxWrites& w) {
  for (const auto& [n, e] : w.recs) {
    if (n >= 1 && n <= x.nrec) x.r[static_cast<size_t>(n)] = e;
  }
  if (w.header) x.h = w.h;
}
