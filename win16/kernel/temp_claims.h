// Which temporary names belong to a live process, and the sweep of those whose
// process is gone.
//
// Each name GetTempFileName makes ("~QM5AB12.TMP") is claimed by a lock file
// beside it ("~QM5AB12.LCK") that the process holds an flock on until the name
// is deleted through OpenFile or the process ends, however it ends. Whatever a
// run makes under the name's stem ("~QM5AB12.BMP", a ".~QM5AB12.BMP.*.part" on
// its way) is the claim's. A lock file that anyone can lock belongs to a run no
// longer alive, and its stem's files are leftovers; a name without a lock file
// was never claimed and is nobody's to remove.
#pragma once

#include <string>

namespace win16::kernel {

// Claims `name` (ending in ".TMP") and creates it empty, exclusively. 0, EEXIST
// when the name or its lock is someone else's, or the errno that stopped it.
int claimTempName(const std::string& name);

// `name` was deleted (or found gone): its claim ends and its lock file goes,
// unless another file of the claim is still there (a delete that failed).
void releaseTempName(const std::string& name);

// Removes the files of every claim in `folder` whose process is gone.
void sweepLeftovers(const std::string& folder);

}  // namespace win16::kernel
