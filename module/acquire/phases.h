// The four acquisition phases. Each works on moduleData (hostBlock, persistent)
// and leaves its result in pendingResult.
#pragma once

void Prepare(void);
void Start(void);
void Continue(void);
void Finish(void);
