/*
 * Takes index file bytes apart without the store's own routines and compares what the live and the
 * free chain reach. Bytes are copied into a header or record, the links are followed by record
 * number, and the two sets of numbers are intersected. The listing is the exception: it goes
 * through the store routines, which need the index on the installed host.
 */
#include "fuzz/ixview.h"

#include <algorithm>
#include <cstring>

#include "fuzz/fuzz.h"
#include "store/listing.h"

namespace dgfuzz {

IxHeader ixHeaderOf(const std::string& ix) {
  IxHeader h{};
  if (ix.size() >= sizeof h) std::memcpy(&h, ix.data(), sizeof h);
  return h;
}

bool ixRecordOf(const std::string& ix, int n, IxEntry& e) {
  // Record n starts at n record lengths, as the header takes slot 0; record 1 thus needs a file of
  // two lengths.
  if (n < 1 || n > kIxMaxRec || ix.size() < size_t(n + 1) * kIxRecLen) return false;
  std::memcpy(&e, ix.data() + size_t(n) * kIxRecLen, sizeof e);
  return true;
}

std::vector<int> ixReached(const std::string& ix, int head) {
  std::vector<int> out;
  IxEntry e{};
  // The size bound ends a cycle, whose records then appear repeatedly.
  for (int n = head; n != 0 && out.size() <= size_t(kIxMaxRec) && ixRecordOf(ix, n, e); n = e.idxfor) {
    out.push_back(n);
  }
  return out;
}

std::set<int> ixOnBoth(const std::string& ix) {
  const IxHeader h = ixHeaderOf(ix);
  const std::vector<int> live = ixReached(ix, h.ixhead);
  const std::set<int> liveSet(live.begin(), live.end());
  std::set<int> both;
  for (int n : ixReached(ix, h.idhead)) {
    if (liveSet.count(n)) both.insert(n);
  }
  return both;
}

void expectNoneOntoBothChains(const std::string& before, const std::string& after) {
  const std::set<int> was = ixOnBoth(before);
  for (int n : ixOnBoth(after)) expect(was.count(n) != 0, "no record comes onto both chains");
}

std::vector<std::pair<std::string, std::string>> ixListing(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> out;
  char buf[kIxPathMax + 1] = {};
  std::memcpy(buf, path.data(), std::min(path.size(), sizeof buf - 1));
  int16_t st = 0;
  drmgop(buf, static_cast<int16_t>(path.size()), st);
  if (st != 0) return out;
  int16_t counter = 0;
  for (int calls = 0; calls <= kIxMaxRec + 1; ++calls) {
    char name[20], dos[8];
    drmpnp(counter, name, dos, st);
    // Status 1 still delivers an entry, the last one.
    if (st != 0 && st != 1) break;
    out.emplace_back(std::string(name, 20), std::string(dos, 6));
    ++counter;
    if (st == 1) break;
  }
  drmgcl(st);
  return out;
}

}  // namespace dgfuzz
