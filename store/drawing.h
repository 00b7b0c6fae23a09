// Steps on a new or replaced drawing that the copy and the restore commands
// share: the owner field of its header, the rename of the finished
// temporary file onto a data file name that is still free, and taking back
// the fresh index entry of a drawing that could not be given its data file.
#pragma once

#include <cstddef>
#include <cstdint>

// The owner field of a drawing header (8 characters, not terminated): the
// first n characters of user (at most 6), "00", blanks.
void ownerField(const char* user, size_t n, char* out);

// Finishes the temporary file h of a drawing that replaces another: its
// written data is pushed to the disk, then the file is closed (also after
// a failing push). True when both succeeded, so that the replacing rename
// may follow.
bool flushAndClose(int16_t h);

// Renames the file tmp to newp (both NUL-terminated) only when no file of
// the name newp exists: a DOS rename never replaces a file, so a name that
// is taken already (another drawing's data file) makes it fail and that
// file stays as it is. True when tmp now has the name newp.
bool renameWithoutReplacing(char* tmp, char* newp);

// Takes the entry that drmfih has just appended to the index path[0..len)
// (the live chain's tail) back onto the free chain, so that the index names
// no drawing without its data file. With name (20 characters) the tail is
// taken back only when it carries that name; with nullptr whatever the tail
// is. Nothing is reported; a failing step leaves the index as it is.
void returnFreshEntry(char* path, int16_t len, const char* name);

// The length of a drawing record (a data file, or a record of a container)
// whose body counts are a and b: the 256-byte header, then a body of
// 4 * (a + b) bytes whose first 8 bytes hold the counts - the length the
// restore reads and the space a new drawing needs.
int64_t drawingLength(uint32_t a, uint32_t b);
// The length of the drawing record whose first n bytes are head, from the
// counts A and B (unsigned 16-bit) that open its body; -1 when head ends
// before them.
long long drawingRecordLength(const char* head, size_t n);

// Moves path (NUL-terminated), a data file of the store that no entry
// names, aside within its directory: to the same name with the extension
// .SV0, or the first of .SV1 .. .SV9 that is free, into aside
// (kStorePathMax characters, NUL-terminated). Its bytes stay as they are.
// False when no name was free or the rename failed.
bool moveAsideStray(const char* path, char* aside);

// Whether the file at newp, the data file name of a new drawing with DOS
// name dos (6 characters), is a stopped run's leftover: a file (no
// directory) that no entry of any index of the group names besides own
// entries (1 once the new entry is made, 0 before), such as an add whose
// rename reached the disk before a power cut and whose index write did not.
bool leftoverAtNewName(const char* newp, const char* dos, int own);

// Renames the finished temporary file tmp to newp, the data file of the
// drawing whose entry with DOS name dos was just made, as
// renameWithoutReplacing does; but a leftover at newp (leftoverAtNewName)
// is first moved aside (moveAsideStray), its bytes kept, so that the new
// drawing goes on. True when tmp now has the name newp.
bool renameNewDataFile(char* tmp, char* newp, const char* dos);
