/*
 * Looks a message up by a linear scan of its table and copies it through "%s", so a percent sign
 * in a text is never taken as a format.
 */
#include "front/msgtab.h"

#include <cstdio>

#include "front/report.h"
#include "store/records.h"

const char* msgpick(const MsgText& text) { return ENG.msgflg == kMsgEnglish ? text.en : text.ja; }

const MsgRow* MsgTable::find(int16_t no) const {
  for (const MsgRow& r : *this) {
    if (r.no == no) return &r;
  }
  return nullptr;
}

bool MsgTable::write(int16_t no, int16_t handle, int16_t mode) const {
  const MsgRow* r = find(no);
  if (r == nullptr) return false;
  char buf[kMsgBuf];
  std::snprintf(buf, sizeof buf, "%s", msgpick(r->text));
  chrprt(buf, handle, mode);
  return true;
}
