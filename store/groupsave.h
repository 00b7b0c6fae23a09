// The folder of a group backup: one drawing container per user, named by the
// user, and the list DGSAVE.LST that names each user with its container, in
// the order of the group's slots. dgsave writes the folder (BY=G with a
// folder as DOS=); dgload's group form (TO= a group without a user, DOS= the
// folder) restores each container into the user the list names. The list is
// a text of LF lines: a first line that marks it, then "USER FILE" per user
// (the user name as the store holds it, a blank, the container's name).
#pragma once

#include <string>
#include <vector>

inline constexpr char kGroupSaveList[] = "DGSAVE.LST";

struct GroupSaveEntry {
  std::string user;  // as the store holds it (upper case, code page 932)
  std::string file;  // the container's name in the folder
};

// The container name of a user: its name and ".box", each byte that is no
// plain letter, digit, "-" or "_" written as "%" and two hex digits (a
// Japanese name stays one file name whatever the folder's character set).
std::string groupSaveFileName(const std::string& user);

// The list's text, and the entries of a list's text (false when it is no
// such list, or a line is not "USER FILE" with a name a container may have).
std::string groupSaveListText(const std::vector<GroupSaveEntry>& entries);
bool parseGroupSaveList(const std::string& text, std::vector<GroupSaveEntry>& entries);
