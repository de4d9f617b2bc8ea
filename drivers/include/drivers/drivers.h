// The MCI drivers built into this program.
#pragma once

// Makes the drivers "qm5", "overlay" and "scripted" loadable by mciSendString.
void registerStandardDrivers();

// The registry a program uses without a settings file: vorqm5 -> qm5 and
// overlay -> overlay.
void installDefaultDevices();

// Asked by video sources during every open and read: true gives up at once, so
// that Ctrl-C is not kept waiting by a stalled stream or device.
void setVideoInterruptCheck(bool (*requested)());
