// What the scripted acquisition module is told to do, and what it saw. The host's
// tests hand it a script through FAKESCRIPT and read its journal through FAKEJOURNAL.
//
// The module's picture is fakeSample(x, y, plane): plane 0 red, 1 green, 2 blue,
// row 0 the top. Each delivery holds the rows, columns and planes of one piece,
// laid out by the description fields of the script.
#pragma once

#include <cstdint>

struct FakeScript {
    int16_t width = 5;
    int16_t height = 4;
    uint16_t imageMode = 3;
    uint16_t depth = 8;
    uint16_t planes = 3;

    // The layout of every delivery.
    uint16_t colBytes = 3;
    int32_t rowBytes = 16;  // 0: 3 x width rounded up to 4
    int32_t planeBytes = 1;
    uint16_t planeMap[3] = {2, 1, 0};

    // How the image is cut into deliveries.
    int16_t rowsPerCall = 1;
    bool topDown = false;         // the top row first instead of the bottom row
    bool splitColumns = false;    // each band of rows as a left and a right half
    bool onePlanePerCall = false; // each piece once per plane, loPlane = hiPlane

    // The data block: its size (0: just what the layout needs) and where in it
    // the data pointer points.
    int32_t blockBytes = 0;
    uint16_t dataOffset = 0;

    // Faults on cue.
    int16_t prepareResult = 0;
    int16_t startResult = 0;
    int16_t continueFailCall = 0;  // the Continue call (from 1) that answers continueFailResult
    int16_t continueFailResult = 108;
    bool neverEnd = false;         // deliver the last piece again and again
    bool skipLastPiece = false;    // end the image one piece early
    bool badRect = false;          // the first delivery's rectangle starts above the image
    bool dataNowhere = false;      // data is a far pointer into no block
};

struct FakeJournal {
    char selectors[64];     // the selectors called, in order, as digits
    int32_t finishCalls;
    int32_t progressCalls;
    int32_t lastDone;
    int32_t lastTotal;
    int32_t blocksHeld;     // data blocks the module holds now
};

inline uint8_t fakeSample(int x, int y, int plane) { return uint8_t(x * 7 + y * 31 + plane * 85 + 1); }
