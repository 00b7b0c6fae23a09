// Listing and searching a drawing index through the one program-wide handle
// DRMDK.drmhdl: drmgop opens the index, drmpnp delivers the live entries in
// chain order (cursor DRMDK.indexpt), drmpsr finds an entry by its PN,FN
// name, drmgcl closes the index. The chain routines of store/index.h may
// change the same index meanwhile through handles of their own.
#pragma once

#include <cstdint>

#include "store/index.h"

// Statuses of the listing and search routines, beside 0, DOS error codes and
// the error latch's value.
inline constexpr int16_t kPnpMore = 0;        // drmpnp: an entry, more follow
inline constexpr int16_t kPnpLast = 1;        // drmpnp: the last entry
inline constexpr int16_t kPnpEnd = 2;         // drmpnp: the end of the list
inline constexpr int16_t kLstSeekFailed = 5;  // positioning failed
inline constexpr int16_t kLstReadFailed = 6;  // reading failed, or a damaged index
inline constexpr int16_t kPnpNoEntries = 10;  // drmpnp: the index has no live entries
inline constexpr int16_t kLstNotOpen = 88;    // no index open (drmgop: one is open already)
inline constexpr int16_t kRedFailed = 99;     // drmred: a DOS error of the read
inline constexpr int16_t kPsrNotFound = 99;   // drmpsr, searchOpenIndex: no entry of that name

// Opens the index path[0..len) (as dmufio does) for listing. Status 0
// (drmhdl = the handle, indexpt = 0, dkerrc = 0), the DOS error code of the
// open (DRMDK unchanged), or kLstNotOpen when an index is already open.
void drmgop(char* path, int16_t len, int16_t& status);
// drmgop with the index opened for reading only (access mode 0), for the
// tools that only look at the store: a read-only index is listed too, and
// nothing about the file changes. No trace line of its own.
void openIndexForReading(char* path, int16_t len, int16_t& status);
// Closes the listing index (a failing close is not reported); 0, or
// kLstNotOpen when none is open.
void drmgcl(int16_t& status);
// Moves the listing handle's file pointer (origin 0 start, 1 current, 2 end);
// pos receives the new position, -1 when the seek failed (status stays 0).
// Status 0, or kLstNotOpen when no index is open.
void drmlsk(int16_t origin, int32_t offset, int32_t& pos, int16_t& status);
// Reads count bytes from the listing handle: 0, kDosEof + the bytes read
// when fewer came, kRedFailed a read error, kLstNotOpen no index open.
void drmred(void* buf, int16_t count, int16_t& status);
// Delivers the next live entry: name (20 characters) and dosname (DOS name
// and flag, 8 characters). Status kPnpMore, kPnpLast, kPnpEnd, kPnpNoEntries,
// kLstSeekFailed, kLstReadFailed - also for a damaged index: a link outside
// the records in use, more entries than the index holds (a cycle), a DOS name
// that is not a DOS name. counter is the caller's; it is negated with
// kPnpEnd and kPnpNoEntries.
void drmpnp(int16_t& counter, char* name, char* dosname, int16_t& status);
// Finds the first record after the header, in file order, live or free, whose
// name equals name[0..20): entry receives it, dosname its DOS name and flag,
// recno its number. A blank name, which is also the name of every freed
// entry, passes over the records of the free chain. Status 0 found;
// kPsrNotFound (recno 0); kLstSeekFailed; kLstReadFailed (also a record cut
// short, a file longer than an index can be, a found entry whose DOS name is
// not a DOS name, and for a blank name a free chain that leaves the file's
// records or runs in a cycle). The header is positioned and read with drmlsk
// and drmred, every record after it in one read; a find leaves the handle
// just behind the record found.
void drmpsr(IxEntry& entry, const char* name, char* dosname, int16_t& recno, int16_t& status);

// The search of drmpsr on any open index handle (the commands' own searches
// of an index use it): reads the whole index afresh in one piece from offset
// 0 and leaves the file pointer just behind the record found, else behind
// what it read. Same statuses as drmpsr; no trace line of its own.
void searchOpenIndex(int16_t handle, const char* name, IxEntry& entry, int16_t& recno,
                     int16_t& status);

// Results of scanIndexRecords.
inline constexpr int16_t kScanDone = 0;
inline constexpr int16_t kScanNoIndex = 1;
inline constexpr int16_t kScanSeekFailed = 2;
inline constexpr int16_t kScanCloseFailed = 3;

// The record scan of the delete command's searches (an entry's record
// number by its name, or by its DOS name): opens the index path[0..len)
// with a handle of its own, reads records 1 to 1023 in one read (a failed
// read brings none), takes the whole records it brought in file order until
// one matches, and closes the index. A record matches when its name equals name[0..20)
// and its DOS name equals dosnm[0..6), each compared only when not nullptr.
// recno receives the number of the record that matched, 0 when none did;
// it is left as it is when the index cannot be opened or positioned.
// Result kScanDone the scan ran; kScanNoIndex the index cannot be opened;
// kScanSeekFailed the move to record 1 failed (index closed);
// kScanCloseFailed the close failed (recno is set).
int16_t scanIndexRecords(char* path, int16_t len, const char* name, const char* dosnm,
                         int16_t& recno);
