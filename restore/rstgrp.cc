// The restore command's group form: "TO=" names a group without a user and
// "DOS=" a folder that dgsave wrote for the group (store/groupsave.h).
// Every container the folder's list names is restored, by the restore loop
// of one user, into the user it came from, under the rule of "OPT=", each
// with its own closing line; the operator stopping a run at a prompt stops
// the rest too.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "front/oprmsg.h"
#include "front/report.h"
#include "host/host.h"
#include "restore/restore.h"
#include "store/dosfile.h"
#include "store/groupsave.h"

namespace {

// folder joined with name by a backslash, the DOS separator.
std::string inFolder(const char* folder, const std::string& name) {
  std::string p = folder;
  if (!p.empty() && p.back() != '\\' && p.back() != '/') p += '\\';
  return p + name;
}

}  // namespace

bool isGroupBackupFolder(const char* dosnm) {
  uint16_t attr = 0;
  return host::current().getAttr(dosnm, attr) == 0 && (attr & host::kAttrDirectory) != 0;
}

int rstgrp(int16_t handle, bool closing, const std::function<bool()>& busy) {
  std::string text;
  std::vector<GroupSaveEntry> users;
  if (readWholeFile(inFolder(RST.dosnm, kGroupSaveList), text, true) != 0 ||
      !parseGroupSaveList(text, users)) {
    char line[200];
    std::snprintf(line, sizeof line, "\r\n%s HOLDS NO GROUP BACKUP (%s)\r\n", RST.dosnm, kGroupSaveList);
    chrprt(line, handle, RST.flg2);
    if (closing) oprmsg(handle, RST.flg2, OprMsg::kNotConverted);
    return RstdosResult::kNotExtracted;
  }
  int last = RstdosResult::kDone;
  for (const GroupSaveEntry& u : users) {
    std::string box = inFolder(RST.dosnm, u.file);
    std::vector<char> dos(box.begin(), box.end());
    dos.push_back('\0');
    char user[8] = {};
    std::snprintf(user, sizeof user, "%s", u.user.c_str());
    char drv[2] = {RST.drivn[0], '\0'};
    char grp[5] = {};
    std::memcpy(grp, RST.grpnm, sizeof grp - 1);
    char opt[2] = {RST.option[0], '\0'};
    char id[7] = {}, pw[9] = {};
    std::memcpy(id, RST.usrid, sizeof id - 1);
    std::memcpy(pw, RST.paswad, sizeof pw - 1);
    // A name longer than a user may have reaches rstdos and is refused there.
    if (u.user.size() >= sizeof user) std::memset(user, 'X', sizeof user - 1);
    last = rstdos(drv, grp, user, dos.data(), opt, id, pw, handle);
    // Another run holds the group: the entry says so, once.
    if (busy()) return last;
    if (closing) closingLine(handle, last);
    if (last == RstdosResult::kStopped) break;
  }
  return last;
}
