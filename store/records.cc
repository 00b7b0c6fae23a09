/*
 * Defines the shared records, all zero except the message language, English.
 */
#include "store/records.h"

DrmcmRec DRMCM{};
// Zero leaves the error latch clear, so routines can run.
DrmdkRec DRMDK{};
EngRec ENG{1};
