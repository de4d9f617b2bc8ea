// What the platform library lets other objects see.
//
// The library is built with hidden visibility: a declaration marked WIN16_API
// is part of its interface, and everything else stays inside it, so that no
// program comes to depend on how the platform is put together. The interface is
// the C functions of windows.h and mmsystem.h, the module loader's look-ups in
// module_format.h and the fault trap's in faults.h; and the C++ calls of the
// hosts and drivers that run beside a module, built with them: automation.h and
// display.h, and the MCI driver registry of mci_driver.h.
#pragma once

#define WIN16_API __attribute__((visibility("default")))
