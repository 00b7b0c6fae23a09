// The process-wide records shared by the library and the commands:
// DRMCM (common area; its first 256 bytes are the drawing header image),
// DRMDK (index handle block) and ENG (message language).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "the drawing header and index records are little-endian images");

#pragma pack(push, 1)
struct DrmcmRec {
  // --- drawing header image, offsets 0..255 ---
  int16_t bufsiz;
  char usernm[8];
  char passwd[8];
  int16_t exisiz;
  int16_t idxfor;
  int16_t idxbak;
  char idxpfn[20];
  char idxdos[6];
  char idxflg[2];
  char drmydm[2];
  char drmmy2[6];
  char txtar1[50];
  char txtar2[8];
  char txtusr[6];
  char txttim[4];
  char txtyer[6];
  char txtdy3[16];
  char offyer[6];
  char offtim[4];
  char offusr[6];
  char offcrt[2];
  char drmmy4[2];
  int16_t pltflg;
  int16_t plt000;
  float pltagl;
  float pltptx;
  float pltpty;
  float pltscl;
  int16_t nunint;
  int16_t ndatao;
  float pltnot;
  float plthit;
  float pltwth;
  int32_t plt111;
  char pltpfn[20];
  int16_t pltrel;
  int16_t pltsw;
  char plt222[6];
  float plthix;
  float plthiy;
  float pltwdx;
  float pltwdy;
  // --- rest of the common area ---
  char drmmy6[84];
  char prvuid[6];
  char prvcls[2];
  char prvgrp[4];
  char prvusr[120];
  char drmmy7[38];
  int16_t callpg;
  int16_t isgpln;
  int16_t ipathl;
  char drivno[2];
  int16_t igrpln;
  char grpnm[4];
  char expnm[4];
  char sgpnm[8];
  char sgppat[12];
  char pnfnnm[20];
  char sppwdm[4];
  char sppwdy[4];
  float pageca;
  int16_t ixxbuf;
  char ixxusr[8];
  char ixxpas[8];
  int16_t ixxext;
  int16_t ixxfor;
  int16_t ixxbak;
  char ixxpfn[20];
  char ixxdos[6];
  char ixxflg[2];
  char ixxdy2[8];
  char drmwka[50];
  char drmend[2];
};

// Index handle block: the one index open for listing, the listing cursor,
// the error latch and the trace switch.
struct DrmdkRec {
  int16_t drmhdl;   // handle of the index open for listing, 0 = none
  int16_t indexpt;  // listing cursor: 0 not started, n next record, -1 done
  int16_t dkerrc;   // error latch: nonzero = every routine returns it at once
  int16_t dkerrd;   // trace switch: 1 = routines print their trace line
};

struct EngRec {
  int16_t msgflg;  // kMsgEnglish or kMsgJapanese
};
#pragma pack(pop)

// Values of ENG.msgflg.
inline constexpr int16_t kMsgJapanese = 0;
inline constexpr int16_t kMsgEnglish = 1;

// The size of the drawing header at the start of every drawing data file.
inline constexpr int kHeaderSize = 256;

#define DG_AT(f, o) static_assert(offsetof(DrmcmRec, f) == (o), #f)
DG_AT(bufsiz, 0);   DG_AT(usernm, 2);   DG_AT(passwd, 10);  DG_AT(exisiz, 18);
DG_AT(idxfor, 20);  DG_AT(idxbak, 22);  DG_AT(idxpfn, 24);  DG_AT(idxdos, 44);
DG_AT(idxflg, 50);  DG_AT(drmydm, 52);  DG_AT(drmmy2, 54);  DG_AT(txtar1, 60);
DG_AT(txtar2, 110); DG_AT(txtusr, 118); DG_AT(txttim, 124); DG_AT(txtyer, 128);
DG_AT(txtdy3, 134); DG_AT(offyer, 150); DG_AT(offtim, 156); DG_AT(offusr, 160);
DG_AT(offcrt, 166); DG_AT(drmmy4, 168); DG_AT(pltflg, 170); DG_AT(plt000, 172);
DG_AT(pltagl, 174); DG_AT(pltptx, 178); DG_AT(pltpty, 182); DG_AT(pltscl, 186);
DG_AT(nunint, 190); DG_AT(ndatao, 192); DG_AT(pltnot, 194); DG_AT(plthit, 198);
DG_AT(pltwth, 202); DG_AT(plt111, 206); DG_AT(pltpfn, 210); DG_AT(pltrel, 230);
DG_AT(pltsw, 232);  DG_AT(plt222, 234); DG_AT(plthix, 240); DG_AT(plthiy, 244);
DG_AT(pltwdx, 248); DG_AT(pltwdy, 252); DG_AT(drmmy6, 256);
DG_AT(ipathl, 514); DG_AT(drivno, 516); DG_AT(igrpln, 518); DG_AT(grpnm, 520);
DG_AT(expnm, 524);  DG_AT(sgpnm, 528);  DG_AT(sgppat, 536); DG_AT(drmwka, 640);
#undef DG_AT
static_assert(sizeof(DrmcmRec) == 692);
static_assert(sizeof(DrmdkRec) == 8);

extern DrmcmRec DRMCM;
extern DrmdkRec DRMDK;
extern EngRec ENG;

// The error latch: while DRMDK.dkerrc is set, every store routine ends at
// once with its value, before the disk and after any DOS call that leaves it
// set.
inline bool latchSet() { return DRMDK.dkerrc != 0; }

// v, or the latch value when the latch is set.
inline int16_t latchOr(int16_t v) { return latchSet() ? DRMDK.dkerrc : v; }
