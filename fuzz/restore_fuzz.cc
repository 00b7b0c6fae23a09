// Space check and extraction on arbitrary drawing containers: the input is
// the free clusters the drives report (two bytes), the operator's answers
// at the new-drive prompt (up to a zero byte), then the container. The
// drawings are walked as the restore command walks them: check the room
// for the drawing at the offset, extract it into the temporary file, go on
// behind it.
#include <cstring>
#include <string>

#include "fuzz/fuzz.h"
#include "restore/restore.h"
#include "store/records.h"

namespace {

char kContainer[] = "C:\\DRAWINGS.DAT";
char kTemp[] = "C:\\ZORVEN\\AB\\QXTMPDRW.XXX";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dgfuzz::MemHost& h = dgfuzz::fresh();
  dgfuzz::Bytes in(data, size);
  h.setFreeClusters(static_cast<uint16_t>(in.i16()));
  h.setKeyboard(in.until('\0'));
  h.put(kContainer, in.rest());
  h.makeDirs("C:\\ZORVEN\\AB");
  h.makeDirs("D:\\ZORVEN\\AB");

  std::memset(&RST, 0, sizeof RST);
  std::strcpy(RST.drivn, "C");
  std::strcpy(RST.grpnm, "AB");
  std::strcpy(RST.usrnm, "JOE");
  std::strcpy(RST.dosnm, kContainer);
  dgfuzz::atGroupAB();

  int32_t offset = 0;
  for (int16_t count = 0; count < 64;) {
    const int r = rstspc(kContainer, offset, 0, count);
    if (r == -2) continue;  // the operator named another drive
    if (r != 0) break;
    kTemp[0] = DRMCM.drivno[0];  // the temporary file lies on the target drive
    int32_t bodyln = -1;
    char name[21], flags[2];
    if (rstext(kContainer, static_cast<int16_t>(std::strlen(kContainer)), kTemp,
               static_cast<int16_t>(std::strlen(kTemp)), bodyln, offset, name, flags, 0) != 0)
      break;
    // The walk must move on, or the restore would never end.
    dgfuzz::expect(bodyln >= 0 && name[20] == '\0', "the container walk moves on, the name terminated");
    offset += bodyln + 264;
    ++count;
  }
  return 0;
}
