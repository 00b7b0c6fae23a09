// Listing and searching a drawing index: drmgop, drmgcl, drmlsk, drmred,
// drmpnp and drmpsr on index files in a temporary store, and a round trip of
// adding, removing and reusing entries through the chain routines.
#include "store/listing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "store/index.h"
#include "store/records.h"
#include "tests/support/ixfile.h"
#include "tests/support/support.h"

namespace {

using dgt::dwg;
using dgt::ixEntry;
using dgt::ixFree;
using dgt::ixHeader;

// What one drmpnp call gave.
struct Got {
  int16_t status;
  std::string name;
  std::string dos;
};

class ListingTest : public dgt::IndexFileTest {
 protected:
  void TearDown() override {
    int16_t st = 0;
    if (DRMDK.drmhdl != 0) drmgcl(st);
  }
  int16_t open() {
    char buf[40];
    std::memcpy(buf, path, 22);
    int16_t st = 9;
    drmgop(buf, len, st);
    return st;
  }
  Got next(int16_t& counter) {
    char name[20], dos[8];
    std::memset(name, '#', sizeof name);
    std::memset(dos, '#', sizeof dos);
    int16_t st = 9;
    drmpnp(counter, name, dos, st);
    return {st, std::string(name, 20), std::string(dos, 8)};
  }
  // Lists the whole index from the head: statuses and names, the counter
  // counted up by one per entry as the commands do.
  std::vector<Got> listAll(int16_t& counter) {
    std::vector<Got> out;
    for (int i = 0; i < 2000; ++i) {
      Got g = next(counter);
      out.push_back(g);
      if (g.status != 0 && g.status != 1) break;
      ++counter;
    }
    return out;
  }
};

TEST_F(ListingTest, NewIndexReportsNoEntries) {
  put(ixHeader(0, 0, 0, 0, 1, 0, 5));
  ASSERT_EQ(open(), 0);
  int16_t counter = 4;
  Got g = next(counter);
  EXPECT_EQ(g.status, 10);
  EXPECT_EQ(counter, -4);
  EXPECT_EQ(g.name, std::string(20, '#'));
}

TEST_F(ListingTest, OneEntryThenEndThenAgain) {
  put(ixHeader(1, 1, 0, 0, 2, 1, 5) + ixEntry(0, 0, dwg("P1", "F1"), "050001", "A3"));
  ASSERT_EQ(open(), 0);
  int16_t counter = 0;
  Got g = next(counter);
  EXPECT_EQ(g.status, 1);
  EXPECT_EQ(g.name, dwg("P1", "F1"));
  EXPECT_EQ(g.dos, "050001A3");
  EXPECT_EQ(counter, 0);
  counter = 1;
  EXPECT_EQ(next(counter).status, 2);
  EXPECT_EQ(counter, -1);
  EXPECT_EQ(DRMDK.indexpt, 0);
  // A further call starts a new listing from the head.
  EXPECT_EQ(next(counter).status, 1);
}

TEST_F(ListingTest, ThreeEntriesInChainOrder) {
  // Chain order 3, 1, 2 with a free record 4 in between.
  put(ixHeader(3, 2, 4, 4, 5, 3, 5) + ixEntry(2, 3, dwg("B"), "050001") + ixEntry(0, 1, dwg("C"), "050002") +
      ixEntry(1, 0, dwg("A"), "050003", "X2") + ixFree(0, 0, "050004"));
  ASSERT_EQ(open(), 0);
  int16_t counter = 0;
  std::vector<Got> got = listAll(counter);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].status, 0);
  EXPECT_EQ(got[0].name, dwg("A"));
  EXPECT_EQ(got[0].dos, "050003X2");
  EXPECT_EQ(got[1].status, 0);
  EXPECT_EQ(got[1].name, dwg("B"));
  EXPECT_EQ(got[2].status, 1);
  EXPECT_EQ(got[2].name, dwg("C"));
  EXPECT_EQ(got[3].status, 2);
  EXPECT_EQ(counter, -3);  // negated only with the end
}

TEST_F(ListingTest, RemovingTheDeliveredEntryKeepsTheListingGoing) {
  put(ixHeader(1, 3, 0, 0, 4, 3, 5) + ixEntry(2, 0, dwg("P1"), "050001") + ixEntry(3, 1, dwg("P2"), "050002") +
      ixEntry(0, 2, dwg("P3"), "050003"));
  ASSERT_EQ(open(), 0);
  int16_t counter = 0, st = 9;
  IxEntry e{};
  EXPECT_EQ(next(counter).name, dwg("P1"));
  EXPECT_EQ(next(counter).name, dwg("P2"));
  ixochn(path, len, 2, e, st);
  ASSERT_EQ(st, 0);
  idichn(path, len, 2, st);
  ASSERT_EQ(st, 0);
  Got g = next(counter);
  EXPECT_EQ(g.status, 1);
  EXPECT_EQ(g.name, dwg("P3"));
  EXPECT_EQ(next(counter).status, 2);
}

// The header alone decides: no live entries (ixcont 0, whatever the chain
// ends say) gives 10, a live chain without a tail or a head gives 2; both
// negate the counter, and the next call starts over.
TEST_F(ListingTest, HeaderEndsTheListingAtOnce) {
  const std::string rec1 = ixEntry(0, 0, dwg("P1"), "050001");
  struct Row {
    const char* what;
    std::string file;
    int16_t status;
  } rows[] = {
      {"ixcont 0 with chain ends", ixHeader(1, 1, 0, 0, 2, 0, 5) + rec1, 10},
      {"no live tail", ixHeader(1, 0, 0, 0, 2, 1, 5) + rec1, 2},
      {"no live head", ixHeader(0, 1, 0, 0, 2, 1, 5) + rec1, 2},
  };
  for (const Row& r : rows) {
    put(r.file);
    ASSERT_EQ(open(), 0) << r.what;
    for (int call = 0; call < 2; ++call) {
      int16_t counter = 4;
      Got g = next(counter);
      EXPECT_EQ(g.status, r.status) << r.what << " call " << call;
      EXPECT_EQ(counter, -4) << r.what;
      EXPECT_EQ(g.name, std::string(20, '#')) << r.what;
      EXPECT_EQ(DRMDK.indexpt, 0) << r.what;
    }
    int16_t st = 9;
    drmgcl(st);
  }
}

// A positioning or reading failure part-way leaves the cursor where it was:
// the next call delivers the entry that failed.
TEST_F(ListingTest, FailuresKeepTheCursor) {
  put(ixHeader(1, 3, 0, 0, 4, 3, 5) + ixEntry(2, 0, dwg("P1"), "050001") + ixEntry(3, 1, dwg("P2"), "050002") +
      ixEntry(0, 2, dwg("P3"), "050003"));
  struct Row {
    dgt::FaultHost::Op op;
    int16_t status;
  } rows[] = {{dgt::FaultHost::kSeek, 5}, {dgt::FaultHost::kRead, 6}};
  for (const Row& r : rows) {
    ASSERT_EQ(open(), 0);
    int16_t counter = 0;
    EXPECT_EQ(next(counter).name, dwg("P1"));
    {
      dgt::FaultHost fault;
      fault.fail(r.op, 1);
      EXPECT_EQ(next(counter).status, r.status);
    }
    EXPECT_EQ(DRMDK.indexpt, 2);
    Got g = next(counter);
    EXPECT_EQ(g.status, 0);
    EXPECT_EQ(g.name, dwg("P2"));
    int16_t st = 9;
    drmgcl(st);
  }
  // A DOS error of the read itself shows as 99 in drmred.
  ASSERT_EQ(open(), 0);
  char buf[32];
  int16_t st = 9;
  {
    dgt::FaultHost fault;
    fault.fail(dgt::FaultHost::kRead, 1);
    drmred(buf, 32, st);
  }
  EXPECT_EQ(st, 99);
}

// A listing left before its end starts from the head after the next drmgop.
TEST_F(ListingTest, ListingLeftHalfwayStartsOverWithTheNextOpen) {
  put(ixHeader(1, 2, 0, 0, 3, 2, 5) + ixEntry(2, 0, dwg("P1"), "050001") + ixEntry(0, 1, dwg("P2"), "050002"));
  ASSERT_EQ(open(), 0);
  int16_t counter = 0, st = 9;
  EXPECT_EQ(next(counter).name, dwg("P1"));
  drmgcl(st);
  EXPECT_EQ(DRMDK.indexpt, 2);
  ASSERT_EQ(open(), 0);
  EXPECT_EQ(DRMDK.indexpt, 0);
  Got g = next(counter);
  EXPECT_EQ(g.status, 0);
  EXPECT_EQ(g.name, dwg("P1"));
}

TEST_F(ListingTest, DamagedIndexEndsAsAFailedRead) {
  struct Row {
    const char* what;
    std::string file;
    std::vector<int16_t> statuses;
  } rows[] = {
      {"cycle", ixHeader(1, 2, 0, 0, 3, 2, 5) + ixEntry(2, 0, dwg("P1"), "050001") + ixEntry(1, 1, dwg("P2"), "050002"),
       {0, 0, 6, 6}},
      {"link past ixnext", ixHeader(1, 2, 0, 0, 3, 2, 5) + ixEntry(9, 0, dwg("P1"), "050001") +
                               ixEntry(0, 1, dwg("P2"), "050002"),
       {6, 6}},
      {"link to the header range", ixHeader(1, 2, 0, 0, 3, 2, 5) + ixEntry(2048, 0, dwg("P1"), "050001") +
                                       ixEntry(0, 1, dwg("P2"), "050002"),
       {6}},
      {"negative head", ixHeader(-3, 2, 0, 0, 3, 2, 5) + ixEntry(2, 0, dwg("P1"), "050001") +
                            ixEntry(0, 1, dwg("P2"), "050002"),
       {6, 6}},
      {"DOS name not a DOS name", ixHeader(1, 2, 0, 0, 3, 2, 5) + ixEntry(2, 0, dwg("P1"), "050001") +
                                      ixEntry(0, 1, dwg("P2"), "../X"),
       {0, 6}},
      {"header cut short", ixHeader(1, 1, 0, 0, 2, 1, 5).substr(0, 20), {6}},
      {"record cut short", ixHeader(1, 1, 0, 0, 2, 1, 5) + ixEntry(0, 0, dwg("P1"), "050001").substr(0, 31), {6}},
  };
  for (const Row& r : rows) {
    put(r.file);
    ASSERT_EQ(open(), 0) << r.what;
    int16_t counter = 0;
    for (size_t i = 0; i < r.statuses.size(); ++i) {
      EXPECT_EQ(next(counter).status, r.statuses[i]) << r.what << " call " << i;
    }
    int16_t st = 9;
    drmgcl(st);
    EXPECT_EQ(st, 0);
  }
}

TEST_F(ListingTest, HandleProtocol) {
  put(ixHeader(0, 0, 0, 0, 1, 0, 5) + "0123456789");
  int16_t st = 9;
  int32_t pos = 77;
  char buf[32];
  drmgcl(st);
  EXPECT_EQ(st, 88);
  drmlsk(0, 0, pos, st);
  EXPECT_EQ(st, 88);
  drmred(buf, 32, st);
  EXPECT_EQ(st, 88);

  // A missing index: the DOS error of the open, DRMDK unchanged.
  char missing[40] = "C:\\ZORVEN\\AB\\NOBODY00.XXX";
  drmgop(missing, 25, st);
  EXPECT_EQ(st, 2);
  EXPECT_EQ(DRMDK.drmhdl, 0);

  ASSERT_EQ(open(), 0);
  int16_t first = DRMDK.drmhdl;
  EXPECT_NE(first, 0);
  EXPECT_EQ(open(), 88);
  EXPECT_EQ(DRMDK.drmhdl, first);

  drmlsk(0, 32, pos, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(pos, 32);
  drmred(buf, 32, st);
  EXPECT_EQ(st, 110);
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  drmred(buf, 32, st);
  EXPECT_EQ(st, 100);
  drmlsk(2, 0, pos, st);
  EXPECT_EQ(pos, 42);
  drmlsk(0, -5, pos, st);  // a failing seek: position -1, status 0
  EXPECT_EQ(st, 0);
  EXPECT_EQ(pos, -1);

  drmgcl(st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(DRMDK.drmhdl, 0);
}

TEST_F(ListingTest, SearchInFileOrder) {
  // Record 4 holds the name but is the first entry of the live chain;
  // record 2 is free (blank name).
  std::string idx = ixHeader(4, 3, 2, 2, 5, 3, 5) + ixEntry(3, 4, dwg("B"), "050001") + ixFree(0, 0, "050002") +
                    ixEntry(0, 1, dwg("C"), "050003") + ixEntry(1, 0, dwg("WANTED", "X"), "050004", "Z3");
  put(idx);
  ASSERT_EQ(open(), 0);
  IxEntry e{};
  char dos[8];
  int16_t recno = -7, st = 9;
  drmpsr(e, dwg("WANTED", "X").c_str(), dos, recno, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(recno, 4);
  EXPECT_EQ(std::string(dos, 8), "050004Z3");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&e), 32), idx.substr(4 * 32, 32));

  drmpsr(e, dwg("NOTHERE").c_str(), dos, recno, st);
  EXPECT_EQ(st, 99);
  EXPECT_EQ(recno, 0);
  // Free records carry a blank name, which no drawing name is.
  drmpsr(e, dwg("B").c_str(), dos, recno, st);
  EXPECT_EQ(recno, 1);
  // The listing handle is left just behind the record found.
  int32_t pos = -1;
  drmlsk(1, 0, pos, st);
  EXPECT_EQ(pos, 2 * 32);

  // The file is read afresh on each call: a drawing added meanwhile (its
  // record, and the header that counts it) is found; a record past those
  // the header counts is never used, whatever name it holds.
  const std::string late = ixEntry(0, 3, dwg("LATE"), "050005");
  dgt::writeFile(host_, ixHeader(4, 5, 2, 2, 6, 4, 5) + idx.substr(32) + late);
  drmpsr(e, dwg("LATE").c_str(), dos, recno, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(recno, 5);
  dgt::writeFile(host_, idx + late);
  drmpsr(e, dwg("LATE").c_str(), dos, recno, st);
  EXPECT_EQ(st, 99);
  EXPECT_EQ(recno, 0);
}

TEST_F(ListingTest, SearchOfDamagedFiles) {
  std::string two = ixHeader(1, 2, 0, 0, 3, 2, 5) + ixEntry(2, 0, dwg("P1"), "050001") + ixEntry(0, 1, dwg("P2"), "050002");
  std::string big = two;
  big.resize(1025 * 32, ' ');  // more records than an index can have
  // A blank name is also the name of every freed entry: the search for it
  // passes over the free chain, and a free chain it cannot follow is a
  // failed read.
  const std::string blank = dwg("");
  const std::string freeTwo = ixFree(2, 0, "050001") + ixFree(0, 1, "050002");
  struct Row {
    const char* what;
    std::string file;
    std::string name;
    int16_t status;
    int16_t recno;
  } rows[] = {
      {"found before a cut-short record", two + "abc", dwg("P2"), 0, 2},
      {"cut-short record", two + "abc", dwg("P9"), 6, 0},
      {"header cut short", two.substr(0, 31), dwg("P1"), 6, 0},
      {"found DOS name not a DOS name", ixHeader(1, 1, 0, 0, 2, 1, 5) + ixEntry(0, 0, dwg("P1"), "05\\..1"),
       dwg("P1"), 6, 0},
      {"longer than an index can be", big, dwg("P9"), 6, 0},
      {"exactly 1023 records", big.substr(0, 1024 * 32), dwg("P9"), 99, 0},
      {"blank name: live drawing behind two freed entries",
       ixHeader(3, 3, 1, 2, 4, 1, 5) + freeTwo + ixEntry(0, 0, blank, "050003"), blank, 0, 3},
      {"blank name: freed entries only", ixHeader(0, 0, 1, 2, 3, 0, 5) + freeTwo, blank, 99, 0},
      {"blank name: free chain in a cycle",
       ixHeader(0, 0, 1, 2, 3, 0, 5) + ixFree(2, 2, "050001") + ixFree(1, 1, "050002"), blank, 6, 0},
      {"blank name: free chain leaving the file", ixHeader(0, 0, 9, 9, 10, 0, 5) + freeTwo, blank, 6,
       0},
  };
  for (const Row& r : rows) {
    put(r.file);
    ASSERT_EQ(open(), 0) << r.what;
    IxEntry e{};
    char dos[8];
    int16_t recno = -7, st = 9;
    drmpsr(e, r.name.c_str(), dos, recno, st);
    EXPECT_EQ(st, r.status) << r.what;
    EXPECT_EQ(recno, r.recno) << r.what;
    drmgcl(st);
  }
  // No index open: positioning fails.
  IxEntry e{};
  char dos[8];
  int16_t recno = -7, st = 9;
  drmpsr(e, dwg("P1").c_str(), dos, recno, st);
  EXPECT_EQ(st, 5);
  EXPECT_EQ(recno, 0);
}

TEST_F(ListingTest, LatchAndTrace) {
  put(ixHeader(1, 1, 0, 0, 2, 1, 5) + ixEntry(0, 0, dwg("P1"), "050001"));
  ASSERT_EQ(open(), 0);
  dgt::CaptureHost cap;
  DRMDK.dkerrd = 1;
  DRMDK.dkerrc = 3;
  int16_t counter = 5, st = 0, recno = 7;
  Got g = next(counter);
  EXPECT_EQ(g.status, 3);
  EXPECT_EQ(counter, 5);
  IxEntry e{};
  char dos[8];
  drmpsr(e, dwg("P1").c_str(), dos, recno, st);
  EXPECT_EQ(st, 3);
  EXPECT_EQ(recno, 7);  // the latch leaves every argument as it was
  drmgcl(st);
  EXPECT_EQ(st, 3);
  EXPECT_EQ(cap.screenBytes, "\ndrmpnp(*r)->     3\ndrmpsr(*r)->     3(*rc)->     7\ndrmgcl->   3");
  DRMDK.dkerrc = 0;
  cap.screenBytes.clear();
  drmpsr(e, dwg("P1").c_str(), dos, recno, st);
  // The search positions and reads the header through drmlsk and drmred,
  // whose lines come before its own; the file services' lines are left out.
  std::string own;
  for (size_t at = cap.screenBytes.find("\ndrm"); at != std::string::npos;
       at = cap.screenBytes.find("\ndrm", at + 1)) {
    size_t end = cap.screenBytes.find('\n', at + 1);
    own += cap.screenBytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
  }
  EXPECT_EQ(own, "\ndrmlsk->   0 rp->       0\ndrmred->   0\ndrmpsr(*r)->     0(*rc)->     1");
  EXPECT_TRUE(cap.screenBytes.ends_with("\ndrmpsr(*r)->     0(*rc)->     1"));

  // drmgop: 88 with the handle it keeps; the latch with no index open.
  int16_t hdl = DRMDK.drmhdl;
  cap.screenBytes.clear();
  EXPECT_EQ(open(), 88);
  char line[40];
  std::snprintf(line, sizeof line, "\ndrmgop->  88 hdl->%4d", hdl);
  EXPECT_EQ(cap.screenBytes, line);
  drmgcl(st);
  DRMDK.dkerrc = 3;
  cap.screenBytes.clear();
  EXPECT_EQ(open(), 3);
  EXPECT_EQ(DRMDK.drmhdl, 0);
  EXPECT_EQ(cap.screenBytes, "\ndrmgop->   3 hdl->   0");
  DRMDK.dkerrc = 0;
  DRMDK.dkerrd = 0;
}

// Adds 50 drawings, removes every third, adds 20 more: the live chain lists
// the expected names in order, freed records and their DOS names are reused
// oldest first, and the header counts agree.
TEST_F(ListingTest, RoundTrip) {
  put(ixHeader(0, 0, 0, 0, 1, 0, 7));
  auto name = [](int i) { return dwg(dgt::numbered("DWG", i)); };
  int16_t st = 9;
  IxEntry e{};
  for (int i = 1; i <= 50; ++i) {
    drmfih(path, len, name(i).c_str(), "  ", e, st);
    ASSERT_EQ(st, 0) << i;
  }
  ASSERT_EQ(open(), 0);
  std::vector<int> expected;
  std::vector<int16_t> freed;
  for (int i = 1; i <= 50; ++i) {
    if (i % 3 != 0) {
      expected.push_back(i);
      continue;
    }
    char dos[8];
    int16_t recno = 0;
    drmpsr(e, name(i).c_str(), dos, recno, st);
    ASSERT_EQ(st, 0) << i;
    ixochn(path, len, recno, e, st);
    ASSERT_EQ(st, 0) << i;
    idichn(path, len, recno, st);
    ASSERT_EQ(st, 0) << i;
    freed.push_back(recno);
  }
  ASSERT_EQ(freed.size(), 16u);
  for (int i = 51; i <= 70; ++i) {
    drmfih(path, len, name(i).c_str(), "  ", e, st);
    ASSERT_EQ(st, 0) << i;
    expected.push_back(i);
    // Reused oldest first, then records 51.. in turn.
    size_t k = static_cast<size_t>(i - 51);
    int rec = k < freed.size() ? freed[k] : static_cast<int>(51 + (k - freed.size()));
    char want[7];
    std::snprintf(want, sizeof want, "07%04d", rec);
    EXPECT_EQ(std::string(e.idxdos, 6), want) << i;
  }

  int16_t counter = 0;
  std::vector<Got> got = listAll(counter);
  ASSERT_EQ(got.size(), expected.size() + 1);
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(got[k].name, name(expected[k])) << k;
    EXPECT_EQ(got[k].status, k + 1 == expected.size() ? 1 : 0) << k;
  }
  EXPECT_EQ(got.back().status, 2);
  EXPECT_EQ(counter, -static_cast<int16_t>(expected.size()));

  std::string f = dgt::readFile(host_);
  ASSERT_EQ(f.size(), 55u * 32);
  EXPECT_EQ(dgt::get16(f, 4), 0);   // idhead: all freed records reused
  EXPECT_EQ(dgt::get16(f, 6), 0);   // idtail
  EXPECT_EQ(dgt::get16(f, 8), 55);  // ixnext
  EXPECT_EQ(dgt::get16(f, 10), 54); // ixcont
  EXPECT_EQ(dgt::get16(f, 12), 7);
  EXPECT_EQ(f.substr(14, 2), "CT");
}

}  // namespace
