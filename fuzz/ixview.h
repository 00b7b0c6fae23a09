// Reading an index as the fuzz targets' checks need it: its header and
// records from the bytes of the file, the records a chain reaches, and the
// drawings the listing delivers.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "store/index.h"

namespace dgfuzz {

// The header of the index bytes ix (all zero when the file is shorter).
IxHeader ixHeaderOf(const std::string& ix);
// Record n (1..1023) of ix into e; false when the file does not hold it.
bool ixRecordOf(const std::string& ix, int n, IxEntry& e);
// The records reached from head along the forward links, as far as they
// lead to records of the file (at most a record count's worth).
std::vector<int> ixReached(const std::string& ix, int head);
// The records reached both from the live head and from the free head.
std::set<int> ixOnBoth(const std::string& ix);
// The property that no record comes onto both chains: each record that both
// chains of after reach was on both in before (a damaged header may have
// put it there).
void expectNoneOntoBothChains(const std::string& before, const std::string& after);
// The drawings the listing delivers from the index at the DOS path, in
// order: name (20 characters) and DOS name (6).
std::vector<std::pair<std::string, std::string>> ixListing(const std::string& path);

}  // namespace dgfuzz
