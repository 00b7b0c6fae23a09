/*
 * Composes the store's files as byte strings and takes them apart again, with numbers stored low
 * byte first. ixBuild(), gcBuild(), prvFile() and dataOf() each return the bytes of one file;
 * putGroup() combines three of them into a group on a drive. The readers take bytes rather than
 * paths, so they work on built files and on files a program has changed.
 */
#include "tests/support/storefix.h"

#include "tests/support/ixfile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

namespace dgt {

// resize both pads and cuts, so the result has 20 bytes whatever the lengths: a part number of 18
// characters loses its last two.
std::string pfn(const std::string& pn, const std::string& fn) {
  std::string n = pn;
  n.resize(16, ' ');
  std::string f = fn;
  f.resize(4, ' ');
  return n + f;
}

// User 107, record 3 gives "070003"; the remainders keep the name at six digits.
std::string dosName(int usno, int rec) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d%04d", usno % 100, rec % 10000);
  return b;
}

namespace {

// A file too short for the number gives -9999 instead of an exception, a value that also ends the
// walk in ixChain().
int at16(const std::string& f, size_t off) { return f.size() >= off + 2 ? get16(f, off) : -9999; }

}  // namespace

// Live records 3 then 1 give ixnext 4, four records or 128 bytes. Record 3 links forward to 1,
// record 1 back to 3, and record 2 is alone on the free chain. With nothing live, ixnext is 1 and
// only the header remains.
std::string ixBuild(int usno, const std::vector<IxLive>& live, int ixnext) {
  int top = 0;
  for (const auto& e : live) top = std::max(top, e.rec);
  if (ixnext == 0) ixnext = top + 1;
  std::set<int> used;
  for (const auto& e : live) used.insert(e.rec);
  std::vector<int> freed;
  for (int r = 1; r < ixnext; ++r) {
    if (!used.count(r)) freed.push_back(r);
  }
  std::string f(static_cast<size_t>(ixnext) * 32, '\0');
  // b must be exactly 32 bytes, or the records behind it would shift; rec must lie below ixnext,
  // where the file ends.
  auto put = [&](int rec, const std::string& b) { f.replace(static_cast<size_t>(rec) * 32, 32, b); };
  for (size_t i = 0; i < live.size(); ++i) {
    const auto& e = live[i];
    // Link 0 marks either end of a chain, which works because record 0 is the header and is never
    // an entry.
    put(e.rec, ixEntry(i + 1 < live.size() ? live[i + 1].rec : 0, i > 0 ? live[i - 1].rec : 0, e.name,
                     e.dos.empty() ? dosName(usno, e.rec) : e.dos, e.flag));
  }
  for (size_t i = 0; i < freed.size(); ++i) {
    put(freed[i], ixEntry(i + 1 < freed.size() ? freed[i + 1] : 0, i > 0 ? freed[i - 1] : 0, "",
                        dosName(usno, freed[i]), "N1"));
  }
  put(0, ixHeader(live.empty() ? 0 : live.front().rec, live.empty() ? 0 : live.back().rec,
                 freed.empty() ? 0 : freed.front(), freed.empty() ? 0 : freed.back(), ixnext,
                 static_cast<int>(live.size()), usno));
  return f;
}

IxHdr ixHdr(const std::string& f) {
  return {at16(f, 0), at16(f, 2), at16(f, 4), at16(f, 6), at16(f, 8), at16(f, 10), at16(f, 12)};
}

// The live head is at offset 0 and the free head at offset 4. A record holds its forward link at 0
// and its back link at 2. The list is capped at 1,100 numbers.
std::vector<int> ixChain(const std::string& f, bool live) {
  std::vector<int> out;
  int r = at16(f, live ? 0 : 4);
  int prev = 0;
  while (r > 0 && out.size() < 1100) {
    // The head must have back link 0. A link past the end of the file reads as -9999 here and so
    // also ends the list with -1.
    if (at16(f, static_cast<size_t>(r) * 32 + 2) != prev) {
      out.push_back(-1);
      break;
    }
    out.push_back(r);
    prev = r;
    r = at16(f, static_cast<size_t>(r) * 32);
  }
  return out;
}

std::string ixName(const std::string& f, int rec) { return f.substr(static_cast<size_t>(rec) * 32 + 4, 20); }
std::string ixDos(const std::string& f, int rec) { return f.substr(static_cast<size_t>(rec) * 32 + 24, 6); }
std::string ixFlag(const std::string& f, int rec) { return f.substr(static_cast<size_t>(rec) * 32 + 30, 2); }

// Ninety-six slots make 32 + 96 * 8 = 800 bytes. A count of 0 or more is written as given, even if
// it disagrees with the slots.
std::string gcBuild(const std::map<int, std::string>& users, int count) {
  int slots = 96;
  for (const auto& [k, n] : users) slots = std::max(slots, k);
  std::string f;
  put16(f, count >= 0 ? count : static_cast<int>(users.size()));
  f.append(30, ' ');
  for (int k = 1; k <= slots; ++k) {
    auto it = users.find(k);
    if (it != users.end()) {
      f += "\xAA\xAA";
      putField(f, it->second, 6);
    } else {
      f += "\xFF\xFF";
      put16(f, k);
      f.append(4, ' ');
    }
  }
  return f;
}

std::map<int, std::string> gcUsers(const std::string& f) {
  std::map<int, std::string> out;
  for (size_t off = 32, k = 1; off + 8 <= f.size(); off += 8, ++k) {
    if (f.compare(off, 2, "\xAA\xAA") != 0) continue;
    std::string n = f.substr(off + 2, 6);
    // An all-blank name becomes empty, as npos + 1 is 0.
    n.erase(n.find_last_not_of(' ') + 1);
    out[static_cast<int>(k)] = n;
  }
  return out;
}

int gcCount(const std::string& f) { return at16(f, 0); }

std::string gcSlot(const std::string& f, int k) { return f.substr(32 + static_cast<size_t>(k - 1) * 8, 8); }

// A block is 6 + 8 + 1 bytes, ten groups of 8 + 20 * 6 = 128, and 205 blanks: 1,500 in all. Groups
// past the tenth and users past the twentieth are dropped.
std::string prvFile(char cls, const std::vector<PrvIdent>& idents) {
  std::string f(1496, ' ');
  f[0] = cls;
  for (const auto& id : idents) {
    std::string b;
    putField(b, id.usrid, 6);
    putField(b, id.paswad, 8);
    b += ' ';
    for (size_t g = 0; g < 10; ++g) {
      if (g < id.groups.size()) {
        putField(b, id.groups[g].first, 8);
        for (size_t u = 0; u < 20; ++u) {
          putField(b, u < id.groups[g].second.size() ? id.groups[g].second[u] : "", 6);
        }
      } else {
        b.append(128, ' ');
      }
    }
    b.append(205, ' ');
    for (char& c : b) {
      // Unsigned, so that bytes above 0x7F shift without sign bits. 'A' (0x41) becomes 0x0A and a
      // blank (0x20) becomes 0x01.
      const auto v = static_cast<unsigned char>(c);
      c = static_cast<char>(((v << 3) | (v >> 5)) & 0xFF);
    }
    f += b;
  }
  return f;
}

void spellInUtf8(const Drives& d, char drive, const std::string& group, const std::vector<std::string>& users) {
  const std::string dir = storePath(d, drive, group);
  // Files first, while the directory still has its old name; renaming it first would make these
  // paths wrong.
  for (const std::string& u : users) {
    std::filesystem::rename(dir + "/" + u + "00.XXX", dir + "/" + sjisToUtf8(u) + "00.XXX");
  }
  std::filesystem::rename(dir, storePath(d, drive, sjisToUtf8(group)));
}

std::string storePath(const Drives& d, char drive, const std::string& group, const std::string& file) {
  return d.path(drive, "ZORVEN\\" + group + (file.empty() ? "" : "\\" + file));
}

std::string dataOf(const std::string& name, const std::string& dos) {
  std::string b(256, '\0');
  b.replace(24, 20, name);
  b.replace(44, 6, (dos + "      ").substr(0, 6));
  // The body: its two counts, then "drawing " and the name, padded to
  // whole words; 4 * (A + B) bytes in all.
  std::string text = "drawing " + name;
  text.resize((text.size() + 3) / 4 * 4, ' ');
  // A 20-character name makes a text of 28 bytes: 7 words plus 2 for the 8 count bytes give 9, and
  // 4 * 9 = 36 is the length of the body.
  const int words = static_cast<int>(text.size() / 4) + 2;
  set16(b, 190, words);
  std::string body;
  put16(body, words);
  put16(body, 0);
  put32(body, 0);
  return b + body + text;
}

void putGroup(const Drives& d, char drive, const std::string& group,
              const std::vector<UserFix>& users) {
  std::map<int, std::string> reg;
  for (const auto& u : users) reg[u.usno] = u.name;
  writeFile(storePath(d, drive, group, "GROUPCTL.XXX"), gcBuild(reg));
  for (const auto& u : users) {
    writeFile(storePath(d, drive, group, u.name + "00.XXX"), ixBuild(u.usno, u.live));
    for (const auto& e : u.live) {
      // The same default as in ixBuild(), so the index entry and the data file agree on the name.
      const std::string dos = e.dos.empty() ? dosName(u.usno, e.rec) : e.dos;
      writeFile(storePath(d, drive, group, "QX" + dos + ".XXX"), dataOf(e.name, dos));
    }
  }
}

}  // namespace dgt
