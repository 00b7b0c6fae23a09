// The keyword scan of the three commands on arbitrary arguments and
// parameter files. The input is: one byte choosing the command's parser,
// the arguments (one per line) up to a zero byte, then the contents of the
// files C:\P1, C:\P2, ... each up to the next zero byte, so that "PARM=P1"
// and nested parameter files reach the scan.
#include <cstring>
#include <string>
#include <vector>

#include "copy/copy.h"
#include "delete/delcmd.h"
#include "front/params.h"
#include "fuzz/fuzz.h"
#include "restore/restore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dgfuzz::MemHost& h = dgfuzz::fresh();
  dgfuzz::Bytes in(data, size);
  const int command = in.u8() % 3;
  const std::string text = in.until('\0');
  dgfuzz::Bytes args(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  for (int k = 1; !in.empty() && k <= 9; ++k) h.put("C:\\P" + std::to_string(k), in.until('\0'));

  std::vector<std::string> words{"DGFUZZ"};
  while (!args.empty() && words.size() < 40) words.push_back(args.until('\n'));
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  static char slots[kPrmSlots][kPrmSlotLen];
  std::memset(slots, 0, sizeof slots);
  int16_t nslot = 0;
  if (takeArguments(static_cast<int>(words.size()), argv.data(), slots, nslot) != 0) return 0;
  int16_t count = 0;
  switch (command) {
    case 0:
      std::memset(&DEL, 0, sizeof DEL);
      DEL.option[0] = 'D';
      DEL.msopt[0] = 'N';
      delsub(count, nslot, slots);
      break;
    case 1:
      std::memset(&CPY, 0, sizeof CPY);
      cpysub(count, nslot, slots);
      break;
    default:
      std::memset(&RST, 0, sizeof RST);
      rstsub(count, nslot, slots);
      break;
  }
  // Every slot the scan looked at still ends inside its row.
  dgfuzz::expect(nslot >= 0 && nslot <= kPrmSlots, "the slot count stays within the slots");
  for (int i = 0; i < kPrmSlots; ++i) {
    dgfuzz::expect(std::memchr(slots[i], '\0', kPrmSlotLen) != nullptr, "every slot stays terminated");
  }
  return 0;
}
