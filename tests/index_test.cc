// The drawing index file and its chains: ixichn, ixochn, idichn, idochn,
// drmfih and drmfid on index files in a temporary store, compared byte for
// byte afterwards.
#include "store/index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "store/dosfile.h"
#include "store/listing.h"
#include "store/records.h"
#include "tests/support/crashfix.h"
#include "tests/support/ixfile.h"
#include "tests/support/support.h"

namespace {

using dgt::dwg;
using dgt::ixEntry;
using dgt::ixFree;
using dgt::ixHeader;

class IndexTest : public dgt::IndexFileTest {
 protected:
  IxEntry entryOf(const std::string& rec) const {
    IxEntry e{};
    std::memcpy(&e, rec.data(), sizeof e);
    return e;
  }
  static std::string bytesOf(const IxEntry& e) {
    return std::string(reinterpret_cast<const char*>(&e), sizeof e);
  }

  // A live chain of three in file order 1, 2, 3 (user 5), no free entries.
  static std::string three() {
    return ixHeader(1, 3, 0, 0, 4, 3, 5) + ixEntry(2, 0, dwg("P1"), "050001", "A1") +
           ixEntry(3, 1, dwg("P2"), "050002", "A2") + ixEntry(0, 2, dwg("P3"), "050003", "A3");
  }

  // The chain operations that the tables below call, on record recno with
  // the entry e (drmfih files it as the drawing "NEW").
  enum ChainOp { kIxochn, kIdochn, kIdichn, kIxichn, kDrmfih, kIxochnThenIdichn };
  void chainOp(int op, int16_t recno, IxEntry& e, int16_t& st) const {
    switch (op) {
      case kIxochn: ixochn(path, len, recno, e, st); break;
      case kIdochn: idochn(path, len, recno, e, st); break;
      case kIdichn: idichn(path, len, recno, st); break;
      case kIxichn: ixichn(path, len, recno, e, st); break;
      case kDrmfih: drmfih(path, len, dwg("NEW").c_str(), "  ", e, st); break;
      case kIxochnThenIdichn: {
        int16_t freed = 9;
        ixochnThenIdichn(path, len, recno, e, st, freed);
        if (st == 0) st = freed;
        break;
      }
    }
  }
};

TEST_F(IndexTest, FirstDrawingOfNewIndex) {
  put(ixHeader(0, 0, 0, 0, 1, 0, 5));
  IxEntry e{};
  int16_t st = 9;
  drmfih(path, len, dwg("PART1", "F1").c_str(), "X3", e, st);
  ASSERT_EQ(st, 0);
  std::string rec1 = ixEntry(0, 0, dwg("PART1", "F1"), "050001", "X3");
  EXPECT_EQ(file(), ixHeader(1, 1, 0, 0, 2, 1, 5) + rec1);
  EXPECT_EQ(bytesOf(e), rec1);

  // The second drawing is appended behind it with the next record number.
  drmfih(path, len, dwg("PART2").c_str(), "  ", e, st);
  ASSERT_EQ(st, 0);
  std::string rec2 = ixEntry(0, 1, dwg("PART2"), "050002");
  EXPECT_EQ(file(), ixHeader(1, 2, 0, 0, 3, 2, 5) + ixEntry(2, 0, dwg("PART1", "F1"), "050001", "X3") + rec2);
  EXPECT_EQ(bytesOf(e), rec2);
}

TEST_F(IndexTest, NewIndexTakesRecordOneWhateverRecnoSays) {
  put(ixHeader(0, 0, 0, 0, 1, 0, 12));
  int16_t st = 9;
  ixichn(path, len, 7, entryOf(ixEntry(44, 55, dwg("Q"), "120001", "  ")), st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(file(), ixHeader(1, 1, 0, 0, 2, 1, 12) + ixEntry(0, 0, dwg("Q"), "120001"));
}

TEST_F(IndexTest, TakingEntriesOffTheLiveChain) {
  struct Row {
    const char* what;
    std::string before;
    int16_t recno;
    std::string after;
  } rows[] = {
      {"only entry", ixHeader(1, 1, 0, 0, 2, 1, 5) + ixEntry(0, 0, dwg("P1"), "050001", "A1"), 1,
       ixHeader(0, 0, 0, 0, 2, 0, 5) + ixFree(0, 0, "050001")},
      {"head of three", three(), 1,
       ixHeader(2, 3, 0, 0, 4, 2, 5) + ixFree(0, 0, "050001") + ixEntry(3, 0, dwg("P2"), "050002", "A2") +
           ixEntry(0, 2, dwg("P3"), "050003", "A3")},
      {"middle of three", three(), 2,
       ixHeader(1, 3, 0, 0, 4, 2, 5) + ixEntry(3, 0, dwg("P1"), "050001", "A1") + ixFree(0, 0, "050002") +
           ixEntry(0, 1, dwg("P3"), "050003", "A3")},
      {"tail of three", three(), 3,
       ixHeader(1, 2, 0, 0, 4, 2, 5) + ixEntry(2, 0, dwg("P1"), "050001", "A1") +
           ixEntry(0, 1, dwg("P2"), "050002", "A2") + ixFree(0, 0, "050003")},
  };
  for (const Row& r : rows) {
    put(r.before);
    IxEntry e{};
    int16_t st = 9;
    ixochn(path, len, r.recno, e, st);
    EXPECT_EQ(st, 0) << r.what;
    EXPECT_EQ(file(), r.after) << r.what;
    // The entry argument receives the record as it was.
    EXPECT_EQ(bytesOf(e), r.before.substr(r.recno * 32u, 32)) << r.what;
  }
}

TEST_F(IndexTest, PuttingEntriesOnTheFreeChain) {
  // Empty free chain: the record becomes head and tail, its bytes kept.
  std::string before = ixHeader(2, 3, 0, 0, 4, 2, 5) + ixFree(0, 0, "050001") +
                       ixEntry(3, 0, dwg("P2"), "050002") + ixEntry(0, 2, dwg("P3"), "050003");
  put(before);
  int16_t st = 9;
  idichn(path, len, 1, st);
  ASSERT_EQ(st, 0);
  std::string after = before;
  dgt::ixPut(after, 0, ixHeader(2, 3, 1, 1, 4, 2, 5));
  EXPECT_EQ(file(), after);

  // A further record is appended behind the free tail.
  IxEntry e{};
  ixochn(path, len, 3, e, st);
  ASSERT_EQ(st, 0);
  idichn(path, len, 3, st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(file(), ixHeader(2, 2, 1, 3, 4, 1, 5) + ixFree(3, 0, "050001") + ixEntry(0, 0, dwg("P2"), "050002") +
                        ixFree(0, 1, "050003"));
}

TEST_F(IndexTest, TakingEntriesOffTheFreeChain) {
  // Free chain 1, 3, 2; live chain empty. Taking the middle one (3).
  std::string before = ixHeader(0, 0, 1, 2, 4, 0, 5) + ixFree(3, 0, "050001") + ixFree(0, 3, "050002") +
                       ixFree(2, 1, "050003");
  put(before);
  IxEntry e{};
  int16_t st = 9;
  idochn(path, len, 3, e, st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(file(), ixHeader(0, 0, 1, 2, 4, 0, 5) + ixFree(2, 0, "050001") + ixFree(0, 1, "050002") +
                        ixFree(0, 0, "050003"));
  EXPECT_EQ(bytesOf(e), ixFree(0, 0, "050003"));  // links 0
}

TEST_F(IndexTest, AddingReusesOldestFreeEntryWithItsDosName) {
  // Live chain empty, free chain 2 then 1: the drawing takes record 2 and
  // its DOS name; ixnext stays; the entry becomes head and tail.
  put(ixHeader(0, 0, 2, 1, 3, 0, 5) + ixFree(0, 2, "050001") + ixFree(1, 0, "770002"));
  IxEntry e{};
  int16_t st = 9;
  drmfih(path, len, dwg("NEW").c_str(), "N3", e, st);
  ASSERT_EQ(st, 0);
  std::string rec2 = ixEntry(0, 0, dwg("NEW"), "770002", "N3");
  EXPECT_EQ(file(), ixHeader(2, 2, 1, 1, 3, 1, 5) + ixFree(0, 0, "050001") + rec2);
  EXPECT_EQ(bytesOf(e), rec2);

  // With a live chain: the next free entry is appended behind the live tail.
  drmfih(path, len, dwg("NEXT").c_str(), "  ", e, st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(file(), ixHeader(2, 1, 0, 0, 3, 2, 5) + ixEntry(0, 2, dwg("NEXT"), "050001") +
                        ixEntry(1, 0, dwg("NEW"), "770002", "N3"));
}

// A free head that names a live drawing (a damaged header): the new
// drawing would take that drawing's record and DOS name, and the drawings
// behind it would drop out of the listing. The add fails, writing nothing.
TEST_F(IndexTest, AddingRefusesAFreeHeadOnTheLiveChain) {
  for (int head : {1, 2, 3}) {
    const std::string before = ixHeader(1, 3, head, 4, 5, 3, 5) + three().substr(32) + ixFree(0, 0, "050004");
    put(before);
    IxEntry e{};
    int16_t st = 9;
    drmfih(path, len, dwg("NEW").c_str(), "  ", e, st);
    EXPECT_EQ(st, kIxFailed) << "free head " << head;
    EXPECT_EQ(file(), before) << "free head " << head;
  }
}

TEST_F(IndexTest, FlagChangesOnlyItsTwoBytes) {
  put(three());
  int16_t st = 9;
  drmfid(path, len, 2, "Z3", st);
  ASSERT_EQ(st, 0);
  std::string after = three();
  after.replace(2 * 32 + 30, 2, "Z3");
  EXPECT_EQ(file(), after);
}

TEST_F(IndexTest, RefusalsLeaveTheFileAsItWas) {
  std::string empty = ixHeader(0, 0, 0, 0, 1, 0, 5);
  std::string full = ixHeader(1, 1, 0, 0, 1024, 1, 5) + ixEntry(0, 0, dwg("P1"), "050001");
  // The free entry that would be reused has a DOS name that is no DOS name.
  std::string badname = ixHeader(0, 0, 1, 1, 2, 0, 5) + ixFree(0, 0, "..\\X ");
  IxEntry e{};
  struct Row {
    const char* what;
    std::string file;
    int16_t want;
    void (*op)(const char*, int16_t, IxEntry&, int16_t&);
  } rows[] = {
      {"ixochn recno 0", three(), -2, [](const char* p, int16_t l, IxEntry& x, int16_t& s) { ixochn(p, l, 0, x, s); }},
      {"ixochn recno -1", three(), -2, [](const char* p, int16_t l, IxEntry& x, int16_t& s) { ixochn(p, l, -1, x, s); }},
      {"idochn recno 0", three(), -2, [](const char* p, int16_t l, IxEntry& x, int16_t& s) { idochn(p, l, 0, x, s); }},
      {"idichn recno 0", three(), -2, [](const char* p, int16_t l, IxEntry&, int16_t& s) { idichn(p, l, 0, s); }},
      {"ixichn recno -5", three(), -2, [](const char* p, int16_t l, IxEntry& x, int16_t& s) { ixichn(p, l, -5, x, s); }},
      {"drmfid recno 0", three(), -1, [](const char* p, int16_t l, IxEntry&, int16_t& s) { drmfid(p, l, 0, "ZZ", s); }},
      {"ixochn empty live chain", empty, -3, [](const char* p, int16_t l, IxEntry& x, int16_t& s) { ixochn(p, l, 1, x, s); }},
      {"idochn empty free chain", three(), -3, [](const char* p, int16_t l, IxEntry& x, int16_t& s) { idochn(p, l, 1, x, s); }},
      {"drmfih index full", full, -1, [](const char* p, int16_t l, IxEntry& x, int16_t& s) { drmfih(p, l, dwg("X").c_str(), "  ", x, s); }},
      {"drmfih free entry with bad DOS name", badname, -1, [](const char* p, int16_t l, IxEntry& x, int16_t& s) { drmfih(p, l, dwg("X").c_str(), "  ", x, s); }},
      // A negative user number gives "?????", which is no DOS name.
      {"drmfih negative user number", ixHeader(0, 0, 0, 0, 1, 0, -1), -1, [](const char* p, int16_t l, IxEntry& x, int16_t& s) { drmfih(p, l, dwg("X").c_str(), "  ", x, s); }},
      {"drmfih ixnext 0", ixHeader(0, 0, 0, 0, 0, 0, 5), -1, [](const char* p, int16_t l, IxEntry& x, int16_t& s) { drmfih(p, l, dwg("X").c_str(), "  ", x, s); }},
      {"drmfid recno 1024", three(), -1, [](const char* p, int16_t l, IxEntry&, int16_t& s) { drmfid(p, l, 1024, "ZZ", s); }},
      {"drmfid past the end", three(), -1, [](const char* p, int16_t l, IxEntry&, int16_t& s) { drmfid(p, l, 4, "ZZ", s); }},
      // The path must fit the work buffer of 70 characters with its NUL.
      {"ixochn path of 70", three(), -1, [](const char* p, int16_t, IxEntry& x, int16_t& s) { ixochn(p, 70, 2, x, s); }},
      {"drmfih path of 0", three(), -1, [](const char* p, int16_t, IxEntry& x, int16_t& s) { drmfih(p, 0, dwg("X").c_str(), "  ", x, s); }},
  };
  for (const Row& r : rows) {
    put(r.file);
    int16_t st = 9;
    r.op(path, len, e, st);
    EXPECT_EQ(st, r.want) << r.what;
    EXPECT_EQ(file(), r.file) << r.what;
  }
}

TEST_F(IndexTest, DamagedChainsAreRefusedBeforeAnyWrite) {
  auto hdr = [](int h, int t, int fh, int ft, int next, int cont) { return ixHeader(h, t, fh, ft, next, cont, 5); };
  struct Row {
    const char* what;
    std::string file;
    int op;  // 0 ixochn, 1 idochn, 2 idichn, 3 ixichn
    int16_t recno;
  } rows[] = {
      {"forward link past ixnext", hdr(1, 3, 0, 0, 4, 3) + ixEntry(2, 0, dwg("P1"), "050001") +
                                       ixEntry(9, 1, dwg("P2"), "050002") + ixEntry(0, 2, dwg("P3"), "050003"),
       0, 2},
      {"negative back link", hdr(1, 3, 0, 0, 4, 3) + ixEntry(2, 0, dwg("P1"), "050001") +
                                 ixEntry(3, -4, dwg("P2"), "050002") + ixEntry(0, 2, dwg("P3"), "050003"),
       0, 2},
      {"middle entry without a back link", hdr(1, 3, 0, 0, 4, 3) + ixEntry(2, 0, dwg("P1"), "050001") +
                                               ixEntry(3, 0, dwg("P2"), "050002") + ixEntry(0, 2, dwg("P3"), "050003"),
       0, 2},
      {"not the single live entry", hdr(1, 1, 2, 2, 3, 1) + ixEntry(0, 0, dwg("P1"), "050001") + ixFree(0, 0, "050002"),
       0, 2},
      {"live tail past ixnext", hdr(1, 30, 0, 0, 4, 3) + three().substr(32), 3, 4},
      {"free head without free tail", hdr(1, 1, 2, 0, 3, 1) + ixEntry(0, 0, dwg("P1"), "050001") + ixFree(0, 0, "050002"),
       2, 1},
      {"free tail past ixnext", hdr(1, 1, 2, 700, 3, 1) + ixEntry(0, 0, dwg("P1"), "050001") + ixFree(0, 0, "050002"),
       1, 2},
      {"ixichn beyond ixnext", three(), 3, 6},
      // A record that claims no neighbours while it is not alone on its
      // chain.
      {"middle entry without neighbours", hdr(1, 3, 0, 0, 4, 3) + ixEntry(2, 0, dwg("P1"), "050001") +
                                              ixEntry(0, 0, dwg("P2"), "050002", "A2") +
                                              ixEntry(0, 2, dwg("P3"), "050003"),
       0, 2},
      {"head without a next", hdr(1, 3, 0, 0, 4, 3) + ixEntry(0, 0, dwg("P1"), "050001", "A1") +
                                  ixEntry(3, 1, dwg("P2"), "050002") + ixEntry(0, 2, dwg("P3"), "050003"),
       0, 1},
      {"tail without a previous", hdr(1, 3, 0, 0, 4, 3) + ixEntry(2, 0, dwg("P1"), "050001") +
                                      ixEntry(3, 1, dwg("P2"), "050002") + ixEntry(0, 0, dwg("P3"), "050003", "A3"),
       0, 3},
      // Neighbours that do not agree with the record, as a stop part-way
      // through an update can leave them.
      {"previous entry no longer links to it", hdr(1, 3, 0, 0, 4, 3) + ixEntry(3, 0, dwg("P1"), "050001") +
                                                   ixEntry(3, 1, dwg("P2"), "050002") +
                                                   ixEntry(0, 1, dwg("P3"), "050003"),
       0, 2},
      {"next entry links back elsewhere", hdr(1, 3, 0, 0, 4, 3) + ixEntry(2, 0, dwg("P1"), "050001") +
                                              ixEntry(3, 1, dwg("P2"), "050002") +
                                              ixEntry(0, 3, dwg("P3"), "050003"),
       0, 2},
      {"tail that still links forward", hdr(1, 2, 0, 0, 4, 3) + three().substr(32), 0, 2},
      {"single entry that still links forward", hdr(1, 1, 0, 0, 4, 1) + three().substr(32), 0, 1},
      {"count that would drop to 0 with entries left", hdr(1, 3, 0, 0, 4, 1) + three().substr(32), 0, 1},
      {"self link", hdr(1, 3, 0, 0, 4, 3) + ixEntry(2, 0, dwg("P1"), "050001") + ixEntry(2, 2, dwg("P2"), "050002") +
                        ixEntry(0, 2, dwg("P3"), "050003"),
       0, 2},
      // The header's tail is a record that nothing links to: a stop between
      // the header and the old tail's link left it; appending behind it
      // would leave the new record out of reach too.
      {"live tail that nothing reaches", hdr(1, 3, 0, 0, 4, 3) + ixEntry(2, 0, dwg("P1"), "050001") +
                                             ixEntry(0, 1, dwg("P2"), "050002") + ixEntry(0, 2, dwg("P3"), "050003"),
       3, 4},
      {"live tail without a previous that is not the head", hdr(1, 2, 0, 0, 3, 2) + ixEntry(2, 0, dwg("P1"), "050001") +
                                                                ixEntry(0, 0, dwg("P2"), "050002"),
       3, 3},
      {"free tail that nothing reaches", hdr(0, 0, 1, 2, 4, 0) + ixFree(0, 0, "050001") + ixFree(0, 1, "050002") +
                                             ixFree(0, 0, "050003"),
       2, 3},
      // A record that is on a chain is not put on another one.
      {"idichn of a live record", three(), 2, 2},
      {"idichn of the single live record", hdr(1, 1, 0, 0, 3, 1) + ixEntry(0, 0, dwg("P1"), "050001") +
                                               ixFree(0, 0, "050002"),
       2, 1},
      {"idichn of the free tail", hdr(0, 0, 1, 1, 2, 0) + ixFree(0, 0, "050001"), 2, 1},
      {"ixichn of a free record", hdr(1, 1, 2, 3, 4, 1) + ixEntry(0, 0, dwg("P1"), "050001") + ixFree(3, 0, "050002") +
                                      ixFree(0, 2, "050003"),
       3, 3},
      {"ixichn of a live record", three(), 3, 2},
      {"live head without a tail", hdr(1, 0, 0, 0, 4, 3) + three().substr(32), 3, 4},
      // A damaged header whose free head names a live record: the record's
      // own back link, or the live chain's end that names it, shows that it
      // is no free head. Taking it would cut the live chain behind it.
      {"free head with a back link", hdr(1, 3, 2, 4, 5, 3) + three().substr(32) + ixFree(0, 0, "050004"), 1, 2},
      {"free head that is the live head", hdr(1, 3, 1, 4, 5, 3) + three().substr(32) + ixFree(0, 0, "050004"), 1, 1},
      {"free head without a free tail", hdr(1, 1, 2, 0, 4, 1) + ixEntry(0, 0, dwg("P1"), "050001") +
                                            ixFree(3, 0, "050002") + ixFree(2, 0, "050003"),
       1, 2},
      {"live record that the free tail names", hdr(1, 3, 4, 3, 5, 3) + three().substr(32) + ixFree(0, 0, "050004"),
       0, 3},
  };
  for (const Row& r : rows) {
    put(r.file);
    IxEntry e = entryOf(ixEntry(0, 0, dwg("NEW"), "050009"));
    int16_t st = 9;
    chainOp(r.op, r.recno, e, st);
    EXPECT_EQ(st, -2) << r.what;
    EXPECT_EQ(file(), r.file) << r.what;
  }
}

// The delete's two chain steps on one open leave the bytes and statuses
// that ixochn then idichn leave, on sound chains and on a free chain that
// idichn refuses to append to (the record is then freed, on neither chain).
TEST_F(IndexTest, BothChainStepsOfADeleteLeaveWhatEachLeaves) {
  auto hdr = [](int h, int t, int fh, int ft, int next, int cont) { return ixHeader(h, t, fh, ft, next, cont, 5); };
  const std::string withFree = hdr(1, 3, 4, 4, 5, 3) + three().substr(32) + ixFree(0, 0, "050004");
  struct Row {
    const char* what;
    std::string before;
    int16_t recno;
  } rows[] = {
      {"head, no free chain", three(), 1},
      {"middle, behind the free tail", withFree, 2},
      {"tail, behind the free tail", withFree, 3},
      {"only entry", hdr(1, 1, 2, 2, 3, 1) + ixEntry(0, 0, dwg("P1"), "050001") + ixFree(0, 0, "050002"), 1},
      {"free tail with a forward link", hdr(1, 3, 4, 4, 5, 3) + three().substr(32) + ixFree(2, 0, "050004"), 1},
      {"free chain ends that disagree", hdr(1, 3, 4, 0, 5, 3) + three().substr(32) + ixFree(0, 0, "050004"), 3},
      {"damaged live chain", hdr(1, 3, 0, 0, 4, 3) + ixEntry(2, 0, dwg("P1"), "050001") +
                                 ixEntry(3, 0, dwg("P2"), "050002") + ixEntry(0, 2, dwg("P3"), "050003"),
       2},
  };
  for (const Row& r : rows) {
    put(r.before);
    IxEntry e1{}, e2{};
    int16_t off = 9, on = 9;
    ixochn(path, len, r.recno, e1, off);
    if (off == 0) idichn(path, len, r.recno, on);
    const std::string twoSteps = file();
    put(r.before);
    int16_t unlinked = 9, freed = 9;
    ixochnThenIdichn(path, len, r.recno, e2, unlinked, freed);
    EXPECT_EQ(unlinked, off) << r.what;
    if (off == 0) {
      EXPECT_EQ(freed, on) << r.what;
    }
    EXPECT_EQ(file(), twoSteps) << r.what;
    EXPECT_EQ(bytesOf(e2), bytesOf(e1)) << r.what;
  }
}

// Routines run on an index held open (IndexHold) leave the bytes they
// leave each on its own open: what the hold remembers of the records it
// read and wrote is what the file holds after every write, and a record
// whose write failed is read from the file again.
TEST_F(IndexTest, AHeldIndexEndsAsEachRoutineOnItsOwnLeavesIt) {
  const auto steps = [&](bool hold, bool failSecondWrite) {
    put(three());
    std::unique_ptr<dgt::FaultHost> fail;
    if (failSecondWrite) {
      fail = std::make_unique<dgt::FaultHost>();
      fail->fail(dgt::FaultHost::kWrite, 2);
    }
    std::optional<IndexHold> held;
    if (hold) held.emplace(path, len);
    int16_t recno = 0, unlinked = 0, freed = 0, st = 0;
    char p[kIxPathMax];
    std::memcpy(p, path, static_cast<size_t>(len) + 1);
    std::vector<int16_t> got;
    got.push_back(scanIndexRecords(p, len, dwg("P2").c_str(), nullptr, recno));
    IxEntry e{};
    ixochnThenIdichn(path, len, recno, e, unlinked, freed);
    got.insert(got.end(), {recno, unlinked, freed});
    drmfih(path, len, dwg("NEW").c_str(), "  ", e, st);
    got.push_back(st);
    drmfid(path, len, 3, "X9", st);
    got.push_back(st);
    ixochnThenIdichn(path, len, 1, e, unlinked, freed);
    got.insert(got.end(), {unlinked, freed});
    if (held) got.push_back(held->close() ? 0 : 1);
    fail.reset();
    return std::make_pair(got, file());
  };
  for (bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "a write failing" : "every write made");
    auto [alone, bytes] = steps(false, failing);
    auto [together, heldBytes] = steps(true, failing);
    together.pop_back();  // the hold's own close
    EXPECT_EQ(together, alone);
    EXPECT_EQ(heldBytes, bytes);
  }
}

// On a file server a read of the index stops at the end of the file as the
// run last knew it (Host::readToKnownEnd). An index that another program
// has made longer since is read on as far as its header counts records:
// the search and the scan of a delete meet the records it added, and the
// hold remembers them as the file holds them.
TEST_F(IndexTest, RecordsAnotherProgramAddedPastTheKnownEndAreMet) {
  // The run knows end bytes of the file: the records after them came since.
  struct KnownEnd : host::HostWrapper {
    explicit KnownEnd(uint16_t n) : host::HostWrapper(host::current()), end(n) { host::install(this); }
    ~KnownEnd() override { host::install(&base_); }
    int readToKnownEnd(int16_t h, void* b, uint16_t c, uint16_t& d) override {
      return read(h, b, std::min(c, end), d);
    }
    uint16_t end;
  };
  for (uint16_t known : {uint16_t{32}, uint16_t{64}, uint16_t{96}}) {
    SCOPED_TRACE(known);
    put(three());
    KnownEnd server(known);
    char p[kIxPathMax];
    std::memcpy(p, path, static_cast<size_t>(len) + 1);
    int16_t recno = 0;
    EXPECT_EQ(scanIndexRecords(p, len, dwg("P3").c_str(), nullptr, recno), kScanDone);
    EXPECT_EQ(recno, 3);
    int16_t h = len, st = 0;
    dmufio(p, h, st);
    ASSERT_EQ(st, 0);
    IxEntry e{};
    searchOpenIndex(h, dwg("P3").c_str(), e, recno, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(recno, 3);
    dmufic(h, st);
    // Held open, the delete of the last record reads what the scan brought.
    {
      IndexHold hold(path, len);
      EXPECT_EQ(scanIndexRecords(p, len, dwg("P3").c_str(), nullptr, recno), kScanDone);
      int16_t unlinked = 9, freed = 9;
      ixochnThenIdichn(path, len, recno, e, unlinked, freed);
      EXPECT_EQ(unlinked, 0);
      EXPECT_EQ(freed, 0);
      EXPECT_TRUE(hold.close());
    }
    EXPECT_EQ(file(), ixHeader(1, 2, 3, 3, 4, 2, 5) + ixEntry(2, 0, dwg("P1"), "050001", "A1") +
                          ixEntry(0, 1, dwg("P2"), "050002", "A2") + ixFree(0, 0, "050003"));
  }
}

// Calls that no command makes, on indexes whose chains are sound where the
// call goes: the chain operations give what their steps give, and check only
// the links they follow.
TEST_F(IndexTest, UnusualCallsGiveWhatTheStepsGive) {
  auto hdr = [](int h, int t, int fh, int ft, int next, int cont) { return ixHeader(h, t, fh, ft, next, cont, 5); };
  std::string freeTwo = hdr(0, 0, 1, 2, 3, 0) + ixFree(2, 0, "050001") + ixFree(0, 1, "050002");
  struct Row {
    const char* what;
    std::string before;
    int op;  // 0 ixochn, 1 idochn, 2 idichn, 3 ixichn
    int16_t recno;
    int16_t want;
    std::string after;
  } rows[] = {
      // Record 5 lies past the end of the file: its read fails.
      {"ixochn past the end", three(), 0, 5, -1, three()},
      {"idochn past the end", freeTwo, 1, 5, -1, freeTwo},
      {"idichn past the end", three(), 2, 5, -1, three()},
      // The free chain's ends are not looked at when appending to the live chain.
      {"ixichn with odd free ends", hdr(1, 3, 0, 9, 4, 3) + three().substr(32), 3, 4, 0,
       hdr(1, 4, 0, 9, 5, 4) + ixEntry(2, 0, dwg("P1"), "050001", "A1") + ixEntry(3, 1, dwg("P2"), "050002", "A2") +
           ixEntry(4, 2, dwg("P3"), "050003", "A3") + ixEntry(0, 3, dwg("NEW"), "050009")},
      // Taking the tail needs only its previous entry; the head is not followed.
      {"ixochn of the tail with no head", hdr(0, 3, 0, 0, 4, 3) + three().substr(32), 0, 3, 0,
       hdr(0, 2, 0, 0, 4, 2) + ixEntry(2, 0, dwg("P1"), "050001", "A1") + ixEntry(0, 1, dwg("P2"), "050002", "A2") +
           ixFree(0, 0, "050003")},
      // A stop after the first write of taking record 2 off: the record
      // after it already links back past it. Taking it off again finishes
      // the job.
      {"ixochn finishing an interrupted removal", hdr(1, 3, 0, 0, 4, 3) + three().substr(32, 64) +
                                                      ixEntry(0, 1, dwg("P3"), "050003", "A3"),
       0, 2, 0,
       hdr(1, 3, 0, 0, 4, 2) + ixEntry(3, 0, dwg("P1"), "050001", "A1") + ixFree(0, 0, "050002") +
           ixEntry(0, 1, dwg("P3"), "050003", "A3")},
      // A stop between taking the last live entry off and putting it on the
      // free chain leaves all four chain ends 0 in an index that has
      // records: a new entry goes to the record ixnext, not over record 1.
      {"ixichn with no chain at all", hdr(0, 0, 0, 0, 3, 0) + ixFree(0, 0, "050001") + ixFree(0, 0, "050002"), 3, 3,
       0, hdr(3, 3, 0, 0, 4, 1) + ixFree(0, 0, "050001") + ixFree(0, 0, "050002") + ixEntry(0, 0, dwg("NEW"), "050009")},
  };
  for (const Row& r : rows) {
    put(r.before);
    IxEntry e = entryOf(ixEntry(0, 0, dwg("NEW"), "050009"));
    int16_t st = 9;
    chainOp(r.op, r.recno, e, st);
    EXPECT_EQ(st, r.want) << r.what;
    EXPECT_EQ(file(), r.after) << r.what;
  }
}

// The neighbours are read and checked before the first write: a read of one
// that fails leaves the file as it was.
TEST_F(IndexTest, NeighbourReadFailingWritesNothing) {
  std::string before = three().substr(0, 3 * 32 + 5);  // record 3 cut short
  put(before);
  IxEntry e{};
  int16_t st = 9;
  ixochn(path, len, 2, e, st);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(file(), before);
  EXPECT_EQ(bytesOf(e), three().substr(64, 32));
}

TEST_F(IndexTest, TruncatedFilesAreFailedReads) {
  struct Row {
    const char* what;
    std::string file;
  } rows[] = {
      {"no header", ""},
      {"header cut short", three().substr(0, 10)},
      {"record cut short", three().substr(0, 3 * 32 + 5)},
  };
  for (const Row& r : rows) {
    IxEntry e{};
    int16_t st = 9;
    put(r.file);
    ixochn(path, len, 3, e, st);
    EXPECT_EQ(st, -1) << r.what << " ixochn";
    idichn(path, len, 3, st);
    EXPECT_EQ(st, -1) << r.what << " idichn";
    drmfid(path, len, 3, "ZZ", st);
    EXPECT_EQ(st, -1) << r.what << " drmfid";
    drmfih(path, len, dwg("X").c_str(), "  ", e, st);
    EXPECT_EQ(st, -1) << r.what << " drmfih";
    EXPECT_EQ(file(), r.file) << r.what;
  }
  int16_t st = 9;
  IxEntry e{};
  drmfih("C:\\ZORVEN\\AB\\NOBODY00.XXX", 25, dwg("X").c_str(), "  ", e, st);
  EXPECT_EQ(st, -1);
}

// What a failure part-way leaves behind: each operation's writes in order,
// with every write after the k-th failing. A record taken off a chain is
// unlinked before it is changed, a record put on a chain is written before
// anything links to it, and the header goes before the old tail's link
// (unless the old tail lies beside the freed record: then both go in one
// write before the header), so at every k each record that stays is
// reached from its chain's head.
TEST_F(IndexTest, OrderOfWrites) {
  struct Step {
    int recno;
    std::string bytes;
  };
  struct Row {
    const char* what;
    std::string before;
    ChainOp op;
    int16_t recno;
    std::vector<Step> writes;
  } rows[] = {
      {"ixichn new index", ixHeader(0, 0, 0, 0, 1, 0, 5), kIxichn, 4,
       {{1, ixEntry(0, 0, dwg("NEW"), "050004")}, {0, ixHeader(1, 1, 0, 0, 2, 1, 5)}}},
      {"ixichn appended", three(), kIxichn, 4,
       {{4, ixEntry(0, 3, dwg("NEW"), "050004")}, {0, ixHeader(1, 4, 0, 0, 5, 4, 5)},
        {3, ixEntry(4, 2, dwg("P3"), "050003", "A3")}}},
      {"ixochn only entry", ixHeader(1, 1, 0, 0, 2, 1, 5) + ixEntry(0, 0, dwg("P1"), "050001", "A1"), kIxochn, 1,
       {{0, ixHeader(0, 0, 0, 0, 2, 0, 5)}, {1, ixFree(0, 0, "050001")}}},
      // The record after the head taken off lies beside it: its back link
      // goes in the freed record's write, after the header (not so for a
      // record inside the chain, below).
      {"ixochn head", three(), kIxochn, 1,
       {{0, ixHeader(2, 3, 0, 0, 4, 2, 5)}, {1, ixFree(0, 0, "050001") + ixEntry(3, 0, dwg("P2"), "050002", "A2")}}},
      {"ixochn head, the next record apart", ixHeader(1, 2, 0, 0, 4, 3, 5) + ixEntry(3, 0, dwg("P1"), "050001", "A1") +
                                                  ixEntry(0, 3, dwg("P2"), "050002", "A2") +
                                                  ixEntry(2, 1, dwg("P3"), "050003", "A3"),
       kIxochn, 1,
       {{3, ixEntry(2, 0, dwg("P3"), "050003", "A3")}, {0, ixHeader(3, 2, 0, 0, 4, 2, 5)},
        {1, ixFree(0, 0, "050001")}}},
      {"ixochn middle", three(), kIxochn, 2,
       {{3, ixEntry(0, 1, dwg("P3"), "050003", "A3")}, {1, ixEntry(3, 0, dwg("P1"), "050001", "A1")},
        {0, ixHeader(1, 3, 0, 0, 4, 2, 5)}, {2, ixFree(0, 0, "050002")}}},
      {"ixochn tail", three(), kIxochn, 3,
       {{2, ixEntry(0, 1, dwg("P2"), "050002", "A2")}, {0, ixHeader(1, 2, 0, 0, 4, 2, 5)},
        {3, ixFree(0, 0, "050003")}}},
      {"idichn empty free chain", ixHeader(2, 3, 0, 0, 4, 2, 5) + ixFree(0, 0, "050001") + three().substr(64), kIdichn,
       1, {{1, ixFree(0, 0, "050001")}, {0, ixHeader(2, 3, 1, 1, 4, 2, 5)}}},
      {"idichn appended", ixHeader(1, 2, 4, 4, 5, 2, 5) + ixEntry(2, 0, dwg("P1"), "050001", "A1") +
                              ixEntry(0, 1, dwg("P2"), "050002", "A2") + ixFree(0, 0, "050003") + ixFree(0, 0, "050004"),
       kIdichn, 3,
       {{3, ixFree(0, 4, "050003")}, {0, ixHeader(1, 2, 4, 3, 5, 2, 5)}, {4, ixFree(3, 0, "050004")}}},
      {"idochn middle", ixHeader(0, 0, 1, 2, 4, 0, 5) + ixFree(3, 0, "050001") + ixFree(0, 3, "050002") +
                            ixFree(2, 1, "050003"),
       kIdochn, 3,
       {{2, ixFree(0, 1, "050002")}, {1, ixFree(2, 0, "050001")}, {0, ixHeader(0, 0, 1, 2, 4, 0, 5)},
        {3, ixFree(0, 0, "050003")}}},
      // Both chain steps of a delete on one open: ixochn's writes, the
      // freed record written once with its link to the free tail, then
      // idichn's others.
      // Records side by side go in one write: the next record's back
      // link, and the free tail's forward link before the header that
      // names the freed record as the free tail.
      {"ixochn then idichn, empty free chain", three(), kIxochnThenIdichn, 1,
       {{0, ixHeader(2, 3, 0, 0, 4, 2, 5)}, {1, ixFree(0, 0, "050001") + ixEntry(3, 0, dwg("P2"), "050002", "A2")},
        {0, ixHeader(2, 3, 1, 1, 4, 2, 5)}}},
      {"ixochn then idichn, behind the free tail", ixHeader(1, 3, 4, 4, 5, 3, 5) + three().substr(32) + ixFree(0, 0, "050004"),
       kIxochnThenIdichn, 2,
       {{3, ixEntry(0, 1, dwg("P3"), "050003", "A3")}, {1, ixEntry(3, 0, dwg("P1"), "050001", "A1")},
        {0, ixHeader(1, 3, 4, 4, 5, 2, 5)}, {2, ixFree(0, 4, "050002")}, {0, ixHeader(1, 3, 4, 2, 5, 2, 5)},
        {4, ixFree(2, 0, "050004")}}},
      {"ixochn then idichn, the head between its next record and the free tail",
       ixHeader(2, 3, 1, 1, 4, 2, 5) + ixFree(0, 0, "050001") + ixEntry(3, 0, dwg("P2"), "050002", "A2") +
           ixEntry(0, 2, dwg("P3"), "050003", "A3"),
       kIxochnThenIdichn, 2,
       {{0, ixHeader(3, 3, 1, 1, 4, 1, 5)},
        {1, ixFree(2, 0, "050001") + ixFree(0, 1, "050002") + ixEntry(0, 0, dwg("P3"), "050003", "A3")},
        {0, ixHeader(3, 3, 1, 2, 4, 1, 5)}}},
      {"ixochn then idichn, the free tail apart", ixHeader(1, 3, 4, 4, 5, 3, 5) + three().substr(32) + ixFree(0, 0, "050004"),
       kIxochnThenIdichn, 1,
       {{0, ixHeader(2, 3, 4, 4, 5, 2, 5)}, {1, ixFree(0, 4, "050001") + ixEntry(3, 0, dwg("P2"), "050002", "A2")},
        {0, ixHeader(2, 3, 4, 1, 5, 2, 5)}, {4, ixFree(1, 0, "050004")}}},
      {"ixochn then idichn, the next record apart", ixHeader(1, 3, 2, 2, 4, 2, 5) + ixEntry(3, 0, dwg("P1"), "050001", "A1") +
                                                         ixFree(0, 0, "050002") + ixEntry(0, 1, dwg("P3"), "050003", "A3"),
       kIxochnThenIdichn, 1,
       {{3, ixEntry(0, 0, dwg("P3"), "050003", "A3")}, {0, ixHeader(3, 3, 2, 2, 4, 1, 5)},
        {1, ixFree(0, 2, "050001") + ixFree(1, 0, "050002")}, {0, ixHeader(3, 3, 2, 1, 4, 1, 5)}}},
      // Reusing a free entry: idochn's writes, then ixichn's; a failure
      // between them leaves record 2 on neither chain.
      {"drmfih reusing a free entry", ixHeader(1, 1, 2, 3, 4, 1, 5) + ixEntry(0, 0, dwg("P1"), "050001") +
                                          ixFree(3, 0, "050002") + ixFree(0, 2, "050003"),
       kDrmfih, 0,
       {{3, ixFree(0, 0, "050003")}, {0, ixHeader(1, 1, 3, 3, 4, 1, 5)}, {2, ixFree(0, 0, "050002")},
        {2, ixEntry(0, 1, dwg("NEW"), "050002")}, {0, ixHeader(1, 2, 3, 3, 4, 2, 5)},
        {1, ixEntry(2, 0, dwg("P1"), "050001")}}},
  };
  for (const Row& r : rows) {
    for (size_t k = 0; k <= r.writes.size(); ++k) {
      put(r.before);
      int16_t st = 9;
      {
        // Every write after the first k fails, as on a failing drive.
        dgt::FaultHost fail;
        fail.fail(dgt::FaultHost::kWrite, static_cast<int>(k) + 1, 31, true);
        IxEntry e = entryOf(ixEntry(0, 0, dwg("NEW"), "050004"));
        chainOp(r.op, r.recno, e, st);
      }
      std::string want = r.before;
      for (size_t i = 0; i < k; ++i) {
        const size_t end = r.writes[i].recno * 32u + r.writes[i].bytes.size();
        if (want.size() < end) want.resize(end, '\0');
        dgt::ixPut(want, r.writes[i].recno, r.writes[i].bytes);
      }
      EXPECT_EQ(st, k == r.writes.size() ? 0 : -1) << r.what << " after " << k;
      EXPECT_EQ(file(), want) << r.what << " after " << k << " writes";
      // Whatever the failure left, the records that stay are listed.
      for (const dgt::Found& f : dgt::ixCheck(file())) {
        EXPECT_NE(f.kind, dgt::Fault::kIndex) << r.what << " after " << k << ": " << f.text;
      }
    }
  }
}

TEST_F(IndexTest, LatchAndTrace) {
  put(three());
  dgt::CaptureHost cap;
  IxEntry e{};
  int16_t st = 0;
  DRMDK.dkerrc = 7;
  DRMDK.dkerrd = 1;
  ixochn(path, len, 2, e, st);
  EXPECT_EQ(st, 7);
  drmfih(path, len, dwg("X").c_str(), "  ", e, st);
  EXPECT_EQ(st, 7);
  EXPECT_EQ(file(), three());
  EXPECT_EQ(cap.screenBytes, "\nixochn(*r)->     7\ndrmfih(*r)->     7");

  DRMDK.dkerrc = 0;
  cap.screenBytes.clear();
  ixochn(path, len, 0, e, st);
  idichn(path, len, -1, st);
  idochn(path, len, 0, e, st);
  ixichn(path, len, 0, e, st);
  EXPECT_EQ(cap.screenBytes, "\nixochn(*r)->    -2\nidichn(*r)->    -2\nidochn(*r)->    -2\nixichn(*r)->    -2");
  cap.screenBytes.clear();
  drmfid(path, len, 1, "ZZ", st);
  EXPECT_EQ(st, 0);
  // The file services print their own lines first; the routine's comes last.
  const std::string last = "\ndrmfid(*r)->     0";
  ASSERT_GE(cap.screenBytes.size(), last.size());
  EXPECT_EQ(cap.screenBytes.substr(cap.screenBytes.size() - last.size()), last);
  DRMDK.dkerrd = 0;
}

}  // namespace
